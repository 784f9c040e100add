#include "modbus/RtuMaster.h"

#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "serial/LineTiming.h"

#include <algorithm>
#include <utility>

namespace {

// More bytes than the longest frame without a valid reply is a line full of
// noise, and the exchange gives up instead of reading forever.
constexpr std::size_t kMaxFrame = rtu::kMaxFrame;

}  // namespace

RtuMaster::RtuMaster(Settings settings, std::unique_ptr<line::ByteLine> byteLine, line::LineClock& clock)
    : settings_(std::move(settings)), line_(std::move(byteLine)), clock_(clock), startNs_(clock.NowNanos()) {
  rx_.resize(4 * kMaxFrame);
  reply_.bytes.reserve(kMaxFrame);
  LineChanged();
}

RtuMaster::~RtuMaster() { Close(); }

bool RtuMaster::IsOpen() const { return line_ && line_->IsOpen(); }

void RtuMaster::Close() {
  if (line_) line_->Close();
}

line::OpenResult RtuMaster::Open() {
  if (!line_) line_ = line::MakeLine(settings_.device);
  line_->SetInterrupt(interrupted);
  line::OpenResult r = line_->Open();
  if (!r.ok()) return r;
  if (!line_->Configure(settings_.Line())) {
    r = {line::OpenFailure::BadSettings, line_->ErrorString()};
    line_->Close();
    return r;
  }
  // A pty has no modem lines; the line works without.
  line_->SetModemLines(true, true);
  DiscardInput();
  LineChanged();
  return r;
}

bool RtuMaster::SetLine(std::int32_t baud, line::Parity parity, line::StopBits stopBits) {
  if (!IsOpen()) return false;
  Settings next = settings_;
  next.baud = baud;
  next.parity = parity;
  next.stopBits = stopBits;
  if (!line_->Configure(next.Line())) return false;
  settings_ = next;
  DiscardInput();
  LineChanged();
  return true;
}

void RtuMaster::LineChanged() {
  const bool network = line_ && line_->IsNetwork();
  const std::optional<line::Settings> paced =
      line::PacedLine(settings_.Line(), network, network ? line_->FarLineBaud() : std::nullopt, settings_.baudNamed);
  gapNs_ = paced ? std::int64_t(line::InterFrameGapMicros(*paced)) * 1000 : 0;
  lastFrameEndNs_ = -1;
}

void RtuMaster::WaitGap() {
  if (lastFrameEndNs_ < 0) return;
  const std::int64_t until = lastFrameEndNs_ + gapNs_;
  // In slices too: at 50 bit/s the gap is 770 ms.
  constexpr std::int64_t slice = std::int64_t(InterruptPollMs) * 1000000;
  while (clock_.NowNanos() < until && !(interrupted && interrupted()))
    clock_.SleepUntilNanos(std::min(until, clock_.NowNanos() + slice));
}

void RtuMaster::DiscardInput(ByteArray* kept) {
  // Bounded, so that a line that never falls silent cannot hold the link here.
  for (int i = 0; i < 64; ++i) {
    const std::int64_t n = line_->Read(reinterpret_cast<char*>(rx_.data()), static_cast<std::int64_t>(rx_.size()));
    if (n <= 0) break;
    if (kept && kept->size() < 4 * kMaxFrame) kept->insert(kept->end(), rx_.data(), rx_.data() + n);
  }
}

void RtuMaster::Trace(const char* direction, const std::uint8_t* bytes, std::size_t n) {
  if (!trace) return;
  const double ms = double(clock_.NowNanos() - startNs_) / 1e6;
  trace(QStringLiteral("%1 ms %2 %3")
            .arg(ms, 10, 'f', 3)
            .arg(QLatin1String(direction), GetHEXString(ByteArray(bytes, bytes + n))));
}

const RtuMaster::Reply& RtuMaster::Transact(const ByteArray& frame, int expectedLength) {
  return Transact(frame, expectedLength, settings_.timeoutMs);
}

const RtuMaster::Reply& RtuMaster::Transact(const ByteArray& frame, int expectedLength, int timeoutMs) {
  ByteArray stale;
  for (int attempt = 0; attempt <= std::max(0, settings_.retries); ++attempt) {
    TransactOnce(frame, expectedLength, timeoutMs);
    stale.insert(stale.end(), reply_.stale.begin(), reply_.stale.end());
    // A gateway's word for silence ends the tries like a refusal: it has
    // asked the station already.
    if (reply_.outcome != modbus::Outcome::Silent && reply_.outcome != modbus::Outcome::Garbled) break;
    if (interrupted && interrupted()) {
      reply_.outcome = modbus::Outcome::Interrupted;
      break;
    }
  }
  reply_.stale = std::move(stale);
  return reply_;
}

