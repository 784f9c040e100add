/*
 * Runs the main window: it owns the controls, opens and closes the serial port, and passes clicks
 * on to the objects that do the exchange. The constructor makes controls, timers and services;
 * Load adds the port object and, on top of it, the monitor, exchange, scheduler and configuration
 * files, and Unload takes them down again, users before what they use. Those members are null
 * outside that span, so slots test them. A request click goes out as RequestPressed to the
 * scheduler, and results come back through the field setters near the end. OpenComm can pump
 * events, so other slots may run inside OnOpenPortClicked; connecting_, connectCancelled_ and
 * unloaded_ tell it what happened.
 */
#include "app/main/frmMain.h"

#include "app/busview/BusView.h"
#include "app/configfiles/ConfigFiles.h"
#include "app/exchange/LiveScheduler.h"
#include "app/configfiles/LoadConfigDialog.h"
#include "app/registers/RegisterWindow.h"
#include "app/exchange/WindowAccess.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/WindowExchange.h"
#include "app/trend/TrendWindow.h"

#include "TavrinVersion.h"
#include "app/look/Artwork.h"
#include "app/look/ClassicGroupFrame.h"
#include "app/look/Fonts.h"
#include "app/main/HelpWindow.h"
#include "app/main/MainLayout.h"
#include "app/look/Maker.h"
#include "app/look/Placement.h"
#include "app/main/SavedSettings.h"
#include "app/monitor/MonitorFeed.h"
#include "app/monitor/MonitorMenu.h"
#include "app/monitor/PlainTextMonitor.h"
#include "modbus/Codec.h"
#include "modbus/RequestCycle.h"
#include "serial/ExchangeTiming.h"
#include "serial/Line.h"
#include "serial/PortTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardPaths>

#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>


