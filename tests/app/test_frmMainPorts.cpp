// The main window's ports: the list at load, "打开" and "关闭", the settings
// kept between runs, the port meant at start, a connect that takes long and a
// device that goes away, on the fake platform and the scripted serial library.

#include "app/exchange/WindowExchange.h"
#include "app/main/frmMain.h"
#include "modbus/RequestCycle.h"
#include "serial/FakeSerialLibrary.h"
#include "tests/app/FrmMainBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

class TestFrmMainPorts : public QObject {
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
  void lostDeviceClosesThePort_data();
  void lostDeviceClosesThePort();
  void portMeantAtStart_data();
  void portMeantAtStart();
  void absentPinnedDevice();
  void openWithoutAnEntry_data();
  void openWithoutAnEntry();
  void demoPortIsNotRemembered();
};

void TestFrmMainPorts::noOpenablePort_data() {
  QTest::addColumn<int>("refusal");  // what every existing device answers; 0: no device at all
  QTest::addColumn<bool>("explains");

  QTest::newRow("no device") << 0 << false;
  QTest::newRow("devices busy") << int(sio::PortBusy) << false;
  QTest::newRow("devices denied") << int(sio::AccessDenied) << true;
}

void TestFrmMainPorts::noOpenablePort() {
  QFETCH(int, refusal);
  QFETCH(bool, explains);
  Bench b;
  if (refusal != 0) {
    b.serial.AddPort(4, refusal).description = QStringLiteral("/dev/ttyUSB0");
    b.serial.AddPort(9, refusal).description = QStringLiteral("/dev/ttyS1");
  }
  b.fake.settings.values.insert(QStringLiteral("Config/Baudrate"), QStringLiteral("7"));
  frmMain& w = b.Load();

  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  const FakeMessageBox::Shown& m = b.fake.messages.shown.front();
  QCOMPARE(m.title, QStringLiteral("警告"));
  QVERIFY(m.informationIcon);
  const QStringList lines = m.text.split(QLatin1Char('\n'));
  QCOMPARE(lines.first(), QStringLiteral("未发现串口!"));
  QCOMPARE(lines.size(), explains ? 2 : 1);
  if (explains) {
    QVERIFY2(lines[1].contains(QStringLiteral("/dev/ttyUSB0")) && lines[1].contains(QStringLiteral("/dev/ttyS1")),
             qPrintable(lines[1]));
#ifndef _WIN32
    QVERIFY2(lines[1].contains(QStringLiteral("dialout")) && lines[1].contains(QStringLiteral("usermod")),
             qPrintable(lines[1]));
    QVERIFY(lines[1].contains(QStringLiteral("重新登录")));
#endif
  }

  QCOMPARE(w.ComboPort()->count(), 0);
  QCOMPARE(w.ComboPort()->currentIndex(), -1);
  QCOMPARE(w.Combt()->currentIndex(), 7);  // the rate comes back all the same

  const qsizetype callsBefore = b.serial.calls.size();
  Click(w.cmdOpenPort());
  QCOMPARE(b.serial.calls.size(), callsBefore);
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
  QVERIFY(w.cmdOpenPort()->isEnabled());
}

