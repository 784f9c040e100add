// The main window's load, connection control, saved settings and local rules,
// on the fake platform and the scripted serial library.

#include "app/busview/BusView.h"
#include "app/main/HelpWindow.h"
#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowExchange.h"
#include "app/main/frmMain.h"
#include "app/monitor/MonitorFeed.h"
#include "app/monitor/MonitorMenu.h"
#include "modbus/Codec.h"
#include "modbus/RequestCycle.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "tests/fakes/ScriptedModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// One window together with the fake platform and serial library it runs on. The member order
// matters: the library is built on the fake clock, and the window, declared after both, is
// destroyed before them. Settings and ports live outside the window, so they outlast it when Load
// replaces it.
struct Bench {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  int preferred = 0;  // PreferPort before the load

  // Registers the ports before a window exists, so the scan of the first load can find them. The
  // list order gives the entries: {3, 12} puts COM3 at index 0 and COM12 at index 1. A test that
  // needs a refusing or described port adds it itself, before Load.
  explicit Bench(std::initializer_list<int> openable = {}) {
    for (int port : openable) serial.AddPort(port);
  }
  // A second call stands for the next start of the program: the new window is constructed, then
  // the old one is destroyed, while the stored settings stay. References from an earlier Load
  // dangle from then on, which is why tests that load twice keep the first reference in an inner
  // block.
  frmMain& Load() {
    w = std::make_unique<frmMain>(fake.Services(), serial);
    // Has to come before w->Load(), since that call fills the port list and chooses the entry.
    // Zero leaves the choice to the saved settings.
    if (preferred > 0) w->PreferPort(preferred);
    w->Load();
    return *w;
  }
  // Adds the "Config/" group itself, as the two readers below do, so callers pass the bare key.
  // Called before Load it plays the part of an earlier run.
  void Store(const QString& key, const QString& value) {
    fake.settings.values.insert(QStringLiteral("Config/") + key, value);
  }
  QString Monitor() const { return w->txtMonitor()->toPlainText(); }
  // A key that was never stored comes back as a null string, which compares equal to an empty one.
  // HasStored is what tells the two cases apart.
  QString Stored(const QString& key) const { return fake.settings.values.value(QStringLiteral("Config/") + key); }
  bool HasStored(const QString& key) const { return fake.settings.values.contains(QStringLiteral("Config/") + key); }
};

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Sends a real press and release through Qt's event delivery, so a disabled button ignores them as
// it would the user's mouse. The window need not be shown for it.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

// Takes the hex text without its CRC and gives the whole frame. It builds the expected requests as
// well as the module's replies.
ByteArray Frame(const QString& text) { return FrameRequest(text).bytes; }

// Searches the whole tree of children for an exact caption, for buttons that a test knows by their
// text alone. Null when none matches.
QPushButton* ButtonCaptioned(const QWidget& window, const QString& text) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Loads with COM3 open at 9600; the module answers each write with `reply`,
// 20 ms later.
struct Wired : Bench {
  // Read at the moment of each write, not when the handler is set, so a test fills it after
  // construction but before the click that sends. Left empty, the module stays silent.
  ByteArray reply;
  Wired() : Bench({3}) {
    // The handler holds this object's address, so a Wired must stay where it was built. Tests with
    // several stations put their own handler in its place after construction.
    serial.onWrite = [this](int port, const ByteArray&) {
      // The reply is only scheduled here. It reaches the window when the test advances the fake
      // clock by at least 20 ms, so a test can still act between request and reply.
      if (!reply.empty()) serial.ArriveIn(port, 20, reply);
    };
    Load();
    // With nothing stored the load chooses the first port, COM3, but also the first rate, so the
    // rate has to be set before the port is opened.
    w->Combt()->setCurrentIndex(w->Combt()->findText(QStringLiteral("9600")));
    Click(w->cmdOpenPort());
  }
  // Before the first write it returns an empty array, so a comparison fails cleanly instead of
  // calling back() on an empty container.
  ByteArray LastWrite() const { return serial.writes.empty() ? ByteArray{} : serial.writes.back().bytes; }
  // What a text box or a closed list shows.
  QString Shown(const QString& name) const {
    // List gives null for a name that is no list, and the name is then looked up as a text box.
    // One test table can so name fields of either kind.
    if (const QComboBox* c = w->List(name)) return c->currentText();
    return w->TextBox(name)->text();
  }
};

}  // namespace

// Qt Test finds the private slots by name and runs them in the order declared here. A slot ending
// in _data fills the rows for the slot of the same name, which then runs once per row. Each test
// builds its own bench, so no port, setting or clock time carries over to the next.
class TestFrmMain : public QObject {
  Q_OBJECT
 private slots:
  void noOpenablePort_data();
  void noOpenablePort();
  void portEntriesAndTooltips();
  void openUsesEveryDigitOfTheEntry_data();
  void openUsesEveryDigitOfTheEntry();
  void connectionStates_data();
  void connectionStates();
  void settingsComeBackAtTheNextLoad();
  void handEditedSettings_data();
  void handEditedSettings();
  void closingTheWindowClosesThePort();
  void closingTheWindowInsideADetectionStep();
  void connectDoesNotHoldTheWindow_data();
  void connectDoesNotHoldTheWindow();
  void detectionConnectDoesNotHoldTheWindow_data();
  void detectionConnectDoesNotHoldTheWindow();
  void resolutionCheckBoxes_data();
  void resolutionCheckBoxes();
  void resolutionRuleIgnoresTheProgram();
  void baudListGuard_data();
  void baudListGuard();
  void resetButtons_data();
  void resetButtons();
  void requestButtonsReachOneSlot();
  void exchangeThroughTheWidgets_data();
  void exchangeThroughTheWidgets();
  void colourBandInThePalette();
  void boxTickedBeforeTheReplyComes();
  void clrClearsTheMonitor();
  void floodThenAReplyDecodes_data();
  void floodThenAReplyDecodes();
  void lostDeviceClosesThePort_data();
  void lostDeviceClosesThePort();
  void portMeantAtStart_data();
  void portMeantAtStart();
  void absentPinnedDevice();
  void openWithoutAnEntry_data();
  void openWithoutAnEntry();
  void stripButtonsDoWhatTheKeysDo();
  void helpByKeyAndButton();
  void busViewFromTheStripAndTheScan();
  void keysAndButtonsOfTheOtherWindows();
  void demoPortIsNotRemembered();
  void otherSendersFramesInTheMonitor();
  void monitorMenu();
};

// The explanation belongs to denied access alone: a busy device, or no device, gives the bare
// warning. Refusal 0 is this table's own mark for adding no port, not an answer of the library.
void TestFrmMain::noOpenablePort_data() {
  QTest::addColumn<int>("refusal");  // what every existing device answers; 0: no device at all
  QTest::addColumn<bool>("explains");

  QTest::newRow("no device") << 0 << false;
  QTest::newRow("devices busy") << int(sio::PortBusy) << false;
  QTest::newRow("devices denied") << int(sio::AccessDenied) << true;
}

void TestFrmMain::noOpenablePort() {
  QFETCH(int, refusal);
  QFETCH(bool, explains);
  Bench b;
  if (refusal != 0) {
    b.serial.AddPort(4, refusal).description = QStringLiteral("/dev/ttyUSB0");
    b.serial.AddPort(9, refusal).description = QStringLiteral("/dev/ttyS1");
  }
  // Stored although no port can be opened, to show that an empty port list does not cut the load
  // short before the rate is restored.
  b.fake.settings.values.insert(QStringLiteral("Config/Baudrate"), QStringLiteral("7"));
  frmMain& w = b.Load();

  // Checked before front() is used, which needs at least one entry. It also proves that two
  // refused devices share one box.
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  const FakeMessageBox::Shown& m = b.fake.messages.shown.front();
  QCOMPARE(m.title, QStringLiteral("警告"));
  QVERIFY(m.informationIcon);
  const QStringList lines = m.text.split(QLatin1Char('\n'));
  QCOMPARE(lines.first(), QStringLiteral("未发现串口!"));
  QCOMPARE(lines.size(), explains ? 2 : 1);
  if (explains) {
    // Both devices must be named on the one extra line, so the explanation gathers the refusals
    // instead of stopping at the first.
    QVERIFY2(lines[1].contains(QStringLiteral("/dev/ttyUSB0")) && lines[1].contains(QStringLiteral("/dev/ttyS1")),
             qPrintable(lines[1]));
#ifndef _WIN32
    // Off Windows the line must also give the cure: the group to join, the command for it, and the
    // need to log in again.
    QVERIFY2(lines[1].contains(QStringLiteral("dialout")) && lines[1].contains(QStringLiteral("usermod")),
             qPrintable(lines[1]));
    QVERIFY(lines[1].contains(QStringLiteral("重新登录")));
#endif
  }

  QCOMPARE(w.ComboPort()->count(), 0);
  QCOMPARE(w.ComboPort()->currentIndex(), -1);
  QCOMPARE(w.Combt()->currentIndex(), 7);  // the rate comes back all the same

  // Taken after the load, whose own scan already called the library. Pressing "打开" on an empty
  // list must add no call, store no port and leave the button usable.
  const qsizetype callsBefore = b.serial.calls.size();
  Click(w.cmdOpenPort());
  QCOMPARE(b.serial.calls.size(), callsBefore);
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
  QVERIFY(w.cmdOpenPort()->isEnabled());
}

