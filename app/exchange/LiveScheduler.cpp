/*
 * Shares one serial line among the user's clicks, queued prompts, a station scan and repeated
 * reading rounds, with one request out at a time. Step is where the next sender is chosen: a held
 * click first, then a prompt whose turn it is, the scan, and last a round. sent_ records what is
 * out; the timer, the results and the callbacks all lead back to Step, which stepping_ keeps from
 * nesting. Arm then sets the timer for the next look.
 */
#include "app/exchange/LiveScheduler.h"

#include "device/Catalogue.h"
#include "device/Numbers.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>

#include <algorithm>

LiveScheduler::LiveScheduler(WindowExchange& exchange, Platform platform, std::function<QDateTime()> now,
                             QObject* parent)
    : QObject(parent),
      exchange_(exchange),
      platform_(platform),
      now_(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); })),
      timer_(platform_.timers.CreateTimer()) {
  timer_->setObjectName(QStringLiteral("liveTimer"));
  timer_->SetEnabled(false);
  connect(timer_.get(), &WindowTimer::Tick, this, &LiveScheduler::Step, Qt::DirectConnection);
  connect(&exchange_, &WindowExchange::Result, this, &LiveScheduler::OnResult, Qt::DirectConnection);
}

// Clicks and rounds need no such step: their answers come by the Result signal, which Qt
// disconnects with its receiver.
LiveScheduler::~LiveScheduler() {
  // Its `done` would call a scheduler that is gone.
  if (sent_ == Sent::Scan || sent_ == Sent::Prompt) exchange_.Prompt().Abandon();
}

// sent_ is left alone, as a request may still be out; with roundStep_ at -1 its answer is no
// longer stored.
void LiveScheduler::SetContinuous(bool on) {
  if (on == continuous_) return;
  continuous_ = on;
  // The first round goes as soon as the cycle is idle; one under way when
  // reading stops is dropped without a row.
  roundStarted_ = false;
  roundStep_ = -1;
  Step();
}

// The wait is worked out again from the round's start: 300 ms into a round, a change from 1000 to
// 500 leaves 200 ms.
void LiveScheduler::SetIntervalMs(int ms) {
  intervalMs_ = std::max(1, ms);
  Arm();
}

void LiveScheduler::Press(const QString& buttonName) {
  // Without rounds or a scan a click goes out as it always has; during a
  // detection it is refused there.
  if (!Busy() || exchange_.Detecting()) {
    exchange_.Press(buttonName);
    return;
  }
  held_ << buttonName;
  Step();
}

// Held clicks and queued prompts count as well, so a new click queues behind a held one and cannot
// overtake it.
bool LiveScheduler::Busy() const {
  return continuous_ || scan_.has_value() || roundStep_ >= 0 || sent_ != Sent::Nothing || !held_.isEmpty() ||
         !prompts_.empty();
}

// `done` can run before this returns, when Step finds the port closed.
void LiveScheduler::SendPrompt(ByteArray frame, int timeoutMs, CommMaster::Done done, const void* owner, Turn turn) {
  prompts_.push_back({std::move(frame), timeoutMs, std::move(done), owner, turn});
  Step();
}

// Only waiting prompts are dropped, without a call to their `done`. One already sent has left the
// queue and still reports.
void LiveScheduler::DropPrompts(const void* owner) {
  std::erase_if(prompts_, [owner](const Prompt& p) { return p.owner == owner; });
}

// A Run prompt goes before the others wherever it stands in the queue. The rest wait for a scan or
// a due round unless roundTurnOwed_ is set, which each finished round and each scan answer does
// and sending one Round prompt clears; so neither side starves the other. The end iterator means
// none may go now, even if some wait.
std::deque<LiveScheduler::Prompt>::iterator LiveScheduler::NextPrompt() {
  const auto run = std::find_if(prompts_.begin(), prompts_.end(), [](const Prompt& p) { return p.turn == Turn::Run; });
  if (run != prompts_.end()) return run;
  if (prompts_.empty() || (!roundTurnOwed_ && (scan_.has_value() || MainRoundWaiting()))) return prompts_.end();
  return prompts_.begin();
}