void TestFrmMainPorts::portEntriesAndTooltips() {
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

void TestFrmMainPorts::openUsesEveryDigitOfTheEntry_data() {
  QTest::addColumn<QList<int>>("ports");
  QTest::addColumn<int>("entry");
  QTest::addColumn<int>("opened");

  QTest::newRow("COM3") << QList<int>{3, 12} << 0 << 3;
  QTest::newRow("COM12") << QList<int>{3, 12} << 1 << 12;
  QTest::newRow("COM100") << QList<int>{1, 100} << 1 << 100;
}

void TestFrmMainPorts::openUsesEveryDigitOfTheEntry() {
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
  QCOMPARE(b.serial.Mode(opened), 3 | 4 | 24);  // 8 data bits, two stop bits, even parity
}

void TestFrmMainPorts::connectionStates_data() {
  QTest::addColumn<int>("rate");      // Combt index
  QTest::addColumn<bool>("refuses");  // the port refuses its settings
  QTest::addColumn<bool>("pressOpen");
  QTest::addColumn<bool>("pressClose");
  QTest::addColumn<bool>("portOpen");
  QTest::addColumn<bool>("listEnabled");
  QTest::addColumn<bool>("openEnabled");
  QTest::addColumn<bool>("closeEnabled");
  QTest::addColumn<bool>("detectEnabled");

  QTest::newRow("after load") << 5 << false << false << false << false << true << true << false << true;
  QTest::newRow("opened") << 5 << false << true << false << true << false << false << true << false;
  QTest::newRow("43000 fails") << 8 << false << true << false << false << true << true << false << false;
  QTest::newRow("56000 fails") << 9 << false << true << false << false << true << true << false << false;
  QTest::newRow("port refuses") << 5 << true << true << false << false << true << true << false << false;
  QTest::newRow("closed again") << 5 << false << true << true << false << true << true << false << true;
}

void TestFrmMainPorts::connectionStates() {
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
  QVERIFY(w.Command1()->isHidden());
  QVERIFY(w.Combt()->isEnabled() && w.StopBit()->isEnabled() && w.Parity()->isEnabled());
  QVERIFY(b.fake.messages.shown.empty());  // an open that fails says nothing

  // Both values are stored at every "打开", whatever came of it.
  QCOMPARE(b.HasStored(QStringLiteral("ComPort")), pressOpen);
  if (pressOpen) {
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), QStringLiteral("1"));
    QCOMPARE(b.Stored(QStringLiteral("Baudrate")), QString::number(rate));
  }
}

void TestFrmMainPorts::settingsComeBackAtTheNextLoad() {
  Bench b({2, 5, 7});
  {
    frmMain& w = b.Load();
    w.ComboPort()->setCurrentIndex(2);  // COM7
    w.Combt()->setCurrentIndex(10);     // 57600
    w.StopBit()->setCurrentIndex(1);
    w.Parity()->setCurrentIndex(1);
    Click(w.cmdOpenPort());
    QVERIFY(w.oComm()->PortOpen());
    w.close();
  }
  frmMain& again = b.Load();
  QCOMPARE(again.ComboPort()->currentText(), QStringLiteral("COM7"));
  QCOMPARE(again.Combt()->currentText(), QStringLiteral("57600"));
  // Stop bits and parity are not kept.
  QCOMPARE(again.StopBit()->currentIndex(), 0);
  QCOMPARE(again.Parity()->currentIndex(), 0);
}

void TestFrmMainPorts::handEditedSettings_data() {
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

void TestFrmMainPorts::handEditedSettings() {
  QFETCH(QString, stored);
  QFETCH(int, portIndex);
  QFETCH(int, rateIndex);
  Bench b({3, 12});
  b.fake.settings.values.insert(QStringLiteral("Config/ComPort"), stored);
  b.fake.settings.values.insert(QStringLiteral("Config/Baudrate"), stored);
  frmMain& w = b.Load();
  QCOMPARE(w.ComboPort()->currentIndex(), portIndex);
  QCOMPARE(w.Combt()->currentIndex(), rateIndex);
  // With no entry restored, "打开" does nothing.
  if (portIndex < 0) {
    Click(w.cmdOpenPort());
    QVERIFY(!w.oComm()->PortOpen());
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), stored);
  }
}

void TestFrmMainPorts::closingTheWindowClosesThePort() {
  Bench b({12});
  frmMain& w = b.Load();
  QSignalSpy closed(&w, &frmMain::Closed);
  w.show();
  Click(w.cmdOpenPort());
  QVERIFY(b.serial.IsOpen(12));
  QVERIFY(w.timerPCComm().Enabled());
  w.close();
  QVERIFY(!b.serial.IsOpen(12));
  QCOMPARE(closed.count(), 1);
  QVERIFY(w.oComm() == nullptr);
  QVERIFY(!w.timerPCComm().Enabled());  // no poll of a released object
}

