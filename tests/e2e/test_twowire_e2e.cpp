// The window on a line that echoes (a two-wire adapter without direction
// control, the simulator handing every byte back): with "回显抑制" the
// buttons, the live rounds, F6, the bus view, the register view and a
// commissioning run work as on a plain line; without it the monitor says
// that the line echoes.

#include "WindowRig.h"

#include "app/busview/BusView.h"
#include "app/commission/CommissionWindow.h"
#include "app/registers/RegisterWindow.h"
#include "app/exchange/LiveScheduler.h"
#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/PortTable.h"
#include "sim/SimArgs.h"
#include "sim/SimServer.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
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
  void registerViewWritesAfterItsConfirmation();
  void commissioningThroughAnEchoingLine();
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
  // A read's echo is no reply: cut out, the reading is the module's.
  QTRY_COMPARE_WITH_TIMEOUT(rig.Text(QStringLiteral("CH1")), QStringLiteral("25"), 3000);
  // Said once, not at every frame.
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTest::qWait(800);
  QCOMPARE(rig.Count(QStringLiteral("线路回显")), 1);
}

// The register view on the window's own line to the simulator, echoing.
void TestTwoWireE2E::registerViewWritesAfterItsConfirmation() {
  WindowRig rig(Echoing(1));
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  w.SetTwoWire(QStringLiteral("COM1"), line::TwoWire{true, line::RtsControl::Off, 0});
  QVERIFY(rig.Open(QStringLiteral("9600")));
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  w.ShowRegisters();
  RegisterWindow* r = w.Registers();
  QVERIFY(r && r->isVisible());
  r->SetRange(0x02F8, 2);
  QVERIFY(r->Read());
  QTRY_VERIFY_WITH_TIMEOUT(!r->Busy() && r->Table()->rowCount() == 2, 5000);
  QVERIFY(r->Table()->item(0, 1)->text().contains(QStringLiteral("CH1")));
  QString asked;
  r->SetConfirm([&](const QString& text) {
    asked = text;
    return true;
  });
  QVERIFY(r->Write(0x02F9, 0xFF9C));
  QTRY_VERIFY_WITH_TIMEOUT(!r->Busy(), 5000);
  QVERIFY2(asked.contains(QStringLiteral("0x02F9")) && asked.contains(QStringLiteral("0xFF9C")), qPrintable(asked));
  QCOMPARE(r->ValueAt(0x02F9), std::optional<std::uint16_t>(0xFF9C));
  QCOMPARE(r->Table()->item(1, 4)->text(), QStringLiteral("-1.00 Ω"));
  // The module holds it: the window's own button reads it back.
  rig.Choose(QStringLiteral("CHx"), 1);
  QVERIFY(rig.Request(QStringLiteral("Command2")));
  QCOMPARE(rig.Text(QStringLiteral("just1")), QStringLiteral("-1"));
}

// The commissioning window opens its own port: the main window's line options go with it.
void TestTwoWireE2E::commissioningThroughAnEchoingLine() {
  sim::SimOptions o;
  o.echo = true;
  o.bench.count = 1;
  o.bench.leaveMs = 2000;
  o.module.driftAmplitude = 0.0;
  o.module.channels[0].temperature = 25.0;
  o.module.channels[0].sensor = sim::SensorType::Pt100;
  sim::SimServer server(o);
  PortTable ports;
  ports.SetListedDevices({});
  ports.Pin(4, QString::fromStdString(server.Start()));
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("profile.json"));
  QFile f(profile);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(R"({"batch": "Echo", "module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
              "CH1": {"enable": "使能", "sensor-type": "PT100"}, "addresses": {"first": 11, "step": 1},
              "checks": {"CH1": {"temperature": 25.0, "tolerance": 0.2}}})");
  f.close();
  QtTimerFactory timers;
  QtTickCounter ticks;
  FakePlatform fake;
  {
    CommissionWindow window(Platform{timers, ticks, fake.messages, fake.settings, fake.shell, fake.pump}, ports,
                            [] { return false; });
    window.SetTwoWire([](int port) { return line::TwoWire{port == 4, line::RtsControl::Off, 0}; });
    window.RefreshPorts(4);
    QVERIFY(window.LoadProfile(profile));
    window.SetReportPath(dir.filePath(QStringLiteral("report.csv")));
    QSignalSpy done(&window, &CommissionWindow::ModuleDone);
    QVERIFY(window.Start());
    QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, 30000));
    QVERIFY2(window.StatusText().startsWith(QStringLiteral("合格")), qPrintable(window.StatusText()));
    window.Stop();
    QVERIFY(QTest::qWaitFor([&] { return !window.Running(); }, 3000));
  }
  server.Stop();
}

QTEST_MAIN(TestTwoWireE2E)
#include "test_twowire_e2e.moc"