void TestFrmMain::portEntriesAndTooltips() {
  Bench b;
  b.serial.AddPort(3).description = QStringLiteral("/dev/ttyUSB0");
  b.serial.AddPort(12).description = QStringLiteral("/dev/ttyS0");
  frmMain& w = b.Load();

  QVERIFY(b.fake.messages.shown.empty());
  QCOMPARE(Items(w.ComboPort()), (QStringList{QStringLiteral("COM3"), QStringLiteral("COM12")}));
  QCOMPARE(w.ComboPort()->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyUSB0"));
  QCOMPARE(w.ComboPort()->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyS0"));
  // The closed list tells the chosen entry's device.
  QCOMPARE(w.ComboPort()->toolTip(), QStringLiteral("/dev/ttyUSB0"));
  // Changing the entry from code is enough to move the tooltip, so it follows the list's index and
  // not just the user's choice.
  w.ComboPort()->setCurrentIndex(1);
  QCOMPARE(w.ComboPort()->toolTip(), QStringLiteral("/dev/ttyS0"));
  w.ComboPort()->setCurrentIndex(0);
  // Nothing stored yet: the first entry and the first rate.
  QCOMPARE(w.ComboPort()->currentIndex(), 0);
  QCOMPARE(w.Combt()->currentIndex(), 0);
  QCOMPARE(w.StopBit()->currentIndex(), 0);
  QCOMPARE(w.Parity()->currentIndex(), 0);
  // The scan leaves every port closed.
  QVERIFY(!b.serial.IsOpen(3) && !b.serial.IsOpen(12));
  QVERIFY(!w.oComm()->PortOpen());
}

void TestFrmMain::openUsesEveryDigitOfTheEntry_data() {
  QTest::addColumn<QList<int>>("ports");
  QTest::addColumn<int>("entry");
  QTest::addColumn<int>("opened");

  QTest::newRow("COM3") << QList<int>{3, 12} << 0 << 3;
  QTest::newRow("COM12") << QList<int>{3, 12} << 1 << 12;
  // Ports 1 and 100 are paired on purpose. Code that read one digit of "COM100" would open COM1,
  // which exists here, and the check for port 100 would catch it.
  QTest::newRow("COM100") << QList<int>{1, 100} << 1 << 100;
}

void TestFrmMain::openUsesEveryDigitOfTheEntry() {
  QFETCH(QList<int>, ports);
  QFETCH(int, entry);
  QFETCH(int, opened);
  Bench b;
  for (int p : ports) b.serial.AddPort(p);
  frmMain& w = b.Load();
  w.ComboPort()->setCurrentIndex(entry);
  w.Combt()->setCurrentIndex(11);  // 115200
  w.StopBit()->setCurrentIndex(1);
  w.Parity()->setCurrentIndex(2);
  Click(w.cmdOpenPort());

  QVERIFY(b.serial.IsOpen(opened));
  QVERIFY(w.oComm()->PortOpen());
  QCOMPARE(b.serial.BaudCode(opened), 16);      // 115200 in the library's table
  // The library packs the line settings into one number by OR: 3 | 4 | 24 is 31. Stop bit entry 1
  // gives the 4 and parity entry 2 the 24, so list indexes are translated and not passed on as
  // they are.
  QCOMPARE(b.serial.Mode(opened), 3 | 4 | 24);  // 8 data bits, two stop bits, even parity
}

void TestFrmMain::connectionStates_data() {
  QTest::addColumn<int>("rate");      // Combt index
  QTest::addColumn<bool>("refuses");  // the port refuses its settings
  QTest::addColumn<bool>("pressOpen");
  QTest::addColumn<bool>("pressClose");
  QTest::addColumn<bool>("portOpen");
  QTest::addColumn<bool>("listEnabled");
  QTest::addColumn<bool>("openEnabled");
  QTest::addColumn<bool>("closeEnabled");
  QTest::addColumn<bool>("detectEnabled");

  // The rows after a failed open and after "关闭" look alike but for the last column: both give the
  // list and "打开" back, yet a failed open leaves detection disabled, while closing enables it.
  QTest::newRow("after load") << 5 << false << false << false << false << true << true << false << true;
  QTest::newRow("opened") << 5 << false << true << false << true << false << false << true << false;
  QTest::newRow("43000 fails") << 8 << false << true << false << false << true << true << false << false;
  QTest::newRow("56000 fails") << 9 << false << true << false << false << true << true << false << false;
  QTest::newRow("port refuses") << 5 << true << true << false << false << true << true << false << false;
  QTest::newRow("closed again") << 5 << false << true << true << false << true << true << false << true;
}

void TestFrmMain::connectionStates() {
  QFETCH(int, rate);
  QFETCH(bool, refuses);
  QFETCH(bool, pressOpen);
  QFETCH(bool, pressClose);
  QFETCH(bool, portOpen);
  QFETCH(bool, listEnabled);
  QFETCH(bool, openEnabled);
  QFETCH(bool, closeEnabled);
  QFETCH(bool, detectEnabled);
  Bench b({3, 12});
  frmMain& w = b.Load();
  // Scripted after the load, so the scan still meets a port that answers normally. From here on
  // the port refuses its settings, and the open must end with it closed again.
  if (refuses) b.serial.Script(12).ioctlResult = sio::BadParameter;
  w.ComboPort()->setCurrentIndex(1);
  w.Combt()->setCurrentIndex(rate);
  if (pressOpen) Click(w.cmdOpenPort());
  if (pressClose) Click(w.cmdClosePort());

  QCOMPARE(w.oComm()->PortOpen(), portOpen);
  QCOMPARE(b.serial.IsOpen(12), portOpen);
  QCOMPARE(w.ComboPort()->isEnabled(), listEnabled);
  QCOMPARE(w.cmdOpenPort()->isEnabled(), openEnabled);
  QCOMPARE(w.cmdClosePort()->isEnabled(), closeEnabled);
  QCOMPARE(w.Command1()->isEnabled(), detectEnabled);
  // The button is hidden, but its enabled state still counts: the visible "查找" in the strip
  // follows it.
  QVERIFY(w.Command1()->isHidden());
  QVERIFY(w.Combt()->isEnabled() && w.StopBit()->isEnabled() && w.Parity()->isEnabled());
  QVERIFY(b.fake.messages.shown.empty());  // an open that fails says nothing

  // Both values are stored at every "打开", whatever came of it.
  QCOMPARE(b.HasStored(QStringLiteral("ComPort")), pressOpen);
  if (pressOpen) {
    // The value is the position in the list, not the port number: COM12 is the second entry, hence
    // "1".
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), QStringLiteral("1"));
    QCOMPARE(b.Stored(QStringLiteral("Baudrate")), QString::number(rate));
  }
}

void TestFrmMain::settingsComeBackAtTheNextLoad() {
  // Three ports, so that the chosen COM7 sits at index 2 and cannot be mistaken for the default
  // first entry.
  Bench b({2, 5, 7});
  {
    frmMain& w = b.Load();
    w.ComboPort()->setCurrentIndex(2);  // COM7
    w.Combt()->setCurrentIndex(10);     // 57600
    w.StopBit()->setCurrentIndex(1);
    w.Parity()->setCurrentIndex(1);
    Click(w.cmdOpenPort());
    QVERIFY(w.oComm()->PortOpen());
    // The close releases COM7 before the second load scans the ports. The block then ends the
    // reference, because that load destroys this window.
    w.close();
  }
  frmMain& again = b.Load();
  QCOMPARE(again.ComboPort()->currentText(), QStringLiteral("COM7"));
  QCOMPARE(again.Combt()->currentText(), QStringLiteral("57600"));
  // Stop bits and parity are not kept.
  QCOMPARE(again.StopBit()->currentIndex(), 0);
  QCOMPARE(again.Parity()->currentIndex(), 0);
}