const RtuMaster::Reply& RtuMaster::Listen(int timeoutMs) {
  reply_ = Reply{};
  if (!IsOpen()) {
    reply_.outcome = modbus::Outcome::NotOpen;
    return reply_;
  }
  const std::int64_t timeoutNs = std::int64_t(timeoutMs) * 1000000;
  std::int64_t deadline = clock_.NowNanos() + timeoutNs;
  for (;;) {
    const std::int64_t n = line_->Read(reinterpret_cast<char*>(rx_.data()), static_cast<std::int64_t>(rx_.size()));
    if (n < 0) break;
    if (n > 0) {
      if (reply_.firstByteNs < 0) reply_.firstByteNs = clock_.NowNanos();
      if (reply_.garbledBytes.size() < 4 * kMaxFrame)
        reply_.garbledBytes.insert(reply_.garbledBytes.end(), rx_.data(), rx_.data() + n);
      deadline = clock_.NowNanos() + timeoutNs;
      continue;
    }
    const std::int64_t left = deadline - clock_.NowNanos();
    if (left <= 0 || (interrupted && interrupted())) break;
    const int waitMs = static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, InterruptPollMs));
    if (!line_->WaitForBytes(waitMs) && line_->HungUp()) break;
  }
  if (reply_.Garbled()) {
    reply_.outcome = modbus::Outcome::Garbled;
    Trace("RX?", reply_.garbledBytes.data(), reply_.garbledBytes.size());
    lastFrameEndNs_ = clock_.NowNanos();
  }
  return reply_;
}

void RtuMaster::TransactOnce(const ByteArray& frame, int expectedLength, int timeoutMs) {
  reply_.outcome = modbus::Outcome::Silent;
  reply_.bytes.clear();
  reply_.exceptionCode = 0;
  reply_.garbledBytes.clear();
  reply_.skipped.clear();
  reply_.stale.clear();
  reply_.firstByteNs = -1;
  if (!IsOpen()) {
    reply_.outcome = modbus::Outcome::NotOpen;
    return;
  }
  if (frame.size() < 2) return;
  WaitGap();
  DiscardInput(&reply_.stale);  // a late reply to an earlier request is not this one's
  if (!reply_.stale.empty()) reply_.firstByteNs = clock_.NowNanos();
  Trace("TX", frame.data(), frame.size());
  reply_.sentNs = clock_.NowNanos();
  const std::int64_t sendNs = line::LineTimeNanos(settings_.Line(), static_cast<std::int64_t>(frame.size()));
  line_->Write(reinterpret_cast<const char*>(frame.data()), static_cast<std::int64_t>(frame.size()),
               std::max<int>(timeoutMs, static_cast<int>(sendNs / 1000000) + 1));

  const std::int64_t timeoutNs = std::int64_t(timeoutMs) * 1000000;
  // The written bytes may still be on their way out of a real UART: silence
  // counts from when the request has left the line.
  std::int64_t deadline = clock_.NowNanos() + sendNs + timeoutNs;
  modbus::ReplyCompletion completion(frame, expectedLength);
  const std::size_t limit = kMaxFrame + completion.NormalLength();
  if (rx_.size() < limit + kMaxFrame) rx_.resize(limit + kMaxFrame);  // an oversized request only
  std::size_t got = 0;                                                // bytes received, from rx_[0]
  bool waitFirst = line_->IsNetwork();
  for (;;) {
    if (const std::optional<modbus::ReplyCompletion::Span> span = completion.Find(rx_.data(), got)) {
      // Done at the expected length: no wait for a silence behind it.
      const std::uint8_t* candidate = rx_.data() + span->start;
      lastFrameEndNs_ = clock_.NowNanos();
      Trace("RX", candidate, span->length);
      reply_.bytes.assign(candidate, candidate + span->length);
      reply_.skipped.assign(static_cast<const std::uint8_t*>(rx_.data()), candidate);
      if (span->exception) reply_.exceptionCode = candidate[2];
      reply_.outcome = modbus::OutcomeOfReply(reply_.bytes);
      return;
    }
    if (got > limit) break;
    // Over a network no answer is there the moment its request has gone: the
    // first look is the wait itself, not a read that finds nothing.
    const std::int64_t n =
        waitFirst ? 0
                  : line_->Read(reinterpret_cast<char*>(rx_.data() + got), static_cast<std::int64_t>(rx_.size() - got));
    waitFirst = false;
    if (n < 0) break;  // hung up or failed
    if (n > 0) {
      if (got == 0 && reply_.firstByteNs < 0) reply_.firstByteNs = clock_.NowNanos();
      got += static_cast<std::size_t>(n);
      // A reply under way is waited for by its length: an adapter may hand
      // its rest over a latency later, a slow line a byte time after byte.
      const std::size_t missing = got < completion.NormalLength() ? completion.NormalLength() - got : 0;
      deadline = clock_.NowNanos() + timeoutNs + line::LineTimeNanos(settings_.Line(), std::int64_t(missing));
      continue;
    }
    const std::int64_t left = deadline - clock_.NowNanos();
    if (left <= 0) break;
    if (interrupted && interrupted()) {
      reply_.outcome = modbus::Outcome::Interrupted;
      break;
    }
    // In slices, so that a Ctrl-C is seen however long the time-out.
    const int waitMs = static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, InterruptPollMs));
    if (!line_->WaitForBytes(waitMs) && line_->HungUp()) break;
  }
  if (reply_.outcome == modbus::Outcome::Interrupted) return;
  if (!IsOpen()) reply_.outcome = modbus::Outcome::NotOpen;
  if (got > 0) {
    reply_.outcome = modbus::Outcome::Garbled;
    reply_.garbledBytes.assign(rx_.data(), rx_.data() + got);
    Trace("RX?", rx_.data(), got);
    lastFrameEndNs_ = clock_.NowNanos();
  } else {
    // Silent since the request left the line: the silence before the next
    // request has passed with the wait (a scan's silent stations).
    lastFrameEndNs_ = std::min(clock_.NowNanos(), reply_.sentNs + sendNs);
  }
}
