// The commissioning window on the real Qt timers against the simulator's bench
// on a pty: three modules in turn to stations 11, 12 and 13, the table, the
// counts and the three report files; a failing check in red with its reason;
// the main window's port open refuses the start; Stop mid-module; the
// operator asked at a batch's first run; the lead-resistance calibration,
// which asks before it writes.

#include "app/commission/CalibrationDialog.h"
#include "app/commission/CommissionWindow.h"
#include "commission/Report.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/PortTable.h"
#include "sim/SimServer.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// The reference is written with one decimal, so 25.0 becomes "temperature": 25.0, and the
// tolerance of 0.2 then accepts 24.80 to 25.20. Stations count up from 11 by 1.
QByteArray Profile(double ch1Reference) {
  return QStringLiteral(R"({
  "batch": "Bench",
  "module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
  "CH1": {"enable": "使能", "sensor-type": "PT100"},
  "addresses": {"first": 11, "step": 1},
  "checks": {"CH1": {"temperature": %1, "tolerance": 0.2}}
})")
      .arg(ch1Reference, 0, 'f', 1)
      .toUtf8();
}

// One bench per test: the simulator on a pty, a profile and report path in a temporary directory,
// and the window loaded with them. Timers and ticks are real, while message boxes, settings, shell
// and event pump are fakes. After construction the window is ready for Start().
struct Rig {
  // `leadCentiohms`: CH1's leads; `ch1Celsius` its sensor's temperature.
  explicit Rig(double ch1Reference, int modules = 3, int leadCentiohms = 0, double ch1Celsius = 25.0) {
    sim::SimOptions o;
    o.bench.count = modules;
    o.bench.leaveMs = 2000;
    // Without drift the readings stand still, so the tests can compare exact texts such as 25.00
    // or 101.20.
    o.module.driftAmplitude = 0.0;
    o.module.channels[0].temperature = ch1Celsius;
    // In hundredths of an ohm: 120 is 1.20 ohm, which a PT100 at 0 °C (100.00 ohm) shows as
    // 101.20.
    o.module.channels[0].lineCentiohms = leadCentiohms;
    o.module.channels[0].sensor = sim::SensorType::Pt100;
    server = std::make_unique<sim::SimServer>(o);
    ports.SetListedDevices({});
    // The server has to start first, since Start() returns the path of the pty that is pinned as
    // port 4. RefreshPorts(4) below then chooses that port in the window.
    ports.Pin(4, QString::fromStdString(server->Start()));
    profile = dir.filePath(QStringLiteral("profile.json"));
    QFile f(profile);
    // qFatal ends the process. A QVERIFY here would merely return from the constructor, and the
    // test would go on with a half-built rig.
    if (!f.open(QIODevice::WriteOnly)) qFatal("profile");
    f.write(Profile(ch1Reference));
    // Closing flushes the text to disk before LoadProfile opens the same path.
    f.close();
    csv = dir.filePath(QStringLiteral("report.csv"));
    // The predicate reads mainPortOpen through this each time it is called, so a test can open or
    // close the "main port" after the window is made.
    window =
        std::make_unique<CommissionWindow>(Platform{timers, ticks, fake.messages, fake.settings, fake.shell, fake.pump},
                                           ports, [this] { return mainPortOpen; });
    window->RefreshPorts(4);
    if (!window->LoadProfile(profile)) qFatal("profile refused");
    window->SetReportPath(csv);
  }
  // The window goes before the simulator stops, so that it is not left working on a pty whose
  // other end has gone.
  ~Rig() {
    window.reset();
    server->Stop();
  }
  // The hardware ID is taken from the simulated module itself, counted from place 0, so the tests
  // compare the window's texts with the module and not with another part of the window.
  int Id(int place) {
    return server->WithModule(std::size_t(place), [](sim::SimulatedModule& m) { return int(m.HardwareId()); });
  }
  // A missing row or cell gives an empty string, so a comparison fails with a readable text
  // instead of following a null item.
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = window->Table()->item(row, column);
    return item ? item->text() : QString();
  }

  QtTimerFactory timers;
  QtTickCounter ticks;
  FakePlatform fake;  // its message box
  PortTable ports;
  std::unique_ptr<sim::SimServer> server;
  QTemporaryDir dir;
  QString profile, csv;
  bool mainPortOpen = false;
  // Declared last and so destroyed first: the timers, fakes and port table it was built with
  // outlive it.
  std::unique_ptr<CommissionWindow> window;
};

}  // namespace

