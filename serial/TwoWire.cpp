#include "serial/TwoWire.h"

#include "serial/RtuFrame.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace line {

std::optional<RtsControl> ParseRtsControl(const QString& word) {
  const QString w = word.trimmed().toLower();
  if (w == QLatin1String("up")) return RtsControl::Up;
  if (w == QLatin1String("down")) return RtsControl::Down;
  if (w == QLatin1String("off")) return RtsControl::Off;
  return std::nullopt;
}

QString RtsControlWord(RtsControl rts) {
  switch (rts) {
    case RtsControl::Up:
      return QStringLiteral("up");
    case RtsControl::Down:
      return QStringLiteral("down");
    case RtsControl::Off:
      break;
  }
  return QStringLiteral("off");
}

QString TwoWireText(const TwoWire& t) {
  return QStringLiteral("echo=%1,rts=%2,delay=%3").arg(t.echo ? 1 : 0).arg(RtsControlWord(t.rts)).arg(t.rtsDelayMs);
}

TwoWire TwoWireFromText(const QString& text) {
  TwoWire t;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
    const QString value = part.section(QLatin1Char('='), 1).trimmed();
    if (key == QLatin1String("echo")) {
      t.echo = value == QLatin1String("1");
    } else if (key == QLatin1String("rts")) {
      t.rts = ParseRtsControl(value).value_or(RtsControl::Off);
    } else if (key == QLatin1String("delay")) {
      bool ok = false;
      const int ms = value.toInt(&ok);
      t.rtsDelayMs = ok ? std::clamp(ms, 0, kMaxRtsDelayMs) : 0;
    }
  }
  return t;
}

TwoWireLine::TwoWireLine(std::unique_ptr<ByteLine> inner, TwoWire options, std::function<void(EchoSeen)> noticed)
    : inner_(std::move(inner)), options_(options), noticed_(std::move(noticed)) {
  options_.rtsDelayMs = std::clamp(options_.rtsDelayMs, 0, kMaxRtsDelayMs);
}

OpenResult TwoWireLine::Open() {
  phase_ = Phase::Idle;
  seen_ = EchoSeen::None;
  pending_.clear();
  out_.clear();
  driverDirection_ = false;
  const OpenResult r = inner_->Open();
  if (!r.ok() || options_.rts == RtsControl::Off || inner_->IsNetwork()) return r;
  driverDirection_ = inner_->SetDriverDirection(options_.rts == RtsControl::Up, options_.rtsDelayMs);
  // Receiving until the first frame: the driver off.
  if (!driverDirection_) inner_->SetModemLines(std::nullopt, options_.rts == RtsControl::Down);
  return r;
}

bool TwoWireLine::SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) {
  if (options_.rts != RtsControl::Off) rts.reset();
  if (!dtr && !rts) return true;
  return inner_->SetModemLines(dtr, rts);
}

std::int64_t TwoWireLine::Write(const char* buf, std::int64_t len, int timeoutMs) {
  if (len > 0 && buf) {
    sentLength_ = std::min<std::size_t>(static_cast<std::size_t>(len), sizeof sent_);
    std::memcpy(sent_, buf, sentLength_);
    matched_ = 0;
    pending_.clear();
    out_.clear();
    seen_ = EchoSeen::None;
    const bool single = sentLength_ >= 2 && sent_[1] == rtu::kWriteSingle;
    phase_ = options_.echo ? Phase::Echo : single ? Phase::Watch : Phase::Hold;
  }
  const bool manual = ManualRts() && !inner_->IsNetwork();
  if (manual) inner_->SetModemLines(std::nullopt, options_.rts == RtsControl::Up);
  const std::int64_t n = inner_->Write(buf, len, timeoutMs);
  if (manual) {
    // RTS may turn only when the last stop bit is out, and the far end's
    // driver must have let go of the pair before it answers.
    inner_->Drain();
    if (options_.rtsDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.rtsDelayMs));
    inner_->SetModemLines(std::nullopt, options_.rts == RtsControl::Down);
  }
  return n;
}

void TwoWireLine::Judge(EchoSeen seen) {
  seen_ = seen;
  if (noticed_) noticed_(seen);
}

namespace {

// The length a frame's first bytes announce (a reply, an exception, a
// write's echo); 0 while too few bytes are in, -1 for a function no reply has.
int AnnouncedLength(const std::vector<std::uint8_t>& b) {
  if (b.size() < 2) return 0;
  if (rtu::IsException(b[1])) return 5;
  if (b[1] == rtu::kWriteSingle || b[1] == rtu::kWriteMultiple) return 8;
  if (b[1] != rtu::kReadHolding && b[1] != rtu::kReadInput) return -1;
  if (b.size() < 3) return 0;
  return 5 + b[2];
}

}  // namespace

