#pragma once

// The main window's side of every exchange: frames and writes a request,
// restarts the settle timer on each end of reception, then takes the reply,
// drops it unless its CRC holds and hands it on (ReplyAccepted). Whoever
// takes it decodes it, fills the fields and then logs it (LogReceived), so
// the reply travels one way: the cycle asks nothing of its listener.

#include "modbus/Codec.h"
#include "modbus/MonitorSink.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/ExchangeTiming.h"
#include "serial/cComm.h"

#include <QObject>
#include <QStringList>

#include <cstdint>

// What the cycle waits for once a request has gone out.
struct ReplyWatch {
  QString caption;  // names the request in the notice: "读CH1"
  // After the send, on top of the line time of the expected reply.
  int timeoutMs = timing::kReplyTimeoutMs;
};

class RequestCycle : public QObject {
  Q_OBJECT
 public:
  // Where an exchange stands; kept in one field, assigned at each transition.
  enum class State : std::uint8_t {
    // Nothing is under way, so a request sent now has the line to itself.
    // Bytes that come unasked still settle and are taken as a reply.
    Idle,
    // A request went out on the open port and nothing has arrived since.
    // Sent without a watch, it stays here until the port closes or the next
    // bytes arrive; with one, until a reply is accepted or the watch runs out
    // (also after bytes that were rejected).
    AwaitingReply,
    Settling,       // bytes have arrived; the reply is taken when the settle ends
    Decoding,       // its listener has the reply (and may be showing a box)
    StandingAside,  // a detection owns Timer1 and the line
    // The watch gave its verdict while bytes were still coming: they belong
    // to no request and are dropped once the line falls silent, or when the
    // next request goes out. The line is free.
    Draining,
  };
  Q_ENUM(State)

  // The code a detection sets: the cycle stands aside until a request sets
  // another one.
  static constexpr std::int32_t Detecting = -1;
  static constexpr int SettleMs = timing::kSettleMs;

  // Takes Timer1 as the window made it, sets it to the settle time and leaves
  // it disabled, and puts the monitor's four opening lines in place. All four
  // outlive the cycle.
  RequestCycle(cComm& oComm, WindowTimer& Timer1, MessageBoxService& messages, MonitorSink& monitor,
               QObject* parent = nullptr);

  // Frames and, when the port is open, writes and logs the request; with the
  // port closed it tells the user instead. A text that does not parse sends,
  // logs and shows nothing and gives the reason; otherwise None.
  HexParseError SendCommand(const QString& CmdText);
  // The same, and once the frame is written, waits for an accepted reply as
  // `watch` says (once WatchReplies has lent a timer). None within the time
  // adds "无应答: <caption> (站地址 <station>)" to the monitor and raises
  // ReplyMissing; a reply that comes later is handled as any other.
  HexParseError SendCommand(const QString& CmdText, const ReplyWatch& watch);
  // Lends the timer that times the watches; it outlives the cycle.
  void WatchReplies(WindowTimer& timer);
  // Runs at the end of the settle: takes and tests a reply and hands it on.
  void ParseResponse();
  void AddMonitorLine(const QString& text);
  // The entry of an accepted reply, "接收: " and its bytes, then `extra`
  // (a Modbus exception's name, say), while the monitor is allowed. Its
  // listener writes it once the fields are filled, as the buttons always did.
  void LogReceived(const ByteArray& reply, const QStringList& extra = {});
  // The listener of ReplyAccepted has shown and logged the reply: the line
  // is free from here, so that the next request may go before the signal
  // returns. Inside a nested reply (a box's event loop) it waits for the outer.
  void ReplyHandled();

  // Event handlers: oComm's OnComm, Timer1's tick, and "CLR" (Command23).
  void HandleOnComm();
  void HandleTimer1Tick();
  void ClearMonitor();

  // Detecting detaches the cycle from Timer1 and OnComm, so that its tick
  // handler cannot disable the timer under the detector; any other code
  // attaches it again.
  void SetPendingCmd(std::int32_t code);
  std::int32_t PendingCmd() const { return pendingCmd_; }
  // For a detection: whatever was asked before, the detector's traffic is not
  // its answer. The next request takes the line back.
  void StandAside() { SetPendingCmd(Detecting); }
  State CurrentState() const;
  bool Idle() const { return CurrentState() == State::Idle; }
  // A request sent now has the line to itself (Idle, Draining, StandingAside).
  bool LineFree() const;

  // Bytes of the reply a request frame asks for (a Modbus exception is shorter).
  static int ExpectedReplyBytes(const ByteArray& frame);
  // "无应答: 读CH1 (站地址 1)".
  static QString NoAnswerText(const QString& caption, int station);

  // The bytes the last ParseResponse took.
  const ByteArray& RecvBuf() const { return recvBuf_; }
  bool AllowMonitor() const { return allowMonitor_; }
  void SetAllowMonitor(bool on) { allowMonitor_ = on; }
  MonitorSink& Monitor() { return monitor_; }

  // The monitor's text at start, each line ending in CR LF; the window shows
  // it before the cycle exists.
  static QString InitialMonitorText();

 signals:
  // A reply passed its CRC test, to the request that left `pendingCmd`
  // (the CRC bytes still at its end). The state is Decoding meanwhile; a
  // listener may show a modal box, whose event loop can run another settle
  // tick of the cycle.
  void ReplyAccepted(const ByteArray& reply, std::int32_t pendingCmd);
  // A watched request had no accepted reply in time; raised after the notice.
  // `received`: what came instead of a valid reply (garbled), empty for silence.
  void ReplyMissing(const ByteArray& received);

 private:
  void Attach();
  void Detach();
  HexParseError Send(const QString& CmdText, const ReplyWatch* watch);
  void StopWatch();
  void HandleWatchTick();
  void Missing(const ByteArray& received);
  void Take(const ByteArray& reply, State after = State::Idle);
  void Drop();

  cComm& oComm_;
  WindowTimer& timer1_;
  MessageBoxService& messages_;
  MonitorSink& monitor_;

  bool allowMonitor_ = true;
  State state_ = State::Idle;
  int decoding_ = 0;           // nested when a box's event loop runs another settle tick
  State after_ = State::Idle;  // where the reply being decoded leaves the cycle
  WindowTimer* watchTimer_ = nullptr;
  // A watch runs from the send until an accepted reply or the notice.
  bool watching_ = false;
  ReplyWatch watch_;
  int watchStation_ = 0;
  int expected_ = 0;    // bytes of the reply the last request asks for
  ByteArray rejected_;  // bytes the last request got that were no valid reply
  std::int32_t pendingCmd_ = 0;
  ByteArray recvBuf_;
  QMetaObject::Connection onCommConnection_;
  QMetaObject::Connection tickConnection_;
};
