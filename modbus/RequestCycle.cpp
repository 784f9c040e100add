#include "modbus/RequestCycle.h"

#include "modbus/Protocol.h"
#include "serial/Global.h"
#include "serial/LineTiming.h"
#include "serial/SerialLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// Looked up at each use: the language is chosen after these files' statics are made.
QString Sent() { return QCoreApplication::translate("RequestCycle", "发送: "); }
QString Received() { return QCoreApplication::translate("RequestCycle", "接收: "); }
QString PortClosed() { return QCoreApplication::translate("RequestCycle", "串口未打开!"); }

// Whole milliseconds, rounded up, that `bytes` characters take at the port's settings.
int LineTimeMs(const cComm::PortSettings& p, int bytes) {
  line::Settings s;
  s.baud = CodeToBaud(p.BaudCode);
  if (const std::optional<LineSettings> word = DecodeLineSettings(p.Mode())) {
    s.dataBits = word->dataBits;
    s.parity = word->parity;
    s.stopBits = word->stopBits;
  }
  return static_cast<int>(std::ceil(line::LineTimeSeconds(s.baud, line::BitsPerChar(s), bytes) * 1000.0));
}

}  // namespace

QString RequestCycle::InitialMonitorText() {
  return tr("本软件不支持43000波特率") + kLineEnd + tr("自动查找功能只能接一个设备") + kLineEnd +
         tr("传感器B值/K值可随便设置") + kLineEnd + tr("温度精确到两位小数点") + kLineEnd;
}

RequestCycle::RequestCycle(cComm& oComm, WindowTimer& Timer1, MessageBoxService& messages, MonitorSink& monitor,
                           ReplyDecoder& decoder, QObject* parent)
    : QObject(parent), oComm_(oComm), timer1_(Timer1), messages_(messages), monitor_(monitor), decoder_(decoder) {
  timer1_.SetEnabled(false);
  timer1_.SetInterval(SettleMs);
  monitor_.SetText(InitialMonitorText());
  Attach();
}

void RequestCycle::Attach() {
  if (tickConnection_) return;
  onCommConnection_ = connect(&oComm_, &cComm::OnComm, this, &RequestCycle::HandleOnComm, Qt::DirectConnection);
  tickConnection_ = connect(&timer1_, &WindowTimer::Tick, this, &RequestCycle::HandleTimer1Tick, Qt::DirectConnection);
}

void RequestCycle::Detach() {
  disconnect(onCommConnection_);
  disconnect(tickConnection_);
  onCommConnection_ = {};
  tickConnection_ = {};
}

void RequestCycle::SetPendingCmd(std::int32_t code) {
  pendingCmd_ = code;
  if (code == Detecting) {
    // Whatever was asked before, the detector's traffic is not its answer.
    awaitingReply_ = false;
    StopWatch();
    Detach();
  } else {
    Attach();
  }
}

HexParseError RequestCycle::SendCommand(const QString& CmdText) { return Send(CmdText, nullptr); }

HexParseError RequestCycle::SendCommand(const QString& CmdText, const ReplyWatch& watch) {
  return Send(CmdText, &watch);
}

HexParseError RequestCycle::Send(const QString& CmdText, const ReplyWatch* watch) {
  // The frame is built before the port is tested.
  HexParse frame = FrameRequest(CmdText);
  if (!frame.ok()) return frame.error;
  if (!oComm_.PortOpen()) {
    messages_.Show(PortClosed(), QString(), true);
    return HexParseError::None;
  }
  const bool log = allowMonitor_ && !(watch && watch->quiet);
  // What was written, whatever a listener of OnSend does to the array.
  const QString dump = log ? GetHEXString(frame.bytes) : QString();
  const int station = frame.bytes[0];
  const int expected = ExpectedReplyBytes(frame.bytes);
  // A new request supersedes the one watched before.
  StopWatch();
  oComm_.SendData(frame.bytes);
  awaitingReply_ = true;
  quietReply_ = watch && watch->quiet;
  if (log) AddMonitorLine(Sent() + kLineEnd + dump);
  if (watch && watchTimer_) {
    watch_ = *watch;
    watchStation_ = station;
    watchTimer_->SetInterval(std::max(1, watch->timeoutMs + LineTimeMs(oComm_.Settings(), expected)));
    watchTimer_->SetEnabled(true);
    watching_ = true;
  }
  return HexParseError::None;
}