// The echo is cut out of the bytes received. A whole frame with a correct CRC
// ahead of it is passed on: a late answer to the request before, which the
// master judges as it would on any line. Anything else where the echo should
// be is a fault of the line, and nothing of that exchange is passed on.
void TwoWireLine::Suppress() {
  while (phase_ == Phase::Echo && !pending_.empty()) {
    std::size_t m = 0;
    while (m < pending_.size() && m < sentLength_ && pending_[m] == sent_[m]) ++m;
    if (m == sentLength_) {
      phase_ = Phase::Reply;
      out_.insert(out_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(m), pending_.end());
      pending_.clear();
      return;
    }
    if (m == pending_.size()) return;  // the echo so far; more to come
    const int length = AnnouncedLength(pending_);
    if (length == 0) return;
    if (length > 0 && pending_.size() < static_cast<std::size_t>(length)) return;
    if (length < 0 || !rtu::CrcOk(pending_.data(), static_cast<std::size_t>(length))) {
      phase_ = Phase::Fault;
      pending_.clear();
      Judge(EchoSeen::WrongEcho);
      return;
    }
    out_.insert(out_.end(), pending_.begin(), pending_.begin() + length);
    pending_.erase(pending_.begin(), pending_.begin() + length);
  }
}

// Without suppression, after a read or a multiple write: no reply of theirs
// is the frame itself (a read's reply has an odd length, the request an even
// one; a multiple write's reply is shorter), so a whole copy of it ahead of
// the reply is an echo for certain, and is cut out as well as told. Only the
// bytes that may still be that copy are held; anything else passes at once,
// so that a master sees garbled bytes as they come.
void TwoWireLine::Hold() {
  while (phase_ == Phase::Hold && !pending_.empty()) {
    std::size_t m = 0;
    while (m < pending_.size() && m < sentLength_ && pending_[m] == sent_[m]) ++m;
    if (m == sentLength_) {
      phase_ = Phase::Watched;
      out_.insert(out_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(m), pending_.end());
      pending_.clear();
      Judge(EchoSeen::Echoed);
      return;
    }
    if (m == pending_.size()) return;
    // A whole late answer ahead of the echo passes, and the watch goes on behind it.
    const int length = AnnouncedLength(pending_);
    if (length > 0 && pending_.size() >= static_cast<std::size_t>(length) &&
        rtu::CrcOk(pending_.data(), static_cast<std::size_t>(length))) {
      out_.insert(out_.end(), pending_.begin(), pending_.begin() + length);
      pending_.erase(pending_.begin(), pending_.begin() + length);
      continue;
    }
    phase_ = Phase::Watched;
    out_.insert(out_.end(), pending_.begin(), pending_.end());
    pending_.clear();
  }
}

// Without suppression, after a single write, whose reply is the frame itself:
// the bytes pass unchanged and a copy is judged, two copies of the frame ahead
// of anything else (whole frames before them, a late answer, aside) being an echo.
void TwoWireLine::Watch(const char* buf, std::int64_t n) {
  pending_.insert(pending_.end(), buf, buf + n);
  const bool single = sentLength_ >= 2 && sent_[1] == rtu::kWriteSingle;
  while (phase_ == Phase::Watch && !pending_.empty()) {
    std::size_t m = 0;
    const std::size_t wanted = single ? 2 * sentLength_ : sentLength_;
    while (m < pending_.size() && m < wanted && pending_[m] == sent_[m % sentLength_]) ++m;
    if (m == wanted) {
      phase_ = Phase::Watched;
      pending_.clear();
      Judge(EchoSeen::Echoed);
      return;
    }
    if (m == pending_.size()) return;
    const int length = AnnouncedLength(pending_);
    if (length == 0 || (length > 0 && pending_.size() < static_cast<std::size_t>(length))) return;
    if (length < 0 || !rtu::CrcOk(pending_.data(), static_cast<std::size_t>(length)) ||
        (m >= sentLength_ && single)) {
      phase_ = Phase::Watched;
      pending_.clear();
      return;
    }
    pending_.erase(pending_.begin(), pending_.begin() + length);
  }
}

std::int64_t TwoWireLine::Read(char* buf, std::int64_t max) {
  if (!buf || max <= 0) return inner_->Read(buf, max);
  if (out_.empty()) {
    const std::int64_t n = inner_->Read(buf, max);
    if (n <= 0) return n;
    switch (phase_) {
      case Phase::Idle:
      case Phase::Reply:
      case Phase::Watched:
        return n;
      case Phase::Watch:
        Watch(buf, n);
        return n;
      case Phase::Fault:
        return 0;
      case Phase::Echo:
        pending_.insert(pending_.end(), buf, buf + n);
        Suppress();
        break;
      case Phase::Hold:
        pending_.insert(pending_.end(), buf, buf + n);
        Hold();
        break;
    }
  }
  const std::size_t k = std::min<std::size_t>(out_.size(), static_cast<std::size_t>(max));
  if (k == 0) return 0;  // all held or cut out
  std::memcpy(buf, out_.data(), k);
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(k));
  return static_cast<std::int64_t>(k);
}

}  // namespace line