bool LiveScheduler::MainRoundWaiting() const {
  return roundStep_ >= 0 || (continuous_ && (!roundStarted_ || platform_.ticks.GetTickCount() - roundStartTick_ >=
                                                                   static_cast<std::uint32_t>(intervalMs_)));
}

void LiveScheduler::SendPromptNow(std::deque<Prompt>::iterator at) {
  Prompt p = std::move(*at);
  prompts_.erase(at);
  if (p.turn == Turn::Round) roundTurnOwed_ = false;
  sent_ = Sent::Prompt;
  const int expected = modbus::ExpectedReplyLength(p.frame);
  exchange_.Prompt().Transact(
      p.frame, expected, p.timeoutMs,
      [this, frame = p.frame, owner = p.owner, done = std::move(p.done)](const CommMaster::Result& r) {
        // Cleared before `done`, which may send the next prompt at once; clearing it afterwards
        // would wipe that prompt's mark.
        sent_ = Sent::Nothing;
        if (tap_) tap_(owner, frame, r);
        if (done) done(r);
        Step();
      });
}

void LiveScheduler::Step() {
  // A message box shown by a send runs an event loop, which may tick again.
  if (stepping_) return;
  stepping_ = true;
  if (exchange_.ReadyToSend()) {
    // sent_ still set on a line that is ready again means a click or a round step has ended;
    // prompts and scan requests clear it in their own callbacks.
    if (sent_ != Sent::Nothing) Conclude();
    if (!held_.isEmpty()) {
      // With the port closed the click gets its box, as always.
      sent_ = Sent::Click;
      exchange_.Press(held_.takeFirst());
    } else if (!exchange_.PortOpen()) {
      // continuous_ stays on, so rounds resume once the port is open again.
      roundStep_ = -1;
      if (scan_.has_value()) EndScan(true);
      // Taken out first: a `done` may ask again.
      std::deque<Prompt> dropped;
      dropped.swap(prompts_);
      CommMaster::Result closed;
      closed.outcome = modbus::Outcome::NotOpen;
      for (Prompt& p : dropped)
        if (p.done) p.done(closed);
    } else if (const auto prompt = NextPrompt(); prompt != prompts_.end()) {
      SendPromptNow(prompt);
    } else if (scan_.has_value()) {
      SendScanStation();
    } else if (roundStep_ >= 0) {
      SendRoundStep();
    } else if (MainRoundWaiting()) {
      // Emptied first, so a step that gets no answer cannot show the previous round's values.
      round_ = Round{};
      round_.at = now_();
      roundStartTick_ = platform_.ticks.GetTickCount();
      roundStarted_ = true;
      roundStep_ = 0;
      SendRoundStep();
    }
  }
  stepping_ = false;
  Arm();
}

void LiveScheduler::Conclude() {
  const Sent sent = sent_;
  sent_ = Sent::Nothing;
  if (sent == Sent::Round && roundStep_ >= 0) {
    (roundStep_ == 0 ? round_.temperatures : round_.resistances) = answer_;
    if (++roundStep_ == static_cast<int>(std::size(kRoundButtons))) EndRound();
  }
}

// While anything is out or waiting, the timer looks every kLookMs, so a line that becomes ready
// without a call to Step is still noticed. With only rounds to come it sleeps until the next is
// due, and with nothing to do it stays off.
void LiveScheduler::Arm() {
  int wait = 0;
  if (sent_ != Sent::Nothing || !held_.isEmpty() || scan_.has_value() || roundStep_ >= 0 || !prompts_.empty()) {
    wait = kLookMs;
  } else if (continuous_) {
    // Kept in 32 unsigned bits, so a 32-bit tick counter may wrap: from 4294967000 to 200 is 496
    // ms.
    const std::uint32_t elapsed = platform_.ticks.GetTickCount() - roundStartTick_;
    const bool pending = roundStarted_ && elapsed < static_cast<std::uint32_t>(intervalMs_);
    wait = pending ? intervalMs_ - static_cast<int>(elapsed) : kLookMs;
  }
  timer_->SetEnabled(false);
  if (wait <= 0) return;
  timer_->SetInterval(wait);
  timer_->SetEnabled(true);
}

