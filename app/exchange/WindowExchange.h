#pragma once

#include "app/exchange/ExchangeWindow.h"
#include "detect/DetectController.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Readings.h"
#include "modbus/CommMaster.h"
#include "modbus/MonitorSink.h"
#include "modbus/RequestCycle.h"
#include "platform/Platform.h"
#include "serial/ExchangeTiming.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class cComm;

// The main window's side of every exchange with the module: request buttons
// through the catalogue into the request cycle, and the auto-detector. A
// reply goes one way: the cycle hands it here, the decoding makes the whole
// result (readings, outcome, stale marks), the window shows it in one place
// (Show), the monitor logs it, and then the result goes to its listeners.
// It reaches the window only through ExchangeWindow. frmMain creates it at
// load, after oComm, and releases it at unload.
class WindowExchange final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultReplyTimeoutMs = timing::kReplyTimeoutMs;

  // All but `platform` are borrowed and outlive the exchange. Puts the
  // monitor's opening text in place and takes Timer1 for the settle. `now`
  // gives the wall time of a reading, for a stale mark's note (the system's
  // clock when empty).
  WindowExchange(ExchangeWindow& window, MonitorSink& monitor, WindowTimer& Timer1, Platform platform, cComm& oComm,
                 std::function<QDateTime()> now = {}, QObject* parent = nullptr);
  ~WindowExchange() override;

  std::int32_t PendingCmd() const { return cycle_->PendingCmd(); }
  // The master of the exchanges the window runs on its own (the scan, and
  // whoever asks LiveScheduler::SendPrompt): each ends as soon as its reply
  // is whole. Only LiveScheduler starts them, while the line is free.
  CommMaster& Prompt() { return *prompt_; }
  RequestCycle::State CurrentState() const { return cycle_->CurrentState(); }

  // What became of a click.
  enum class Pressed : std::uint8_t { Sent, Refused, Ignored };
  // The click of one of the 32 request buttons: sent and watched for a reply
  // (time-out: setting "Config"/"ReplyTimeout" in ms, 1000 by default), or
  // refused with a message box. Any other name, and any click while a
  // detection runs, does nothing (Ignored).
  Pressed Press(const QString& buttonName);
  // A round's request: the button's request in the most precise forms
  // (PreciseSwitches), whatever the check boxes say, and no field cleared.
  // Its reply, and a late one under the same code, fills the fields in the
  // forms the boxes choose when it comes; the result carries the singles.
  Pressed PressRound(const QString& buttonName);
  // Nothing under way, so a request sent now has the line and the settle to
  // itself: no settle, no reply expected, no detection, no prompt exchange
  // (a cycle that stood aside for one that has ended is ready, and so is one
  // dropping what came after its last verdict).
  bool ReadyToSend() const;
  bool PortOpen() const;
  int ReplyTimeoutMs() const { return replyTimeoutMs_; }
  // "自动查找" and "CLR".
  void StartDetection();
  bool Detecting() const { return detect_->Detecting(); }
  void ClearMonitor() { cycle_->ClearMonitor(); }
  // A line of the window's own ("串口已断开", a scan's) in the monitor.
  void AddMonitorLine(const QString& text) { cycle_->AddMonitorLine(text); }

  // The field that shows a reading: the one place where the window's
  // control names meet the readings. Field::None for none.
  static Field FieldOf(device::Quantity quantity, int channel);

  // The window's inputs as a request reads them at this moment.
  InputSnapshot Snapshot() const;
  // A scan's first module found, into Slaveaddr.
  void ShowStation(int station) { window_.SetText(Field::Slaveaddr, QString::number(station)); }
  // The check boxes, as the window tells each change of theirs. A reply is
  // read in the forms they choose when it comes, as the buttons always did.
  void SetSwitches(const FormatSwitches& switches) { switches_ = switches; }
  const FormatSwitches& Switches() const { return switches_; }

 signals:
  // Once per request sent, when its verdict is in: after the window has
  // shown it and the monitor written. A reply that comes after the verdict
  // still fills the fields and has no result of its own.
  void Result(const ExchangeResult& result);

 private:
  Pressed Press(const QString& buttonName, bool round);
  void SendRequest(const Request& request, const ReplyWatch& watch, const QString& button, bool precise);
  void OnReply(const ByteArray& reply, std::int32_t pendingCmd);
  void OnMissing(const ByteArray& received);
  // A round's request that read nothing into a field it fills: the reading
  // there, if any, is an old one.
  void MarkStale(ExchangeResult& result) const;
  // The one place where a result reaches the window: its readings, then its stale marks.
  void Show(const ExchangeResult& result);
  void Apply(const Reading& reading);
  void Clear(const FieldClear& clear);

  ExchangeWindow& window_;
  Platform platform_;
  std::uint16_t restartGuard_;
  std::uint16_t resetGuard_;
  int replyTimeoutMs_;
  cComm& oComm_;
  std::unique_ptr<WindowTimer> watchTimer_;
  std::unique_ptr<RequestCycle> cycle_;
  std::unique_ptr<DetectController> detect_;
  std::unique_ptr<CommMaster> prompt_;
  std::function<QDateTime()> now_;
  FormatSwitches switches_;
  // When each field got its last reading; invalid after a blank.
  std::array<QDateTime, kFieldCount> lastRead_;
  // The last request was a round's: its replies are read as singles.
  bool precise_ = false;
  // The request whose verdict is awaited; `open_` while there is one.
  ExchangeResult current_;
  bool open_ = false;
};
