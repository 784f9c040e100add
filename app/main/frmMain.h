#pragma once

#include "app/exchange/ExchangeWindow.h"
#include "app/main/MainServices.h"
#include "log/CsvLog.h"
#include "modbus/CommMaster.h"
#include "platform/Platform.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class BusView;
class RegisterWindow;
class WindowAccess;
class ConfigFiles;
class HelpWindow;
class LiveScheduler;
class MainServices;
struct Round;
class PlainTextMonitor;
class MonitorFeed;
class MonitorMenu;
class TrendWindow;
class WindowExchange;

// The one working window: the connection group, the module's readings and
// settings, the monitor, and the rules that act inside the window without
// using the serial line. Its exchange with the module sees it as an
// ExchangeWindow.
class frmMain : public QWidget, public ExchangeWindow {
  Q_OBJECT
 public:
  frmMain(Platform platform, SerialLibrary& serial, QWidget* parent = nullptr);
  ~frmMain() override;

  // The window's load: creates oComm and lends it timerPCComm, lists the
  // openable ports (telling the user when there is none) and restores the
  // saved port entry and rate. Main runs it right before the window is first
  // shown; tests run it directly. Runs once.
  void Load();
  // The entry of port `number` is the one chosen at the load, over the saved
  // one (a port pinned on the command line, the demo's). Before the load.
  void PreferPort(int number) { preferredPort_ = number; }
  // Port `number` is not remembered when opened (the demo's virtual port):
  // the next plain start chooses the real one used last.
  void KeepPortUnsaved(int number) { unsavedPort_ = number; }
  // The window's unload: closes the port and releases oComm (while a detection
  // runs, only at destruction). Runs when the window closes, or at destruction
  // if it has not run by then.
  void Unload();

  // Controls by their names (nullptr for an unknown name or another kind).
  QPushButton* Button(const QString& name) const;
  QLineEdit* TextBox(const QString& name) const;
  QComboBox* List(const QString& name) const;
  QCheckBox* CheckBox(const QString& name) const;
  QGroupBox* Group(const QString& name) const;
  QWidget* Control(const QString& name) const { return controls_.value(name); }
  // The client area of the layout's pixel places: the window itself where
  // the screen has room for it, else it scrolls inside the window.
  QWidget* ClientArea() const { return client_; }

  QComboBox* ComboPort() const { return comboPort_; }
  QComboBox* Combt() const { return combt_; }
  QComboBox* StopBit() const { return stopBit_; }
  QComboBox* Parity() const { return parity_; }
  QPushButton* cmdOpenPort() const { return cmdOpenPort_; }
  QPushButton* cmdClosePort() const { return cmdClosePort_; }
  QPushButton* Command1() const { return command1_; }
  QLineEdit* Slaveaddr() const { return slaveaddr_; }
  QComboBox* CHx() const { return chx_; }
  QPlainTextEdit* txtMonitor() const { return txtMonitor_; }
  // The poll timer lent to oComm, and the 300 ms settle timer.
  WindowTimer& timerPCComm() const { return *timerPCComm_; }
  WindowTimer& Timer1() const { return *timer1_; }
  // The serial port object; null before the load and after the unload.
  cComm* oComm() const { return oComm_.get(); }
  // The monitor's marks, stamps, pause and filter; null before the load and after the unload.
  MonitorFeed* Monitor() const { return feed_.get(); }
  MonitorMenu* MonitorActions() const { return monitorMenu_; }
  // Requests, replies and the auto-detector; null before the load and after the unload.
  WindowExchange* Exchange() const { return exchange_.get(); }
  bool Loaded() const { return loaded_; }