namespace {

QString WarningTitle() { return frmMain::tr("警告"); }

// "COM12" gives 12.
int PortNumberOf(const QString& entry) {
  const std::optional<QString> digits = ParsePortName(entry);
  // Text that is not a port name gives 0, which stands for no port here as it does in
  // preferredPort_ and unsavedPort_.
  return digits ? digits->toInt() : 0;
}

// The system names a Documents folder even where there is none; a dialog
// would then open in the current directory.
QString DocumentsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The empty test is needed as well: QDir of an empty path means the current directory, which
  // exists and would pass the second test.
  return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

QStringList Entries(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, so only those listed appear: no
// minimise and no maximise. oComm_, exchange_ and live_ stay null until Load, so nothing called
// from here may count on them.
frmMain::frmMain(Platform platform, SerialLibrary& serial, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      platform_(platform),
      serial_(serial) {
  InstallFontSubstitutes();
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(tr("TAVRIN 电阻传感器变送器 调试软件") + QLatin1Char(' ') + kMakerAddress.toUpper() +
                 QStringLiteral(" V" TAVRIN_VERSION));
  setWindowIcon(WindowIcon());
  setFont(layout::FontOf(layout::Face::Window));
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ClientScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  // The scroll area leaves its widget's size alone by default, so the pixel layout keeps its full
  // size when FitToScreen makes the window smaller; scroll bars then reach the rest.
  client_->setFixedSize(layout::kClientWidth, layout::kClientHeight);
  scroll_->setWidget(client_);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scroll_);

  timerPCComm_ = platform_.timers.CreateTimer();
  timerPCComm_->setObjectName(QStringLiteral("timerPCComm"));
  timerPCComm_->SetInterval(timing::kPollMs);
  timer1_ = platform_.timers.CreateTimer();
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->SetEnabled(false);
  timer1_->SetInterval(RequestCycle::SettleMs);
  services_ = std::make_unique<MainServices>(platform_, *this);
  connect(services_.get(), &MainServices::LogStopped, this, &frmMain::StopLogging);
  // slaveaddr_ is still null at this point. The lambda captures the window and looks the box up
  // when the signal comes.
  connect(services_.get(), &MainServices::StationChosen, this,
          [this](int station) { slaveaddr_->setText(QString::number(station)); });

  BuildControls();
  ApplyClassicGroupFrames(*this);
  ConnectControls();
  ConnectLiveView();
  CentreOnScreen(*this);
}

// After an earlier close Unload returns at once, and what it had left standing goes with the
// members, in reverse order of declaration: registers_ and services_, then configFiles_, live_,
// exchange_, feed_, monitor_ and oComm_. Keep the declaration order in the header with that in
// mind.
frmMain::~frmMain() { Unload(); }

// These five share one lookup: an unknown name gives a null from the map, and qobject_cast turns
// both that and a control of another class into nullptr.
QPushButton* frmMain::Button(const QString& name) const { return qobject_cast<QPushButton*>(Control(name)); }
QLineEdit* frmMain::TextBox(const QString& name) const { return qobject_cast<QLineEdit*>(Control(name)); }
QComboBox* frmMain::List(const QString& name) const { return qobject_cast<QComboBox*>(Control(name)); }
QCheckBox* frmMain::CheckBox(const QString& name) const { return qobject_cast<QCheckBox*>(Control(name)); }
QGroupBox* frmMain::Group(const QString& name) const { return qobject_cast<QGroupBox*>(Control(name)); }

// Each object takes references to those made before it, so the order of creation is fixed. The
// ports are listed near the end because choosing an entry may call Say, which drops its line while
// exchange_ is null.
void frmMain::Load() {
  if (loaded_) return;
  loaded_ = true;
  oComm_ = std::make_unique<cComm>(serial_, platform_.ticks);
  // The timer is only lent. timerPCComm_ is declared before oComm_, so it outlives the object that
  // holds its pointer.
  oComm_->InitObject(timerPCComm_.get());
  // Every open of the window's port object, "打开"'s and a detection's alike.
  oComm_->SetOpenInterrupt([this] { return ConnectInterrupted(); });
  connect(oComm_.get(), &cComm::OnLost, this, &frmMain::OnPortLost);
  monitor_ = std::make_unique<PlainTextMonitor>(txtMonitor_);
  feed_ = std::make_unique<MonitorFeed>(*monitor_);
  exchange_ = std::make_unique<WindowExchange>(*this, *feed_, *timer1_, platform_, *oComm_);
  // The boxes travel down to the exchange as they change, never read back by it.
  exchange_->SetSwitches(Switches());
  // exchange_ is the context of these connections, so they end when Unload deletes it, although
  // the check boxes live on.
  for (QCheckBox* box : {tempHigh_, tempFloat_, floatR_})
    connect(box, &QCheckBox::toggled, exchange_.get(), [this] { exchange_->SetSwitches(Switches()); });
  live_ = std::make_unique<LiveScheduler>(*exchange_, platform_);
  live_->SetPromptTap([this](const void* owner, const ByteArray& frame, const CommMaster::Result& r) {
    services_->ShowPrompt(owner, frame, r);
  });
  monitorMenu_ = new MonitorMenu(
      *txtMonitor_, *feed_,
      [this] {
        // Unload resets exchange_ before it deletes this menu, so the pointer is tested at the
        // time of the click.
        if (exchange_) exchange_->ClearMonitor();
      },
      [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr("保存监视窗"), QDir(DocumentsFolder()).filePath(suggested),
                                            tr("文本文件 (*.txt)"));
      },
      platform_.messages);
  // Clicks go through the scheduler, which lets them wait for a round's exchange.
  connect(this, &frmMain::RequestPressed, live_.get(), &LiveScheduler::Press);
  connect(live_.get(), &LiveScheduler::RoundDone, services_.get(), &MainServices::TakeRound);
  connect(live_.get(), &LiveScheduler::ContinuousStopped, this, [this] { chkLive_->setChecked(false); });
  // Slots run in the order they were connected: the button gets its idle text back first, then the
  // found modules are taken.
  connect(live_.get(), &LiveScheduler::ScanEnded, this, &frmMain::ShowScanState);
  connect(live_.get(), &LiveScheduler::ScanEnded, this, &frmMain::OnScanEnded);
  configFiles_ = std::make_unique<ConfigFiles>(*exchange_, *live_, platform_);
  services_->Attach(*live_, *exchange_, *feed_, configFiles_->Sender());
  configFiles_->SetChoosers(
      [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr("保存配置"), QDir(DocumentsFolder()).filePath(suggested),
                                            tr("配置文件 (*.json)"));
      },
      [this] {
        return QFileDialog::getOpenFileName(this, tr("载入配置"), QString(), tr("配置文件 (*.json);;所有文件 (*)"));
      });
  configFiles_->SetReviewer(
      [this](const ConfigFiles::Review& r) { return LoadConfigDialog::Ask(r.plan, r.file, r.station, this); });
  // Whatever the two controls were set to before the load had no scheduler to go to, so their
  // state is handed over here.
  live_->SetIntervalMs(cboLiveInterval_->currentData().toInt());
  live_->SetContinuous(chkLive_->isChecked());
  connect(this, &frmMain::DetectPressed, exchange_.get(), &WindowExchange::StartDetection);
  stopBit_->setCurrentIndex(0);
  parity_->setCurrentIndex(0);
  SetButtonState();