void LiveScheduler::SendRoundStep() {
  // Both are set before the press: OnResult ignores a result while sent_ is Nothing, and a step
  // that gets no result counts as Silent.
  answer_ = Outcome::Silent;
  sent_ = Sent::Round;
  const WindowExchange::Pressed pressed =
      exchange_.PressRound(QString::fromLatin1(kRoundButtons[static_cast<std::size_t>(roundStep_)]));
  if (pressed == WindowExchange::Pressed::Sent) return;
  // The round is dropped without RoundDone. Unless the press was refused, reading goes on, and the
  // next round starts one interval after this one did.
  sent_ = Sent::Nothing;
  roundStep_ = -1;
  if (pressed == WindowExchange::Pressed::Refused) {
    // Once: the same box every second helps nobody.
    continuous_ = false;
    emit ContinuousStopped();
  }
}

void LiveScheduler::EndRound() {
  roundStep_ = -1;
  roundTurnOwed_ = true;
  emit RoundDone(round_);
}

void LiveScheduler::OnResult(const ExchangeResult& result) {
  if (sent_ == Sent::Nothing) return;
  answer_ = result.outcome;
  // Step 0 fills values 0 and 1, the later step 2 and 3; i % 2 picks the first or second reading
  // of a quantity, so values[3] takes index 1. A value missing from the result is left empty.
  if (sent_ == Sent::Round && roundStep_ >= 0) {
    // The round's readings as the request read them, each in its place.
    const std::size_t first = roundStep_ == 0 ? 0 : 2;
    for (std::size_t i = first; i < first + 2; ++i) {
      RoundValue& v = round_.values[i];
      v = RoundValue{};
      if (const Reading* u = result.ValueOf(kRoundQuantities[i], static_cast<int>(i % 2)))
        v = RoundValue{u->text.trimmed(), u->value, u->errorValue, u->precision};
    }
  }
  Step();
}

void LiveScheduler::Scanned(const CommMaster::Result& result) {
  sent_ = Sent::Nothing;
  // A scan and the bus view's rounds take turns station by station.
  roundTurnOwed_ = true;
  if (scan_ && result.outcome != modbus::Outcome::NotOpen) {
    modbus::BusScan::Exchange e;
    e.before = result.before;
    e.during = result.during;
    e.reply = result.reply;
    if (result.firstByteTick) e.firstByteNs = std::int64_t(*result.firstByteTick - scanStartTick_) * 1000000;
    // One exchange can yield several findings, and a finding can name a station asked earlier, so
    // f.station is used and not station_.
    for (const modbus::BusScan::Finding& f : scan_->Conclude(e, ScanNowNs())) {
      const modbus::ScanVerdict& v = f.verdict;
      if (v.kind == modbus::Outcome::Answered) {
        found_.push_back(f.station);
        foundIds_[f.station] = v.value;
        Say(ScanFoundText(f.station, v.value));
      } else if (v.kind == modbus::Outcome::Exception) {
        Say(tr("扫描: 站地址 %1 异常响应, 异常码 %2").arg(f.station).arg(TwoDigitHex(v.value)));
      } else if (v.kind == modbus::Outcome::Garbled) {
        Say(tr("扫描: 站地址 %1 的应答无法识别: %2").arg(f.station).arg(GetHEXString(f.bytes)));
      }
    }
  }
  // With the port closed, Step ends the scan.
  Step();
}

