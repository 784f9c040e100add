#pragma once

// The main window's side of every exchange: frames and writes a request,
// restarts the settle timer on each end of reception, then takes the reply,
// drops it unless its CRC holds, hands it to the decoding and logs it.

#include "modbus/Codec.h"
#include "modbus/MonitorSink.h"
#include "modbus/ReplyDecoder.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/cComm.h"

#include <QObject>
#include <QStringList>

#include <cstdint>

class RequestCycle : public QObject {
  Q_OBJECT
 public:
  // Where an exchange stands. Idle: nothing is under way, so a request sent
  // now has the line to itself.
  enum class State : std::uint8_t {
    Idle,
    // A request went out on the open port and nothing has arrived since. No
    // time-out ends this yet: an unanswered request stays here until the
    // port closes or the next bytes arrive.
    AwaitingReply,
    Settling,       // bytes have arrived; the reply is taken when the settle ends
    Decoding,       // the decoder has the reply (and may be showing a box)
    StandingAside,  // a detection owns Timer1 and the line
  };
  Q_ENUM(State)

  // The code a detection sets: the cycle stands aside until a request sets
  // another one.
  static constexpr std::int32_t Detecting = -1;
  static constexpr int SettleMs = 300;

  // Takes Timer1 as the window made it, sets it to the settle time and leaves
  // it disabled, and puts the monitor's four opening lines in place. Every
  // accepted reply goes to `decoder`; all five outlive the cycle.
  RequestCycle(cComm& oComm, WindowTimer& Timer1, MessageBoxService& messages, MonitorSink& monitor,
               ReplyDecoder& decoder, QObject* parent = nullptr);

  // Frames and, when the port is open, writes and logs the request; with the
  // port closed it tells the user instead. A text that does not parse sends,
  // logs and shows nothing and gives the reason; otherwise None.
  HexParseError SendCommand(const QString& CmdText);
  // Runs at the end of the settle: takes, tests, decodes and logs a reply.
  void ParseResponse();
  void AddMonitorLine(const QString& text);

  // Event handlers: oComm's OnComm, Timer1's tick, and "CLR" (Command23).
  void HandleOnComm();
  void HandleTimer1Tick();
  void ClearMonitor();

  // Detecting detaches the cycle from Timer1 and OnComm, so that its tick
  // handler cannot disable the timer under the detector; any other code
  // attaches it again.
  void SetPendingCmd(std::int32_t code);
  std::int32_t PendingCmd() const { return pendingCmd_; }
  State CurrentState() const;
  bool Idle() const { return CurrentState() == State::Idle; }

  // The bytes the last ParseResponse took.
  const ByteArray& RecvBuf() const { return recvBuf_; }
  bool AllowMonitor() const { return allowMonitor_; }
  void SetAllowMonitor(bool on) { allowMonitor_ = on; }
  MonitorSink& Monitor() { return monitor_; }

  // The monitor's text at start, each line ending in CR LF; the window shows
  // it before the cycle exists.
  static QString InitialMonitorText();

 private:
  void Attach();
  void Detach();

  cComm& oComm_;
  WindowTimer& timer1_;
  MessageBoxService& messages_;
  MonitorSink& monitor_;
  ReplyDecoder& decoder_;

  bool allowMonitor_ = true;
  bool awaitingReply_ = false;
  int decoding_ = 0;  // nested when a box's event loop runs another settle tick
  std::int32_t pendingCmd_ = 0;
  ByteArray recvBuf_;
  QMetaObject::Connection onCommConnection_;
  QMetaObject::Connection tickConnection_;
};