  std::vector<std::int32_t> ports;
  const std::int32_t count = oComm_->GetComPortList(ports);
  if (count <= 0) platform_.messages.Show(NoPortMessage(), WarningTitle(), true);
  // The count is also an iterator offset in FillPortList, so a negative result is raised to 0. The
  // call is made even then, since pinned ports are listed without a device.
  FillPortList(ports, std::max(count, 0));

  // The rate is saved as an index into combt_, not as a number of baud, so changing the order of
  // that list changes what a stored value means.
  combt_->setCurrentIndex(saved::RateIndexToRestore(
      platform_.settings.Read(saved::kSection, saved::kBaudrate, saved::kDefault), combt_->count()));
}

// Lists the first `count` of `ports`, which must hold at least that many, together with the pinned
// ones that are away, in rising order. With ports 3 and 7 found and 5 pinned, away is {5} and the
// list reads 3, 5, 7, where 5 has the extra line in its tooltip.
void frmMain::FillPortList(const std::vector<std::int32_t>& ports, std::int32_t count) {
  comboPort_->clear();
  std::vector<std::int32_t> listed(ports.begin(), ports.begin() + count);
  // A pinned number stays while its device is away: it is the one the user
  // means, and "打开" on it says what is wrong.
  std::vector<std::int32_t> away;
  for (std::int32_t port = 1; port <= PortTable::MaxPort; ++port)
    if (oComm_->PortPinned(port) && std::find(listed.begin(), listed.end(), port) == listed.end()) away.push_back(port);
  listed.insert(listed.end(), away.begin(), away.end());
  std::sort(listed.begin(), listed.end());
  for (std::int32_t port : listed) {
    QString tip = oComm_->PortDescription(port);
    if (std::find(away.begin(), away.end(), port) != away.end()) tip += QLatin1Char('\n') + tr("设备不存在");
    comboPort_->addItem(PortName(port));
    // An absent port without a description has a tip that starts with the line break; trimming
    // takes it off.
    comboPort_->setItemData(comboPort_->count() - 1, tip.trimmed(), Qt::ToolTipRole);
  }
  // Adding to an empty list chooses its first entry; the choice is made here.
  comboPort_->setCurrentIndex(PortEntryToChoose());
  // The first entry was chosen before its tooltip was there.
  ShowPortTip();
}

// Tries the preferred port, then the saved name, then the saved index. A preferred port that is
// not listed falls through to the saved ones, but a saved name that is missing ends the search
// with -1: the old index could by now belong to another port.
int frmMain::PortEntryToChoose() {
  if (preferredPort_ > 0) {
    const int at = comboPort_->findText(PortName(preferredPort_));
    if (at >= 0) return at;
  }
  const QString name = platform_.settings.Read(saved::kSection, saved::kComPortName, QString()).trimmed();
  if (!name.isEmpty()) {
    const int at = comboPort_->findText(name);
    if (at < 0) Say(tr("上次的串口 %1 不在列表中").arg(name));
    return at;
  }
  // Saved by a version that kept the index alone.
  const QString stored = platform_.settings.Read(saved::kSection, saved::kComPort, saved::kDefault);
  const int count = comboPort_->count();
  const int at = saved::PortIndexToRestore(stored, count);
  bool whole = false;
  // Text that is not a number leaves `whole` false, and nothing is said. A stored "2" in a list of
  // two entries is past the end, since 2 >= 2; if no entry was restored, the line names item 3,
  // counted from 1.
  const int index = stored.trimmed().toInt(&whole, 10);
  // With no port at all the load's box has said so.
  if (at < 0 && whole && count > 0 && index >= count) Say(tr("上次的串口 (第 %1 项) 不在列表中").arg(index + 1));
  return at;
}