// Counts from scanStartTick_, as firstByteNs does, so the scan can compare the two: 35 ms after
// the start is 35000000.
std::int64_t LiveScheduler::ScanNowNs() const {
  return std::int64_t(platform_.ticks.GetTickCount() - scanStartTick_) * 1000000;
}

QString LiveScheduler::ScanFoundText(int station, int id) {
  return tr("扫描: 站地址 %1 应答, 硬件ID %2").arg(station).arg(id);
}

void LiveScheduler::StartScan() {
  if (scan_.has_value() || exchange_.Detecting()) return;
  if (!exchange_.PortOpen()) {
    platform_.messages.Show(tr("串口未打开!"), QString(), true);
    return;
  }
  // A round split by a scan would be one reading of two moments: dropped.
  roundStep_ = -1;
  std::vector<int> stations;
  for (int n = kFirstStation; n <= kLastStation; ++n) stations.push_back(n);
  // Both look-ups are taken to succeed, so Command58 must stay a readable command in the
  // catalogue.
  const auto frameFor = [](int station) {
    return modbus::Frame(*ReadRequest(*FindCommand(u"Command58"), station, -1, FormatSwitches{}));
  };
  const cComm& comm = exchange_.Prompt().Comm();
  scan_.emplace(std::move(stations), frameFor, modbus::ScanTimeoutMs(comm.LineSettings(), comm.Pace().receiveLatencyMs),
                comm.LineSettings());
  scanStartTick_ = platform_.ticks.GetTickCount();
  station_ = kFirstStation;
  found_.clear();
  foundIds_.clear();
  Say(tr("扫描: 站地址 %1 至 %2 (Esc 或 F6 停止)").arg(kFirstStation).arg(kLastStation));
  Step();
}

void LiveScheduler::StopScan() {
  if (!scan_.has_value()) return;
  // Only the scan's own request is abandoned; a click or prompt that is out runs to its end. sent_
  // is cleared by hand because the abandoned request's callback no longer does it.
  if (sent_ == Sent::Scan) {
    exchange_.Prompt().Abandon();
    sent_ = Sent::Nothing;
  }
  EndScan(true);
  Arm();
}

void LiveScheduler::ToggleScan() {
  if (scan_.has_value())
    StopScan();
  else
    StartScan();
}

void LiveScheduler::SendScanStation() {
  const std::optional<modbus::BusScan::Ask> ask = scan_->Next(ScanNowNs());
  if (!ask) {
    EndScan(false);
    return;
  }
  // An ask for station 0 leaves station_ at the last real one, which the text of a stopped scan
  // names.
  if (ask->station != 0) station_ = ask->station;
  sent_ = Sent::Scan;
  const auto done = [this, frame = ask->frame](const CommMaster::Result& r) {
    if (tap_) tap_(this, frame, r);
    Scanned(r);
  };
  // The frames go to the tap alone: the scan writes lines of its own.
  if (ask->frame.empty())
    exchange_.Prompt().Listen(ask->timeoutMs, done);
  else
    exchange_.Prompt().Transact(ask->frame, ask->expectedLength, ask->timeoutMs, done);
}

void LiveScheduler::EndScan(bool stopped) {
  scan_.reset();
  // The first module credited; a late module is credited after those asked since.
  if (!found_.empty()) exchange_.ShowStation(found_.front());
  // Sorted only after the first find was shown: with 12 credited before 3, the window gets 12 and
  // the list becomes 3, 12.
  std::sort(found_.begin(), found_.end());
  const int modules = static_cast<int>(found_.size());
  Say(stopped ? tr("扫描: 在站地址 %1 停止, 找到 %2 个模块").arg(station_).arg(modules)
              : tr("扫描: 结束, 找到 %1 个模块").arg(modules));
  emit ScanEnded(modules);
}

void LiveScheduler::Say(const QString& line) { exchange_.AddMonitorLine(line); }