int RequestCycle::ExpectedReplyBytes(const ByteArray& frame) {
  // A request of another function is watched as long as a write's echo.
  const int n = modbus::ExpectedReplyLength(frame);
  return n >= 0 ? n : static_cast<int>(rtu::kFrameOverhead + rtu::ReplyPduLength(modbus::kWriteSingle, 0));
}

QString RequestCycle::NoAnswerText(const QString& caption, int station) {
  // Looked up at each use, so that a translation installed after start counts.
  return QCoreApplication::translate("RequestCycle", "无应答: %1 (站地址 %2)").arg(caption).arg(station);
}

void RequestCycle::WatchReplies(WindowTimer& timer) {
  StopWatch();
  watchTimer_ = &timer;
  watchTimer_->SetEnabled(false);
  connect(watchTimer_, &WindowTimer::Tick, this, &RequestCycle::HandleWatchTick, Qt::DirectConnection);
}

void RequestCycle::StopWatch() {
  if (watchTimer_) watchTimer_->SetEnabled(false);
  watching_ = false;
  verdictAtParse_ = false;
}

void RequestCycle::HandleWatchTick() {
  watchTimer_->SetEnabled(false);
  if (!watching_) return;
  // Bytes are in, or settling: whether they are the answer is known only
  // once the settle ends, so the verdict waits for it.
  if (oComm_.PortOpen() && (timer1_.Enabled() || oComm_.DataLen() > 0)) {
    verdictAtParse_ = true;
    return;
  }
  Missing();
}

void RequestCycle::Missing() {
  const ReplyWatch watch = watch_;
  watching_ = false;
  verdictAtParse_ = false;
  awaitingReply_ = false;
  if (!watch.quiet) AddMonitorLine(NoAnswerText(watch.caption, watchStation_));
  emit ReplyMissing();
}

void RequestCycle::ParseResponse() {
  if (pendingCmd_ == Detecting) return;
  const std::int32_t code = pendingCmd_;
  // A local copy: the decoding may show a modal box, whose event loop can run
  // another settle tick and replace RecvBuf before this reply is logged.
  const ByteArray reply = oComm_.GetData();
  recvBuf_ = reply;
  awaitingReply_ = false;
  if (reply.size() < 2 || !CheckCRC(reply, static_cast<int>(reply.size()))) {
    // Rejected bytes are no answer; the watch, if any, keeps running.
    if (verdictAtParse_) Missing();
    return;
  }
  const bool log = allowMonitor_ && !quietReply_;
  // Before the decoding, whose box may stand open past the time-out.
  StopWatch();
  ++decoding_;
  const QStringList extra = decoder_.Decode(reply, code);
  --decoding_;
  if (log) {
    AddMonitorLine(Received() + kLineEnd + GetHEXString(reply));
    for (const QString& line : extra) AddMonitorLine(line);
  }
  emit ReplyAccepted(reply);
}

RequestCycle::State RequestCycle::CurrentState() const {
  if (pendingCmd_ == Detecting) return State::StandingAside;
  if (decoding_ > 0) return State::Decoding;
  if (timer1_.Enabled()) return State::Settling;
  return (awaitingReply_ || watching_) && oComm_.PortOpen() ? State::AwaitingReply : State::Idle;
}

void RequestCycle::AddMonitorLine(const QString& text) { monitor_.Append(text); }

void RequestCycle::HandleOnComm() {
  if (pendingCmd_ == Detecting) return;
  // A fresh countdown, also when one is running: the settle counts from the
  // last end of reception.
  timer1_.SetEnabled(false);
  timer1_.SetEnabled(true);
}

void RequestCycle::HandleTimer1Tick() {
  timer1_.SetEnabled(false);
  if (pendingCmd_ != Detecting) ParseResponse();
}

void RequestCycle::ClearMonitor() {
  // A single blank, not the empty text: the next entry begins with it.
  monitor_.SetText(QStringLiteral(" "));
}
