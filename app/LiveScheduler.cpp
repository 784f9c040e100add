#include "app/LiveScheduler.h"

#include "device/Catalogue.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>

#include <algorithm>

LiveScheduler::LiveScheduler(WindowExchange& exchange, ExchangeWindow& window, Platform platform,
                             std::function<QDateTime()> now, QObject* parent)
    : QObject(parent),
      exchange_(exchange),
      window_(window),
      platform_(platform),
      now_(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); })),
      timer_(platform_.timers.CreateTimer()) {
  timer_->setObjectName(QStringLiteral("liveTimer"));
  timer_->SetEnabled(false);
  connect(timer_.get(), &WindowTimer::Tick, this, &LiveScheduler::Step, Qt::DirectConnection);
  connect(&exchange_, &WindowExchange::Result, this, &LiveScheduler::OnResult, Qt::DirectConnection);
}

LiveScheduler::~LiveScheduler() = default;

void LiveScheduler::SetContinuous(bool on) {
  if (on == continuous_) return;
  continuous_ = on;
  // The first round goes as soon as the cycle is idle; one under way when
  // reading stops is dropped without a row.
  roundStarted_ = false;
  roundStep_ = -1;
  Step();
}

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

bool LiveScheduler::Busy() const {
  return continuous_ || scanning_ || roundStep_ >= 0 || sent_ != Sent::Nothing || !held_.isEmpty() ||
         !access_.empty();
}

