// frmMain's field-service tools: the register view, the port's two-wire
// options and the workspace files, each a window or a model of its own; here
// only how the main window reaches them.

#include "app/main/frmMain.h"

#include "app/busview/BusView.h"
#include "app/main/LineOptionsDialog.h"
#include "app/exchange/LiveScheduler.h"
#include "app/registers/RegisterWindow.h"
#include "app/exchange/WindowAccess.h"
#include "app/exchange/WindowExchange.h"
#include "app/main/WorkspaceFiles.h"
#include "platform/SettingsSchema.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

// Makes the window at the first call and returns the same one afterwards. It dereferences live_
// and exchange_ without a test, so a caller must know they exist, as ShowRegisters does for live_.
RegisterWindow& frmMain::RegistersMade() {
  if (!registers_) {
    // Made before the window, which keeps a reference to it and calls it once more in its
    // destructor; it must therefore outlive registers_. The reply timeout is read only here, at
    // the first call.
    registerAccess_ = std::make_unique<WindowAccess>(*live_, exchange_->ReplyTimeoutMs());
    registers_ = std::make_unique<RegisterWindow>(
        *registerAccess_,
        [this] {
          // Run anew for each request, so a changed address box counts at once. "17" gives 17;
          // "256", "abc" and an empty box give -1, which the register window takes as no valid
          // station.
          bool ok = false;
          const int station = slaveaddr_->text().trimmed().toInt(&ok);
          return ok && station >= 0 && station <= 255 ? station : -1;
        },
        platform_.timers);
  }
  return *registers_;
}

void frmMain::ShowRegisters() {
  if (!live_) return;
  RegisterWindow& r = RegistersMade();
  r.show();
  r.raise();
  r.activateWindow();
}

// The port's name is the key within the setting, so each port keeps options of its own.
line::TwoWire frmMain::TwoWireOf(const QString& portName) const {
  return line::TwoWireFromText(platform_.settings.Read(settings_schema::kTwoWire, portName, QString()));
}

void frmMain::SetTwoWire(const QString& portName, const line::TwoWire& options) {
  if (portName.isEmpty()) return;
  platform_.settings.Write(settings_schema::kTwoWire, portName, line::TwoWireText(options));
}

void frmMain::EditLineOptions() {
  // The entry's whole text serves as the key both for reading the old options and for storing the
  // new ones.
  const QString entry = comboPort_->currentText();
  if (entry.isEmpty()) {
    Say(tr("请先选择串口"));
    return;
  }
  // An empty result from the dialog leaves the stored options as they were.
  if (const auto chosen = LineOptionsDialog::Ask(entry, TwoWireOf(entry), this)) {
    SetTwoWire(entry, *chosen);
    // The choice is only stored here, not applied to a port already open, so the user is told when
    // it takes effect.
    if (oComm_ && oComm_->PortOpen()) Say(tr("线路选项在下次打开串口时生效"));
  }
}

// Each of the two messages is said once and then held back by its flag, so a line that echoes
// every frame does not repeat it. The flags are separate: a plain echo reported first does not
// silence a wrong one later.
void frmMain::OnEcho(line::EchoSeen seen) {
  if (seen == line::EchoSeen::Echoed && !echoSaid_) {
    echoSaid_ = true;
    Say(tr("线路回显发送的帧 (两线制适配器): 请在右键菜单的“线路选项”中选择“回显抑制”"));
  } else if (seen == line::EchoSeen::WrongEcho && !wrongEchoSaid_) {
    wrongEchoSaid_ = true;
    Say(tr("线路故障: 收到的回显与发送的帧不同"));
  }
}

// Reads the milliseconds that ConnectLiveView attached to the entries.
int frmMain::LiveIntervalMs() const { return cboLiveInterval_->currentData().toInt(); }

// Asks only a bus view that already exists and does not make one; without it the list is empty.
std::vector<int> frmMain::TrendStations() const {
  return Bus() ? Bus()->TrendStations() : std::vector<int>{};
}

void frmMain::SetTrendStations(const std::vector<int>& stations) {
  // BusViewMade is reached only for a non-empty list and attached services, so a workspace without
  // trend stations opens no trend.
  if (!stations.empty() && services_->Attached()) BusViewMade().ShowTrend(stations);
}

void frmMain::SaveWorkspace() {
  const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                .filePath(QStringLiteral("tavrin-workspace.json"));
  // A chooser set in saveWorkspace_ takes the place of the file dialog. Either way an empty path
  // means cancelled.
  const QString path =
      saveWorkspace_ ? saveWorkspace_(suggested)
                     : QFileDialog::getSaveFileName(this, tr("保存工作区"), suggested, tr("工作区文件 (*.json)"));
  if (path.isEmpty()) return;
  if (const QString error = workspace::Save(workspace::Capture(*this), path); !error.isEmpty())
    platform_.messages.Show(tr("工作区未保存\n%1: %2").arg(QDir::toNativeSeparators(path), error), QString(), false);
}

void frmMain::OpenWorkspace() {
  const QString path = openWorkspace_ ? openWorkspace_(QString())
                                      : QFileDialog::getOpenFileName(this, tr("打开工作区"), QString(),
                                                                     tr("工作区文件 (*.json);;所有文件 (*)"));
  if (!path.isEmpty()) OpenWorkspaceFile(path);
}

// The reason for a failure has been shown by the time this returns false, so a caller need not
// report it again.
bool frmMain::OpenWorkspaceFile(const QString& path) {
  const QString error = workspace::Open(*this, path);
  if (error.isEmpty()) return true;
  platform_.messages.Show(error, QString(), false);
  return false;
}
