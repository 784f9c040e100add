// The register view on a simulated module behind a ModuleAccess, and the
// main window's workspaces and two-wire options, on the fake platform.

#include "app/busview/BusView.h"
#include "app/main/LineOptionsDialog.h"
#include "app/registers/RegisterWindow.h"
#include "app/main/frmMain.h"
#include "app/trend/BusTrendWindow.h"
#include "config/Workspace.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "tests/config/FakeBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order of the members matters: the bench takes the clock of the fake platform, and the window
// takes the bench, the station and the timers, so each stands after what it uses. The lambdas hold
// this object's address, so a rig must stay where it was made.
struct RegisterRig {
  FakePlatform fake;
  FakeBench bench{fake.clock};
  int station = 1;
  RegisterWindow window{bench, [this] { return station; }, fake.timers};
  QStringList confirmations;
  bool agree = true;
  RegisterRig() {
    bench.Plug(0x1234);
    // Stands in for the question to the user: it records the text and answers with the flag as it
    // is at that moment, so a test can set the flag after the rig is built.
    window.SetConfirm([this](const QString& text) {
      confirmations << text;
      return agree;
    });
  }
  // The item is used unchecked, so the row must already be in the table.
  QString Cell(int row, int column) const { return window.Table()->item(row, column)->text(); }
  // Runs simulated time, up to 5000 ms, until the window has no request under way. The tests check
  // the result, so a request that never ends fails there and not in a later comparison.
  bool Settle() { return fake.clock.AdvanceUntil([this] { return !window.Busy(); }, 5000); }
};

// The window is held by pointer because both ports have to exist before it is built and loaded. It
// is declared last, so it goes before the serial library and the platform it uses.
struct WindowBench {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  WindowBench() {
    serial.AddPort(2);
    serial.AddPort(3);
    w = std::make_unique<frmMain>(fake.Services(), serial);
    w->Load();
  }
};

}  // namespace

// Each test builds its own rig or bench, so none depends on what another left behind or on their
// order.
class TestFieldTools : public QObject {
  Q_OBJECT

 private slots:
  void registerTableReadsARange();
  void registerWriteAsksNamingOldAndNew();
  void registerWriteRefusedWritesNothing();
  void registerRefreshInRounds();
  void workspaceReopensTheSetUp();
  void workspaceWithAMissingPortOpensNothing();
  void workspaceOfANewerVersionIsRefused();
  void twoWireOptionsStayWithThePort();
  void lineOptionsDialogGivesWhatIsChosen();
  void busTrendNamesEachStationsLine();
};

void TestFieldTools::registerTableReadsARange() {
  RegisterRig rig;
  rig.window.SetRange(0x02F8, 3);
  // Read returns true once the request is accepted. The module's refusal comes only with the
  // reply, so it is looked for in the note after settling. The range is 0x02F8 to 0x02FA.
  QVERIFY(rig.window.Read());
  QVERIFY(rig.Settle());
  // 0x02FA is not the module's: the read is refused whole.
  QVERIFY(rig.window.Note()->text().contains(QStringLiteral("异常")));
  rig.window.SetRange(0x0604, 4);
  QVERIFY(rig.window.Read());
  QVERIFY(rig.Settle());
  QCOMPARE(rig.window.Table()->rowCount(), 4);
  QCOMPARE(rig.Cell(0, 0), QStringLiteral("0x0604"));
  QVERIFY(rig.Cell(0, 1).startsWith(QStringLiteral("CH1 ")));
  // Row 1 is 0x0605, the low word of the first pair: 0x2710 is 10000. With a high word of 0 the
  // pair is 0 * 65536 + 10000, which is why row 0 shows 10000 as the decoded value.
  QCOMPARE(rig.Cell(1, 2), QStringLiteral("0x2710"));
  QCOMPARE(rig.Cell(1, 3), QStringLiteral("10000"));
  QVERIFY(rig.Cell(0, 4).startsWith(QStringLiteral("10000 ")));
  QVERIFY(rig.Cell(1, 4).isEmpty());  // the pair's second word is decoded with the first
  // A typed range that is none is said, and nothing is asked.
  const std::size_t asked = rig.bench.log.size();
  rig.window.FirstBox()->setText(QStringLiteral("0x1G"));
  // "G" is no hexadecimal digit, so Read returns false at once. The log is counted before and
  // after to show that no request reached the bench.
  QVERIFY(!rig.window.Read());
  QCOMPARE(rig.bench.log.size(), asked);
}

