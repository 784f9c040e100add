// tavrin-cli calibrate in-process against the simulator on a pty, and
// commission with a calibration in its profile on a bench whose modules have
// leads: the compensation learnt and written, one that cannot be reached put
// back as found, the exit codes, and the certificate the batch leaves.

#include "../fakes/CliHarness.h"
#include "commission/Report.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A PT100 at 0 °C (100.00 ohm) behind `leadCentiohms` of leads.
sim::SimOptions WithLeads(int leadCentiohms, int bench = 0) {
  // At 0 °C the sensor gives 100.00 ohm, so 120 makes the module see 101.20 ohm at its terminals.
  // The round temperature lets the expected readings be worked out by adding the leads.
  sim::SimOptions o;
  o.bench.count = bench;
  o.bench.leaveMs = 2000;
  o.module.channels[0].temperature = 0.0;
  o.module.channels[0].sensor = sim::SensorType::Pt100;
  o.module.channels[0].lineCentiohms = leadCentiohms;
  return o;
}

// Looks at the simulated module itself and not at what the CLI printed, so a PASS line without a
// real write is caught. `module` counts from 0 along the bench and is no station address. The
// result is in hundredths of an ohm.
std::int16_t Compensation(const SimLine& sim, std::size_t module = 0) {
  return sim.server->WithModule(module, [](sim::SimulatedModule& m) { return m.Channel(0).compensation; });
}

}  // namespace

class TestCliCalibrate : public QObject {
  Q_OBJECT
 private slots:
  void calibratesOneModule_data();
  void calibratesOneModule();
  void usage_data();
  void usage();
  void benchCalibratedBeforeItsChecks();
};

void TestCliCalibrate::calibratesOneModule_data() {
  QTest::addColumn<int>("lead");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("compensation");  // after, in hundredths
  // The terminals give 101.20 ohm and the stored -2.50 is subtracted, so CH1 reads 103.70. That is
  // 3.70 above the reference, and -2.50 + 3.70 = 1.20, stored as 120.
  QTest::newRow("1.20 ohm of leads") << 120 << QStringList{"--reference", "100.00"} << int(kExitOk)
                                     << "PASS  CH1 100.00 Ω (ref 100.00 ± 0.05)  compensation 1.20 Ω (was -2.50 Ω)"
                                     << 120;
  // 150.00 ohm of leads read as 100.00 + 150.00 + 2.50 = 252.50. The correction of 152.50 on top
  // of -2.50 asks for 150.00, beyond the 100.00 limit, so the module must end at -250 again.
  QTest::newRow("more than the range: put back")
      << 15000 << QStringList{"--reference", "100", "--tolerance", "0.1"} << int(kExitDifference)
      << "FAIL  CH1 (ref 100.00 ± 0.10)  compensation -2.50 Ω (was -2.50 Ω)  CH1 would need a compensation of "
         "150.00 Ω, outside -100.00..100.00 Ω; the compensation put back to -2.50 Ω as found"
      << -250;
  // The first read already fails, so the line has no found value to report. The -250 is from the
  // setup write, which goes to the default station and not to 9.
  QTest::newRow("no module at the station")
      << 120 << QStringList{"--reference", "100", "--station", "9"} << int(kExitNoAnswer)
      << "FAIL  CH1 (ref 100.00 ± 0.05)  no answer at "
         "\"read the CH1 line-loss compensation\""
      << -250;
}

void TestCliCalibrate::calibratesOneModule() {
  QFETCH(int, lead);
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  QFETCH(QString, line);
  QFETCH(int, compensation);
  SimLine sim(WithLeads(lead));
  // Starts from a compensation other than 0, before calibrate runs. From 0 the test could not tell
  // adding the correction to the old value from overwriting it, nor a value put back from one
  // never set.
  QCOMPARE(sim.Run({"write", "line-loss", "--channel", "1", "-2.5"}).exit, int(kExitOk));
  const CliRun r = sim.Run(QStringList{"calibrate", "--channel", "1"} + args);
  QCOMPARE(r.exit, exit);
  QCOMPARE(r.out, QStringList{line});
  QCOMPARE(Compensation(sim), std::int16_t(compensation));
  // The mean goes to stderr, as stdout must hold the one result line compared above. The text is
  // for 1.20 ohm of leads: 100.00 + 1.20 + 2.50 = 103.70.
  if (exit == kExitOk)
    QVERIFY2(r.Err().contains(QStringLiteral("CH1 reads 103.70 Ω (mean of 5)")), qPrintable(r.Err()));
}

void TestCliCalibrate::usage_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no channel") << QStringList{"calibrate", "--reference", "100"};
  QTest::newRow("no reference") << QStringList{"calibrate", "--channel", "1"};
  QTest::newRow("a reference of 0") << QStringList{"calibrate", "--channel", "1", "--reference", "0"};
  QTest::newRow("a tolerance that is no number")
      << QStringList{"calibrate", "--channel", "2", "--reference", "100", "--tolerance", "x"};
}