void TestFrmMainPorts::closingTheWindowInsideADetectionStep() {
  // A detection step pumps the window's events between closing and reopening
  // a port; the close box may be pressed right then.
  Bench b({1});
  b.Load();
  QSignalSpy closed(b.w.get(), &frmMain::Closed);
  b.w->show();
  b.fake.pump.onPump = [&] {
    if (closed.isEmpty()) b.w->close();
  };
  b.w->Command1()->click();
  b.fake.clock.Advance(60000);  // the step goes on, and the rest of the scan
  QCOMPARE(closed.count(), 1);
  b.w.reset();
  QVERIFY(!b.serial.IsOpen(1));
}

void TestFrmMainPorts::connectDoesNotHoldTheWindow_data() {
  QTest::addColumn<QString>("action");  // what the user does on the third slice
  QTest::addColumn<int>("slices");      // slices the connect took
  QTest::addColumn<bool>("open");
  QTest::newRow("nothing: connected") << "" << 60 << true;
  QTest::newRow("关闭") << "close" << 3 << false;
  QTest::newRow("Esc") << "escape" << 3 << false;
  QTest::newRow("the close box") << "window" << 3 << false;
}

// A connect to a host that does not answer takes seconds: the window's events
// run at each slice, it says it is connecting, and "关闭", Esc or the close
// box end the attempt at the next slice.
void TestFrmMainPorts::connectDoesNotHoldTheWindow() {
  QFETCH(QString, action);
  QFETCH(int, slices);
  QFETCH(bool, open);
  Bench b({1});
  b.serial.Script(1).network = true;
  b.serial.Script(1).description = QStringLiteral("tcp://192.0.2.1:502");
  b.serial.Script(1).connectSlices = 60;
  b.Load();
  QSignalSpy closed(b.w.get(), &frmMain::Closed);
  b.w->show();
  int pumps = 0;
  bool connectingShown = false;
  b.fake.pump.onPump = [&] {
    if (++pumps != 3) return;
    connectingShown = b.w->txtMonitor()->toPlainText().contains(QStringLiteral("正在连接 tcp://192.0.2.1:502")) &&
                      !b.w->cmdOpenPort()->isEnabled() && b.w->cmdClosePort()->isEnabled() &&
                      !b.w->ComboPort()->isEnabled();
    if (action == "close") Click(b.w->cmdClosePort());
    if (action == "escape")
      for (QShortcut* k : b.w->findChildren<QShortcut*>())
        if (k->key() == QKeySequence(Qt::Key_Escape)) emit k->activated();
    if (action == "window") b.w->close();
  };
  Click(b.w->cmdOpenPort());
  QVERIFY(connectingShown);
  QCOMPARE(pumps, slices);
  QCOMPARE(b.serial.IsOpen(1), open);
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
  QCOMPARE(pumps, slices);
}

void TestFrmMainPorts::detectionConnectDoesNotHoldTheWindow_data() {
  QTest::addColumn<QString>("action");  // what the user does on the third slice of the first connect
  QTest::addColumn<bool>("closed");
  QTest::newRow("nothing: every rate tried") << "" << false;
  QTest::newRow("the close box") << "window" << true;
  QTest::newRow("打开 does nothing") << "open" << false;
}

// F5 opens a network port at every rate, each a connect: the window's events
// run at each of its slices, as at "打开", a close ends it at the next, and
// the interrupt is the library's only while an open waits.
void TestFrmMainPorts::detectionConnectDoesNotHoldTheWindow() {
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
  int slices = 0;  // pumps from inside an open
  int pumps = 0;
  b.fake.pump.onPump = [&] {
    ++pumps;
    if (!b.serial.OpenInterruptSet()) return;
    if (++slices != 3) return;
    if (action == "window") b.w->close();
    if (action == "open") Click(b.w->cmdOpenPort());
  };
  for (QShortcut* k : b.w->findChildren<QShortcut*>())
    if (k->key() == QKeySequence(Qt::Key_F5)) emit k->activated();
  b.fake.clock.Advance(60000);  // the scan, 300 ms after F5
  QVERIFY(!b.serial.OpenInterruptSet());
  const QStringList opens = b.serial.CallsOf(QStringLiteral("sio_open(1)"));
  QCOMPARE(closedSpy.count(), closed ? 1 : 0);
  if (closed) {
    // Given up at the slice of the close; the port's other rates are not tried.
    QCOMPARE(slices, 3);
    QCOMPARE(opens, QStringList{QStringLiteral("sio_open(1)=%1").arg(sio::IoError)});
    b.w.reset();
    QVERIFY(!b.serial.IsOpen(1));
    return;
  }
  // Every rate of the table connected, each pumped at all its slices.
  QVERIFY(opens.size() > 1);
  QCOMPARE(opens.count(QStringLiteral("sio_open(1)=0")), opens.size());
  QCOMPARE(slices, kSlices * int(opens.size()));
  QVERIFY(!b.w->Exchange()->Detecting());
  QVERIFY(!b.serial.IsOpen(1));
  // A detection's connect says nothing of its own, and "打开" clicked in it left no trace.
  QVERIFY(!b.Monitor().contains(QStringLiteral("正在连接")));
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
  // Pumped only while something waits.
  const int before = pumps;
  b.fake.clock.Advance(1000);
  QCOMPARE(pumps, before);
}