void LiveScheduler::Step() {
  // A message box shown by a send runs an event loop, which may tick again.
  if (stepping_) return;
  stepping_ = true;
  if (exchange_.ReadyToSend()) {
    if (sent_ != Sent::Nothing) Conclude();
    if (!held_.isEmpty()) {
      // With the port closed the click gets its box, as always.
      sent_ = Sent::Click;
      exchange_.Press(held_.takeFirst());
    } else if (!exchange_.PortOpen()) {
      roundStep_ = -1;
      if (scanning_) EndScan(true);
      FailAccess();
    } else if (scanning_) {
      SendScanStation();
    } else if (roundStep_ >= 0) {
      SendRoundStep();
    } else if (!access_.empty()) {
      SendAccess();
    } else if (continuous_ && (!roundStarted_ || platform_.ticks.GetTickCount() - roundStartTick_ >=
                                                     static_cast<std::uint32_t>(intervalMs_))) {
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
  // The line is free but no verdict came (the port closed under the request).
  if (sent == Sent::Access)
    if (AccessDone done = std::exchange(accessDone_, {})) done(ExchangeResult{});
  if (sent == Sent::Round && roundStep_ >= 0) {
    (roundStep_ == 0 ? round_.temperatures : round_.resistances) = answer_;
    if (++roundStep_ == static_cast<int>(std::size(kRoundButtons))) EndRound();
  } else if (sent == Sent::Scan && scanning_) {
    if (++station_ > kLastStation) EndScan(false);
  }
}

void LiveScheduler::Arm() {
  int wait = 0;
  if (sent_ != Sent::Nothing || !held_.isEmpty() || scanning_ || roundStep_ >= 0 || !access_.empty()) {
    wait = kLookMs;
  } else if (continuous_) {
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
  answer_ = Outcome::NoAnswer;
  sent_ = Sent::Round;
  const WindowExchange::Pressed pressed =
      exchange_.Press(QString::fromLatin1(kRoundButtons[static_cast<std::size_t>(roundStep_)]));
  if (pressed == WindowExchange::Pressed::Sent) return;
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
  emit RoundDone(round_);
}

void LiveScheduler::OnResult(const ExchangeResult& result) {
  if (sent_ == Sent::Nothing) return;
  answer_ = result.outcome;
  if (sent_ == Sent::Round && roundStep_ >= 0) {
    // The round's readings as the request read them, each in its place.
    const bool temperatures = roundStep_ == 0;
    const std::array<Field, 2> fields =
        temperatures ? std::array{Field::CH1, Field::CH2} : std::array{Field::RES0, Field::RES1};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      RoundValue& v = round_.values[(temperatures ? 0 : 2) + i];
      v = RoundValue{};
      if (const FieldUpdate* u = result.TextOf(fields[i])) v = RoundValue{u->text.trimmed(), u->value, u->errorValue};
    }
  }
  // Bytes that made no valid reply are a garbled answer, as on the command line.
  if (sent_ == Sent::Scan && scanning_)
    Scanned(result.outcome == Outcome::NoAnswer ? result.received : result.reply);
  if (sent_ == Sent::Access) {
    // The line is free from here on; `done` may queue the next request.
    sent_ = Sent::Nothing;
    if (AccessDone done = std::exchange(accessDone_, {})) done(result);
  }
  Step();
}

void LiveScheduler::Access(const ByteArray& frame, const QString& caption, AccessDone done) {
  access_.push_back({frame, caption, std::move(done)});
  Step();
}

void LiveScheduler::AbandonAccess() {
  access_.clear();
  accessDone_ = {};
}

void LiveScheduler::SendAccess() {
  AccessRequest next = std::move(access_.front());
  access_.pop_front();
  Request request;
  request.code = 0;  // nothing decoded: the fields keep what the user read
  request.text = GetHEXString(next.frame);
  answer_ = Outcome::NoAnswer;
  sent_ = Sent::Access;
  accessDone_ = std::move(next.done);
  exchange_.Send(request, ReplyWatch{next.caption, exchange_.ReplyTimeoutMs(), true});
}

void LiveScheduler::FailAccess() {
  // Each is told; what it queues next with the port still closed is told too.
  while (!access_.empty()) {
    AccessRequest next = std::move(access_.front());
    access_.pop_front();
    ExchangeResult none;
    none.button = QString();
    none.station = next.frame.empty() ? 0 : next.frame[0];
    if (next.done) next.done(none);
  }
}

void LiveScheduler::Scanned(const ByteArray& reply) {
  const modbus::ScanVerdict v = modbus::ClassifyScanReply(station_, reply);
  if (v.kind == modbus::ScanClass::Id) {
    ++modules_;
    if (firstModule_ == 0) firstModule_ = station_;
    Say(ScanFoundText(station_, v.value));
  } else if (v.kind == modbus::ScanClass::Exception) {
    Say(tr("扫描: 站地址 %1 异常响应, 异常码 %2").arg(station_).arg(v.value, 2, 16, QLatin1Char('0')).toUpper());
  } else if (v.kind == modbus::ScanClass::Garbled) {
    Say(tr("扫描: 站地址 %1 的应答无法识别: %2").arg(station_).arg(GetHEXString(reply)));
  }
}

QString LiveScheduler::ScanFoundText(int station, int id) {
  return tr("扫描: 站地址 %1 应答, 硬件ID %2").arg(station).arg(id);
}

void LiveScheduler::StartScan() {
  if (scanning_ || exchange_.Detecting()) return;
  if (!exchange_.PortOpen()) {
    platform_.messages.Show(tr("串口未打开!"), QString(), true);
    return;
  }
  scanning_ = true;
  // A round split by a scan would be one reading of two moments: dropped.
  roundStep_ = -1;
  station_ = kFirstStation;
  modules_ = 0;
  firstModule_ = 0;
  Say(tr("扫描: 站地址 %1 至 %2 (Esc 或 F6 停止)").arg(kFirstStation).arg(kLastStation));
  Step();
}

void LiveScheduler::StopScan() {
  if (!scanning_) return;
  EndScan(true);
  Arm();
}

void LiveScheduler::ToggleScan() {
  if (scanning_)
    StopScan();
  else
    StartScan();
}

void LiveScheduler::SendScanStation() {
  const CommandRow* row = FindCommand(u"Command58");
  InputSnapshot in = exchange_.Snapshot();
  in.Slaveaddr = QString::number(station_);
  Request request = BuildRequest(*row, in).request;
  // Nothing decoded: the scan reads the answers itself, and the ID field
  // keeps what the user read.
  request.code = 0;
  answer_ = Outcome::NoAnswer;
  sent_ = Sent::Scan;
  exchange_.Send(request, ReplyWatch{CatalogueText(row->caption), kScanTimeoutMs, true},
                 QString::fromLatin1(row->button));
}

void LiveScheduler::EndScan(bool stopped) {
  scanning_ = false;
  if (firstModule_ != 0) window_.SetText(Field::Slaveaddr, QString::number(firstModule_));
  Say(stopped ? tr("扫描: 在站地址 %1 停止, 找到 %2 个模块").arg(station_).arg(modules_)
              : tr("扫描: 结束, 找到 %1 个模块").arg(modules_));
  emit ScanEnded(modules_);
}

void LiveScheduler::Say(const QString& line) { exchange_.AddMonitorLine(line); }
