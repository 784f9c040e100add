#include "modbus/CommMaster.h"

#include "serial/LineTiming.h"

#include <algorithm>
#include <utility>

CommMaster::CommMaster(cComm& oComm, TimerFactory& timers, TickCounter& ticks, QObject* parent)
    : QObject(parent), oComm_(oComm), ticks_(ticks), timer_(timers.CreateTimer()) {
  timer_->setObjectName(QStringLiteral("promptExchange"));
  timer_->SetEnabled(false);
  connect(timer_.get(), &WindowTimer::Tick, this, &CommMaster::Tick, Qt::DirectConnection);
}

CommMaster::~CommMaster() { Abandon(); }

int CommMaster::GapMs() const {
  const SerialLibrary::Pace pace = oComm_.Pace();
  const std::optional<line::Settings> paced = line::PacedLine(oComm_.LineSettings(), pace.network, pace.farBaud);
  return paced ? line::InterFrameGapMs(*paced) + kTickSlackMs : 0;
}

void CommMaster::Transact(const ByteArray& frame, int expectedLength, int timeoutMs, Done done) {
  Abandon();
  frame_ = frame;
  completion_.emplace(frame, expectedLength);
  Begin(timeoutMs, std::move(done));
  if (state_ == State::Idle) return;  // closed: already done
  // Asked for from the `done` of a reply just seen, the wait starts at that
  // reply's end itself: no tick's slack.
  const int gap = endingNow_ ? std::max(0, GapMs() - kTickSlackMs) : GapMs();
  const std::uint32_t since = endingNow_ ? 0 : Now() - lastFrameEnd_;
  if (lastFrameKnown_ && gap > 0 && since < static_cast<std::uint32_t>(gap)) {
    state_ = State::Gap;
    timer_->SetInterval(gap - static_cast<int>(since));
    timer_->SetEnabled(true);
    return;
  }
  Send();
}

void CommMaster::Listen(int timeoutMs, Done done) {
  Abandon();
  frame_.clear();
  completion_.reset();
  Begin(timeoutMs, std::move(done));
  if (state_ == State::Idle) return;
  state_ = State::Awaiting;
  result_.sentTick = Now();
  deadline_ = Now() + static_cast<std::uint32_t>(timeoutMs_ + kTickSlackMs);
  lastDeadline_ = deadline_ + static_cast<std::uint32_t>(timeoutMs_);
  lastByte_ = lastFrameEnd_;
  ArmAwait();
}

void CommMaster::ArmAwait() {
  timer_->SetEnabled(false);
  const auto left = static_cast<std::int32_t>(deadline_ - Now());
  timer_->SetInterval(told_ ? std::max(1, left) : kPromptPollMs);
  timer_->SetEnabled(true);
}

void CommMaster::Begin(int timeoutMs, Done done) {
  result_ = Result{};
  seen_ = 0;
  done_ = std::move(done);
  timeoutMs_ = std::max(1, timeoutMs);
  if (!oComm_.PortOpen()) {
    Finish(modbus::Outcome::NotOpen);
    return;
  }
  state_ = State::Gap;
  told_ = oComm_.Pace().tellsArrival;
  result_.before = oComm_.SetSink([this](const std::uint8_t* bytes, int n) {
    ByteArray& to = state_ == State::Awaiting ? result_.during : result_.before;
    // Bounded: a babbling line cannot grow it without end.
    if (to.size() < 4 * rtu::kMaxFrame) to.insert(to.end(), bytes, bytes + n);
  });
  oComm_.SetArrival([this] { Arrived(); });
}

void CommMaster::Arrived() {
  // Told from inside a read too: the look is posted, once.
  if (lookPosted_) return;
  lookPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        lookPosted_ = false;
        if (state_ == State::Awaiting) Tick();
      },
      Qt::QueuedConnection);
}

