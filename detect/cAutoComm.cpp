#include "detect/cAutoComm.h"

#include "modbus/Protocol.h"
#include "platform/Rounding.h"
#include "serial/LineTiming.h"
#include "serial/cComm.h"

#include <algorithm>

namespace {
// cComm's result for a rate its table lacks (56000): that rate is skipped,
// the port's other rates are still tried.
constexpr std::int32_t RateNotInTable = 3;
}  // namespace

cAutoComm::cAutoComm(EventPump& pump, QObject* parent) : QObject(parent), pump_(pump), baudList_(detect::BaudList()) {}

cAutoComm::~cAutoComm() { Unbind(); }

void cAutoComm::InitComm(cComm* oFrmComm, WindowTimer* oFrmTimer, const ByteArray& arrSendBuff) {
  Unbind();
  if (oFrmComm) oFrmComm->CloseComm();
  if (oFrmTimer) {
    oFrmTimer->SetEnabled(false);
    oFrmTimer->SetInterval(SettleMs);
  }
  oComm_ = oFrmComm;
  oTimer_ = oFrmTimer;
  if (oComm_) {
    connections_.push_back(connect(oComm_, &cComm::OnComm, this, &cAutoComm::OnCommEnded, Qt::DirectConnection));
    connections_.push_back(connect(
        oComm_, &cComm::OnSend, this, [](ByteArray&) {}, Qt::DirectConnection));
  }
  if (oTimer_)
    connections_.push_back(connect(oTimer_, &WindowTimer::Tick, this, &cAutoComm::OnTick, Qt::DirectConnection));
  sendBuff_ = arrSendBuff;
  detectState_ = State::Bound;
  comPort_ = 0;
  baudIndex_ = -1;
}

void cAutoComm::StartAutoDetect() {
  if (!oComm_ || !oTimer_) return;
  comPort_ = 0;
  baudIndex_ = -1;
  Arm(SettleMs, State::AttemptDue);
}

bool cAutoComm::CheckCRC(const ByteArray& Data, int Nums) const { return ::CheckCRC(Data, Nums); }

void cAutoComm::GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) const {
  ::GetCRC(Data, Nums, crcL, crcH);
}

QString cAutoComm::GetHEXString(const ByteArray& bData) const { return ::GetHEXString(bData); }

HexParse cAutoComm::GetByteArrForHexString(const QString& inHexString, const QString& Delimiter) const {
  return ::GetByteArrForHexString(inHexString, Delimiter);
}

std::int32_t cAutoComm::Baudrate() const {
  return baudIndex_ >= 0 && baudIndex_ <= LastBaudIndex() ? baudList_[static_cast<std::size_t>(baudIndex_)] : 0;
}

std::int32_t cAutoComm::ReplyWaitMs(std::size_t queryBytes, std::int32_t rate) {
  if (rate <= 0) return 100;
  // The detector's line is always 8N1: ten bits a byte.
  const double ms = RoundHalfEven(
      line::LineTimeSeconds(rate, line::BitsPerChar(line::Settings{}), static_cast<std::int64_t>(queryBytes)) * 4.5 *
      1000);
  return ms < 100 ? 100 : static_cast<std::int32_t>(ms);
}

std::int32_t cAutoComm::AttemptWaitMs(std::size_t queryBytes, std::int32_t rate) {
  return std::max(ReplyWaitMs(queryBytes, rate), AnswerSeenByMs);
}

void cAutoComm::OnCommEnded() {
  // Nothing left to take means someone else took the bytes of this reception
  // (or a reception cut off at an earlier attempt ended after its port closed).
  if (detectState_ == State::Bound || oComm_->DataLen() == 0) return;
  Arm(SettleMs, State::ReceptionEnded);
}

void cAutoComm::OnTick() {
  oTimer_->SetEnabled(false);
  switch (detectState_) {
    case State::AttemptDue:
      NextAttempt();
      break;
    case State::AwaitingReply:
      WaitOver();
      break;
    case State::ReceptionEnded:
      TakeReception();
      break;
    case State::ReceptionRunning:
      ReceptionOverdue();
      break;
    default:
      break;
  }
}

