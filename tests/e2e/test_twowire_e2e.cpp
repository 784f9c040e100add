// The window on a line that echoes (a two-wire adapter without direction
// control, the simulator handing every byte back): with "回显抑制" the
// buttons, the live rounds, F6 and the bus view work as on a plain line;
// without it the monitor says that the line echoes.

#include "WindowRig.h"

#include "app/BusView.h"
#include "app/LiveScheduler.h"
#include "app/trend/TrendWindow.h"
#include "sim/SimArgs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using e2e::WindowRig;

namespace {

sim::SimOptions Echoing(int modules) {
  sim::SimOptions o = sim::DemoOptions(modules, 0, false);
  o.echo = true;
  return o;
}

}  // namespace

class TestTwoWireE2E : public QObject {
  Q_OBJECT
 private slots:
  void everyPathThroughAnEchoingLine();
  void withoutSuppressionTheLineIsSaid();
};

void TestTwoWireE2E::everyPathThroughAnEchoingLine() {
  WindowRig rig(Echoing(3));
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  w.SetTwoWire(QStringLiteral("COM1"), line::TwoWire{true, line::RtsControl::Off, 0});
  QVERIFY(rig.Open(QStringLiteral("9600")));

  // A button: its reply alone is decoded.
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("2"));
  QVERIFY(rig.Request(QStringLiteral("Command58")));
  QVERIFY(!rig.Text(QStringLiteral("random_ID")).trimmed().isEmpty());
  QVERIFY(rig.Request(QStringLiteral("Command20")));
  QCOMPARE(rig.Text(QStringLiteral("fhGPRSaddr")), QStringLiteral("2"));

  // Rounds.
  rig.Tick(QStringLiteral("chkLive"), true);
  QTRY_VERIFY_WITH_TIMEOUT(w.Trend() && w.Trend()->History().Size() >= 2, 15000);
  rig.Tick(QStringLiteral("chkLive"), false);
  QCOMPARE(rig.Count(QStringLiteral("无应答")), 0);

  // F6: every module found at its station.
  w.ToggleScan();
  QTRY_VERIFY_WITH_TIMEOUT(!w.Live()->Scanning(), 60000);
  QVERIFY2(rig.Monitor().contains(QStringLiteral("找到 3 个模块")), qPrintable(rig.Monitor().right(600)));

  // The bus view's configuration pass and rounds.
  w.ShowBusView();
  BusView* view = w.Bus();
  QVERIFY(view);
  view->StationsBox()->setText(QStringLiteral("1-3"));
  QVERIFY(view->ApplyStationList());
  view->ReadAllButton()->click();
  bus::BusTable& t = view->Model().Table();
  QTRY_VERIFY_WITH_TIMEOUT(t.RowAt(2).status != bus::RowStatus::Unread, 60000);
  for (int r = 0; r < 3; ++r) QCOMPARE(t.RowAt(r).status, bus::RowStatus::Ok);
  QVERIFY(!rig.Monitor().contains(QStringLiteral("回显")));
  QVERIFY(rig.Shown().isEmpty());
}

void TestTwoWireE2E::withoutSuppressionTheLineIsSaid() {
  WindowRig rig(Echoing(1));
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  QVERIFY(rig.Open(QStringLiteral("9600")));
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTRY_VERIFY_WITH_TIMEOUT(rig.Monitor().contains(QStringLiteral("线路回显")), 3000);
  // Said once, not at every frame.
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTest::qWait(800);
  QCOMPARE(rig.Count(QStringLiteral("线路回显")), 1);
}

QTEST_MAIN(TestTwoWireE2E)
#include "test_twowire_e2e.moc"