// One string is stored under both keys and judged against two list lengths. "2" lies past the
// ports, 0 to 1, but within the rates, 0 to 11, so it gives no port and rate 2. The fallbacks
// differ: an unusable port leaves nothing chosen, an unusable rate becomes entry 0.
void TestFrmMain::handEditedSettings_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<int>("portIndex");  // of two entries
  QTest::addColumn<int>("rateIndex");  // of twelve

  QTest::newRow("abc") << QStringLiteral("abc") << -1 << 0;
  QTest::newRow("-1") << QStringLiteral("-1") << -1 << 0;
  QTest::newRow("99") << QStringLiteral("99") << -1 << 0;
  QTest::newRow("1.5") << QStringLiteral("1.5") << -1 << 0;
  QTest::newRow("empty") << QString() << -1 << 0;
  QTest::newRow("huge") << QStringLiteral("99999999999999999999") << -1 << 0;
  QTest::newRow("2: past the ports, a rate") << QStringLiteral("2") << -1 << 2;
  QTest::newRow("1") << QStringLiteral("1") << 1 << 1;
  QTest::newRow("0") << QStringLiteral("0") << 0 << 0;
  QTest::newRow("11: the last rate") << QStringLiteral("11") << -1 << 11;
  QTest::newRow("12: past the rates") << QStringLiteral("12") << -1 << 0;
}

void TestFrmMain::handEditedSettings() {
  QFETCH(QString, stored);
  QFETCH(int, portIndex);
  QFETCH(int, rateIndex);
  Bench b({3, 12});
  // The key is present here, if unusable. That differs from a key never stored, for which the load
  // chooses the first port.
  b.fake.settings.values.insert(QStringLiteral("Config/ComPort"), stored);
  b.fake.settings.values.insert(QStringLiteral("Config/Baudrate"), stored);
  frmMain& w = b.Load();
  QCOMPARE(w.ComboPort()->currentIndex(), portIndex);
  QCOMPARE(w.Combt()->currentIndex(), rateIndex);
  // With no entry restored, "打开" does nothing.
  if (portIndex < 0) {
    Click(w.cmdOpenPort());
    QVERIFY(!w.oComm()->PortOpen());
    // The press must not write over the stored text either, since no port was chosen that could
    // replace it.
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), stored);
  }
}

// Closing hides the window but does not destroy it: the bench still owns it, so its serial object
// and timer can be asked afterwards. The object must be gone and the timer stopped, or a later
// tick would poll something that no longer exists.
void TestFrmMain::closingTheWindowClosesThePort() {
  Bench b({12});
  frmMain& w = b.Load();
  QSignalSpy closed(&w, &frmMain::Closed);
  w.show();
  Click(w.cmdOpenPort());
  QVERIFY(b.serial.IsOpen(12));
  // Proves that the timer runs while the port is open. Without this the check after the close
  // would also pass for a timer that never started.
  QVERIFY(w.timerPCComm().Enabled());
  w.close();
  QVERIFY(!b.serial.IsOpen(12));
  QCOMPARE(closed.count(), 1);
  QVERIFY(w.oComm() == nullptr);
  QVERIFY(!w.timerPCComm().Enabled());  // no poll of a released object
}

void TestFrmMain::closingTheWindowInsideADetectionStep() {
  // A detection step pumps the window's events between closing and reopening
  // a port; the close box may be pressed right then.
  Bench b({1});
  b.Load();
  QSignalSpy closed(b.w.get(), &frmMain::Closed);
  b.w->show();
  b.fake.pump.onPump = [&] {
    // The pump may run again after the close, within the same step or a later one. The guard makes
    // sure the window is closed once, so that the signal count of 1 means something.
    if (closed.isEmpty()) b.w->close();
  };
  b.w->Command1()->click();
  // A minute of fake time lets anything the scan still had scheduled run against the closed
  // window.
  b.fake.clock.Advance(60000);  // the step goes on, and the rest of the scan
  QCOMPARE(closed.count(), 1);
  // Destroys the window before the last check, so the port has to be closed once the window is
  // gone too, not just after close().
  b.w.reset();
  QVERIFY(!b.serial.IsOpen(1));
}

void TestFrmMain::connectDoesNotHoldTheWindow_data() {
  QTest::addColumn<QString>("action");  // what the user does on the third slice
  QTest::addColumn<int>("slices");      // slices the connect took
  QTest::addColumn<bool>("open");
  // An undisturbed connect uses all its 60 slices. An action on slice 3 must keep the count at 3:
  // the attempt ends before a fourth slice is pumped.
  QTest::newRow("nothing: connected") << "" << 60 << true;
  QTest::newRow("关闭") << "close" << 3 << false;
  QTest::newRow("Esc") << "escape" << 3 << false;
  QTest::newRow("the close box") << "window" << 3 << false;
}

// A connect to a host that does not answer takes seconds: the window's events
// run at each slice, it says it is connecting, and "关闭", Esc or the close
// box end the attempt at the next slice.
void TestFrmMain::connectDoesNotHoldTheWindow() {
  QFETCH(QString, action);
  QFETCH(int, slices);
  QFETCH(bool, open);
  Bench b({1});
  b.serial.Script(1).network = true;
  b.serial.Script(1).description = QStringLiteral("tcp://192.0.2.1:502");
  // Makes the open wait 60 slices, with the window's events pumped at each one, which is where the
  // handler below gets its turn.
  b.serial.Script(1).connectSlices = 60;
  b.Load();
  QSignalSpy closed(b.w.get(), &frmMain::Closed);
  b.w->show();
  int pumps = 0;
  bool connectingShown = false;
  b.fake.pump.onPump = [&] {
    // Acts once, on the third pump, but goes on counting, so that the total shows how long the
    // connect lasted.
    if (++pumps != 3) return;
    // Recorded from inside the connect, because the state exists nowhere else: by the time the
    // click returns, the buttons show the outcome. Here only "关闭" may be usable, while "打开" and
    // the list are disabled.
    connectingShown = b.w->txtMonitor()->toPlainText().contains(QStringLiteral("正在连接 tcp://192.0.2.1:502")) &&
                      !b.w->cmdOpenPort()->isEnabled() && b.w->cmdClosePort()->isEnabled() &&
                      !b.w->ComboPort()->isEnabled();
    if (action == "close") Click(b.w->cmdClosePort());
    if (action == "escape")
      for (QShortcut* k : b.w->findChildren<QShortcut*>())
        if (k->key() == QKeySequence(Qt::Key_Escape)) emit k->activated();
    if (action == "window") b.w->close();
  };
  // The click returns once the connect has succeeded or been given up, so the results can be read
  // at once, with no advance of the clock.
  Click(b.w->cmdOpenPort());
  QVERIFY(connectingShown);
  QCOMPARE(pumps, slices);
  QCOMPARE(b.serial.IsOpen(1), open);
  // With the window closed, its buttons and monitor no longer matter. What is left to show is one
  // Closed signal and a port that stays closed after the window's destruction.
  if (action == "window") {
    QCOMPARE(closed.count(), 1);
    b.w.reset();
    QVERIFY(!b.serial.IsOpen(1));
    return;
  }
  QCOMPARE(b.w->cmdOpenPort()->isEnabled(), !open);
  QCOMPARE(b.w->cmdClosePort()->isEnabled(), open);
  QCOMPARE(b.w->txtMonitor()->toPlainText().contains(QStringLiteral("连接已取消: tcp://192.0.2.1:502")), !open);
  // Pumped only while a connect waits.
  b.fake.clock.Advance(1000);
  // A second of fake time brings no further pump, so nothing keeps running the event loop once the
  // connect is over.
  QCOMPARE(pumps, slices);
}

void TestFrmMain::detectionConnectDoesNotHoldTheWindow_data() {
  QTest::addColumn<QString>("action");  // what the user does on the third slice of the first connect
  QTest::addColumn<bool>("closed");
  QTest::newRow("nothing: every rate tried") << "" << false;
  QTest::newRow("the close box") << "window" << true;
  QTest::newRow("打开 does nothing") << "open" << false;
}