void CommMaster::Send() {
  timer_->SetEnabled(false);
  oComm_.ReadNow();  // what waited is no part of this reply
  if (!result_.before.empty()) result_.firstByteTick = Now();
  oComm_.SendData(frame_);
  state_ = State::Awaiting;
  result_.sentTick = Now();
  // The request may still be on its way out: the time-out counts from its end.
  const line::Settings lineSettings = oComm_.LineSettings();
  const int wireMs = line::LineTimeMs(lineSettings, static_cast<std::int64_t>(frame_.size()));
  deadline_ = Now() + static_cast<std::uint32_t>(wireMs + timeoutMs_ + kTickSlackMs);
  // A reply begun within the wait is whole after its own line time and one
  // more wait (an adapter holding its last bytes back): a line that never
  // falls silent gets its verdict then.
  const int replyMs = line::LineTimeMs(lineSettings, static_cast<std::int64_t>(completion_->NormalLength()));
  lastDeadline_ = deadline_ + static_cast<std::uint32_t>(replyMs + timeoutMs_);
  // Until a byte comes, the request is the last frame on the line.
  lastByte_ = Now() + static_cast<std::uint32_t>(wireMs);
  ArmAwait();
}

void CommMaster::Tick() {
  if (state_ == State::Gap) {
    Send();
    return;
  }
  if (state_ != State::Awaiting) return;
  if (!oComm_.PortOpen()) {
    Finish(modbus::Outcome::NotOpen);
    return;
  }
  oComm_.ReadNow();
  // Counted since the last look, not this read alone: the window's poll may
  // have handed bytes to the sink in between.
  if (result_.during.size() > seen_) {
    if (!result_.firstByteTick) result_.firstByteTick = Now();
    seen_ = result_.during.size();
    lastByte_ = Now();
    // The time-out ends a silence, not a reply under way.
    std::uint32_t after = Now() + static_cast<std::uint32_t>(timeoutMs_ + kTickSlackMs);
    if (static_cast<std::int32_t>(after - lastDeadline_) > 0) after = lastDeadline_;
    if (static_cast<std::int32_t>(after - deadline_) > 0) deadline_ = after;
    if (completion_) {
      if (const std::optional<modbus::ReplyCompletion::Span> span =
              completion_->Find(result_.during.data(), result_.during.size())) {
        const auto first = result_.during.begin() + static_cast<std::ptrdiff_t>(span->start);
        result_.reply.assign(first, first + static_cast<std::ptrdiff_t>(span->length));
        if (span->exception) result_.exceptionCode = result_.reply[2];
        Finish(modbus::OutcomeOfReply(result_.reply));
        return;
      }
    }
    // More than the longest frame without a valid reply is a line full of
    // noise: given up, as the command line's master does.
    const std::size_t limit = rtu::kMaxFrame + (completion_ ? completion_->NormalLength() : 0);
    if (result_.during.size() > limit) {
      Finish(modbus::Outcome::Garbled);
      return;
    }
  }
  if (static_cast<std::int32_t>(Now() - deadline_) >= 0) {
    Finish(modbus::OutcomeOfNoReply(result_.during));
    return;
  }
  // Woken by the line, or by a timer that the line's news has outrun.
  if (told_) ArmAwait();
}

void CommMaster::Release() {
  timer_->SetEnabled(false);
  oComm_.SetArrival({});
  if (oComm_.HasSink()) oComm_.SetSink({});
  state_ = State::Idle;
  lastFrameKnown_ = true;
}

void CommMaster::Finish(modbus::Outcome outcome) {
  Release();
  result_.outcome = outcome;
  result_.endTick = Now();
  // The silence before the next request counts from the line's last frame:
  // after a wait in vain it has passed already.
  lastFrameEnd_ = outcome == modbus::Outcome::NotOpen ? result_.endTick : lastByte_;
  Done done = std::move(done_);
  done_ = nullptr;
  // A reply seen this moment ends the line's last frame now; after a time-out
  // or a close the silence has passed or does not matter.
  endingNow_ = !result_.reply.empty();
  if (done) done(result_);
  endingNow_ = false;
}

void CommMaster::Abandon() {
  if (state_ == State::Idle) return;
  Release();
  done_ = nullptr;
  lastFrameEnd_ = Now();
}