void TestFieldTools::registerWriteAsksNamingOldAndNew() {
  RegisterRig rig;
  rig.window.SetRange(0x02F8, 2);
  // The range is read first so that the window knows the old value, 0, which the question has to
  // name.
  QVERIFY(rig.window.Read());
  QVERIFY(rig.Settle());
  QVERIFY(rig.window.Write(0x02F8, 150));
  QVERIFY(rig.Settle());
  QCOMPARE(rig.confirmations.size(), 1);
  const QString asked = rig.confirmations[0];
  QVERIFY2(asked.contains(QStringLiteral("0x02F8")) && asked.contains(QStringLiteral("0x0000 (0)")) &&
               asked.contains(QStringLiteral("0x0096 (150)")),
           qPrintable(asked));
  // The warning word is absent for this register and present for 0x0021 below, so the two cases
  // are told apart.
  QVERIFY(!asked.contains(QStringLiteral("注意")));
  // Written, read back, and shown.
  QCOMPARE(rig.bench.Writes(), std::vector<std::uint16_t>{0x02F8});
  QCOMPARE(rig.window.ValueAt(0x02F8), std::optional<std::uint16_t>(150));
  QCOMPARE(rig.Cell(0, 3), QStringLiteral("150"));
  // A register the map does not allow is written only after a warning.
  rig.window.Write(0x0021, 7);
  QVERIFY(rig.Settle());
  QVERIFY(rig.confirmations.last().contains(QStringLiteral("注意")));
}

void TestFieldTools::registerWriteRefusedWritesNothing() {
  RegisterRig rig;
  rig.agree = false;
  QVERIFY(!rig.window.Write(0x02F8, 150));
  // Time is run on even though the write was refused, so that a request sent by mistake would
  // reach the bench before its log is checked.
  QVERIFY(rig.Settle());
  QCOMPARE(rig.confirmations.size(), 1);
  QVERIFY(rig.bench.Writes().empty());
}

void TestFieldTools::registerRefreshInRounds() {
  RegisterRig rig;
  rig.window.SetRange(0x0021, 1);
  rig.window.SetRefreshing(true);
  rig.fake.clock.Advance(5000);
  rig.window.SetRefreshing(false);
  const std::size_t rounds = rig.bench.log.size();
  // About one read a second, never two at once.
  QVERIFY2(rounds >= 5 && rounds <= 7, qPrintable(QString::number(rounds)));
  // Three more seconds would bring about three more reads if the refreshing had not stopped.
  rig.fake.clock.Advance(3000);
  QCOMPARE(rig.bench.log.size(), rounds);
}

void TestFieldTools::workspaceReopensTheSetUp() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.json"));
  {
    // This window and its fake platform end with the block. The second bench starts with settings
    // of its own, so what it shows later can only come from the file.
    WindowBench b;
    b.w->ComboPort()->setCurrentIndex(b.w->ComboPort()->findText(QStringLiteral("COM3")));
    b.w->Combt()->setCurrentIndex(b.w->Combt()->findText(QStringLiteral("19200")));
    b.w->Parity()->setCurrentIndex(2);
    b.w->Slaveaddr()->setText(QStringLiteral("7"));
    b.w->SetLiveInterval(5000);
    b.w->SetTwoWire(QStringLiteral("COM3"), line::TwoWire{true, line::RtsControl::Up, 2});
    // Gives a reference to the view, while Bus() gives a pointer that is null as long as there is
    // no view. The checks after reopening rely on that difference.
    BusView& bus = b.w->BusViewMade();
    bus.SetStations({1, 2, 3});
    bus.ChooseReference(2);
    b.w->RegistersMade().SetRange(0x0604, 4);
    // The first function answers with the path to save to. The second is left empty because the
    // test opens the file by path, without a chooser.
    b.w->SetWorkspaceChoosers([&](const QString&) { return path; }, {});
    b.w->SaveWorkspace();
    QVERIFY(b.fake.messages.shown.empty());
  }
  WindowBench b;
  // The new window starts on COM2, so finding COM3 after the opening shows that the file was
  // applied.
  QCOMPARE(b.w->ComboPort()->currentText(), QStringLiteral("COM2"));
  QVERIFY(b.w->OpenWorkspaceFile(path));
  QCOMPARE(b.w->ComboPort()->currentText(), QStringLiteral("COM3"));
  QCOMPARE(b.w->Combt()->currentText(), QStringLiteral("19200"));
  QCOMPARE(b.w->Parity()->currentIndex(), 2);
  QCOMPARE(b.w->Slaveaddr()->text(), QStringLiteral("7"));
  QCOMPARE(b.w->LiveIntervalMs(), 5000);
  QVERIFY(b.w->Bus());
  QCOMPARE(b.w->Bus()->Model().Table().Stations(), (std::vector<int>{1, 2, 3}));
  QCOMPARE(b.w->Bus()->Model().Table().Reference(), 2);
  QVERIFY(b.w->Registers());
  QCOMPARE(b.w->Registers()->First(), std::uint16_t(0x0604));
  QCOMPARE(b.w->Registers()->Count(), 4);
  QCOMPARE(b.w->TwoWireOf(QStringLiteral("COM3")), (line::TwoWire{true, line::RtsControl::Up, 2}));
}