// The line is dropped without notice before Load has made the exchange and after Unload has
// released it.
void frmMain::Say(const QString& line) {
  if (exchange_) exchange_->AddMonitorLine(line);
}

void frmMain::ShowPortTip() {
  // With no entry chosen the index is -1 and the data is invalid, which converts to an empty
  // string and so clears the old tooltip.
  comboPort_->setToolTip(comboPort_->itemData(comboPort_->currentIndex(), Qt::ToolTipRole).toString());
}

QString frmMain::NoPortMessage() const {
  QString text = tr("未发现串口!");
  const std::vector<std::int32_t>& denied = oComm_->DeniedPorts();
  if (denied.empty()) return text;
  QStringList devices;
  for (std::int32_t port : denied) {
    const QString d = oComm_->PortDescription(port);
    devices << (d.isEmpty() ? PortName(port) : d);
  }
  text += line::DeniedDevicesNote(devices.join(tr("、")));
  return text;
}

void frmMain::Unload() {
  if (unloaded_) return;
  // Set before anything is closed: a second call returns at once, and a connect that is pumping
  // events reads it in ConnectInterrupted and gives up.
  unloaded_ = true;
  if (oComm_) oComm_->CloseComm();
  // A detection step pumps events with its detector and oComm on the stack,
  // and this close may have come in through that pump: both then stay until
  // the window itself goes.
  StopLogging();
  if (live_) live_->SetContinuous(false);
  services_->Close();
  if (registers_) registers_->close();
  // A connect gives up at its next slice, with OpenComm still on the stack.
  if (connecting_ || (exchange_ && exchange_->Detecting())) return;
  // From here on each object goes before the ones it refers to. The services are detached first
  // because the bus view sends through the scheduler, and the configuration files go before the
  // scheduler for the same reason.
  registers_.reset();
  registerAccess_.reset();
  services_->Detach();
  configFiles_.reset();
  live_.reset();
  exchange_.reset();
  // As a child of txtMonitor the menu would live until the window goes, but it holds a reference
  // to feed_, so it is deleted here, before the feed.
  delete monitorMenu_;
  monitorMenu_ = nullptr;
  feed_.reset();
  monitor_.reset();
  // Its own clean-up stops the poll timer and closes the port once more.
  oComm_.reset();
}

bool frmMain::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The frame is known once the window is shown, and a move may take it to
  // another screen.
  const QEvent::Type t = event->type();
  if (t == QEvent::Show || t == QEvent::Move || t == QEvent::ScreenChangeInternal) FitToScreen();
  return handled;
}

void frmMain::FitToScreen() {
  if (!screen() || !client_) return;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  const QSize fitted = ScrollingWindowSize(client_->size(), ClientRoom(*this), bar);
  // This test also ends the recursion: resizing and centring below can move the window, the move
  // comes back through event() to this method, and by then the size already fits.
  if (fitted == size()) return;
  setFixedSize(fitted);
  CentreOnScreen(*this);
  ::FitToScreen(*this);
}

// The close is not refused. When it arrives through the pump of a running connect, Unload closes
// the port and keeps the objects, and OnOpenPortClicked returns on unloaded_ once OpenComm is
// back.
void frmMain::closeEvent(QCloseEvent* event) {
  Unload();
  QWidget::closeEvent(event);
  emit Closed();
}

// A null oComm_ counts as closed. command1_ is not handled here; the open and close paths set it
// themselves.
void frmMain::SetButtonState() {
  const bool open = oComm_ && oComm_->PortOpen();
  comboPort_->setEnabled(!open && !connecting_);
  cmdOpenPort_->setEnabled(!open && !connecting_);
  // During a connect, "关闭" ends the attempt.
  cmdClosePort_->setEnabled(open || connecting_);
}