// F5 opens a network port at every rate, each a connect: the window's events
// run at each of its slices, as at "打开", a close ends it at the next, and
// the interrupt is the library's only while an open waits.
void TestFrmMain::detectionConnectDoesNotHoldTheWindow() {
  QFETCH(QString, action);
  QFETCH(bool, closed);
  constexpr int kSlices = 5;
  Bench b({1});
  b.serial.Script(1).network = true;
  b.serial.Script(1).description = QStringLiteral("tcp://192.0.2.1:502");
  b.serial.Script(1).connectSlices = kSlices;
  b.Load();
  QSignalSpy closedSpy(b.w.get(), &frmMain::Closed);
  b.w->show();
  // Kept apart from the pump count, because a detection also pumps between its opens. Only pumps
  // that come while the interrupt is set belong to a connect.
  int slices = 0;  // pumps from inside an open
  int pumps = 0;
  b.fake.pump.onPump = [&] {
    ++pumps;
    if (!b.serial.OpenInterruptSet()) return;
    // The count runs on across all the opens, so the action falls on the third slice of the first
    // connect and is not repeated at later rates.
    if (++slices != 3) return;
    if (action == "window") b.w->close();
    if (action == "open") Click(b.w->cmdOpenPort());
  };
  for (QShortcut* k : b.w->findChildren<QShortcut*>())
    if (k->key() == QKeySequence(Qt::Key_F5)) emit k->activated();
  b.fake.clock.Advance(60000);  // the scan, 300 ms after F5
  QVERIFY(!b.serial.OpenInterruptSet());
  // The fake logs each call with its result, so one list gives both the number of attempts and how
  // each ended.
  const QStringList opens = b.serial.CallsOf(QStringLiteral("sio_open(1)"));
  QCOMPARE(closedSpy.count(), closed ? 1 : 0);
  if (closed) {
    // Given up at the slice of the close; the port's other rates are not tried.
    QCOMPARE(slices, 3);
    // Exactly one open, ended by an I/O error: the close interrupts the connect under way and
    // keeps the scan from starting another.
    QCOMPARE(opens, QStringList{QStringLiteral("sio_open(1)=%1").arg(sio::IoError)});
    b.w.reset();
    QVERIFY(!b.serial.IsOpen(1));
    return;
  }
  // Every rate of the table connected, each pumped at all its slices.
  QVERIFY(opens.size() > 1);
  QCOMPARE(opens.count(QStringLiteral("sio_open(1)=0")), opens.size());
  // Each open must be pumped at all 5 of its slices, so two opens would give 10. A smaller total
  // would mean that some connect had held the window.
  QCOMPARE(slices, kSlices * int(opens.size()));
  QVERIFY(!b.w->Exchange()->Detecting());
  QVERIFY(!b.serial.IsOpen(1));
  // A detection's connect says nothing of its own, and "打开" clicked in it left no trace.
  QVERIFY(!b.Monitor().contains(QStringLiteral("正在连接")));
  // Proves that the click on "打开" was ignored: a press that went through would have stored the
  // port, even if its open failed.
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
  // Pumped only while something waits.
  const int before = pumps;
  b.fake.clock.Advance(1000);
  QCOMPARE(pumps, before);
}

// The two temperature boxes exclude each other: ticking one clears the other, and clearing one
// leaves both off. "float_R" stands outside the rule, so clicking it changes nothing but itself.
void TestFrmMain::resolutionCheckBoxes_data() {
  QTest::addColumn<bool>("high");
  QTest::addColumn<bool>("flt");
  QTest::addColumn<QString>("clicked");
  QTest::addColumn<bool>("highAfter");
  QTest::addColumn<bool>("fltAfter");

  QTest::newRow("tick 0.01 alone") << false << false << "temp_High" << true << false;
  QTest::newRow("tick 0.01 over 浮点") << false << true << "temp_High" << true << false;
  QTest::newRow("tick 浮点 over 0.01") << true << false << "temp_float" << false << true;
  QTest::newRow("clear 0.01") << true << false << "temp_High" << false << false;
  QTest::newRow("clear 浮点") << false << true << "temp_float" << false << false;
  QTest::newRow("浮点数 leaves 0.01") << true << false << "float_R" << true << false;
  QTest::newRow("浮点数 leaves 浮点") << false << true << "float_R" << false << true;
}

void TestFrmMain::resolutionCheckBoxes() {
  QFETCH(bool, high);
  QFETCH(bool, flt);
  QFETCH(QString, clicked);
  QFETCH(bool, highAfter);
  QFETCH(bool, fltAfter);
  Bench b({3});
  frmMain& w = b.Load();
  QCheckBox* tempHigh = w.CheckBox(QStringLiteral("temp_High"));
  QCheckBox* tempFloat = w.CheckBox(QStringLiteral("temp_float"));
  QCheckBox* floatR = w.CheckBox(QStringLiteral("float_R"));
  // Sets the starting state from code, which does not trigger the rule, so each row begins exactly
  // as its table says.
  tempHigh->setChecked(high);
  tempFloat->setChecked(flt);
  // Remembered, since the table does not fix the box's starting state: a click must flip it, and
  // clicks on the other boxes must leave it alone.
  const bool floatRBefore = floatR->isChecked();

  Click(w.CheckBox(clicked));
  QCOMPARE(tempHigh->isChecked(), highAfter);
  QCOMPARE(tempFloat->isChecked(), fltAfter);
  QCOMPARE(floatR->isChecked(), clicked == QLatin1String("float_R") ? !floatRBefore : floatRBefore);
  QVERIFY(b.serial.writes.empty());
}

// In Qt setChecked emits toggled but not clicked. A rule moved to toggled would clear the first
// box here, and would also act when the program itself sets the boxes.
void TestFrmMain::resolutionRuleIgnoresTheProgram() {
  // Only the user's ticks count: a value set by the program passes no rule.
  Bench b;
  frmMain& w = b.Load();
  w.CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  w.CheckBox(QStringLiteral("temp_float"))->setChecked(true);
  QVERIFY(w.CheckBox(QStringLiteral("temp_High"))->isChecked());
  QVERIFY(w.CheckBox(QStringLiteral("temp_float"))->isChecked());
}

// Entry 8 is turned into entry 5 by whichever of the three ways it is reached, while the other
// entries tested stay. Its neighbour 9 is tried from code and from the keyboard, so the guard
// cannot be a plain limit on the index.
void TestFrmMain::baudListGuard_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("chosen");
  QTest::addColumn<int>("shown");

  for (int i : {0, 1, 2, 5, 7, 9, 11}) QTest::addRow("program %d kept", i) << QStringLiteral("program") << i << i;
  QTest::newRow("program 43000") << QStringLiteral("program") << 8 << 5;
  QTest::newRow("user 43000") << QStringLiteral("user") << 8 << 5;
  QTest::newRow("user 56000 kept") << QStringLiteral("user") << 9 << 9;
  QTest::newRow("focus leaves on 43000") << QStringLiteral("focus") << 8 << 5;
  QTest::newRow("focus leaves on 不支持") << QStringLiteral("focus") << 1 << 1;
}

void TestFrmMain::baudListGuard() {
  QFETCH(QString, how);
  QFETCH(int, chosen);
  QFETCH(int, shown);
  Bench b({3});
  frmMain& w = b.Load();
  QComboBox* bt = w.List(QStringLiteral("bt"));
  if (how == QLatin1String("program")) {
    bt->setCurrentIndex(chosen);
  } else if (how == QLatin1String("user")) {
    // Step up the closed list with the keyboard, as a user does.
    bt->setCurrentIndex(chosen + 1);
    QTest::keyClick(bt, Qt::Key_Up);
  } else {
    // A value that reached the list without a change event; leaving the
    // list must correct it too.
    {
      // The blocker ends with its block, so the list's signals work again when the focus event
      // comes. Without it the change itself would set off the guard and the focus path would go
      // untested.
      const QSignalBlocker quiet(bt);
      bt->setCurrentIndex(chosen);
    }
    // Built by hand and sent straight to the list, because the window is not shown and holds no
    // real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(bt, &out);
  }
  QCOMPARE(bt->currentIndex(), shown);
  QVERIFY(b.serial.writes.empty());
}

void TestFrmMain::resetButtons_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("text");

  QTest::newRow("range") << "Command28"
                         << "Meas_Range"
                         << "自动";
  QTest::newRow("B value") << "Command56"
                           << "Array_Bx"
                           << "3950";
  QTest::newRow("error output") << "Command19"
                                << "ERRoutdata"
                                << "-204.8";
}

