// The report files: the CSV's columns and a row, continuing a batch, and the
// printable page's header.

#include "TavrinVersion.h"
#include "commission/Report.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace commission;

namespace {

ModuleResult Passed(int id, int station) {
  ModuleResult r;
  r.time = QDateTime(QDate(2026, 12, 31), QTime(9, 30, 5));
  r.id = id;
  r.foundStation = 1;
  r.station = station;
  r.line = LineParams{19200, line::Parity::Even, line::StopBits::One};
  r.given.Set(config::Setting::SensorType, 0, 1);
  r.given.Set(config::Setting::LineLoss, 1, -250);
  r.restarted = r.read = true;
  r.channels[0].temperature = 25.03;
  r.channels[0].resistance = 109.7347;
  r.channels[0].check = Check{Quantity::Temperature, 25.0, Tolerance{ToleranceKind::ClassA, 0}};
  r.channels[0].passed = true;
  r.channels[1].errorValue = true;
  r.pass = true;
  return r;
}

QString Cell(const QStringList& cells, const QString& column) {
  return cells.value(static_cast<int>(ReportColumns().indexOf(column)));
}

QStringList FileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class TestCommissionReport : public QObject {
  Q_OBJECT
 private slots:
  void columns();
  void rowCells();
  void filesAfterEveryModule();
  void continuesABatch();
  void pageHeader();
};

void TestCommissionReport::columns() {
  const QStringList c = ReportColumns();
  QCOMPARE(c.mid(0, 6), (QStringList{"time", "id", "station", "baud", "parity", "stop-bits"}));
  QCOMPARE(c.mid(6, 12), (QStringList{"CH1 enable", "CH1 sensor-type", "CH1 range", "CH1 b-value", "CH1 k-value",
                                      "CH1 line-loss", "CH1 error-output", "CH1 temperature", "CH1 resistance",
                                      "CH1 reference", "CH1 tolerance", "CH1 check"}));
  QCOMPARE(c.mid(18, 12).first(), QStringLiteral("CH2 enable"));
  QCOMPARE(c.mid(30), (QStringList{"result", "reason"}));
}

void TestCommissionReport::rowCells() {
  const QStringList cells = ReportCells(Passed(48879, 11));
  QCOMPARE(cells.size(), ReportColumns().size());
  QCOMPARE(cells.mid(0, 6), (QStringList{"2026-12-31T09:30:05", "48879", "11", "19200", "EVEN", "1"}));
  QCOMPARE(Cell(cells, "CH1 sensor-type"), QStringLiteral("PT100"));
  QCOMPARE(Cell(cells, "CH1 b-value"), QString());  // not given
  QCOMPARE(Cell(cells, "CH2 line-loss"), QStringLiteral("-2.5"));
  QCOMPARE(Cell(cells, "CH1 temperature"), QStringLiteral("25.03"));
  QCOMPARE(Cell(cells, "CH1 resistance"), QStringLiteral("109.73"));
  QCOMPARE(Cell(cells, "CH1 reference"), QStringLiteral("25.00 °C"));
  QCOMPARE(Cell(cells, "CH1 tolerance"), QStringLiteral("±0.20 °C (class A)"));
  QCOMPARE(Cell(cells, "CH1 check"), QStringLiteral("PASS"));
  QCOMPARE(Cell(cells, "CH2 temperature"), QStringLiteral("错误"));
  QCOMPARE(Cell(cells, "CH2 check"), QString());
  QCOMPARE(Cell(cells, "result"), QStringLiteral("PASS"));
}

void TestCommissionReport::filesAfterEveryModule() {
  QTemporaryDir dir;
  const QString csv = dir.filePath("batch.csv");
  const QString html = dir.filePath("batch.html");
  ReportFiles files;
  QVERIFY(files.Open(csv, html, BatchInfo{"B", {}, "1", "p.json", "ab"}));
  QCOMPARE(FileLines(csv), QStringList{ReportColumns().join(',')});
  ModuleResult failed = Passed(4660, 12);
  failed.pass = false;
  failed.reason = "no answer at \"read back address\", then \"x\"";
  QVERIFY(files.Add(Passed(48879, 11)));
  QCOMPARE(FileLines(csv).size(), 2);
  QVERIFY(FileLines(html).join('\n').contains("<td>48879</td>"));
  QVERIFY(files.Add(failed));
  const QStringList lines = FileLines(csv);
  QCOMPARE(lines.size(), 3);
  // A reason with commas and quotes stays one cell.
  QCOMPARE(SplitCsvLine(lines[2]).last(), failed.reason);
  QCOMPARE(SplitCsvLine(lines[2]).size(), ReportColumns().size());
  QVERIFY(FileLines(html).join('\n').contains("<td>4660</td>"));
}

void TestCommissionReport::continuesABatch() {
  QTemporaryDir dir;
  const QString csv = dir.filePath("batch.csv");
  {
    ReportFiles files;
    QVERIFY(files.Open(csv, QString(), BatchInfo{}));
    QVERIFY(files.Add(Passed(48879, 11)));
    ModuleResult failed = Passed(4660, 12);
    failed.pass = false;
    QVERIFY(files.Add(failed));
  }
  ReportFiles again;
  QVERIFY(again.Open(csv, dir.filePath("batch.html"), BatchInfo{}));
  QCOMPARE(again.Rows().size(), std::size_t(2));
  QCOMPARE(again.PassedIds(), std::set<int>{48879});    // a failed module may be tried again
  QCOMPARE(again.PassedStations(), std::set<int>{11});  // and its address given again
  // The plan goes on past the addresses that were given: from 11 in steps
  // of 1, 11 is taken, 12 is free; in a list, every taken one is skipped.
  AddressPlan plan;
  plan.first = 11;
  QCOMPARE(NextFreeAddress(plan, 0, again.PassedStations()), 1);
  QCOMPARE(NextFreeAddress(plan, 2, again.PassedStations()), 2);
  plan.list = {20, 11, 30};
  QCOMPARE(NextFreeAddress(plan, 1, {11, 30}), 3);  // past the end: none left
  QVERIFY(!plan.At(3));
  QVERIFY(again.Add(Passed(1111, 13)));
  QCOMPARE(FileLines(csv).size(), 4);
  QCOMPARE(FileLines(dir.filePath("batch.html")).join('\n').count("<tr class="), 3);

  QFile other(dir.filePath("other.csv"));
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write("time,CH1,CH2\n");
  other.close();
  ReportFiles refused;
  QVERIFY(!refused.Open(other.fileName(), QString(), BatchInfo{}));
  QVERIFY(refused.Error().contains("something else than a commissioning report"));
}

void TestCommissionReport::pageHeader() {
  QCOMPARE(Sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  const BatchInfo info{"Panel <7>", QDateTime(QDate(2026, 12, 31), QTime(8, 15)), TAVRIN_VERSION, "profile.json",
                       Sha256Hex("{}")};
  const QString page = QString::fromUtf8(ReportHtml(info, ReportColumns(), {ReportCells(Passed(48879, 11))}));
  QVERIFY(page.contains("<th>Batch</th><td>Panel &lt;7&gt;</td>"));
  QVERIFY(page.contains("<th>Date</th><td>2026-12-31 08:15</td>"));
  QVERIFY(page.contains(QStringLiteral("<th>Tool version</th><td>%1</td>").arg(TAVRIN_VERSION)));
  QVERIFY(page.contains("<th>Profile</th><td>profile.json</td>"));
  QVERIFY(page.contains("<th>Profile SHA-256</th><td>" + Sha256Hex("{}") + "</td>"));
  QVERIFY(page.contains("<th>Modules</th><td>1 (1 passed, 0 failed)</td>"));
  QVERIFY(page.contains("<th>CH1 tolerance</th>"));
  QVERIFY(page.contains("<tr class=\"pass\">"));
}

QTEST_GUILESS_MAIN(TestCommissionReport)
#include "test_Report.moc"
