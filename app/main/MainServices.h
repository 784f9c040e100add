#pragma once

#include "bus/BusTable.h"
#include "log/CsvLog.h"
#include "modbus/CommMaster.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>

#include <memory>

class BusView;
class LiveScheduler;
class MonitorFeed;
class QWidget;
class TrendWindow;
class WindowBusLine;
class WindowExchange;
struct Round;
namespace bus {
class BusScheduler;
}

// What the main window composes around its exchange: the live view's log and
// trend, the bus view with its table, line and rounds, and the monitor's lines
// of the exchanges the window runs on its own. frmMain builds and wires the
// window and hands this object what it needs; nothing here lays out a control
// of the main window.
class MainServices : public QObject {
  Q_OBJECT
 public:
  // `window` parents the file dialogs.
  MainServices(Platform platform, QWidget& window);
  ~MainServices() override;

  // The window's exchange is there (its load): the bus view's line and rounds
  // go on its scheduler, and the prompt exchanges' frames to `feed`, marked by
  // sender (`configSender`: the configuration files' requests).
  void Attach(LiveScheduler& live, WindowExchange& exchange, MonitorFeed& feed, const void* configSender);
  // Before the exchange goes: the bus view closes and its rounds stop.
  void Close();
  void Detach();
  bool Attached() const { return live_ != nullptr; }

  // The log of every round. A file that cannot be opened is named in a box
  // with the system's reason; a write that fails stops it (LogStopped).
  bool StartLog(const QString& path, CsvLog::Mode mode);
  void StopLog() { log_.Close(); }
  const CsvLog& Log() const { return log_; }

  // Made at the first round or the first showing.
  TrendWindow* Trend() const { return trend_.get(); }
  TrendWindow& TrendMade();
  void ShowTrend();

  // Made at its first showing or when a scan has found modules; null before,
  // and while the window has no exchange.
  BusView* Bus() const { return busView_.get(); }
  BusView& BusViewMade();
  void ShowBusView();
  bus::BusScheduler* BusRounds() const { return busRounds_.get(); }

  // A round of the main window: to the trend and the log.
  void TakeRound(const Round& round);
  // A scan has ended: the modules it found become the bus view's rows, with
  // the IDs it read. True when there were any.
  bool TakeScan(int modules);
  // A prompt exchange or a scan request, in the monitor under its sender's mark.
  void ShowPrompt(const void* owner, const ByteArray& frame, const CommMaster::Result& result);

 signals:
  void LogStopped();
  void StationChosen(int station);

 private:
  Platform platform_;
  QWidget& window_;
  LiveScheduler* live_ = nullptr;
  MonitorFeed* feed_ = nullptr;
  const void* configSender_ = nullptr;
  CsvLog log_;
  std::unique_ptr<TrendWindow> trend_;
  // The bus view sends through the live scheduler: all four go before it.
  bus::BusTable busTable_;
  std::unique_ptr<WindowBusLine> busLine_;
  std::unique_ptr<bus::BusScheduler> busRounds_;
  std::unique_ptr<BusView> busView_;
};
