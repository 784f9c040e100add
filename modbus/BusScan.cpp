#include "modbus/BusScan.h"

#include "serial/LineTiming.h"

#include <algorithm>
#include <utility>

namespace modbus {

namespace {

// A late reply is credited to a silent station only this long after its request.
bool Fresh(std::int64_t sentNs, std::int64_t nowNs) {
  return nowNs - sentNs <= std::int64_t(kLateReplyTimeoutMs) * 1000000;
}

}  // namespace

int ScanTimeoutMs(const line::Settings& line, int latencyMs) {
  const std::int64_t beginNs = std::int64_t(line::InterFrameGapMicros(line)) * 1000 + line::LineTimeNanos(line, 1);
  return int((beginNs + 999999) / 1000000) + std::max(0, latencyMs);
}

int ScanFrameHoldMs(const line::Settings& line) {
  const auto ms = [](std::int64_t ns) { return int((ns + 999999) / 1000000); };
  const std::int64_t gapNs = std::int64_t(line::InterFrameGapMicros(line)) * 1000;
  // The wait already covers the reply's first character.
  return ms(gapNs + line::LineTimeNanos(line, std::int64_t(kScanReplyLength))) -
         ms(gapNs + line::LineTimeNanos(line, 1));
}

std::int64_t ScanWaitNanos(const line::Settings& line, int latencyMs) {
  return line::LineTimeNanos(line, kScanRequestLength) + std::int64_t(ScanTimeoutMs(line, latencyMs)) * 1000000;
}

BusScan::BusScan(std::vector<int> stations, std::function<ByteArray(int station)> frameFor, int timeoutMs,
                 std::optional<line::Settings> line)
    : stations_(std::move(stations)), frameFor_(std::move(frameFor)), timeoutMs_(std::max(1, timeoutMs)) {
  if (line) {
    frameHoldMs_ = ScanFrameHoldMs(*line);
    requestNs_ = line::LineTimeNanos(*line, kScanRequestLength);
  }
}

std::optional<BusScan::Ask> BusScan::Next(std::int64_t nowNs) {
  if (asked_) return asked_;
  Ask a;
  if (!queue_.empty()) {
    a = queue_.front();
    queue_.pop_front();
  } else if (next_ < stations_.size()) {
    a.station = stations_[next_++];
    a.timeoutMs = TimeoutMs();
  } else if (!listened_ &&
             std::any_of(silent_.begin(), silent_.end(), [&](const Silent& x) { return Fresh(x.sentNs, nowNs); })) {
    listened_ = true;
    a.timeoutMs = kTailListenMs;
    asked_ = a;
    askedNs_ = nowNs;
    return asked_;
  } else {
    return std::nullopt;
  }
  a.frame = frameFor_(a.station);
  a.expectedLength = ExpectedReplyLength(a.frame);
  asked_ = a;
  askedNs_ = nowNs;
  return asked_;
}

std::vector<BusScan::Finding> BusScan::LateStations(const ByteArray& bytes, int asked, std::int64_t nowNs) const {
  std::vector<Finding> late;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int s = bytes[i];
    if (s == asked || std::any_of(late.begin(), late.end(), [s](const Finding& f) { return f.station == s; }))
      continue;
    // Kept though Conclude has just dropped the stale ones from the front:
    // that finds them all only while the driver's clock never goes back.
    const auto silent = std::find_if(silent_.begin(), silent_.end(),
                                     [&](const Silent& x) { return x.station == s && Fresh(x.sentNs, nowNs); });
    if (silent == silent_.end()) continue;
    // A whole ID reply or refusal of that station; a gateway's silence is none.
    for (const std::size_t n : {kScanReplyLength, kExceptionReplyLength}) {
      if (i + n > bytes.size()) continue;
      const ByteArray frame(bytes.begin() + std::ptrdiff_t(i), bytes.begin() + std::ptrdiff_t(i + n));
      const ScanVerdict v = ClassifyScanReply(s, frame);
      if (Replied(v.kind)) {
        late.push_back({s, v, frame});
        break;
      }
    }
  }
  return late;
}