void TestFrmMain::resetButtons() {
  QFETCH(QString, button);
  QFETCH(QString, target);
  QFETCH(QString, text);
  Bench b({3});
  frmMain& w = b.Load();
  Click(w.cmdOpenPort());  // even with the port open, nothing is sent
  QVERIFY(w.oComm()->PortOpen());
  // Entry 4 and the text 77 serve only to differ from the defaults, so that the reset is visible.
  // A target is either a list or a text box, and the other lookup gives null.
  if (QComboBox* list = w.List(target)) list->setCurrentIndex(4);
  if (QLineEdit* box = w.TextBox(target)) box->setText(QStringLiteral("77"));
  // Taken after the port was opened, so that only what the reset button adds would show up as a
  // difference.
  const QString monitor = w.txtMonitor()->toPlainText();
  QSignalSpy requests(&w, &frmMain::RequestPressed);

  Click(w.Button(button));
  if (QComboBox* list = w.List(target)) {
    // A list goes back to its first entry, and the text is checked as well, so a reordered list
    // would fail here.
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentText(), text);
  } else {
    QCOMPARE(w.TextBox(target)->text(), text);
  }
  QVERIFY(b.serial.writes.empty());
  QCOMPARE(requests.count(), 0);
  QCOMPARE(w.txtMonitor()->toPlainText(), monitor);
}

void TestFrmMain::requestButtonsReachOneSlot() {
  // The 32 buttons of the command catalogue, and nothing else.
  const QStringList requestButtons = {
      "Command38", "Command61", "Command8",  "Command9",  "Command12", "Command70", "Command69", "Command66",
      "Command58", "Command6",  "Command7",  "Command60", "Command57", "Command64", "Command65", "Command21",
      "Command20", "Command16", "Command13", "Command11", "Command10", "Command14", "Command15", "Command26",
      "Command27", "Command35", "Command34", "Command3",  "Command2",  "Command18", "Command17", "Command25"};
  Bench b({3});
  frmMain& w = b.Load();
  QSignalSpy requests(&w, &frmMain::RequestPressed);
  QSignalSpy detect(&w, &frmMain::DetectPressed);
  // Takes the buttons from the window itself and not from a list of names, so a newly added button
  // that sends a request also makes the comparison fail until it is listed above.
  const QList<QPushButton*> all = w.findChildren<QPushButton*>();
  QStringList reached;
  for (QPushButton* button : all) {
    if (button == w.cmdOpenPort() || button == w.cmdClosePort()) continue;
    const int before = requests.count();
    button->click();  // hidden ones too
    if (requests.count() > before) {
      // One click may announce one request only. The signal carries the button's object name,
      // which is how a single slot can tell the senders apart.
      QCOMPARE(requests.count(), before + 1);
      QCOMPARE(requests.last().first().toString(), button->objectName());
      reached << button->objectName();
    }
  }
  // findChildren follows the widget tree, not the order of the names above, so both lists are
  // sorted before they are compared.
  reached.sort();
  QStringList expected = requestButtons;
  expected.sort();
  QCOMPARE(reached, expected);
  QCOMPARE(detect.count(), 1);  // the hidden "自动查找"
  // No port was opened in this test, so a request button may announce its request but must write
  // nothing.
  QVERIFY(b.serial.writes.empty());
}

void TestFrmMain::exchangeThroughTheWidgets_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("checkBox");  // ticked before the click, or empty
  QTest::addColumn<int>("channel");       // CHx
  QTest::addColumn<QString>("request");   // without the CRC
  QTest::addColumn<QString>("reply");     // without the CRC
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("shown");

  // Reads two registers from 02 A8 at station 1. The four data bytes 00 00 09 C4 make 2500, in
  // hundredths, so the box shows 25.
  QTest::newRow("CH1 hundredths") << "Command8"
                                  << "temp_High" << -1 << "01 03 02 A8 00 02"
                                  << "01 03 04 00 00 09 C4"
                                  << "CH1"
                                  << "25";
  // The module sends the low word first: 00 00 C8 42 would be 0000 then C842, but the float is
  // stored as 42 C8 00 00 with its bytes turned within the last word, which is 100.
  QTest::newRow("RES1 single") << "Command69"
                               << "float_R" << -1 << "01 03 06 A6 00 02"
                               << "01 03 04 00 00 C8 42"
                               << "RES1"
                               << "100";
  // The channel column is an index, so 1 means the second channel, CH2, while -1 in the other rows
  // leaves none chosen. The value 3 in the reply selects the range "100K".
  QTest::newRow("range of CH2") << "Command10"
                                << "" << 1 << "01 03 06 2D 00 01"
                                << "01 03 02 00 03"
                                << "Meas_Range"
                                << "100K";
  // The list's own guard turns the module's 43000 into 9600.
  QTest::newRow("baud 43000") << "Command7"
                              << "" << -1 << "01 03 00 1F 00 01"
                              << "01 03 02 00 08"
                              << "bt"
                              << "9600";
}

void TestFrmMain::exchangeThroughTheWidgets() {
  QFETCH(QString, button);
  QFETCH(QString, checkBox);
  QFETCH(int, channel);
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QFETCH(QString, field);
  QFETCH(QString, shown);

  Wired b;
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  // Set before the click, since the request for a range is built for the channel chosen at that
  // moment.
  b.w->CHx()->setCurrentIndex(channel);
  if (!checkBox.isEmpty()) b.w->CheckBox(checkBox)->setChecked(true);
  b.reply = Frame(reply);
  Click(b.w->Button(button));

  // The clock has not moved since the click, so the request must have been written at once and not
  // by a later timer tick.
  QCOMPARE(GetHEXString(b.LastWrite()), GetHEXString(Frame(request)));
  b.fake.clock.Advance(1000);
  QCOMPARE(b.Shown(field), shown);
  // The received frame must be the last thing in the monitor: its heading, then the bytes with
  // their CRC.
  QVERIFY(b.Monitor().endsWith(QStringLiteral("接收: \n") + GetHEXString(b.reply) + QStringLiteral("\n")));
}

// The boxes reach the exchange as they change: a reply is read in the form
// they choose when it comes, not the one its request was made in.
void TestFrmMain::boxTickedBeforeTheReplyComes() {
  Wired b;
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  b.reply = Frame(QStringLiteral("01 03 04 00 00 09 C4"));
  Click(b.w->Button(QStringLiteral("Command8")));
  // With the box clear, the request is for one register at 00 28. The scripted reply carries four
  // data bytes all the same, as one for hundredths would.
  QCOMPARE(GetHEXString(b.LastWrite()), GetHEXString(Frame(QStringLiteral("01 03 00 28 00 01"))));
  Click(b.w->CheckBox(QStringLiteral("temp_High")));
  b.fake.clock.Advance(1000);
  // 09 C4 is 2500, and the box ticked in the meantime makes it hundredths, hence 25.
  QCOMPARE(b.Shown(QStringLiteral("CH1")), QStringLiteral("25"));
}

void TestFrmMain::colourBandInThePalette() {
  Wired b;
  b.w->CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  // Two values of two registers each, 8 data bytes in all: 09 CA is 2506 and 09 BF is 2495, shown
  // as 25.06 and 24.95.
  b.reply = Frame(QStringLiteral("00 03 08 00 00 09 CA 00 00 09 BF"));  // 25.06 and 24.95
  Click(b.w->Button(QStringLiteral("Command12")));
  b.fake.clock.Advance(1000);
  QLineEdit* ch1 = b.w->TextBox(QStringLiteral("CH1"));
  QLineEdit* ch2 = b.w->TextBox(QStringLiteral("CH2"));
  QCOMPARE(ch1->text(), QStringLiteral("25.06"));
  QCOMPARE(ch2->text(), QStringLiteral("24.95"));
  QCOMPARE(ch1->palette().color(QPalette::Text), QColor(255, 0, 0));
  // Compared with the window's own palette instead of a fixed colour, so the check holds under any
  // desktop theme. Only the first value turns red.
  QCOMPARE(ch2->palette().color(QPalette::Text), b.w->palette().color(QPalette::ButtonText));
}

void TestFrmMain::clrClearsTheMonitor() {
  Wired b;
  b.w->TextBox(QStringLiteral("random_ID"))->setText(QStringLiteral("5"));
  b.reply = Frame(QStringLiteral("00 03 02 00 07"));
  Click(b.w->Button(QStringLiteral("Command58")));
  // The ID read clears nothing: the old value stays until the reply.
  QCOMPARE(b.w->TextBox(QStringLiteral("random_ID"))->text(), QStringLiteral("5"));
  b.fake.clock.Advance(1000);
  QCOMPARE(b.w->TextBox(QStringLiteral("random_ID"))->text(), QStringLiteral("7"));
  QVERIFY(b.Monitor().contains(QStringLiteral("发送: ")));
  Click(b.w->Button(QStringLiteral("Command23")));
  // A cleared monitor holds a single blank, not an empty text. The clear entry of the monitor's
  // menu leaves the same.
  QCOMPARE(b.Monitor(), QStringLiteral(" "));
}