  // The live view: continuous reading and the bus scan (null before the load
  // and after the unload), the trend window and the log.
  LiveScheduler* Live() const { return live_.get(); }
  // "保存配置" and "载入配置"; null before the load and after the unload.
  ConfigFiles* Configurations() const { return configFiles_.get(); }
  // Chooses `ms` in the interval list, adding an entry where it has none.
  void SetLiveInterval(int ms);
  // Logs every round to `path`; "记录" becomes "停止记录". A file that cannot
  // be opened is named in a message box with the system's reason.
  bool StartLogging(const QString& path, CsvLog::Mode mode);
  void StopLogging();
  bool Logging() const { return services_->Log().IsOpen(); }
  QString LogPath() const { return services_->Log().Path(); }
  // Made at the first round or the first showing; every round goes to it.
  TrendWindow* Trend() const { return services_->Trend(); }
  void ShowTrend();
  // What "记录" asks for the file with: the suggested path in, the chosen
  // one out, empty when the user cancels. Without one "记录" does nothing.
  using FileChooser = std::function<QString(const QString& suggested)>;
  void SetLogFileChooser(FileChooser chooser) { chooseLogFile_ = std::move(chooser); }
  // The system's save dialog over `parent`.
  static FileChooser SaveDialog(QWidget* parent);
  // "tavrin-20261231-080001.csv".
  static QString DefaultLogName(const QDateTime& at);

  // The bus view, made at its first showing or at the end of the first scan
  // that finds a module (whose stations become its rows); null before.
  BusView* Bus() const { return services_->Bus(); }
  BusView& BusViewMade() { return services_->BusViewMade(); }
  void ShowBusView();

  // The register view (the context menu's "寄存器表"), made at its first
  // showing; it asks the station in "Slaveaddr".
  RegisterWindow* Registers() const { return registers_.get(); }
  RegisterWindow& RegistersMade();
  void ShowRegisters();
  // A port's two-wire handling ("线路选项": echo, RTS), remembered with the
  // port's name in the settings store; it takes effect at the next "打开".
  line::TwoWire TwoWireOf(const QString& portName) const;
  void SetTwoWire(const QString& portName, const line::TwoWire& options);
  void EditLineOptions();
  // "保存工作区" and "打开工作区" (app/WorkspaceFiles), and --workspace FILE:
  // false, with a box saying why, when nothing was opened.
  void SaveWorkspace();
  void OpenWorkspace();
  bool OpenWorkspaceFile(const QString& path);
  // What they ask the file with: the suggested path in, empty when cancelled.
  void SetWorkspaceChoosers(FileChooser save, FileChooser open) {
    saveWorkspace_ = std::move(save);
    openWorkspace_ = std::move(open);
  }
  int LiveIntervalMs() const;
  // The bus stations the bus view's trend shows (empty: none shown).
  std::vector<int> TrendStations() const;
  void SetTrendStations(const std::vector<int>& stations);

 public slots:
  // Enables the connection controls by the port's state.
  void SetButtonState();
  // Every request button's click arrives here with the button's name; the
  // request itself is the command catalogue's.
  void OnRequestButton(const QString& buttonName);
  // The hidden "自动查找".
  void OnDetectButton();
  // F5 and "查找": press "自动查找" while it is enabled (the port closed).
  void SearchPorts();
  // F1 and "?".
  void ShowHelp();
  // F6 starts and stops the bus scan; Esc stops it.
  void ToggleScan();
  void StopScan();
  // "保存配置" (Ctrl+S) and "载入配置" (Ctrl+O), also in the window's context menu.
  void SaveConfiguration();
  void LoadConfiguration();

 signals:
  // Raised by OnRequestButton, for whoever sends the request.
  void RequestPressed(const QString& buttonName);
  void DetectPressed();
  // "批量": whoever owns the commissioning window shows it.
  void CommissionPressed();
  // The window has closed (after its unload).
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // Sizes the window to its client area, or to the room its screen has.
  void FitToScreen();
  void ConnectControls();
  void OnOpenPortClicked();
  void OnClosePortClicked();
  // Asked at every slice of a connect ("打开"'s or a detection's): runs the
  // window's events, and says whether the attempt is to end ("关闭" and Esc
  // for "打开"'s, a close for both).
  bool ConnectInterrupted();
  // The open port's device went away: closed as "关闭" closes it, and said once.
  void OnPortLost();
  void FillPortList(const std::vector<std::int32_t>& ports, std::int32_t count);
  // The preferred port's entry, else the saved one's; -1 for none, with a
  // monitor line when the saved port is not in the list.
  int PortEntryToChoose();
  void Say(const QString& line);
  QString NoPortMessage() const;
  void GuardBaudList();
  void ShowPortTip();
  QLineEdit* TextBoxOf(Field field) const;
  QComboBox* ListOf(Field field) const;
  void ConnectLiveView();
  void OnLogClicked();
  // "扫描" says "停止" while the scan runs.
  void ShowScanState();
  void OnScanEnded(int modules);
  void OnEcho(line::EchoSeen seen);