void BusScan::LearnHold(int station, std::int64_t seenNs) {
  if (holdMs_ > 0 || frameHoldMs_ == 0 || seenNs < 0) return;
  const auto silent =
      std::find_if(silent_.begin(), silent_.end(), [&](const Silent& x) { return x.station == station; });
  if (silent == silent_.end()) return;
  // Its wait ran from the request's end; the bytes are seen a tick late at
  // most, so a millisecond is allowed on top of the hold.
  const std::int64_t heldUntilNs =
      silent->sentNs + requestNs_ + std::int64_t(silent->timeoutMs + frameHoldMs_ + 1) * 1000000;
  if (seenNs <= heldUntilNs) holdMs_ = frameHoldMs_;
}

std::vector<BusScan::Finding> BusScan::Conclude(const Exchange& exchange, std::int64_t nowNs) {
  std::vector<Finding> out;
  if (!asked_) return out;
  const Ask a = *asked_;
  asked_.reset();
  while (!silent_.empty() && !Fresh(silent_.front().sentNs, nowNs)) silent_.pop_front();

  ByteArray seen = exchange.before;
  seen.insert(seen.end(), exchange.during.begin(), exchange.during.end());
  const std::vector<Finding> late = LateStations(seen, a.station, nowNs);
  // Only a reply at the head of what came was seen when the first byte was.
  if (!late.empty() && !seen.empty() && seen.front() == late.front().station)
    LearnHold(late.front().station, exchange.firstByteNs);
  for (const Finding& f : late) {
    const int s = f.station;
    again_.insert(s);
    silent_.erase(std::remove_if(silent_.begin(), silent_.end(), [s](const Silent& x) { return x.station == s; }),
                  silent_.end());
    // Beside the asked station's own whole reply, the late one was not under
    // it: both stand, and neither is asked again.
    if (a.station != 0 && !exchange.reply.empty()) {
      out.push_back(f);
      continue;
    }
    Ask again;
    again.station = s;
    again.timeoutMs = std::max(timeoutMs_, kLateReplyTimeoutMs);
    queue_.push_back(again);
  }

  if (a.station == 0) return out;  // listened: nothing was asked

  if (exchange.reply.empty() && !late.empty()) {
    // Its own reply may lie under the late one: asked again after them, with
    // the wait as it stands now.
    Ask again = a;
    again.timeoutMs = std::max(a.timeoutMs, TimeoutMs());
    queue_.push_back(again);
    return out;
  }
  // Without a complete reply, all that came is judged.
  const ByteArray& answer = exchange.reply.empty() ? exchange.during : exchange.reply;
  const ScanVerdict v = ClassifyScanReply(a.station, answer);
  if (IsSilence(v.kind)) {
    if (!again_.count(a.station)) silent_.push_back({a.station, askedNs_, a.timeoutMs});
    return out;
  }
  out.push_back({a.station, v, answer});
  return out;
}

bool RunScan(BusScan& scan, RtuMaster& link, const std::function<void(const BusScan::Finding&, double ms)>& found,
             const std::function<void(int station)>& silent) {
  line::LineClock& clock = link.Clock();
  const auto stop = [&] { return link.interrupted && link.interrupted(); };
  while (const std::optional<BusScan::Ask> ask = scan.Next(clock.NowNanos())) {
    if (stop()) return false;
    const RtuMaster::Reply& r = ask->frame.empty() ? link.Listen(ask->timeoutMs)
                                                   : link.Transact(ask->frame, ask->expectedLength, ask->timeoutMs);
    // Cut short: no verdict on this station.
    if (r.outcome == Outcome::Interrupted || stop()) return false;
    const double ms = double(clock.NowNanos() - r.sentNs) / 1e6;
    const bool complete = !r.bytes.empty();  // a gateway's word too: judged by the scan
    BusScan::Exchange e;
    e.before = r.stale;
    // All that came: a late reply of another station may lie before this one's.
    e.during = complete ? r.skipped : r.garbledBytes;
    if (complete) e.during.insert(e.during.end(), r.bytes.begin(), r.bytes.end());
    if (complete) e.reply = r.bytes;
    e.firstByteNs = r.firstByteNs;
    const std::vector<BusScan::Finding> findings = scan.Conclude(e, clock.NowNanos());
    if (silent && ask->station != 0 && findings.empty() && e.during.empty()) silent(ask->station);
    for (const BusScan::Finding& f : findings) found(f, ms);
  }
  return true;
}

}  // namespace modbus