bool frmMain::ConnectInterrupted() {
  // Events run before the flags are read, so a click on "关闭" handled in this slice already counts
  // in this answer.
  platform_.pump.ProcessEvents();
  // A detection's connect ends with the window; "关闭" and Esc end "打开"'s.
  return unloaded_ || (connecting_ && connectCancelled_);
}

void frmMain::OnOpenPortClicked() {
  // A detection's connect runs the window's events, clicks too.
  if (!oComm_ || connecting_ || oComm_->Opening()) return;
  const QString entry = comboPort_->currentText();
  if (entry.isEmpty()) {
    Say(comboPort_->count() == 0 ? tr("没有可打开的串口") : tr("请先选择串口"));
    return;
  }
  const int port = PortNumberOf(entry);
  const int rate = combt_->currentText().toInt();
  // A network connect may take seconds: the window's events run meanwhile,
  // and "关闭", Esc or closing the window end it.
  connecting_ = serial_.IsNetworkPort(port);
  // A cancelled attempt leaves the flag set, and without the reset the next network connect would
  // end at its first slice.
  connectCancelled_ = false;
  const QString name = oComm_->PortDescription(port);
  if (connecting_) {
    SetButtonState();
    command1_->setEnabled(false);
    exchange_->AddMonitorLine(tr("正在连接 %1").arg(name));
  }
  // The result shows through the buttons; a device that is not there is
  // said in the monitor, as a lost one is.
  echoSaid_ = wrongEchoSaid_ = false;
  // Has to come before OpenComm, since the two-wire options take effect when the port is opened.
  serial_.SetTwoWire(port, TwoWireOf(entry), [this](line::EchoSeen seen) { OnEcho(seen); });
  // Stop bits and parity are passed as list indexes, so the order of the entries in those two
  // lists is part of what OpenComm is told.
  const int result = oComm_->OpenComm(port, rate, stopBit_->currentIndex(), parity_->currentIndex());
  // Worked out before connecting_ is cleared, while SetButtonState must run after that, because
  // both read it. For a port that is not a network port connecting_ is false, so the attempt never
  // counts as cancelled.
  const bool cancelled = connecting_ && (connectCancelled_ || unloaded_);
  connecting_ = false;
  if (unloaded_) return;  // closed while connecting: the window goes
  if (cancelled) {
    exchange_->AddMonitorLine(tr("连接已取消: %1").arg(name));
    SetButtonState();
    command1_->setEnabled(true);
    return;
  }
  SetButtonState();
  // Reached whatever OpenComm returned, so a port that failed to open is remembered too; a
  // cancelled connect has left above. The next load goes by the name and uses the index only when
  // no name is stored.
  if (port != unsavedPort_) {
    platform_.settings.Write(saved::kSection, saved::kComPort, QString::number(comboPort_->currentIndex()));
    platform_.settings.Write(saved::kSection, saved::kComPortName, entry);
    platform_.settings.Write(saved::kSection, saved::kBaudrate, QString::number(combt_->currentIndex()));
  }
  command1_->setEnabled(false);
  if (result == 1 && oComm_->LastOpenResult() == sio::NoSuchPort) {
    const QString device = oComm_->PortDescription(port);
    Say(tr("%1 的设备不存在: %2").arg(entry, device.isEmpty() ? entry : device));
  }
}

void frmMain::OnClosePortClicked() {
  // OpenComm is still on the stack here, so the port is not touched. ConnectInterrupted sees the
  // flag at the next slice, and OnOpenPortClicked then puts the buttons back.
  if (connecting_) {
    connectCancelled_ = true;
    return;
  }
  if (!oComm_) return;
  oComm_->CloseComm();
  SetButtonState();
  command1_->setEnabled(true);
}

void frmMain::OnPortLost() {
  // A detection opens and closes ports itself and moves on from one that fails.
  if (!oComm_ || !exchange_ || exchange_->Detecting()) return;
  // Taken while the port object still has the lost port, because the close comes before the
  // message.
  const QString name = PortName(oComm_->Port());
  OnClosePortClicked();
  Say(tr("串口已断开: %1").arg(name));
}