void TestFieldTools::workspaceWithAMissingPortOpensNothing() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.json"));
  config::Workspace ws;
  // The bench has only COM2 and COM3. The station and the bus stations are filled in as well, so
  // that a workspace applied in part would show in the checks below.
  ws.port = QStringLiteral("COM9");
  ws.station = 9;
  ws.busStations = QStringLiteral("4-6");
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(config::WorkspaceJson(ws));
  // Closing writes out what is still buffered, so the window reads the whole file.
  f.close();
  WindowBench b;
  const QString before = b.w->Slaveaddr()->text();
  QVERIFY(!b.w->OpenWorkspaceFile(path));
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  QVERIFY(b.fake.messages.shown[0].text.contains(QStringLiteral("COM9")));
  QCOMPARE(b.w->ComboPort()->currentText(), QStringLiteral("COM2"));
  QCOMPARE(b.w->Slaveaddr()->text(), before);
  QVERIFY(!b.w->Bus());
  // A file that is not there is named too.
  QVERIFY(!b.w->OpenWorkspaceFile(dir.filePath(QStringLiteral("gone.json"))));
  QVERIFY(b.fake.messages.shown.back().text.contains(QStringLiteral("gone.json")));
}

void TestFieldTools::workspaceOfANewerVersionIsRefused() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("new.json"));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // The file carries a station besides its version, so the last check can tell that nothing was
  // taken from it. The message has to name the version, 7.
  f.write(R"({"format": "tavrin-workspace", "version": 7, "station": 3})");
  f.close();
  WindowBench b;
  QVERIFY(!b.w->OpenWorkspaceFile(path));
  QVERIFY(b.fake.messages.shown.back().text.contains(QStringLiteral("7")));
  QVERIFY(b.w->Slaveaddr()->text() != QStringLiteral("3"));
}

void TestFieldTools::twoWireOptionsStayWithThePort() {
  WindowBench b;
  b.w->SetTwoWire(QStringLiteral("COM2"), line::TwoWire{true, line::RtsControl::Off, 0});
  QCOMPARE(b.w->TwoWireOf(QStringLiteral("COM2")).echo, true);
  // A port with no options set gives the default ones, so the choice for COM2 has not spread.
  QCOMPARE(b.w->TwoWireOf(QStringLiteral("COM3")), line::TwoWire{});
  // Kept in the settings store under the port's name, for the next run.
  QCOMPARE(b.fake.settings.values.value(QStringLiteral("TwoWire/COM2")), QStringLiteral("echo=1,rts=off,delay=0"));
}

void TestFieldTools::lineOptionsDialogGivesWhatIsChosen() {
  LineOptionsDialog d(QStringLiteral("COM3"), line::TwoWire{true, line::RtsControl::Down, 7});
  QVERIFY(d.windowTitle().contains(QStringLiteral("COM3")));
  QVERIFY(d.EchoBox()->isChecked());
  QCOMPARE(d.EchoBox()->text(), QStringLiteral("回显抑制"));
  // The dialog gives back unchanged what it was opened with, before any control is touched.
  QCOMPARE(d.Value(), (line::TwoWire{true, line::RtsControl::Down, 7}));
  QVERIFY(d.DelayBox()->isEnabled());
  d.RtsList()->setCurrentIndex(0);
  // No RTS control: no delay to set.
  QVERIFY(!d.DelayBox()->isEnabled());
  d.EchoBox()->setChecked(false);
  // Entry 1 of the list is Up, where entry 0 was no RTS control. Value() has to bring together the
  // new state of all three controls.
  d.RtsList()->setCurrentIndex(1);
  d.DelayBox()->setValue(3);
  QCOMPARE(d.Value(), (line::TwoWire{false, line::RtsControl::Up, 3}));
}

void TestFieldTools::busTrendNamesEachStationsLine() {
  BusTrendWindow t;
  t.SetStations({2, 5});
  // A fixed moment keeps the test independent of the day it runs; the rounds lie one second apart.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL);
  for (int i = 0; i < 10; ++i) {
    t.AddRound(2, at.addSecs(i), {25.0 + i, 21.0, 110.0, 9000.0}, {});
    t.AddRound(5, at.addSecs(i), {30.0, 21.0, 110.0, 9000.0}, {});
    t.AddRound(7, at.addSecs(i), {99.0, 21.0, 110.0, 9000.0}, {});  // not chosen
  }
  QCOMPARE(t.LineNames(), (QStringList{"站 2 CH1 温度", "站 5 CH1 温度"}));
  QVERIFY(!t.History(7));
  const QStringList stats = t.StatsText().split(QLatin1Char('\n'));
  QCOMPARE(stats.size(), 2);
  // Station 2 runs from 25 to 25 + 9 = 34, with a mean of (25 + 34) / 2 = 29.5. Station 5 stays at
  // 30 throughout.
  QVERIFY2(stats[0].contains(QStringLiteral("25.00")) && stats[0].contains(QStringLiteral("34.00")) &&
               stats[0].contains(QStringLiteral("29.50")),
           qPrintable(stats[0]));
  QVERIFY2(stats[1].contains(QStringLiteral("30.00")), qPrintable(stats[1]));
  t.SetSeries({TrendSeries::Temperature1, TrendSeries::Resistance2});
  // Two stations with two series each make four lines.
  QCOMPARE(t.LineNames().size(), 4);
}

QTEST_MAIN(TestFieldTools)
#include "test_FieldTools.moc"
