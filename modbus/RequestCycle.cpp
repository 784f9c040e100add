#include "modbus/RequestCycle.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kSent = QStringLiteral("发送: ");
const QString kReceived = QStringLiteral("接收: ");
const QString kPortClosed = QStringLiteral("串口未打开!");

}  // namespace

QString RequestCycle::InitialMonitorText() {
  return QStringLiteral(
      "本软件不支持43000波特率\r\n"
      "自动查找功能只能接一个设备\r\n"
      "传感器B值/K值可随便设置\r\n"
      "温度精确到两位小数点\r\n");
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
    Detach();
  } else {
    Attach();
  }
}

HexParseError RequestCycle::SendCommand(const QString& CmdText) {
  // The frame is built before the port is tested.
  HexParse frame = FrameRequest(CmdText);
  if (!frame.ok()) return frame.error;
  if (!oComm_.PortOpen()) {
    messages_.Show(kPortClosed, QString(), true);
    return HexParseError::None;
  }
  // What was written, whatever a listener of OnSend does to the array.
  const QString dump = allowMonitor_ ? GetHEXString(frame.bytes) : QString();
  oComm_.SendData(frame.bytes);
  awaitingReply_ = true;
  if (allowMonitor_) AddMonitorLine(kSent + kLineEnd + dump);
  return HexParseError::None;
}

void RequestCycle::ParseResponse() {
  if (pendingCmd_ == Detecting) return;
  const std::int32_t code = pendingCmd_;
  // A local copy: the decoding may show a modal box, whose event loop can run
  // another settle tick and replace RecvBuf before this reply is logged.
  const ByteArray reply = oComm_.GetData();
  recvBuf_ = reply;
  awaitingReply_ = false;
  if (reply.size() < 2) return;
  if (!CheckCRC(reply, static_cast<int>(reply.size()))) return;
  ++decoding_;
  const QStringList extra = decoder_.Decode(reply, code);
  --decoding_;
  if (!allowMonitor_) return;
  AddMonitorLine(kReceived + kLineEnd + GetHEXString(reply));
  for (const QString& line : extra) AddMonitorLine(line);
}

RequestCycle::State RequestCycle::CurrentState() const {
  if (pendingCmd_ == Detecting) return State::StandingAside;
  if (decoding_ > 0) return State::Decoding;
  if (timer1_.Enabled()) return State::Settling;
  return awaitingReply_ && oComm_.PortOpen() ? State::AwaitingReply : State::Idle;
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
