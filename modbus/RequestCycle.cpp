#include "modbus/RequestCycle.h"

#include "modbus/Protocol.h"
#include "serial/LineTiming.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// Looked up at each use: the language is chosen after these files' statics are made.
QString Sent() { return QCoreApplication::translate("RequestCycle", "发送: "); }
QString Received() { return QCoreApplication::translate("RequestCycle", "接收: "); }
QString PortClosed() { return QCoreApplication::translate("RequestCycle", "串口未打开!"); }

// The reply at the start of a reception that has not ended: all of it when
// its CRC holds, as a settled reception is taken, else the completion rule's
// reply at its start; empty when none is there.
ByteArray ReplyAtStart(const ByteArray& bytes, int expected) {
  if (modbus::FrameCrcOk(bytes)) return bytes;
  const std::optional<modbus::ReplyCompletion::Span> span = modbus::ReplyCompletion::AtStart(bytes, expected);
  if (!span) return {};
  return ByteArray(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(span->length));
}

}  // namespace

QString RequestCycle::InitialMonitorText() {
  return tr("本软件不支持43000波特率") + kLineEnd + tr("自动查找功能只能接一个设备") + kLineEnd +
         tr("传感器B值/K值可随便设置") + kLineEnd + tr("温度精确到两位小数点") + kLineEnd;
}

RequestCycle::RequestCycle(cComm& oComm, WindowTimer& Timer1, MessageBoxService& messages, MonitorSink& monitor,
                           QObject* parent)
    : QObject(parent), oComm_(oComm), timer1_(Timer1), messages_(messages), monitor_(monitor) {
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
    StopWatch();
    state_ = State::StandingAside;
    Detach();
  } else {
    if (state_ == State::StandingAside) state_ = State::Idle;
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
  const bool log = allowMonitor_;
  // What was written, whatever a listener of OnSend does to the array.
  const QString dump = log ? GetHEXString(frame.bytes) : QString();
  const int station = frame.bytes[0];
  const int expected = ExpectedReplyBytes(frame.bytes);
  expected_ = expected;
  rejected_.clear();
  // A new request supersedes the one watched before.
  StopWatch();
  // What came before this request, and what outlived the last verdict, is
  // no answer to it.
  if (state_ == State::Idle || state_ == State::Draining) Drop();
  oComm_.SendData(frame.bytes);
  state_ = State::AwaitingReply;
  if (log) AddMonitorLine(Sent() + kLineEnd + dump);
  if (watch && watchTimer_) {
    watch_ = *watch;
    watchStation_ = station;
    watchTimer_->SetInterval(std::max(1, watch->timeoutMs + line::LineTimeMs(oComm_.LineSettings(), expected)));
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
}

void RequestCycle::HandleWatchTick() {
  watchTimer_->SetEnabled(false);
  if (!watching_) return;
  // The verdict is due now, whether or not the line has fallen silent: a line
  // that never does must not hold the request for ever. Bytes are in, ended
  // or not: they are the answer only if they make a whole reply.
  if (oComm_.PortOpen() && oComm_.DataLen() > 0) {
    timer1_.SetEnabled(false);
    const ByteArray bytes = oComm_.GetData();
    const ByteArray reply = ReplyAtStart(bytes, expected_);
    if (!reply.empty()) {
      // What follows the reply settles and is dropped.
      const bool more = reply.size() < bytes.size();
      if (more) timer1_.SetEnabled(true);
      Take(reply, more ? State::Draining : State::Idle);
      return;
    }
    recvBuf_ = bytes;
    // The rest of this reception is nobody's: it settles and is dropped.
    state_ = State::Draining;
    timer1_.SetEnabled(true);
    Missing(bytes);
    return;
  }
  if (state_ == State::Settling) {
    timer1_.SetEnabled(false);
    state_ = State::Idle;
  }
  Missing(rejected_);
}

void RequestCycle::Missing(const ByteArray& received) {
  const ReplyWatch watch = watch_;
  watching_ = false;
  if (state_ == State::AwaitingReply) state_ = State::Idle;
  AddMonitorLine(NoAnswerText(watch.caption, watchStation_));
  const ByteArray garbled = received;
  rejected_.clear();
  emit ReplyMissing(garbled);
}

void RequestCycle::Drop() {
  timer1_.SetEnabled(false);
  if (oComm_.DataLen() > 0) oComm_.GetData();
  state_ = State::Idle;
}

void RequestCycle::ParseResponse() {
  if (pendingCmd_ == Detecting) return;
  if (state_ == State::Draining) {
    Drop();
    return;
  }
  // A local copy: the decoding may show a modal box, whose event loop can run
  // another settle tick and replace RecvBuf before this reply is logged.
  const ByteArray reply = oComm_.GetData();
  recvBuf_ = reply;
  if (reply.size() < 2 || !CheckCRC(reply, static_cast<int>(reply.size()))) {
    // Rejected bytes are no answer; the watch, if any, keeps running.
    if (watching_) rejected_ = reply;
    state_ = watching_ && oComm_.PortOpen() ? State::AwaitingReply : State::Idle;
    return;
  }
  Take(reply);
}

void RequestCycle::Take(const ByteArray& reply, State after) {
  const std::int32_t code = pendingCmd_;
  recvBuf_ = reply;
  // Before the decoding, whose box may stand open past the time-out.
  StopWatch();
  ++decoding_;
  state_ = State::Decoding;
  // A box's event loop may take another reply meanwhile, with an after of its own.
  const State outer = after_;
  after_ = after;
  emit ReplyAccepted(reply, code);
  after_ = outer;
  if (--decoding_ == 0 && state_ == State::Decoding) state_ = after;
}

void RequestCycle::ReplyHandled() {
  if (decoding_ == 1 && state_ == State::Decoding) state_ = after_;
}

void RequestCycle::LogReceived(const ByteArray& reply, const QStringList& extra) {
  if (!allowMonitor_) return;
  AddMonitorLine(Received() + kLineEnd + GetHEXString(reply));
  for (const QString& line : extra) AddMonitorLine(line);
}

RequestCycle::State RequestCycle::CurrentState() const {
  // The port's closing is no event the cycle hears: a request on a closed
  // port waits for nothing.
  if (state_ == State::AwaitingReply && !oComm_.PortOpen()) return State::Idle;
  return state_;
}

bool RequestCycle::LineFree() const {
  const State s = CurrentState();
  return s == State::Idle || s == State::Draining || s == State::StandingAside;
}

void RequestCycle::AddMonitorLine(const QString& text) { monitor_.Append(text); }

void RequestCycle::HandleOnComm() {
  if (pendingCmd_ == Detecting) return;
  // The end of a reception that a verdict has taken already: nothing to settle.
  if (oComm_.DataLen() == 0 && (state_ == State::Idle || state_ == State::AwaitingReply)) return;
  // A fresh countdown, also when one is running: the settle counts from the
  // last end of reception.
  timer1_.SetEnabled(false);
  timer1_.SetEnabled(true);
  if (state_ == State::Idle || state_ == State::AwaitingReply) state_ = State::Settling;
}

void RequestCycle::HandleTimer1Tick() {
  timer1_.SetEnabled(false);
  if (pendingCmd_ != Detecting) ParseResponse();
}

void RequestCycle::ClearMonitor() {
  // A single blank, not the empty text: the next entry begins with it.
  monitor_.SetText(QStringLiteral(" "));
}