void TestCliCalibrate::usage() {
  QFETCH(QStringList, args);
  // These rows name no port and start no simulator: the command line must be refused on its own,
  // with nothing on stdout that a script could take for a result.
  const CliRun r = RunCliCaptured(args);
  QCOMPARE(r.exit, int(kExitUsage));
  QVERIFY(r.out.isEmpty());
}

// tavrin-sim --bench 3 --line1 1.20 with a CH1 calibration to 100.00 ohm:
// every module within 0.05 ohm, the compensation in the report, the
// certificate beside it with the operator.
void TestCliCalibrate::benchCalibratedBeforeItsChecks() {
  SimLine sim(WithLeads(120, 3));
  QTemporaryDir dir;
  const QString profile = dir.filePath("cal.json");
  QFile f(profile);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // Calibration and check share the reference and the 0.05 tolerance. Uncorrected, CH1 reads
  // 101.20 and would miss the check by 1.20, so a pass shows that the calibration came first.
  f.write(R"({"module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
              "CH1": {"enable": "使能", "sensor-type": "PT100"},
              "addresses": {"first": 11},
              "calibrate": {"CH1": {"reference-ohm": 100.00, "tolerance": "0.05 ohm"}},
              "checks": {"CH1": {"resistance": 100.00, "tolerance": "0.05 ohm"}},
              "customer": "Acme", "reference": {"instrument": "RX-100", "calibrated": "2026-11-02"}})");
  // Closing flushes the buffered text; the command opens the profile by its path and would
  // otherwise find it empty or cut short.
  f.close();
  const QString csv = dir.filePath("batch.csv");
  const CliRun r = sim.Run({"commission", profile, "--report", csv, "--count", "3", "--operator", "Li Wei"});
  QCOMPARE(r.exit, int(kExitOk));
  QCOMPARE(r.out.size(), 3);
  for (const QString& line : r.out)
    QVERIFY2(line.endsWith(QStringLiteral("CH1 100.00 Ω (ref 100.00 ± 0.05)")), qPrintable(line));
  for (std::size_t i = 0; i < 3; ++i) QCOMPARE(Compensation(sim, i), std::int16_t(120));

  QFile report(csv);
  QVERIFY(report.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(report.readAll()).split('\n', Qt::SkipEmptyParts);
  // A header and three module rows; the newline at the end leaves an empty part that the split
  // drops.
  QCOMPARE(lines.size(), 4);
  const QStringList columns = commission::ReportColumns();
  for (int i = 1; i < 4; ++i) {
    const QStringList cells = commission::SplitCsvLine(lines[i]);
    // Cells are found by column name, so columns may be moved. An unknown name gives index -1, for
    // which value() returns an empty string, and the compare fails instead of reading out of
    // bounds.
    const auto cell = [&](const char* c) { return cells.value(static_cast<int>(columns.indexOf(QLatin1String(c)))); };
    // Nothing was written beforehand here, so the found value is 0.00 and the reading before is
    // the full 101.20. Subtracting the new 1.20 gives the 100.00 after.
    QCOMPARE(cell("CH1 compensation found"), QStringLiteral("0.00"));
    QCOMPARE(cell("CH1 compensation written"), QStringLiteral("1.20"));
    QCOMPARE(cell("CH1 calibration before"), QStringLiteral("101.20"));
    QCOMPARE(cell("CH1 calibration after"), QStringLiteral("100.00"));
    QCOMPARE(cell("CH1 calibration"), QStringLiteral("PASS"));
    QCOMPARE(cell("operator"), QStringLiteral("Li Wei"));
    // The time must end in a numeric offset from UTC such as +08:00; a bare local time or a final
    // Z fails.
    QVERIFY(cell("time").contains(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$"))));
  }
  // No option names the certificate: batch.pdf and batch.html take their folder and base name from
  // the --report path.
  QFile pdf(dir.filePath("batch.pdf"));
  QVERIFY(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  // In the count below, the character after /Page keeps out the /Pages node of the page tree,
  // which would otherwise add to the 4.
  QVERIFY(bytes.startsWith("%PDF-"));
  // A page for the batch and one for each module.
  QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 4);
  QFile html(dir.filePath("batch.html"));
  QVERIFY(html.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(html.readAll());
  for (const char* text : {"Li Wei", "Acme", "RX-100", "2026-11-02", "Lead-resistance calibration", "Approver:"})
    QVERIFY2(page.contains(QLatin1String(text)), text);
}

// A QGuiApplication, as tavrin-cli makes for commission: the certificate is drawn.
QTEST_MAIN(TestCliCalibrate)
#include "test_CalibrateCommand.moc"