void frmMain::OnRequestButton(const QString& buttonName) { emit RequestPressed(buttonName); }

void frmMain::OnDetectButton() { emit DetectPressed(); }

void frmMain::SearchPorts() {
  if (command1_->isEnabled()) command1_->click();
}

void frmMain::ShowHelp() {
  if (!help_) help_ = new HelpWindow(this);
  // The same window is used again at each call; raising and activating it brings one that is
  // already open to the front.
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void frmMain::ToggleScan() {
  if (live_) live_->ToggleScan();
  ShowScanState();
}

void frmMain::StopScan() {
  if (live_) live_->StopScan();
  ShowScanState();
}

void frmMain::SaveConfiguration() {
  if (configFiles_) configFiles_->Save();
}

void frmMain::LoadConfiguration() {
  if (configFiles_) configFiles_->Load();
}

void frmMain::ShowScanState() { cmdScan_->setText(live_ && live_->Scanning() ? tr("停止") : scanIdleText_); }

// Relies on the entries being in rising order and keeps them so. With 500, 1000 and 2000 listed,
// 1500 stops at 2000 and goes in before it, at index 2. An equal entry is chosen as it is, and a
// value above the last one, or an empty list, leads to the append after the loop.
void frmMain::SetLiveInterval(int ms) {
  int at = 0;
  for (; at < cboLiveInterval_->count(); ++at) {
    const int listed = cboLiveInterval_->itemData(at).toInt();
    if (listed == ms) break;
    if (listed > ms) {
      cboLiveInterval_->insertItem(at, layout::IntervalText(ms), ms);
      break;
    }
  }
  if (at == cboLiveInterval_->count()) cboLiveInterval_->addItem(layout::IntervalText(ms), ms);
  cboLiveInterval_->setCurrentIndex(at);
}

// The function returned keeps the bare parent pointer, so it must not be called once that widget
// is gone.
frmMain::FileChooser frmMain::SaveDialog(QWidget* parent) {
  return [parent](const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, tr("记录到文件"), suggested, tr("CSV 文件 (*.csv)"));
  };
}

