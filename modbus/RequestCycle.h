#pragma once

// The main window's side of every exchange: frames and writes a request,
// restarts the settle timer on each end of reception, then takes the reply,
// drops it unless its CRC holds, hands it to the decoding and logs it.

#include "modbus/Codec.h"
#include "modbus/MonitorSink.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/cComm.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

class RequestCycle : public QObject {
  Q_OBJECT
 public:
  // Decodes an accepted reply under the code of the last request. Runs before
  // the reply is logged; the lines it returns are logged after the reply's
  // entry (a Modbus exception's name, say).
  using DecodeHook = std::function<QStringList(const ByteArray& reply, std::int32_t pendingCmd)>;

  // The code a detection sets: the cycle stands aside until a request sets
  // another one.
  static constexpr std::int32_t Detecting = -1;
  static constexpr int SettleMs = 300;

  // Takes Timer1 as the window made it, sets it to the settle time and leaves
  // it disabled, and puts the monitor's four opening lines in place.
  RequestCycle(cComm& oComm, WindowTimer& Timer1, MessageBoxService& messages, MonitorSink& monitor,
               QObject* parent = nullptr);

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

  void SetDecodeHook(DecodeHook hook) { decode_ = std::move(hook); }
  // The bytes the last ParseResponse took.
  const ByteArray& RecvBuf() const { return recvBuf_; }
  bool AllowMonitor() const { return allowMonitor_; }
  void SetAllowMonitor(bool on) { allowMonitor_ = on; }
  MonitorSink& Monitor() { return monitor_; }

  static QString InitialMonitorText();

 private:
  void Attach();
  void Detach();

  cComm& oComm_;
  WindowTimer& timer1_;
  MessageBoxService& messages_;
  MonitorSink& monitor_;
  DecodeHook decode_;

  bool allowMonitor_ = true;
  std::int32_t pendingCmd_ = 0;
  ByteArray recvBuf_;
  QMetaObject::Connection onCommConnection_;
  QMetaObject::Connection tickConnection_;
};