void TestFrmMain::floodThenAReplyDecodes_data() {
  QTest::addColumn<int>("burst");  // bytes every 10 ms
  QTest::addColumn<int>("floodMs");

  QTest::newRow("no flood") << 0 << 0;
  // 4000 bytes every 10 ms are 400 KB a second. Over 3000 ms that makes 300 bursts, 1.2 million
  // bytes in all. The last row, at 10 ms, runs the loop once and so gives a single burst.
  QTest::newRow("3 s at 400 KB/s") << 4000 << 3000;
  QTest::newRow("one 1 MiB burst") << 1048576 << 10;
}

// Once a stream of garbage ends, the next request's reply is decoded with no
// "关闭"/"打开" in between.
void TestFrmMain::floodThenAReplyDecodes() {
  QFETCH(int, burst);
  QFETCH(int, floodMs);
  Wired b;
  for (int at = 0; at < floodMs; at += 10) {
    ByteArray noise(std::size_t(burst), std::uint8_t(0x5A));
    // Each burst is scheduled at its offset from now, and none arrives until the clock moves, so
    // the whole flood is laid out in advance.
    b.serial.ArriveIn(3, std::uint64_t(at), noise);
  }
  // Runs one second past the end of the flood, so the window can work off what piled up before the
  // real request goes out.
  b.fake.clock.Advance(std::uint64_t(floodMs) + 1000);
  QVERIFY(b.w->oComm()->PortOpen());
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  // 00 FA is 250, in tenths, since the hundredths box is not ticked: CH1 shows 25.
  b.reply = Frame(QStringLiteral("01 03 02 00 FA"));
  Click(b.w->Button(QStringLiteral("Command8")));
  b.fake.clock.Advance(1000);
  QCOMPARE(b.Shown(QStringLiteral("CH1")), QStringLiteral("25"));
}

void TestFrmMain::lostDeviceClosesThePort_data() {
  QTest::addColumn<bool>("closedFirst");
  QTest::addColumn<bool>("continuous");  // "连续读取" ticked
  QTest::addColumn<int>("lines");        // "串口已断开: COM3" in the monitor

  // The loss is reported once for a port that was open, however often the window would have polled
  // it since, and not at all for one the user had already closed.
  QTest::newRow("open port unplugged") << false << false << 1;
  QTest::newRow("closed port unplugged") << true << false << 0;
  QTest::newRow("unplugged while reading continuously") << false << true << 1;
}

void TestFrmMain::lostDeviceClosesThePort() {
  QFETCH(bool, closedFirst);
  QFETCH(bool, continuous);
  QFETCH(int, lines);
  Wired b;
  QVERIFY(b.w->oComm()->PortOpen());
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  if (continuous) b.w->CheckBox(QStringLiteral("chkLive"))->click();
  if (closedFirst) Click(b.w->cmdClosePort());
  // Unplug takes a point on the clock, hence Now() plus 100, while ArriveIn takes a delay.
  b.serial.Unplug(3, b.fake.clock.Now() + 100);
  b.fake.clock.Advance(2000);

  QCOMPARE(int(b.Monitor().count(QStringLiteral("串口已断开: COM3"))), lines);
  // The buttons as "关闭" leaves them.
  QVERIFY(!b.w->oComm()->PortOpen());
  QVERIFY(!b.serial.IsOpen(3));
  QVERIFY(b.w->ComboPort()->isEnabled());
  QVERIFY(b.w->cmdOpenPort()->isEnabled());
  QVERIFY(!b.w->cmdClosePort()->isEnabled());
  // Unlike a failed open, a lost device leaves detection enabled.
  QVERIFY(b.w->Command1()->isEnabled());
  // No "串口未打开!" for rounds that would have gone out on the closed port.
  QVERIFY(b.fake.messages.shown.empty());
  // The tick survives the loss, and that is what lets the rounds resume once the port is opened
  // again.
  if (continuous) QVERIFY(b.w->CheckBox(QStringLiteral("chkLive"))->isChecked());

  // Gone, it does not open; back, "打开" opens it and a read shows its value.
  Click(b.w->cmdOpenPort());
  QVERIFY(!b.w->oComm()->PortOpen());
  b.serial.Plug(3, b.fake.clock.Now() + 10);
  b.fake.clock.Advance(100);
  Click(b.w->cmdOpenPort());
  QVERIFY(b.w->oComm()->PortOpen());
  QVERIFY(!b.w->cmdOpenPort()->isEnabled());
  // Counted after the reopening, so writes made before the loss cannot pass for new rounds.
  const std::size_t writes = b.serial.writes.size();
  if (continuous) {
    // The rounds go on by themselves.
    b.fake.clock.Advance(3000);
    QVERIFY(b.serial.writes.size() > writes);
  } else {
    b.reply = Frame(QStringLiteral("01 03 02 00 FA"));
    Click(b.w->Button(QStringLiteral("Command8")));
    b.fake.clock.Advance(1000);
    QCOMPARE(b.Shown(QStringLiteral("CH1")), QStringLiteral("25"));
  }
  // Neither the refused open nor the successful one may add a second report.
  QCOMPARE(int(b.Monitor().count(QStringLiteral("串口已断开"))), lines);
}

// The rows fix an order of choice: the pinned port if it is listed, then the saved name, then the
// saved index, then the first entry. A saved name that is gone does not fall back to the index:
// with COM9 saved beside index 2, nothing is chosen, although entry 2 exists.
void TestFrmMain::portMeantAtStart_data() {
  QTest::addColumn<int>("preferred");        // the port pinned on the command line; 0: none
  QTest::addColumn<QString>("storedIndex");  // "ComPort"; null: not stored
  QTest::addColumn<QString>("storedName");   // "ComPortName"; null: not stored
  QTest::addColumn<QString>("chosen");       // of COM2, COM5, COM7
  QTest::addColumn<QString>("line");         // the monitor's last line; empty: none added

  // A null string, which is not the same as the empty literal in other cells. The test stores a
  // key only when its cell is not null.
  const QString none;
  QTest::newRow("pinned over the saved index") << 2 << "2" << none << "COM2"
                                               << "";
  QTest::newRow("pinned over the saved name") << 2 << "2"
                                              << "COM7"
                                              << "COM2"
                                              << "";
  QTest::newRow("pinned over a saved port that is gone") << 7 << "1"
                                                         << "COM9"
                                                         << "COM7"
                                                         << "";
  // Index 0 would be COM2, but the name says COM7, and the name wins. An index alone would
  // silently point to another device once the list had changed.
  QTest::newRow("saved name, the list has changed") << 0 << "0"
                                                    << "COM7"
                                                    << "COM7"
                                                    << "";
  QTest::newRow("saved name gone") << 0 << "2"
                                   << "COM9"
                                   << ""
                                   << "上次的串口 COM9 不在列表中";
  QTest::newRow("index alone") << 0 << "1" << none << "COM5"
                               << "";
  // The message counts from one: stored index 3 is the fourth entry, and the list has three.
  QTest::newRow("index alone, past the list") << 0 << "3" << none << ""
                                              << "上次的串口 (第 4 项) 不在列表中";
  QTest::newRow("index no number") << 0 << "x" << none << ""
                                   << "";
  QTest::newRow("nothing saved") << 0 << none << none << "COM2"
                                 << "";
  // Port 4 is not among the entries, so the pin is passed over without a message and saved index 1
  // chooses COM5.
  QTest::newRow("pinned port not listed: the saved one") << 4 << "1" << none << "COM5"
                                                         << "";
}

void TestFrmMain::portMeantAtStart() {
  QFETCH(int, preferred);
  QFETCH(QString, storedIndex);
  QFETCH(QString, storedName);
  QFETCH(QString, chosen);
  QFETCH(QString, line);
  Bench b({2, 5, 7});
  b.preferred = preferred;
  if (!storedIndex.isNull()) b.Store(QStringLiteral("ComPort"), storedIndex);
  if (!storedName.isNull()) b.Store(QStringLiteral("ComPortName"), storedName);
  frmMain& w = b.Load();
  // The monitor's text comes back with plain line feeds, so the carriage returns are taken out of
  // the expected text before comparing.
  const QString before = RequestCycle::InitialMonitorText().remove(QLatin1Char('\r'));

  QCOMPARE(w.ComboPort()->currentText(), chosen);
  QCOMPARE(b.Monitor(), line.isEmpty() ? before : before + line + QLatin1Char('\n'));
  // "打开" (as --open presses it) opens the entry chosen, and keeps it by name.
  Click(w.cmdOpenPort());
  if (chosen.isEmpty()) return;
  // Cuts "COM" off the entry to get the port number, for example 7 from "COM7".
  QVERIFY(b.serial.IsOpen(chosen.mid(3).toInt()));
  QCOMPARE(b.Stored(QStringLiteral("ComPortName")), chosen);
  // The open refreshes the index along with the name: in the row whose list has changed, the
  // stored 0 becomes 2.
  QCOMPARE(b.Stored(QStringLiteral("ComPort")), QString::number(w.ComboPort()->currentIndex()));
}