// Each slot builds its own Rig, with a fresh bench, directory and fakes, so no test depends on
// what another left behind.
class TestCommissionWindow : public QObject {
  Q_OBJECT
 private slots:
  void benchOfThree();
  void failingCheckInRed();
  void mainPortOpenRefuses();
  void stopMidModule();
  void portThatDoesNotOpen();
  void operatorAskedAtFirstRun();
  void calibrationAsksBeforeItWrites();
  void calibratedBatch();
  void profileThatIsNoFile_data();
  void profileThatIsNoFile();
};

// A profile that calibrates CH1 to 100.00 ohm: the run does it before the
// module's line settings, the table and the certificate show it.
void TestCommissionWindow::calibratedBatch() {
  // The 25.0 profile is only the rig's starting one and is replaced below. The module has 1.20 ohm
  // of leads and a sensor at 0 °C, so it reads 101.20 ohm before calibration.
  Rig rig(25.0, 1, 120, 0.0);
  QFile f(rig.profile);
  // WriteOnly empties the file first, so nothing of the rig's profile remains behind the new text.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(R"({"module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
              "CH1": {"enable": "使能", "sensor-type": "PT100"},
              "addresses": {"first": 11},
              "calibrate": {"CH1": {"reference-ohm": 100.00}},
              "checks": {"CH1": {"resistance": 100.00, "tolerance": "0.05 ohm"}}})");
  f.close();
  QVERIFY(rig.window->LoadProfile(rig.profile));
  QSignalSpy done(rig.window.get(), &CommissionWindow::ModuleDone);
  QVERIFY(rig.window->Start());
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, 30000));
  QCOMPARE(rig.Cell(0, 16), QStringLiteral("合格"));
  QCOMPARE(rig.Cell(0, 5), QStringLiteral("100.00"));
  // The lower limit is 100.00 - 0.05 = 99.95. The deviation of 0.00 in the next check shows that
  // the reading was taken after the leads had been compensated.
  QCOMPARE(rig.Cell(0, 6), QStringLiteral("99.95"));
  QCOMPARE(rig.Cell(0, 8), QStringLiteral("0.00"));
  // 101.20 - 100.00 = 1.20 ohm, held in the module as 120 hundredths.
  QCOMPARE(rig.server->WithModule(0, [](sim::SimulatedModule& m) { return m.Channel(0).compensation; }),
           std::int16_t(120));
  rig.window->Stop();
  QVERIFY(QTest::qWaitFor([&] { return !rig.window->Running(); }, 2000));
  QFile html(rig.window->HtmlPath());
  QVERIFY(html.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(html.readAll());
  QVERIFY(page.contains(QStringLiteral("<td>101.20&nbsp;Ω</td><td>0.00&nbsp;Ω</td><td>1.20&nbsp;Ω</td>")));
}