void TestFrmMainPorts::lostDeviceClosesThePort_data() {
  QTest::addColumn<bool>("closedFirst");
  QTest::addColumn<bool>("continuous");  // "连续读取" ticked
  QTest::addColumn<int>("lines");        // "串口已断开: COM3" in the monitor

  QTest::newRow("open port unplugged") << false << false << 1;
  QTest::newRow("closed port unplugged") << true << false << 0;
  QTest::newRow("unplugged while reading continuously") << false << true << 1;
}

void TestFrmMainPorts::lostDeviceClosesThePort() {
  QFETCH(bool, closedFirst);
  QFETCH(bool, continuous);
  QFETCH(int, lines);
  Wired b;
  QVERIFY(b.w->oComm()->PortOpen());
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  if (continuous) b.w->CheckBox(QStringLiteral("chkLive"))->click();
  if (closedFirst) Click(b.w->cmdClosePort());
  b.serial.Unplug(3, b.fake.clock.Now() + 100);
  b.fake.clock.Advance(2000);

  QCOMPARE(int(b.Monitor().count(QStringLiteral("串口已断开: COM3"))), lines);
  // The buttons as "关闭" leaves them.
  QVERIFY(!b.w->oComm()->PortOpen());
  QVERIFY(!b.serial.IsOpen(3));
  QVERIFY(b.w->ComboPort()->isEnabled());
  QVERIFY(b.w->cmdOpenPort()->isEnabled());
  QVERIFY(!b.w->cmdClosePort()->isEnabled());
  QVERIFY(b.w->Command1()->isEnabled());
  // No "串口未打开!" for rounds that would have gone out on the closed port.
  QVERIFY(b.fake.messages.shown.empty());
  if (continuous) QVERIFY(b.w->CheckBox(QStringLiteral("chkLive"))->isChecked());

  // Gone, it does not open; back, "打开" opens it and a read shows its value.
  Click(b.w->cmdOpenPort());
  QVERIFY(!b.w->oComm()->PortOpen());
  b.serial.Plug(3, b.fake.clock.Now() + 10);
  b.fake.clock.Advance(100);
  Click(b.w->cmdOpenPort());
  QVERIFY(b.w->oComm()->PortOpen());
  QVERIFY(!b.w->cmdOpenPort()->isEnabled());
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
  QCOMPARE(int(b.Monitor().count(QStringLiteral("串口已断开"))), lines);
}

void TestFrmMainPorts::portMeantAtStart_data() {
  QTest::addColumn<int>("preferred");        // the port pinned on the command line; 0: none
  QTest::addColumn<QString>("storedIndex");  // "ComPort"; null: not stored
  QTest::addColumn<QString>("storedName");   // "ComPortName"; null: not stored
  QTest::addColumn<QString>("chosen");       // of COM2, COM5, COM7
  QTest::addColumn<QString>("line");         // the monitor's last line; empty: none added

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
  QTest::newRow("index alone, past the list") << 0 << "3" << none << ""
                                              << "上次的串口 (第 4 项) 不在列表中";
  QTest::newRow("index no number") << 0 << "x" << none << ""
                                   << "";
  QTest::newRow("nothing saved") << 0 << none << none << "COM2"
                                 << "";
  QTest::newRow("pinned port not listed: the saved one") << 4 << "1" << none << "COM5"
                                                         << "";
}