void TestFrmMain::demoPortIsNotRemembered() {
  // A real COM2 used last at 19200; the demo's virtual port is COM5.
  Bench b({2, 5});
  b.Store(QStringLiteral("ComPort"), QStringLiteral("0"));
  b.Store(QStringLiteral("ComPortName"), QStringLiteral("COM2"));
  b.Store(QStringLiteral("Baudrate"), QStringLiteral("7"));
  b.preferred = 5;
  {
    frmMain& w = b.Load();
    // Takes the port number, not the list index, and must be called before "打开", the press that
    // would store the choice.
    w.KeepPortUnsaved(5);
    QCOMPARE(w.ComboPort()->currentText(), QStringLiteral("COM5"));
    w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("9600")));
    Click(w.cmdOpenPort());
    QVERIFY(b.serial.IsOpen(5));
    QCOMPARE(b.Stored(QStringLiteral("ComPortName")), QStringLiteral("COM2"));
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), QStringLiteral("0"));
    // The rate is kept back together with the port: 9600 was chosen for the demo, yet the stored 7
    // stays.
    QCOMPARE(b.Stored(QStringLiteral("Baudrate")), QStringLiteral("7"));
    // A real port opened in the same run is remembered as always.
    Click(w.cmdClosePort());
    w.ComboPort()->setCurrentIndex(w.ComboPort()->findText(QStringLiteral("COM2")));
    Click(w.cmdOpenPort());
    QVERIFY(b.serial.IsOpen(2));
    QCOMPARE(b.Stored(QStringLiteral("ComPortName")), QStringLiteral("COM2"));
    // This is the line that proves the saving: the name COM2 was already stored and would match
    // either way, but the rate has to change from 7 to the entry of 9600.
    QCOMPARE(b.Stored(QStringLiteral("Baudrate")), QString::number(w.Combt()->findText(QStringLiteral("9600"))));
    Click(w.cmdClosePort());
  }
  // The next plain start chooses the real port, without a word about it.
  b.preferred = 0;
  b.Store(QStringLiteral("Baudrate"), QStringLiteral("7"));
  frmMain& next = b.Load();
  QCOMPARE(next.ComboPort()->currentText(), QStringLiteral("COM2"));
  QVERIFY(!b.Monitor().contains(QStringLiteral("不在列表中")));
}

void TestFrmMain::absentPinnedDevice() {
  Bench b({3});
  FakeSerialLibrary::PortScript& pinned = b.serial.AddPort(1, sio::NoSuchPort);
  // Being pinned is what keeps an absent device in the list. COM2 below gives the same answer
  // without the mark and is left out.
  pinned.pinned = true;
  pinned.description = QStringLiteral("/dev/ttyUSB0");
  b.serial.AddPort(2, sio::NoSuchPort).description = QStringLiteral("/dev/ttyS9");  // not pinned: not listed
  b.preferred = 1;
  frmMain& w = b.Load();

  QCOMPARE(Items(w.ComboPort()), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM3")}));
  QCOMPARE(w.ComboPort()->currentText(), QStringLiteral("COM1"));
  QCOMPARE(w.ComboPort()->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyUSB0\n设备不存在"));
  QCOMPARE(w.ComboPort()->toolTip(), QStringLiteral("/dev/ttyUSB0\n设备不存在"));
  QVERIFY(b.fake.messages.shown.empty());

  Click(w.cmdOpenPort());
  QVERIFY(!w.oComm()->PortOpen());
  QVERIFY(b.Monitor().endsWith(QStringLiteral("COM1 的设备不存在: /dev/ttyUSB0\n")));
  QVERIFY(b.fake.messages.shown.empty());

  // Plugged in since: the same entry opens, and nothing more is said.
  b.serial.Script(1).openResult = sio::Ok;
  const QString said = b.Monitor();
  Click(w.cmdOpenPort());
  QVERIFY(w.oComm()->PortOpen());
  QCOMPARE(b.Monitor(), said);

  // A device that refuses is no missing one.
  Bench busy;
  // Pinned as well, but busy instead of absent. The open fails without a line in the monitor, so
  // the message depends on the library's answer and not on the pin.
  busy.serial.AddPort(4, sio::PortBusy).pinned = true;
  frmMain& w2 = busy.Load();
  const QString before = busy.Monitor();
  Click(w2.cmdOpenPort());
  QVERIFY(!w2.oComm()->PortOpen());
  QCOMPARE(busy.Monitor(), before);
}

void TestFrmMain::openWithoutAnEntry_data() {
  QTest::addColumn<QList<int>>("ports");
  QTest::addColumn<QString>("line");

  QTest::newRow("none chosen") << QList<int>{3, 12} << "请先选择串口";
  QTest::newRow("no port at all") << QList<int>{} << "没有可打开的串口";
}

void TestFrmMain::openWithoutAnEntry() {
  QFETCH(QList<int>, ports);
  QFETCH(QString, line);
  Bench b;
  for (int p : ports) b.serial.AddPort(p);
  frmMain& w = b.Load();
  // The load chose the first entry, so the choice has to be taken away by hand. With no ports the
  // index is already -1 and this changes nothing.
  w.ComboPort()->setCurrentIndex(-1);
  const QString before = b.Monitor();
  const qsizetype calls = b.serial.calls.size();
  Click(w.cmdOpenPort());
  QCOMPARE(b.Monitor(), before + line + QLatin1Char('\n'));
  Click(w.cmdOpenPort());
  QCOMPARE(b.Monitor(), before + line + QLatin1Char('\n') + line + QLatin1Char('\n'));  // one line a press
  // Both presses must stop before the library is reached, and the check below shows that they
  // store nothing either.
  QCOMPARE(b.serial.calls.size(), calls);
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
}

void TestFrmMain::stripButtonsDoWhatTheKeysDo() {
  Wired b;  // COM3 open
  frmMain& w = *b.w;
  w.show();
  // Shortcuts work only in the active window, so the keys sent below would be lost without this
  // wait.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QPushButton* search = w.Button(QStringLiteral("cmdSearch"));
  QPushButton* scan = w.Button(QStringLiteral("cmdScan"));
  QSignalSpy detect(&w, &frmMain::DetectPressed);

  // The search, as F5, only with the port closed: "查找" is enabled as "自动查找" is.
  QVERIFY(!search->isEnabled());
  QTest::keyClick(&w, Qt::Key_F5);
  // With the port open F5 must be ignored like the disabled button, not merely fail later on.
  QCOMPARE(detect.count(), 0);
  Click(w.cmdClosePort());
  QVERIFY(search->isEnabled());
  Click(search);
  QCOMPARE(detect.count(), 1);
  // Two minutes of fake time, which cost no real waiting. The search has to be over before F5 can
  // start the next one.
  b.fake.clock.Advance(120000);  // the search runs to its end
  QVERIFY(!w.Exchange()->Detecting());
  QTest::keyClick(&w, Qt::Key_F5);
  QCOMPARE(detect.count(), 2);
  b.fake.clock.Advance(120000);

  // The bus scan, as F6: "扫描" starts it, says "停止" while it runs, and stops it.
  w.ComboPort()->setCurrentIndex(0);
  Click(w.cmdOpenPort());
  QVERIFY(w.oComm()->PortOpen());
  Click(scan);
  QVERIFY(w.Live()->Scanning());
  QCOMPARE(scan->text(), QStringLiteral("停止"));
  // The clock stands still between the two clicks, so the scan cannot have ended by itself: it is
  // the second click that stops it.
  Click(scan);
  QVERIFY(!w.Live()->Scanning());
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
  QTest::keyClick(&w, Qt::Key_F6);
  QCOMPARE(scan->text(), QStringLiteral("停止"));
  QTest::keyClick(&w, Qt::Key_Escape);
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
  // Run to its end, the caption comes back by itself.
  Click(scan);
  // The limit turns a scan that never ends into a failed check instead of an endless loop.
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->Scanning(); }, 120000));
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
}