  // ExchangeWindow
  QString Text(Field field) const override;
  int Index(Field field) const override;
  FormatSwitches Switches() const;
  void SetText(Field field, const QString& text) override;
  void SetIndex(Field field, int index) override;
  void SetColour(Field field, TextColour colour) override;
  void SetStale(Field field, const QString& note) override;
  // Grey while stale, else the colour the last reply set.
  void ShowTextColour(Field field);
  QStringList PortEntries() const override;
  void ChoosePortEntry(int index) override;
  QStringList RateEntries() const override;
  void ChooseRateEntry(int index) override;
  void SetCommand1Enabled(bool on) override;

  Platform platform_;
  SerialLibrary& serial_;
  std::unique_ptr<WindowTimer> timerPCComm_;
  std::unique_ptr<WindowTimer> timer1_;
  std::unique_ptr<cComm> oComm_;
  // The exchange writes to the monitor until it goes, so it goes first.
  std::unique_ptr<PlainTextMonitor> monitor_;
  std::unique_ptr<MonitorFeed> feed_;   // over monitor_: what every sender writes to
  MonitorMenu* monitorMenu_ = nullptr;  // txtMonitor's child, while feed_ is there
  std::unique_ptr<WindowExchange> exchange_;
  // Sends through the exchange: goes before it.
  std::unique_ptr<LiveScheduler> live_;
  // Sends through the scheduler: goes before it.
  std::unique_ptr<ConfigFiles> configFiles_;
  HelpWindow* help_ = nullptr;  // the window's child, made at the first F1
  FileChooser chooseLogFile_;
  int preferredPort_ = 0;
  int unsavedPort_ = 0;
  bool loaded_ = false;
  bool unloaded_ = false;
  // A network port's connect is under way (OpenComm on the stack, events
  // pumped from inside it), and whether it has been called off.
  bool connecting_ = false;
  bool connectCancelled_ = false;

  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
  QHash<QString, QWidget*> controls_;
  std::array<QWidget*, kFieldCount> fieldControls_{};
  std::array<QColor, kFieldCount> textColours_{};  // invalid: as the window's text
  std::array<bool, kFieldCount> stale_{};
  QComboBox* comboPort_ = nullptr;
  QComboBox* combt_ = nullptr;
  QComboBox* stopBit_ = nullptr;
  QComboBox* parity_ = nullptr;
  QPushButton* cmdOpenPort_ = nullptr;
  QPushButton* cmdClosePort_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* slaveaddr_ = nullptr;
  QComboBox* chx_ = nullptr;
  QComboBox* bt_ = nullptr;
  QCheckBox* tempHigh_ = nullptr;
  QCheckBox* tempFloat_ = nullptr;
  QCheckBox* floatR_ = nullptr;
  QPlainTextEdit* txtMonitor_ = nullptr;
  QCheckBox* chkLive_ = nullptr;
  QComboBox* cboLiveInterval_ = nullptr;
  QPushButton* cmdLog_ = nullptr;
  QPushButton* cmdSearch_ = nullptr;
  QPushButton* cmdScan_ = nullptr;
  QString scanIdleText_;  // "扫描"
  QString logIdleText_;   // "记录"

  // The log, the trend and the bus view: the bus view sends through the live
  // scheduler, so it is detached before the scheduler goes.
  std::unique_ptr<MainServices> services_;
  std::unique_ptr<WindowAccess> registerAccess_;
  std::unique_ptr<RegisterWindow> registers_;
  FileChooser saveWorkspace_;
  FileChooser openWorkspace_;
  // Said once per open of the port.
  bool echoSaid_ = false;
  bool wrongEchoSaid_ = false;
};