void cAutoComm::NextAttempt() {
  if (baudIndex_ == LastBaudIndex() || comPort_ == 0) {
    baudIndex_ = -1;
    ++comPort_;
    if (comPort_ > LastPort) {
      Finish();
      return;
    }
  }
  ++baudIndex_;
  const std::int32_t port = comPort_;
  const std::int32_t rate = Baudrate();
  emit StartDetect(port, rate);

  oComm_->CloseComm();
  pump_.ProcessEvents();
  const std::int32_t result = oComm_->OpenComm(port, rate, 0, 0);
  if (oComm_->PortOpen()) {
    baseline_ = oComm_->DataLen();
    oComm_->SendData(sendBuff_);
    pump_.ProcessEvents();
    // This also overrides an OnComm raised inside either pump: those bytes stay
    // in oComm for a later state 3.
    Arm(AttemptWaitMs(sendBuff_.size(), rate), State::AwaitingReply);
    return;
  }
  emit EndDetect(port, rate, false);
  // A port that does not open ends its scan; a rate it merely lacks does not.
  if (result != RateNotInTable) baudIndex_ = LastBaudIndex();
  Arm(StepMs, State::AttemptDue);
}

void cAutoComm::WaitOver() {
  // The answer may have begun but not yet ended: cComm reports the end only
  // after 100 ms of silence, which at 2400 bit/s and above outlasts the wait.
  // Moving on now would credit it to the next attempt.
  if (ReceivedThisAttempt()) {
    Arm(ReceptionBoundMs, State::ReceptionRunning);
    return;
  }
  TimedOut();
}

void cAutoComm::ReceptionOverdue() {
  if (ReceivedThisAttempt()) {
    Arm(SettleMs, State::ReceptionEnded);
    return;
  }
  TimedOut();
}

void cAutoComm::TimedOut() {
  oComm_->CloseComm();
  Arm(StepMs, State::AttemptDue);
  emit EndDetect(comPort_, Baudrate(), false);
}

void cAutoComm::TakeReception() {
  recvBytes_ = oComm_->GetData();
  // A gateway's word that no module answered behind it is silence.
  if (modbus::IsGatewaySilenceReply(recvBytes_)) {
    TimedOut();
    return;
  }
  continueFlag_ = false;
  oComm_->CloseComm();
  emit RecvData(recvBytes_, continueFlag_);
  emit EndDetect(comPort_, Baudrate(), true);
  if (!continueFlag_) {
    Finish();
    return;
  }
  Arm(StepMs, State::AttemptDue);
}

void cAutoComm::Arm(int ms, State state) {
  oTimer_->SetEnabled(false);
  oTimer_->SetInterval(ms);
  oTimer_->SetEnabled(true);
  detectState_ = state;
  armedMs_ = ms;
  // The timer is shared: another listener of this very tick may disable it
  // after this handler has run (the window's settle handler does, once a
  // request has been sent during the scan). Look again once the tick is over.
  const unsigned generation = ++armGeneration_;
  QMetaObject::invokeMethod(
      this, [this, generation] { KeepArmed(generation); }, Qt::QueuedConnection);
}

void cAutoComm::KeepArmed(unsigned generation) {
  if (!oTimer_ || generation != armGeneration_ || oTimer_->Enabled()) return;
  oTimer_->SetInterval(armedMs_);
  oTimer_->SetEnabled(true);
}

void cAutoComm::Finish() {
  // Nothing of the detector runs after AllOK: its owner may release it from
  // the handler, and the bound port object and timer go back to the owner.
  Unbind();
  emit AllOK();
}

void cAutoComm::Unbind() {
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  oComm_ = nullptr;
  oTimer_ = nullptr;
}

bool cAutoComm::ReceivedThisAttempt() const { return oComm_->DataLen() > baseline_; }