void TestFrmMain::busViewFromTheStripAndTheScan() {
  Wired b;  // COM3 open
  ScriptedModule bus;
  bus.stations = {2, 5};
  // Replaces the single scripted reply with a bus on which stations 2 and 5 answer, so the scan
  // has something to find.
  b.serial.onWrite = [&](int port, const ByteArray& bytes) { bus.Answer(b.serial, port, bytes); };
  frmMain& w = *b.w;
  // The bus view does not exist until it is first asked for. After that the window keeps the one
  // object, and closing only hides it, so the pointer taken below stays valid.
  QVERIFY(!w.Bus());
  Click(w.Button(QStringLiteral("cmdBus")));
  BusView* view = w.Bus();
  QVERIFY(view && view->isVisible());
  QVERIFY(!view->isModal());
  QVERIFY(view->windowTitle().contains(QStringLiteral("总线")));
  QCOMPARE(view->Model().rowCount(), 0);
  view->close();

  // The stations a scan finds become the view's rows, and the monitor says where they are.
  Click(w.Button(QStringLiteral("cmdScan")));
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->Scanning(); }, 120000));
  // The view is closed during the scan and its table is filled all the same: the stations go to
  // the model, whether or not it is shown.
  QCOMPARE(view->Model().Table().Stations(), (std::vector<int>{2, 5}));
  QCOMPARE(view->StationsBox()->text(), QStringLiteral("2,5"));
  // With the IDs the scan read, before any round of the view's.
  for (int station : {2, 5})
    QCOMPARE(view->Model().Table().CellText(view->Model().Table().RowOf(station), bus::Column::Id),
             QString::number(bus.id));
  QVERIFY(b.Monitor().contains(QStringLiteral("已列入总线视图")));
  // A row chosen in the view is the main window's station.
  view->View()->selectRow(1);
  QCOMPARE(b.Shown(QStringLiteral("Slaveaddr")), QStringLiteral("5"));
  Click(w.Button(QStringLiteral("cmdBus")));
  QCOMPARE(w.Bus(), view);  // the same window again
}

void TestFrmMain::keysAndButtonsOfTheOtherWindows() {
  Wired b;
  frmMain& w = *b.w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F7);
  QVERIFY(w.Bus() && w.Bus()->isVisible());
  w.Bus()->close();
  // The bus view had taken the focus. F8 reaches the main window only after it is active again.
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QSignalSpy commission(&w, &frmMain::CommissionPressed);
  QTest::keyClick(&w, Qt::Key_F8);
  QCOMPARE(commission.count(), 1);
  Click(w.Button(QStringLiteral("cmdCommission")));
  QCOMPARE(commission.count(), 2);
  // "保存配置" and "载入配置" under the strip: each runs its own check of the
  // station first, which an empty address fails with its box.
  w.TextBox(QStringLiteral("Slaveaddr"))->clear();
  for (const char* name : {"cmdSaveConfig", "cmdLoadConfig"}) {
    // Emptied for each button, so that a box left by the first cannot count for the second.
    b.fake.messages.shown.clear();
    Click(w.Button(QString::fromLatin1(name)));
    QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
    QVERIFY2(b.fake.messages.shown[0].text.startsWith(QStringLiteral("地址: 请输入")), name);
  }
}

void TestFrmMain::otherSendersFramesInTheMonitor() {
  Wired b;  // COM3 open
  ScriptedModule bus;
  bus.stations = {2, 5};
  b.serial.onWrite = [&](int port, const ByteArray& bytes) { bus.Answer(b.serial, port, bytes); };
  frmMain& w = *b.w;
  // The scan's frames, each under its mark; station 2's question and answer among them.
  Click(w.Button(QStringLiteral("cmdScan")));
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->Scanning(); }, 120000));
  const QString scanned = b.Monitor();
  // The mark stands on the heading and again on the line of bytes, so a frame can be told apart
  // even where senders mix.
  QVERIFY(scanned.contains(QString::fromUtf8("[扫描] 发送: \n[扫描] 02 03 ")));
  QVERIFY(scanned.contains(QString::fromUtf8("[扫描] 接收: \n[扫描] 02 03 02 ")));
  // The bus view's, with time stamps to the millisecond.
  w.Monitor()->SetTimeStamps(true);
  w.ShowBusView();
  BusView* view = w.Bus();
  // The length so far serves as a bookmark: cutting the text there leaves just what the bus view
  // adds.
  const int start = int(b.Monitor().size());
  ButtonCaptioned(*view, QStringLiteral("读取全部配置"))->click();
  QVERIFY(
      b.fake.clock.AdvanceUntil([&] { return b.Monitor().mid(start).contains(QStringLiteral("[总线] 接收")); }, 20000));
  const QStringList lines = b.Monitor().mid(start).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[总线\\] "));
  for (const QString& line : lines) QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
  // One question and one answer make four lines, a heading and the bytes for each. The size check
  // also keeps the loop above from passing on too little text.
  QVERIFY(lines.size() >= 4);
  // Only the main window's: the bus view's frames are left out, a click's still shown.
  w.Monitor()->SetSenders(MonitorFeed::Senders::MainWindowOnly);
  ButtonCaptioned(*view, QStringLiteral("读取全部配置"))->click();
  // Taken after the click, so whatever the click itself prints stays out of the comparison.
  const int later = int(b.Monitor().size());
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->WaitingPrompts(); }, 20000));
  // Gives replies still under way time to arrive after the last prompt has left the queue, so a
  // late line could not slip past the check.
  b.fake.clock.Advance(2000);
  QVERIFY(!b.Monitor().mid(later).contains(QStringLiteral("[总线]")));
}

void TestFrmMain::monitorMenu() {
  Wired b;
  b.reply = Frame(QStringLiteral("01 03 02 00 FA"));
  frmMain& w = *b.w;
  // Builds the menu anew for each use, so it reflects the current state, then finds the entry by
  // object name and triggers it. The menu has no parent, so the unique_ptr deletes it. False means
  // that no such entry exists.
  const auto action = [&](const char* name) {
    std::unique_ptr<QMenu> menu(w.MonitorActions()->Build(nullptr));
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name));
    if (a) a->trigger();
    return a != nullptr;
  };
  QVERIFY(action("monitorStamps"));
  QVERIFY(w.Monitor()->TimeStamps());
  QVERIFY(action("monitorPause"));
  QVERIFY(w.Monitor()->Paused());
  const QString before = b.Monitor();
  Click(w.Button(QStringLiteral("Command8")));  // 读CH1
  b.fake.clock.Advance(1000);
  QCOMPARE(b.Monitor(), before);  // held
  // One exchange is four lines: a heading and the bytes for the request, and the same for the
  // reply.
  QCOMPARE(w.Monitor()->HeldLines(), 4);
  {
    std::unique_ptr<QMenu> menu(w.MonitorActions()->Build(nullptr));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("monitorPause"))->text().contains(QLatin1Char('4')));
  }
  QVERIFY(action("monitorPause"));
  QVERIFY(!w.Monitor()->Paused());
  const QStringList shown = b.Monitor().mid(before.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Resuming shows the four held lines and, before them, one line that tells how many were held,
  // so five in all.
  QCOMPARE(shown.size(), 5);
  QCOMPARE(shown[0], MonitorFeed::HeldText(4, 0));
  // Lines held during the pause carry their time stamps too, so stamping is not lost on the way
  // through the hold.
  QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d 发送: $")).match(shown[1]).hasMatch());
  QVERIFY(action("monitorClear"));
  QCOMPARE(b.Monitor(), QStringLiteral(" "));
}

void TestFrmMain::helpByKeyAndButton() {
  Bench b({3});
  frmMain& w = b.Load();
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  // The help window is made on first use and belongs to the main window, where the search for
  // children finds it.
  QVERIFY(!w.findChild<HelpWindow*>());
  QTest::keyClick(&w, Qt::Key_F1);
  auto* help = w.findChild<HelpWindow*>();
  QVERIFY(help && help->isVisible());
  QVERIFY(!help->isModal());
  // Closing only hides the window. The pointer stays valid, and the button shows the same object
  // again instead of making a second one.
  help->close();
  Click(w.Button(QStringLiteral("cmdHelp")));
  QVERIFY(help->isVisible());
  QCOMPARE(w.findChildren<HelpWindow*>().size(), 1);  // the same window again
}

// Supplies main with a QApplication, which widgets need. The include after it brings in the code
// moc generates for the class above: because the class sits in a .cpp file, that code has to be
// compiled here, after the class, or the program does not link.
QTEST_MAIN(TestFrmMain)
#include "test_frmMain.moc"
