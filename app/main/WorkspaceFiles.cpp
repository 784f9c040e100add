/*
 * Moves the main window's working state to and from a workspace file. Capture reads the window
 * into a config::Workspace and Save writes that as JSON; Open reads a file back and hands the
 * result to Apply, which sets the window's controls. Most values are optional, and Apply leaves a
 * control alone when its value is absent. Save, Open and Apply report by string: empty means
 * success, otherwise it is the message to show.
 */
#include "app/main/WorkspaceFiles.h"

#include "app/busview/BusView.h"
#include "app/registers/RegisterWindow.h"
#include "app/main/frmMain.h"
#include "app/trend/TrendWindow.h"
#include "bus/StationList.h"
#include "bus/BusTable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>

namespace workspace {
namespace {

// The inverse of the parity mapping in Capture; both depend on the list order None, Odd, Even.
int ParityIndex(line::Parity p) { return p == line::Parity::Odd ? 1 : p == line::Parity::Even ? 2 : 0; }

}  // namespace

config::Workspace Capture(frmMain& window) {
  config::Workspace w;
  // With no port chosen, both the port and its two-wire setting stay unset, because that setting
  // is kept per port name.
  if (const QString port = window.ComboPort()->currentText(); !port.isEmpty()) {
    w.port = port;
    w.twoWire = window.TwoWireOf(port);
  }
  bool ok = false;
  if (const int baud = window.Combt()->currentText().toInt(&ok); ok) w.baud = baud;
  const int parity = window.Parity()->currentIndex();
  w.parity = parity == 1 ? line::Parity::Odd : parity == 2 ? line::Parity::Even : line::Parity::None;
  w.stopBits = window.StopBit()->currentIndex() == 1 ? line::StopBits::Two : line::StopBits::One;
  // Text that is not a number from 0 to 255 leaves the station unset, so 256 or an empty box is
  // not saved.
  if (const int station = window.Slaveaddr()->text().trimmed().toInt(&ok); ok && station >= 0 && station <= 255)
    w.station = station;
  w.intervalMs = window.LiveIntervalMs();
  // An empty path is a value of its own: it records that no log was running, and Apply then stops
  // one.
  w.logFile = window.Logging() ? window.LogPath() : QString();
  w.trend = window.Trend() && window.Trend()->isVisible();
  w.trendStations = window.TrendStations();
  if (BusView* bus = window.Bus()) {
    w.busStations = bus::StationListText(bus->Model().Table().Stations());
    w.busReference = bus->Model().Table().Reference();
  }
  if (RegisterWindow* r = window.Registers()) {
    w.registerFirst = r->First();
    w.registerCount = r->Count();
  }
  return w;
}

QString Apply(frmMain& window, const config::Workspace& w) {
  // Checked before anything changes: a workspace is opened whole or not at all.
  int portEntry = -1;
  if (w.port) {
    // findText gives -1 for a missing entry, the same value as "no port asked for", so the failure
    // has to be told apart here.
    portEntry = window.ComboPort()->findText(*w.port);
    if (portEntry < 0) return QCoreApplication::translate("Workspace", "工作区中的串口 %1 不存在, 未打开工作区").arg(*w.port);
  }
  int rateEntry = -1;
  if (w.baud) {
    rateEntry = window.Combt()->findText(QString::number(*w.baud));
    if (rateEntry < 0) return QCoreApplication::translate("Workspace", "工作区中的波特率 %1 不在列表中, 未打开工作区").arg(*w.baud);
  }
  std::vector<int> busStations;
  if (w.busStations) {
    const bus::StationList list = bus::ParseStationList(*w.busStations);
    if (!list.Ok()) return QCoreApplication::translate("Workspace", "工作区中的总线站号列表无效: %1").arg(list.error);
    busStations = list.stations;
  }
  if (portEntry >= 0) {
    window.ComboPort()->setCurrentIndex(portEntry);
    if (w.twoWire) window.SetTwoWire(*w.port, *w.twoWire);
  }
  if (rateEntry >= 0) window.Combt()->setCurrentIndex(rateEntry);
  if (w.parity) window.Parity()->setCurrentIndex(ParityIndex(*w.parity));
  if (w.stopBits) window.StopBit()->setCurrentIndex(*w.stopBits == line::StopBits::Two ? 1 : 0);
  if (w.station) window.Slaveaddr()->setText(QString::number(*w.station));
  if (w.intervalMs) window.SetLiveInterval(*w.intervalMs);
  if (w.busStations) {
    BusView& bus = window.BusViewMade();
    // The stations go in before the reference, so that it is chosen with the new list in place.
    bus.SetStations(busStations);
    if (w.busReference) bus.ChooseReference(*w.busReference);
  }
  if (w.registerFirst || w.registerCount) {
    RegisterWindow& r = window.RegistersMade();
    // When one half of the range is absent, the register window's present value fills it.
    r.SetRange(w.registerFirst.value_or(r.First()), w.registerCount.value_or(r.Count()));
  }
  window.SetTrendStations(w.trendStations);
  // A stored false does not close a trend window that is already open.
  if (w.trend && *w.trend) window.ShowTrend();
  if (w.logFile) {
    if (w.logFile->isEmpty())
      window.StopLogging();
    else
      window.StartLogging(*w.logFile, CsvLog::Mode::Append);  // a missing folder is named by its own box
  }
  return {};
}

QString Save(const config::Workspace& w, const QString& path) {
  QSaveFile file(path);
  // The steps stop at the first failure. QSaveFile replaces the target at commit, so a failed
  // write leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(config::WorkspaceJson(w)) < 0 || !file.commit())
    return file.errorString();
  return {};
}

QString Open(frmMain& window, const QString& path) {
  QFile file(path);
  if (!file.exists()) return QCoreApplication::translate("Workspace", "工作区文件不存在: %1").arg(path);
  if (!file.open(QIODevice::ReadOnly)) return QCoreApplication::translate("Workspace", "无法打开工作区文件 %1\n%2").arg(path, file.errorString());
  const config::WorkspaceRead r = config::ReadWorkspace(file.readAll());
  if (!r.workspace) {
    // A file of a newer format gets its own message with both version numbers; other failures pass
    // on the reader's error text.
    if (r.problem == config::WorkspaceRead::Problem::NewerVersion)
      return QCoreApplication::translate("Workspace", "工作区文件 %1 的格式版本 %2 比本程序支持的 (%3) 新, 未打开")
          .arg(QFileInfo(path).fileName())
          .arg(r.version)
          .arg(config::kWorkspaceVersion);
    return QCoreApplication::translate("Workspace", "工作区文件 %1 无效\n%2").arg(QFileInfo(path).fileName(), r.error);
  }
  return Apply(window, *r.workspace);
}

}  // namespace workspace