void TestCommissionWindow::operatorAskedAtFirstRun() {
  Rig rig(25.0, 2);
  QStringList offered;
  // Records the name offered at each call and answers with blanks around the name, which the
  // window has to trim before it keeps it.
  rig.window->SetOperatorAsker([&](const QString& remembered) -> std::optional<QString> {
    offered << remembered;
    return QStringLiteral(" Li Wei ");
  });
  QSignalSpy done(rig.window.get(), &CommissionWindow::ModuleDone);
  QVERIFY(rig.window->Start());
  // Asked once, during Start() itself, with an empty name because the fresh fake settings remember
  // none.
  QCOMPARE(offered, QStringList{QString()});
  QCOMPARE(rig.window->OperatorName(), QStringLiteral("Li Wei"));
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, 20000));
  // One of the two modules is done, so the batch is still unfinished when it is started again.
  rig.window->Stop();
  QVERIFY(QTest::qWaitFor([&] { return !rig.window->Running(); }, 2000));
  // The batch goes on: not asked again, the name kept.
  QVERIFY(rig.window->Start());
  QCOMPARE(offered.size(), 1);
  QCOMPARE(rig.window->OperatorName(), QStringLiteral("Li Wei"));
  rig.window->Stop();
  QVERIFY(QTest::qWaitFor([&] { return !rig.window->Running(); }, 2000));
  QFile csv(rig.csv);
  QVERIFY(csv.open(QIODevice::ReadOnly));
  // Trimming drops the final line break; otherwise the last element would be empty instead of the
  // last module's row. The column is then looked up by its heading, not by a fixed position.
  const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split(QLatin1Char('\n'));
  QVERIFY(lines.size() >= 2);
  const auto at = lines.front().split(QLatin1Char(',')).indexOf(QStringLiteral("operator"));
  QVERIFY(at >= 0);
  QCOMPARE(lines.back().split(QLatin1Char(',')).value(at), QStringLiteral("Li Wei"));
}

// A PT100 at 0 °C behind 1.20 ohm of leads, calibrated to 100.00 ohm: nothing
// written until "写入".
void TestCommissionWindow::calibrationAsksBeforeItWrites() {
  Rig rig(25.0, 1, 120, 0.0);
  // Reads the module's own register state at the moment of the call, which tells a value really
  // written from one merely shown.
  const auto compensation = [&] {
    return rig.server->WithModule(0, [](sim::SimulatedModule& m) { return m.Channel(0).compensation; });
  };
  rig.mainPortOpen = true;
  // While the main window holds the port no dialog is made and the result is null.
  QVERIFY(!rig.window->OpenCalibration());
  rig.mainPortOpen = false;
  CalibrationDialog* dialog = rig.window->OpenCalibration();
  QVERIFY(dialog);
  QVERIFY(dialog->Measure());
  // Measuring ends in a question, not in a write: the reading of 101.20 ohm is shown while the
  // module's compensation is still 0.
  QVERIFY(QTest::qWaitFor([&] { return dialog->Asking(); }, 20000));
  QVERIFY2(dialog->StatusText().contains(QStringLiteral("101.20 Ω")), qPrintable(dialog->StatusText()));
  QCOMPARE(compensation(), std::int16_t(0));
  // The run does not start beside it.
  QVERIFY(!rig.window->Start());
  dialog->Write();
  QVERIFY(QTest::qWaitFor([&] { return !dialog->Running() && !dialog->Asking(); }, 20000));
  QVERIFY2(dialog->StatusText().startsWith(QStringLiteral("合格")), qPrintable(dialog->StatusText()));
  QCOMPARE(compensation(), std::int16_t(120));
  QVERIFY(dialog->Steps().size() >= 5);
}