void TestFrmMainPorts::portMeantAtStart() {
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
  const QString before = RequestCycle::InitialMonitorText().remove(QLatin1Char('\r'));

  QCOMPARE(w.ComboPort()->currentText(), chosen);
  QCOMPARE(b.Monitor(), line.isEmpty() ? before : before + line + QLatin1Char('\n'));
  // "打开" (as --open presses it) opens the entry chosen, and keeps it by name.
  Click(w.cmdOpenPort());
  if (chosen.isEmpty()) return;
  QVERIFY(b.serial.IsOpen(chosen.mid(3).toInt()));
  QCOMPARE(b.Stored(QStringLiteral("ComPortName")), chosen);
  QCOMPARE(b.Stored(QStringLiteral("ComPort")), QString::number(w.ComboPort()->currentIndex()));
}

void TestFrmMainPorts::demoPortIsNotRemembered() {
  // A real COM2 used last at 19200; the demo's virtual port is COM5.
  Bench b({2, 5});
  b.Store(QStringLiteral("ComPort"), QStringLiteral("0"));
  b.Store(QStringLiteral("ComPortName"), QStringLiteral("COM2"));
  b.Store(QStringLiteral("Baudrate"), QStringLiteral("7"));
  b.preferred = 5;
  {
    frmMain& w = b.Load();
    w.KeepPortUnsaved(5);
    QCOMPARE(w.ComboPort()->currentText(), QStringLiteral("COM5"));
    w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("9600")));
    Click(w.cmdOpenPort());
    QVERIFY(b.serial.IsOpen(5));
    QCOMPARE(b.Stored(QStringLiteral("ComPortName")), QStringLiteral("COM2"));
    QCOMPARE(b.Stored(QStringLiteral("ComPort")), QStringLiteral("0"));
    QCOMPARE(b.Stored(QStringLiteral("Baudrate")), QStringLiteral("7"));
    // A real port opened in the same run is remembered as always.
    Click(w.cmdClosePort());
    w.ComboPort()->setCurrentIndex(w.ComboPort()->findText(QStringLiteral("COM2")));
    Click(w.cmdOpenPort());
    QVERIFY(b.serial.IsOpen(2));
    QCOMPARE(b.Stored(QStringLiteral("ComPortName")), QStringLiteral("COM2"));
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

void TestFrmMainPorts::absentPinnedDevice() {
  Bench b({3});
  FakeSerialLibrary::PortScript& pinned = b.serial.AddPort(1, sio::NoSuchPort);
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
  busy.serial.AddPort(4, sio::PortBusy).pinned = true;
  frmMain& w2 = busy.Load();
  const QString before = busy.Monitor();
  Click(w2.cmdOpenPort());
  QVERIFY(!w2.oComm()->PortOpen());
  QCOMPARE(busy.Monitor(), before);
}

void TestFrmMainPorts::openWithoutAnEntry_data() {
  QTest::addColumn<QList<int>>("ports");
  QTest::addColumn<QString>("line");

  QTest::newRow("none chosen") << QList<int>{3, 12} << "请先选择串口";
  QTest::newRow("no port at all") << QList<int>{} << "没有可打开的串口";
}

void TestFrmMainPorts::openWithoutAnEntry() {
  QFETCH(QList<int>, ports);
  QFETCH(QString, line);
  Bench b;
  for (int p : ports) b.serial.AddPort(p);
  frmMain& w = b.Load();
  w.ComboPort()->setCurrentIndex(-1);
  const QString before = b.Monitor();
  const qsizetype calls = b.serial.calls.size();
  Click(w.cmdOpenPort());
  QCOMPARE(b.Monitor(), before + line + QLatin1Char('\n'));
  Click(w.cmdOpenPort());
  QCOMPARE(b.Monitor(), before + line + QLatin1Char('\n') + line + QLatin1Char('\n'));  // one line a press
  QCOMPARE(b.serial.calls.size(), calls);
  QVERIFY(!b.HasStored(QStringLiteral("ComPort")));
}

QTEST_MAIN(TestFrmMainPorts)
#include "test_frmMainPorts.moc"
