#pragma once

#include "detect/DetectQuery.h"
#include "modbus/Codec.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/ExchangeTiming.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class cComm;

// Finds the port and rate at which a module answers: ports 1 to 16, on each
// the rates of BaudList in order, always 8N1, one fixed query per attempt.
// It owns neither port nor timer: it drives the owner's cComm and uses the
// owner's window timer as its step timer, and reports every attempt by events.
//
class cAutoComm : public QObject {
  Q_OBJECT
 public:
  static constexpr std::int32_t FirstPort = detect::FirstPort;
  static constexpr std::int32_t LastPort = detect::LastPort;

  // The state of the machine, with the numbers the detector's steps use.
  enum class State : std::int32_t {
    Bound = 0,             // bound, not started
    AttemptDue = 1,        // next attempt due
    AwaitingReply = 2,     // query sent, waiting for an answer to begin
    ReceptionEnded = 3,    // reception ended, settling before the bytes are taken
    ReceptionRunning = 4,  // wait over while a reception is still arriving
  };

  // The owner's settle time after the end of a reception, before the bytes are taken.
  static constexpr int SettleMs = timing::kSettleMs;
  static constexpr int StepMs = 10;
  // An answer that starts within 100 ms of the query is read by cComm's next
  // 50 ms poll; 10 ms more covers timer jitter and the first byte's own time
  // (4 ms at 2400 bit/s). No attempt gives up before that.
  static constexpr int AnswerSeenByMs = 100 + timing::kPollMs + 10;
  // How long past its wait an attempt keeps a reception that has begun, for
  // cComm to see it end (100 ms of silence); a line that never falls silent
  // is taken as ended then.
  static constexpr int ReceptionBoundMs = 1000;

  explicit cAutoComm(EventPump& pump, QObject* parent = nullptr);
  ~cAutoComm() override;

  // Binds the serial port object, the step timer and the framed query (CRC
  // included, copied). Closes the port and leaves the timer disabled at 300 ms.
  void InitComm(cComm* oFrmComm, WindowTimer* oFrmTimer, const ByteArray& arrSendBuff);
  // Starts the scan; the first attempt comes 300 ms later. Needs InitComm first.
  void StartAutoDetect();

  // The frame codec (modbus/Codec.h), under the same names.
  bool CheckCRC(const ByteArray& Data, int Nums) const;
  void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) const;
  QString GetHEXString(const ByteArray& bData) const;
  HexParse GetByteArrForHexString(const QString& inHexString, const QString& Delimiter = QStringLiteral(" ")) const;

  // Port of the current attempt (1 = COM1); 0 before the first.
  std::int32_t ComPort() const { return comPort_; }
  // Rate of the current attempt; 0 before the first.
  std::int32_t Baudrate() const;

  State DetectState() const { return detectState_; }
  const std::vector<std::int32_t>& BaudList() const { return baudList_; }

  // The query's transmission time, 10 bits a byte, times 4.5, at least 100 ms.
  static std::int32_t ReplyWaitMs(std::size_t queryBytes, std::int32_t rate);
  // How long an attempt waits for an answer to begin: the reply wait, but never
  // less than AnswerSeenByMs.
  static std::int32_t AttemptWaitMs(std::size_t queryBytes, std::int32_t rate);

 signals:
  void RecvData(ByteArray& outData, bool& isContinue);
  void StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
  void EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
  void AllOK();

 private:
  void OnCommEnded();
  void OnTick();
  void NextAttempt();
  void WaitOver();
  void ReceptionOverdue();
  void TakeReception();
  void TimedOut();
  void Arm(int ms, State state);
  void KeepArmed(unsigned generation);
  void Finish();
  void Unbind();
  bool ReceivedThisAttempt() const;
  std::int32_t LastBaudIndex() const { return static_cast<std::int32_t>(baudList_.size()) - 1; }

  EventPump& pump_;
  State detectState_ = State::Bound;
  std::vector<std::int32_t> baudList_;
  std::int32_t comPort_ = 0;
  std::int32_t baudIndex_ = 0;
  ByteArray sendBuff_;
  ByteArray recvBytes_;
  bool continueFlag_ = false;
  cComm* oComm_ = nullptr;
  WindowTimer* oTimer_ = nullptr;
  std::vector<QMetaObject::Connection> connections_;

  // Bytes already waiting in oComm when this attempt's port opened: not its answer.
  std::int32_t baseline_ = 0;
  int armedMs_ = 0;
  unsigned armGeneration_ = 0;
};
