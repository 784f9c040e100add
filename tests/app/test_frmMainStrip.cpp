// The main window's strip: its buttons and the keys that do the same, the
// windows they open (help, bus view) and the monitor's menu and senders, on
// the fake platform and the scripted serial library.

#include "app/busview/BusView.h"
#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowExchange.h"
#include "app/main/HelpWindow.h"
#include "app/main/frmMain.h"
#include "app/monitor/MonitorFeed.h"
#include "app/monitor/MonitorMenu.h"
#include "tests/app/FrmMainBench.h"
#include "tests/fakes/ScriptedModule.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

QPushButton* ButtonCaptioned(const QWidget& window, const QString& text) {
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class TestFrmMainStrip : public QObject {
  Q_OBJECT
 private slots:
  void stripButtonsDoWhatTheKeysDo();
  void helpByKeyAndButton();
  void busViewFromTheStripAndTheScan();
  void keysAndButtonsOfTheOtherWindows();
  void otherSendersFramesInTheMonitor();
  void monitorMenu();
};

void TestFrmMainStrip::stripButtonsDoWhatTheKeysDo() {
  Wired b;  // COM3 open
  frmMain& w = *b.w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QPushButton* search = w.Button(QStringLiteral("cmdSearch"));
  QPushButton* scan = w.Button(QStringLiteral("cmdScan"));
  QSignalSpy detect(&w, &frmMain::DetectPressed);

  // The search, as F5, only with the port closed: "查找" is enabled as "自动查找" is.
  QVERIFY(!search->isEnabled());
  QTest::keyClick(&w, Qt::Key_F5);
  QCOMPARE(detect.count(), 0);
  Click(w.cmdClosePort());
  QVERIFY(search->isEnabled());
  Click(search);
  QCOMPARE(detect.count(), 1);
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
  Click(scan);
  QVERIFY(!w.Live()->Scanning());
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
  QTest::keyClick(&w, Qt::Key_F6);
  QCOMPARE(scan->text(), QStringLiteral("停止"));
  QTest::keyClick(&w, Qt::Key_Escape);
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
  // Run to its end, the caption comes back by itself.
  Click(scan);
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->Scanning(); }, 120000));
  QCOMPARE(scan->text(), QStringLiteral("扫描"));
}

void TestFrmMainStrip::busViewFromTheStripAndTheScan() {
  Wired b;  // COM3 open
  ScriptedModule bus;
  bus.stations = {2, 5};
  b.serial.onWrite = [&](int port, const ByteArray& bytes) { bus.Answer(b.serial, port, bytes); };
  frmMain& w = *b.w;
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

void TestFrmMainStrip::keysAndButtonsOfTheOtherWindows() {
  Wired b;
  frmMain& w = *b.w;
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F7);
  QVERIFY(w.Bus() && w.Bus()->isVisible());
  w.Bus()->close();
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
    b.fake.messages.shown.clear();
    Click(w.Button(QString::fromLatin1(name)));
    QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
    QVERIFY2(b.fake.messages.shown[0].text.startsWith(QStringLiteral("地址: 请输入")), name);
  }
}

void TestFrmMainStrip::otherSendersFramesInTheMonitor() {
  Wired b;  // COM3 open
  ScriptedModule bus;
  bus.stations = {2, 5};
  b.serial.onWrite = [&](int port, const ByteArray& bytes) { bus.Answer(b.serial, port, bytes); };
  frmMain& w = *b.w;
  // The scan's frames, each under its mark; station 2's question and answer among them.
  Click(w.Button(QStringLiteral("cmdScan")));
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->Scanning(); }, 120000));
  const QString scanned = b.Monitor();
  QVERIFY(scanned.contains(QString::fromUtf8("[扫描] 发送: \n[扫描] 02 03 ")));
  QVERIFY(scanned.contains(QString::fromUtf8("[扫描] 接收: \n[扫描] 02 03 02 ")));
  // The bus view's, with time stamps to the millisecond.
  w.Monitor()->SetTimeStamps(true);
  w.ShowBusView();
  BusView* view = w.Bus();
  const int start = int(b.Monitor().size());
  ButtonCaptioned(*view, QStringLiteral("读取全部配置"))->click();
  QVERIFY(
      b.fake.clock.AdvanceUntil([&] { return b.Monitor().mid(start).contains(QStringLiteral("[总线] 接收")); }, 20000));
  const QStringList lines = b.Monitor().mid(start).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[总线\\] "));
  for (const QString& line : lines) QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
  QVERIFY(lines.size() >= 4);
  // Only the main window's: the bus view's frames are left out, a click's still shown.
  w.Monitor()->SetSenders(MonitorFeed::Senders::MainWindowOnly);
  ButtonCaptioned(*view, QStringLiteral("读取全部配置"))->click();
  const int later = int(b.Monitor().size());
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return !w.Live()->WaitingPrompts(); }, 20000));
  b.fake.clock.Advance(2000);
  QVERIFY(!b.Monitor().mid(later).contains(QStringLiteral("[总线]")));
}

void TestFrmMainStrip::monitorMenu() {
  Wired b;
  b.reply = Frame(QStringLiteral("01 03 02 00 FA"));
  frmMain& w = *b.w;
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
  QCOMPARE(w.Monitor()->HeldLines(), 4);
  {
    std::unique_ptr<QMenu> menu(w.MonitorActions()->Build(nullptr));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("monitorPause"))->text().contains(QLatin1Char('4')));
  }
  QVERIFY(action("monitorPause"));
  QVERIFY(!w.Monitor()->Paused());
  const QStringList shown = b.Monitor().mid(before.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(shown.size(), 5);
  QCOMPARE(shown[0], MonitorFeed::HeldText(4, 0));
  QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d 发送: $")).match(shown[1]).hasMatch());
  QVERIFY(action("monitorClear"));
  QCOMPARE(b.Monitor(), QStringLiteral(" "));
}

void TestFrmMainStrip::helpByKeyAndButton() {
  Bench b({3});
  frmMain& w = b.Load();
  w.show();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QVERIFY(!w.findChild<HelpWindow*>());
  QTest::keyClick(&w, Qt::Key_F1);
  auto* help = w.findChild<HelpWindow*>();
  QVERIFY(help && help->isVisible());
  QVERIFY(!help->isModal());
  help->close();
  Click(w.Button(QStringLiteral("cmdHelp")));
  QVERIFY(help->isVisible());
  QCOMPARE(w.findChildren<HelpWindow*>().size(), 1);  // the same window again
}

QTEST_MAIN(TestFrmMainStrip)
#include "test_frmMainStrip.moc"