void TestCommissionWindow::benchOfThree() {
  Rig rig(25.0);
  // The spy is attached before Start(), so that no ModuleDone can be missed.
  QSignalSpy done(rig.window.get(), &CommissionWindow::ModuleDone);
  QVERIFY(rig.window->Start());
  QVERIFY(rig.window->Running());
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 3; }, 40000));
  QCOMPARE(rig.window->Table()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(rig.Cell(i, 1), QString::number(rig.Id(i)));
    QCOMPARE(rig.Cell(i, 2), QString::number(11 + i));
    QCOMPARE(rig.Cell(i, 3), QStringLiteral("19200 EVEN 1"));
    QCOMPARE(rig.Cell(i, 16), QStringLiteral("合格"));  // the window's words; the CSV keeps PASS
    // The address is read back from the module, so a table that shows 11, 12 and 13 without the
    // setting having arrived would fail here.
    QCOMPARE(rig.server->WithModule(std::size_t(i), [](sim::SimulatedModule& m) { return m.ConfiguredComm().address; }),
             std::uint16_t(11 + i));
  }
  QCOMPARE(rig.window->StatusText(), QStringLiteral("合格  ID %1 → 站地址 13").arg(rig.Id(2)));
  QCOMPARE(rig.window->CountText(), QStringLiteral("已完成 3 个，合格 3 个，不合格 0 个"));
  // Three modules took 11 to 13, so the next is 11 + 3 = 14.
  QCOMPARE(rig.window->NextAddress(), 14);
  QFile pdf(rig.window->PdfPath());
  QVERIFY(pdf.open(QIODevice::ReadOnly));
  QVERIFY(pdf.read(5) == "%PDF-");
  QFile html(rig.window->HtmlPath());
  QVERIFY(html.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(html.readAll());
  QFile csv(rig.csv);
  QVERIFY(csv.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The heading line and one row for each of the three modules.
  QCOMPARE(lines.size(), 4);
  for (int i = 0; i < 3; ++i) QVERIFY(page.contains(QString::number(rig.Id(i))));
  // A window in Chinese labels its page in Chinese; the CSV keeps its names and words.
  QVERIFY(page.contains(QStringLiteral("批次</th><td>Bench</td>")));
  // Each module's verdict on the first page, in its block and on its check, and the batch's.
  QCOMPARE(page.count(QStringLiteral("#060\">合格</b>")), 3 + 3 + 3 + 1);
  QCOMPARE(lines.front(), commission::ReportColumns().join(QLatin1Char(',')));
  QVERIFY(lines.back().contains(QStringLiteral(",PASS,")));
  QVERIFY(rig.fake.messages.shown.empty());
  rig.window->Stop();
  QVERIFY(QTest::qWaitFor([&] { return !rig.window->Running(); }, 2000));
}

void TestCommissionWindow::failingCheckInRed() {
  // The check expects 30.0 °C but the sensor is at 25.0, so the deviation is -5.00, outside 29.80
  // to 30.20.
  Rig rig(30.0, 1);
  QSignalSpy done(rig.window.get(), &CommissionWindow::ModuleDone);
  QVERIFY(rig.window->Start());
  // ModuleDone is emitted for a module that fails its check too, so the same wait serves here.
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, 20000));
  QCOMPARE(rig.window->StatusText(), QStringLiteral("不合格  ID %1 → 站地址 11").arg(rig.Id(0)));
  // The run's own reason, in the window's language.
  QCOMPARE(rig.window->DetailText(), QStringLiteral("CH1 超出允许误差"));
  QCOMPARE(rig.Cell(0, 4), QStringLiteral("25.00"));
  // The limits and the deviation beside the verdict.
  QCOMPARE(rig.Cell(0, 6), QStringLiteral("29.80"));
  QCOMPARE(rig.Cell(0, 7), QStringLiteral("30.20"));
  QCOMPARE(rig.Cell(0, 8), QStringLiteral("-5.00"));
  QCOMPARE(rig.Cell(0, 9), QStringLiteral("不合格"));
  QCOMPARE(rig.Cell(0, 16), QStringLiteral("不合格"));
  QCOMPARE(rig.window->CountText(), QStringLiteral("已完成 1 个，合格 0 个，不合格 1 个"));
}

void TestCommissionWindow::mainPortOpenRefuses() {
  Rig rig(25.0, 1);
  rig.mainPortOpen = true;
  QVERIFY(!rig.window->Start());
  QVERIFY(!rig.window->Running());
  QCOMPARE(rig.fake.messages.shown.size(), std::size_t(1));
  QVERIFY(rig.fake.messages.shown[0].text.startsWith(QStringLiteral("请先关闭主窗口的串口")));
  QVERIFY(!QFile::exists(rig.csv));  // nothing begun
}

