/*
 * Plays a scripted serial line on a virtual clock counted in nanoseconds. Arrive and HangUpAt
 * queue events by time, and RunDue applies the due ones to the input buffer and the open state.
 * Read, Write and WaitForBytes begin with RunDue, so they act on the line as it stands at the
 * current time. Only AdvanceTo and WaitForBytes move the clock.
 */
#include "serial/FakeLine.h"

#include <algorithm>

namespace line {

QString FakeLine::Describe(const Settings& s) {
  // Indexed by the parity's numeric value, so the letters must stand in the enumeration's order.
  static const char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  const char* stop = s.stopBits == StopBits::One ? "1" : (s.stopBits == StopBits::Two ? "2" : "1.5");
  return QStringLiteral("%1 %2%3%4")
      .arg(s.baud)
      .arg(s.dataBits)
      .arg(QLatin1Char(kParity[static_cast<int>(s.parity)]))
      .arg(QLatin1String(stop));
}

void FakeLine::Arrive(std::int64_t atNs, ByteArray bytes) { events_.emplace(atNs, Event{std::move(bytes), false}); }

void FakeLine::HangUpAt(std::int64_t atNs) { events_.emplace(atNs, Event{{}, true}); }

void FakeLine::RunDue() {
  while (!events_.empty() && events_.begin()->first <= now_) {
    // Copied out because the erase on the next line destroys the stored event.
    const Event e = events_.begin()->second;
    events_.erase(events_.begin());
    if (e.hangUp) {
      if (open_) hungUp_ = true;
      open_ = false;
      input_.clear();
    } else if (open_) {
      input_.insert(input_.end(), e.bytes.begin(), e.bytes.end());
    }
  }
}

void FakeLine::AdvanceTo(std::int64_t nanos) {
  while (!events_.empty() && events_.begin()->first <= nanos) {
    // The clock stops at each event's time on the way. An event dated in the past runs at the
    // present time, as max never lets the clock go back.
    now_ = std::max(now_, events_.begin()->first);
    RunDue();
  }
  now_ = std::max(now_, nanos);
}

OpenResult FakeLine::Open() {
  calls << QStringLiteral("Open");
  // Opening an open line therefore records "Open" and then "Close", and drops unread input.
  Close();
  hungUp_ = false;
  error_ = openResult.reason;
  if (!openResult.ok()) return openResult;
  open_ = true;
  settings_ = deviceSettings;
  return openResult;
}

void FakeLine::Close() {
  if (open_) calls << QStringLiteral("Close");
  open_ = false;
  input_.clear();
}

bool FakeLine::Configure(const Settings& s) {
  calls << QStringLiteral("Configure(%1)").arg(Describe(s));
  if (!open_ || (accepts && !accepts(s))) {
    error_ = open_ ? QStringLiteral("refused") : QStringLiteral("the line is not open");
    return false;
  }
  settings_ = s;
  return true;
}

bool FakeLine::SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) {
  const auto text = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
  calls << QStringLiteral("SetModemLines(%1,%2)").arg(text(dtr), text(rts));
  return open_ && modemLinesResult;
}

std::int64_t FakeLine::Read(char* buf, std::int64_t max) {
  RunDue();
  if (!open_) return -1;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(max, static_cast<std::int64_t>(input_.size())));
  std::copy_n(input_.begin(), n, buf);
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<std::int64_t>(n);
}

std::int64_t FakeLine::Write(const char* buf, std::int64_t len, int timeoutMs) {
  RunDue();
  calls << QStringLiteral("Write(%1)").arg(len);
  if (!open_) return -1;
  const auto* b = reinterpret_cast<const std::uint8_t*>(buf);
  writes.push_back({now_, ByteArray(b, b + len), timeoutMs});
  // Runs after the write is recorded; a reply scripted with ArriveIn counts its delay from this
  // write's time.
  if (onWrite) onWrite(writes.back().bytes);
  return len;
}

bool FakeLine::WaitForBytes(int timeoutMs) {
  RunDue();
  // Widened to 64 bits before multiplying, as an int of nanoseconds would overflow beyond 2147 ms.
  // A negative timeout counts as 0.
  const std::int64_t until = now_ + std::int64_t(std::max(timeoutMs, 0)) * 1000000;
  while (open_ && input_.empty()) {
    // With no event left up to the limit, the whole timeout passes. An event exactly at the limit
    // still counts.
    if (events_.empty() || events_.begin()->first > until) {
      now_ = until;
      break;
    }
    now_ = std::max(now_, events_.begin()->first);
    RunDue();
  }
  return open_ && !input_.empty();
}

}  // namespace line