QString frmMain::DefaultLogName(const QDateTime& at) {
  // Fixed-width digits from the year down to the second make the names sort by time.
  return QStringLiteral("tavrin-%1.csv").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void frmMain::OnLogClicked() {
  if (Logging()) {
    StopLogging();
    return;
  }
  if (!chooseLogFile_) return;
  const QString path = chooseLogFile_(QDir(DocumentsFolder()).filePath(DefaultLogName(QDateTime::currentDateTime())));
  // The dialog has asked before replacing a file.
  if (!path.isEmpty()) StartLogging(path, CsvLog::Mode::Truncate);
}

// A running log is stopped first, which also puts the button back to its idle text. If the new
// file cannot be opened, the old log is therefore over and the button is already right.
bool frmMain::StartLogging(const QString& path, CsvLog::Mode mode) {
  StopLogging();
  if (!services_->StartLog(path, mode)) return false;
  cmdLog_->setText(tr("停止记录"));
  cmdLog_->setToolTip(QDir::toNativeSeparators(path));
  return true;
}

// Also runs with no log open, as StartLogging and Unload call it without asking. The button is
// tested because it is null until the controls are built.
void frmMain::StopLogging() {
  services_->StopLog();
  if (!cmdLog_) return;
  cmdLog_->setText(logIdleText_);
  cmdLog_->setToolTip(QString());
}

void frmMain::ShowTrend() { services_->ShowTrend(); }

void frmMain::ShowBusView() { services_->ShowBusView(); }

void frmMain::OnScanEnded(int modules) {
  if (services_->TakeScan(modules)) Say(tr("扫描: 找到的模块已列入总线视图 (按“总线”打开)"));
}

void frmMain::GuardBaudList() {
  // Setting the index raises the list's change signal, which leads back here; the second pass
  // finds the replacement index and stops, as long as the two constants differ.
  if (bt_->currentIndex() == kUnsupportedRateIndex) bt_->setCurrentIndex(kRateReplacementIndex);
}

// The enum value is the index into fieldControls_. A value out of range, an empty place or a
// control of another class gives nullptr, which the accessors below turn into an empty text, an
// index of -1 or no action.
QLineEdit* frmMain::TextBoxOf(Field field) const {
  const auto i = static_cast<std::size_t>(field);
  return i < fieldControls_.size() ? qobject_cast<QLineEdit*>(fieldControls_[i]) : nullptr;
}

QComboBox* frmMain::ListOf(Field field) const {
  const auto i = static_cast<std::size_t>(field);
  return i < fieldControls_.size() ? qobject_cast<QComboBox*>(fieldControls_[i]) : nullptr;
}

QString frmMain::Text(Field field) const {
  const QLineEdit* e = TextBoxOf(field);
  return e ? e->text() : QString();
}

int frmMain::Index(Field field) const {
  const QComboBox* c = ListOf(field);
  return c ? c->currentIndex() : -1;
}

FormatSwitches frmMain::Switches() const {
  // The values go in by position, so their order has to match the members of FormatSwitches.
  return FormatSwitches{tempHigh_->isChecked(), tempFloat_->isChecked(), floatR_->isChecked()};
}

void frmMain::SetText(Field field, const QString& text) {
  QLineEdit* e = TextBoxOf(field);
  if (!e) return;
  e->setText(text);
  // Only a stale field needs its note and colour undone. textColours_ kept the last colour all
  // along, so ShowTextColour can bring it back once the flag is cleared.
  if (!stale_[static_cast<std::size_t>(field)]) return;
  stale_[static_cast<std::size_t>(field)] = false;
  e->setToolTip(QString());
  ShowTextColour(field);
}

void frmMain::SetStale(Field field, const QString& note) {
  if (!TextBoxOf(field)) return;
  stale_[static_cast<std::size_t>(field)] = true;
  TextBoxOf(field)->setToolTip(note);
  ShowTextColour(field);
}

// The text box is used without a test here, so callers must have made sure that the field has one.
void frmMain::ShowTextColour(Field field) {
  QLineEdit* e = TextBoxOf(field);
  const auto i = static_cast<std::size_t>(field);
  QPalette p = e->palette();
  // Grey, so that an old reading does not pass for a new one, and readable.
  p.setColor(QPalette::Text, stale_[i]                   ? layout::kStaleGrey
                             : textColours_[i].isValid() ? textColours_[i]
                                                         : palette().color(QPalette::Text));
  e->setPalette(p);
}

void frmMain::SetIndex(Field field, int index) {
  // The list's change signal runs its guard.
  if (QComboBox* c = ListOf(field)) c->setCurrentIndex(index);
}

void frmMain::SetColour(Field field, TextColour colour) {
  if (!TextBoxOf(field)) return;
  // A colour set while the field is stale is only stored; the text stays grey until SetText clears
  // the mark.
  textColours_[static_cast<std::size_t>(field)] =
      colour == TextColour::Red ? layout::kRed : palette().color(QPalette::ButtonText);
  ShowTextColour(field);
}

QStringList frmMain::PortEntries() const { return Entries(comboPort_); }

void frmMain::ChoosePortEntry(int index) { comboPort_->setCurrentIndex(index); }

QStringList frmMain::RateEntries() const { return Entries(combt_); }

void frmMain::ChooseRateEntry(int index) { combt_->setCurrentIndex(index); }

void frmMain::SetCommand1Enabled(bool on) { command1_->setEnabled(on); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bt_ && event->type() == QEvent::FocusOut) GuardBaudList();
  // cmdSearch_ follows command1_ from this one place, so code that enables or disables command1_
  // does not have to set the second button too.
  if (watched == command1_ && event->type() == QEvent::EnabledChange) cmdSearch_->setEnabled(command1_->isEnabled());
  if (event->type() == QEvent::ToolTip) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Qt offers a tooltip event that a widget leaves unused to its parent, whose tip would then
    // show over this control. Reporting the event as handled stops that.
    if (w && w->toolTip().isEmpty()) return true;
  }
  return QWidget::eventFilter(watched, event);
}