void TestCommissionWindow::stopMidModule() {
  Rig rig(25.0, 3);
  QSignalSpy done(rig.window.get(), &CommissionWindow::ModuleDone);
  QSignalSpy ended(rig.window.get(), &CommissionWindow::RunEnded);
  QVERIFY(rig.window->Start());
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, 20000));
  // The second module, being worked on.
  QVERIFY(QTest::qWaitFor([&] { return rig.window->StatusText().startsWith(QStringLiteral("正在调试")); }, 20000));
  // Stop() takes effect before it returns: the checks below follow without running the event loop.
  rig.window->Stop();
  QCOMPARE(ended.count(), 1);
  QVERIFY(!rig.window->Running());
  QVERIFY2(rig.window->DetailText().contains(QStringLiteral("ID %1").arg(rig.Id(1))),
           qPrintable(rig.window->DetailText()));
  // The interrupted module gets neither a table row nor a report row; the CSV holds its heading
  // and the first module.
  QCOMPARE(rig.window->Table()->rowCount(), 1);
  QFile csv(rig.csv);
  QVERIFY(csv.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
  // Started again, the report goes on; the module that passed is not done twice.
  QVERIFY(rig.window->Start());
  // The spy keeps counting across both runs, so 2 means one more module since the restart. That
  // module gets station 12, as the interrupted attempt used up no address.
  QVERIFY(QTest::qWaitFor([&] { return done.count() == 2; }, 20000));
  QCOMPARE(rig.window->Table()->rowCount(), 2);
  QCOMPARE(rig.Cell(1, 2), QStringLiteral("12"));
}

void TestCommissionWindow::portThatDoesNotOpen() {
  Rig rig(25.0, 1);
  rig.ports.Pin(5, rig.dir.filePath(QStringLiteral("no-such-device")));
  rig.window->RefreshPorts(5);
  QSignalSpy ended(rig.window.get(), &CommissionWindow::RunEnded);
  QVERIFY(rig.window->Start());  // the port opens on the worker
  // Start() has already returned true, so the failure to open arrives later, as the end of the run
  // and one message box.
  QVERIFY(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
  QVERIFY(!rig.window->Running());
  QCOMPARE(rig.fake.messages.shown.size(), std::size_t(1));
  QVERIFY2(rig.fake.messages.shown[0].text.startsWith(QStringLiteral("无法打开 ")),
           qPrintable(rig.fake.messages.shown[0].text));
  QCOMPARE(rig.window->StatusText(), QStringLiteral("已停止"));
}

void TestCommissionWindow::profileThatIsNoFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("a FIFO") << "fifo";
  QTest::newRow("a link to /dev/zero") << "zero";
  QTest::newRow("a profile that repeats an address") << "repeats";
}

// A profile the window cannot take is refused with a box naming it, and the
// profile loaded before stays.
void TestCommissionWindow::profileThatIsNoFile() {
  QFETCH(QString, kind);
  Rig rig(25.0, 1);
  const QString path = rig.dir.filePath(QStringLiteral("other.json"));
  if (kind == QLatin1String("fifo")) {
    // Opening a FIFO for reading can block until a writer comes, so the window must refuse it by
    // its kind and not by trying to read it.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else if (kind == QLatin1String("zero")) {
    // /dev/zero has no end, so reading it whole would never finish. The link also shows that the
    // target's kind counts.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
  } else {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"addresses": [11, 11, 12]})");
  }
  // Counted beforehand, so that the check below sees exactly the one box this refusal adds.
  const std::size_t before = rig.fake.messages.shown.size();
  QVERIFY(!rig.window->LoadProfile(path));
  QCOMPARE(rig.fake.messages.shown.size(), before + 1);
  const QString said = rig.fake.messages.shown.back().text;
  QVERIFY2(said.contains(QStringLiteral("other.json")), qPrintable(said));
  QVERIFY2(said.contains(kind == QLatin1String("repeats") ? QStringLiteral("station 11 is in the list twice")
                                                         : QString::fromUtf8("不是普通文件")),
           qPrintable(said));
  QCOMPARE(rig.window->NextAddress(), 11);
}

QTEST_MAIN(TestCommissionWindow)
#include "test_commission_window_e2e.moc"
