// The report files: the CSV's columns and a row, continuing a batch, and the
// certificate's fields, blocks and labels in either language.

#include "TavrinVersion.h"
#include "commission/Report.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace commission;

namespace {

// Checks the two report files of a batch, the CSV and the HTML certificate. Passed() builds a
// ModuleResult with fixed values, which tests change where they need a failure or a calibration;
// ReportCells() turns it into texts in the order of ReportColumns(), and ReportFiles and
// ReportHtml() are tested on those cells. Cell() looks a value up by column name, and FileLines()
// reads back what is on disk. With no translator installed the texts are Chinese; an English
// object switches them for its lifetime.
ModuleResult Passed(int id, int station) {
  ModuleResult r;
  // A fixed offset instead of local time keeps the expected text, 2026-12-31T09:30:05+08:00,
  // independent of the machine's time zone.
  r.time = QDateTime(QDate(2026, 12, 31), QTime(9, 30, 5), QTimeZone(8 * 3600));
  r.id = id;
  r.foundStation = 1;
  r.station = station;
  r.line = LineParams{19200, line::Parity::Even, line::StopBits::One};
  r.given.Set(config::Setting::SensorType, 0, 1);
  // Stored in hundredths: -250 on CH2 shows up as -2.5 in its line-loss cell.
  r.given.Set(config::Setting::LineLoss, 1, -250);
  r.restarted = r.read = true;
  r.channels[0].temperature = 25.03;
  r.channels[0].resistance = 109.7347;
  // The 0 is no width: a class computes its tolerance from the reference. Class A is 0.15 + 0.002
  // * 25 = 0.20 °C, so 25.03 lies within 24.80..25.20.
  r.channels[0].check = Check{Quantity::Temperature, 25.0, Tolerance{ToleranceKind::ClassA, 0}};
  r.channels[0].passed = true;
  // CH2 has an error instead of a measurement, and no check: its temperature cell shows the error
  // text and its limits stay empty.
  r.channels[1].errorValue = true;
  r.readBack.Set(config::Setting::SensorType, 0, 1);
  r.readBack.Set(config::Setting::Address, 11);
  r.readBack.Set(config::Setting::Baud, config::CodeOfBaud(19200));
  r.found.Set(config::Setting::BValue, 0, 3950);
  r.pass = true;
  r.durationMs = 2340;
  return r;
}

// An unknown column gives index -1, for which value() returns an empty text instead of failing. A
// test that expects an empty cell therefore depends on the exact spelling of the column.
QString Cell(const QStringList& cells, const QString& column) {
  return cells.value(static_cast<int>(ReportColumns().indexOf(column)));
}

// Reads the file anew on each call, so tests see what has reached the disk while ReportFiles is
// still open. A file that can't be opened gives an empty list, and the last line end adds no
// entry.
QStringList FileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// The English texts while alive.
class English {
 public:
  // Installs the translator only if its file was loaded; Loaded() tells the test whether both
  // steps worked, as a constructor can't return it. Needs the QCoreApplication of the test's main
  // function.
  English() {
    loaded_ = translator_.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)) &&
              QCoreApplication::installTranslator(&translator_);
  }
  // Restores the source texts for the tests that follow. installTranslator() took no ownership,
  // and this body runs before translator_ is destroyed, so the application is not left using it.
  ~English() { QCoreApplication::removeTranslator(&translator_); }
  bool Loaded() const { return loaded_; }

 private:
  QTranslator translator_;
  bool loaded_ = false;
};

// Qt Test calls the slots in the order of declaration. The object keeps no state, and tests that
// write files use a QTemporaryDir of their own.
class TestCommissionReport : public QObject {
  Q_OBJECT
 private slots:
  void columns();
  void rowCells();
  void filesAfterEveryModule_data();
  void filesAfterEveryModule();
  void continuesABatch();
  void continuesAReportWithoutDurations();
  void rowThatCannotBeWritten();
  void profileChecksum();
  void batchInfo();
  void pathBeside_data();
  void pathBeside();
  void pageLabels_data();
  void pageLabels();
};

// Fixes the whole layout by position: 6 columns for the module, 12 for each channel, 2 for the
// result, 9 more for each channel and 4 at the end, 54 in all. An older report can be continued
// because its header is the start of this one.
void TestCommissionReport::columns() {
  const QStringList c = ReportColumns();
  QCOMPARE(c.mid(0, 6), (QStringList{"time", "id", "station", "baud", "parity", "stop-bits"}));
  QCOMPARE(c.mid(6, 12), (QStringList{"CH1 enable", "CH1 sensor-type", "CH1 range", "CH1 b-value", "CH1 k-value",
                                      "CH1 line-loss", "CH1 error-output", "CH1 temperature", "CH1 resistance",
                                      "CH1 reference", "CH1 tolerance", "CH1 check"}));
  QCOMPARE(c.mid(18, 12).first(), QStringLiteral("CH2 enable"));
  QCOMPARE(c.mid(30, 2), (QStringList{"result", "reason"}));
  // New columns only at the end, so that readers of the first 32 go on working.
  QCOMPARE(c.mid(32, 9), (QStringList{"CH1 lower", "CH1 upper", "CH1 deviation", "CH1 calibration reference",
                                      "CH1 calibration before", "CH1 compensation found", "CH1 compensation written",
                                      "CH1 calibration after", "CH1 calibration"}));
  QCOMPARE(c.mid(41, 9).first(), QStringLiteral("CH2 lower"));
  // mid(50) without a length runs to the end, so a column added after duration_ms fails here too.
  QCOMPARE(c.mid(50), (QStringList{"read back", "as found", "operator", "duration_ms"}));
}

void TestCommissionReport::rowCells() {
  const QStringList cells = ReportCells(Passed(48879, 11));
  QCOMPARE(cells.size(), ReportColumns().size());
  QCOMPARE(cells.mid(0, 6), (QStringList{"2026-12-31T09:30:05+08:00", "48879", "11", "19200", "EVEN", "1"}));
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
  // Class A at 25 °C: ±0.20 °C.
  QCOMPARE(Cell(cells, "CH1 lower"), QStringLiteral("24.80"));
  QCOMPARE(Cell(cells, "CH1 upper"), QStringLiteral("25.20"));
  QCOMPARE(Cell(cells, "CH1 deviation"), QStringLiteral("0.03"));
  QCOMPARE(Cell(cells, "CH2 lower"), QString());
  QCOMPARE(Cell(cells, "CH1 calibration"), QString());
  // Only settings that were set are listed, as name=value, with the channel before a channel's own
  // setting.
  QCOMPARE(Cell(cells, "read back"), QStringLiteral("address=11; baud=19200; CH1 sensor-type=PT100"));
  QCOMPARE(Cell(cells, "as found"), QStringLiteral("CH1 b-value=3950"));

  ModuleResult calibrated = Passed(48879, 11);
  CalibrationResult c;
  c.target = {0, 100.0, 0.05};
  c.before = 101.204;
  // Compensations are in hundredths like the line loss: -250 gives -2.50 and 120 gives 1.20. The
  // resistances are in ohm and are rounded, 101.204 to 101.20.
  c.found = -250;
  c.written = 120;
  c.after = 100.004;
  c.passed = true;
  calibrated.channels[0].calibration = c;
  const QStringList k = ReportCells(calibrated);
  QCOMPARE((QStringList{Cell(k, "CH1 calibration reference"), Cell(k, "CH1 calibration before"),
                        Cell(k, "CH1 compensation found"), Cell(k, "CH1 compensation written"),
                        Cell(k, "CH1 calibration after"), Cell(k, "CH1 calibration")}),
           (QStringList{"100.00", "101.20", "-2.50", "1.20", "100.00", "PASS"}));
  QCOMPARE(Cell(cells, "duration_ms"), QStringLiteral("2340"));
  ModuleResult unknown = Passed(48879, 11);
  // -1 stands for a duration not known; it must give an empty cell and not the number.
  unknown.durationMs = -1;
  QCOMPARE(Cell(ReportCells(unknown), "duration_ms"), QString());
}

void TestCommissionReport::filesAfterEveryModule_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("caption");  // of a check's table
  QTest::newRow("English") << false << ">Verdict</th>";
  QTest::newRow("Chinese") << true << ">结论</th>";
}

// The CSV is the same in either language; only the page's labels follow it.
void TestCommissionReport::filesAfterEveryModule() {
  QFETCH(bool, chinese);
  QFETCH(QString, caption);
  QTemporaryDir dir;
  const QString csv = dir.filePath("batch.csv");
  const QString html = dir.filePath("batch.html");
  // An optional, so that the English texts are installed in one case only and go away at the end
  // of the function, even when a failing check returns early.
  std::optional<English> english;
  if (!chinese) {
    english.emplace();
    QVERIFY(english->Loaded());
  }
  ReportFiles files;
  BatchInfo info{"B", {}, "1", "p.json", "ab"};
  QVERIFY(files.Open(csv, html, info));
  QCOMPARE(FileLines(csv), QStringList{ReportColumns().join(',')});
  QVERIFY(FileLines(csv).front().startsWith("time,id,station,baud,parity,stop-bits,CH1 enable,"));
  ModuleResult failed = Passed(4660, 12);
  failed.pass = false;
  failed.reason = "no answer at \"read back address\", then \"x\"";
  QVERIFY(files.Add(Passed(48879, 11)));
  // Looked at while files is still open: the row must be in both files after Add(), so that an
  // interrupted batch keeps its finished modules.
  QCOMPARE(FileLines(csv).size(), 2);
  QVERIFY(FileLines(html).join('\n').contains("<td>48879</td>"));
  QVERIFY(files.Add(failed));
  const QStringList lines = FileLines(csv);
  QCOMPARE(lines.size(), 3);
  QCOMPARE(SplitCsvLine(lines[1]), ReportCells(Passed(48879, 11)));
  QCOMPARE(Cell(SplitCsvLine(lines[2]), "result"), QStringLiteral("FAIL"));
  QVERIFY(FileLines(html).join('\n').contains(caption));
  // A reason with commas and quotes stays one cell.
  QCOMPARE(Cell(SplitCsvLine(lines[2]), "reason"), failed.reason);
  QCOMPARE(SplitCsvLine(lines[2]).size(), ReportColumns().size());
  QVERIFY(FileLines(html).join('\n').contains("<td>4660</td>"));
}

// A report begun before the duration column is continued in its own
// columns: its rows and the page line up with its header.
void TestCommissionReport::continuesAReportWithoutDurations() {
  QTemporaryDir dir;
  const QString csv = dir.filePath("old.csv");
  const QStringList old = ReportColumns().mid(0, ReportColumns().size() - 1);
  {
    // The block closes the file, which writes out its buffer, before ReportFiles opens it.
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((old.join(',') + '\n').toUtf8());
  }
  ReportFiles files;
  const QString html = dir.filePath("old.html");
  QVERIFY2(files.Open(csv, html, BatchInfo{}), qPrintable(files.Error()));
  QVERIFY(files.Add(Passed(48879, 11)));
  const QStringList lines = FileLines(csv);
  QCOMPARE(lines.size(), 2);
  QCOMPARE(SplitCsvLine(lines[0]), old);
  // The row is cut to the 53 cells of the old header; a 54th would have no heading above it.
  QCOMPARE(SplitCsvLine(lines[1]), ReportCells(Passed(48879, 11)).mid(0, old.size()));
  QVERIFY(!FileLines(html).join('\n').contains("duration_ms"));
  QCOMPARE(files.PassedIds(), std::set<int>{48879});
  // One column fewer still, or another's, is no report.
  QFile f(csv);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write((old.mid(0, old.size() - 1).join(',') + '\n').toUtf8());
  f.close();
  QVERIFY(!ReportFiles().Open(csv, QString(), BatchInfo{}));
}

// An interrupted batch is taken up by a second ReportFiles on the same CSV, which gets its rows,
// passed IDs and given stations from the file alone.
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
  // The list now counts, although first is still 11. From index 1 on, 11 and 30 are both taken,
  // which leaves index 3, the list's size. The caller has to ask At(), which gives nullopt there.
  QCOMPARE(NextFreeAddress(plan, 1, {11, 30}), 3);  // past the end: none left
  QVERIFY(!plan.At(3));
  QVERIFY(again.Add(Passed(1111, 13)));
  QCOMPARE(FileLines(csv).size(), 4);
  // The page holds the two modules read from the CSV as well as the new one, each starting a page.
  QCOMPARE(FileLines(dir.filePath("batch.html")).join('\n').count("page-break-before: always\">"), 3);

  QFile other(dir.filePath("other.csv"));
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write("time,CH1,CH2\n");
  other.close();
  ReportFiles refused;
  QVERIFY(!refused.Open(other.fileName(), QString(), BatchInfo{}));
  QVERIFY(refused.Error().contains("something else than a commissioning report"));
}

// Add() must report a row that was not written whole, leave no part of it behind, and work again
// afterwards.
void TestCommissionReport::rowThatCannotBeWritten() {
#ifndef Q_OS_UNIX
  QSKIP("needs a file size limit");
#else
  // The disk fills up during a batch: a file size limit a little past the first module's row.
  QTemporaryDir dir;
  const QString csv = dir.filePath("batch.csv");
  ReportFiles files;
  QVERIFY(files.Open(csv, QString(), BatchInfo{}));
  QVERIFY(files.Add(Passed(48879, 11)));
  const QStringList before = FileLines(csv);
  rlimit old{};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  // Ten bytes are fewer than the time cell alone, 25 characters, so the row can't be written
  // whole. Only the soft limit is lowered; with the hard limit as it was, the soft one can be
  // raised again without special rights.
  limit.rlim_cur = static_cast<rlim_t>(QFileInfo(csv).size() + 10);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Kept in a variable and checked later: a QVERIFY that fails returns at once, which would leave
  // the limit and the ignored signal in place for the tests that follow.
  const bool written = files.Add(Passed(4660, 12));
  // Lifted before more is written, as the limit holds for each file the process writes, its test
  // output included.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  QVERIFY(!written);
  QVERIFY2(files.Error().startsWith(csv + ": "), qPrintable(files.Error()));
  QVERIFY2(files.Error().contains(QString::fromLocal8Bit(std::strerror(EFBIG)), Qt::CaseInsensitive),
           qPrintable(files.Error()));
  // The report ends in the last whole row, and goes on from there once there is room.
  QCOMPARE(FileLines(csv), before);
  // Had the failed attempt left bytes behind, this row would be joined to them, and the comparison
  // of cells below would fail.
  QVERIFY(files.Add(Passed(4660, 12)));
  QCOMPARE(FileLines(csv).size(), 3);
  QCOMPARE(SplitCsvLine(FileLines(csv)[2]), ReportCells(Passed(4660, 12)));
#endif
}

void TestCommissionReport::profileChecksum() {
  // FIPS 180-2's first example.
  QCOMPARE(Sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestCommissionReport::batchInfo() {
  const QDateTime before = QDateTime::currentDateTime();
  const BatchInfo info = MakeBatchInfo(QStringLiteral("B-17"), QStringLiteral("profiles/line 2.json"), "abc");
  QCOMPARE(info.batch, QStringLiteral("B-17"));
  // The folder is dropped from the name, while the checksum is of the content passed in and not of
  // the name.
  QCOMPARE(info.profileName, QStringLiteral("line 2.json"));
  QCOMPARE(info.profileSha256, Sha256Hex("abc"));
  // The exact time can't be known, so the date has to lie between one reading of the clock before
  // the call and one after it.
  QVERIFY(info.date >= before && info.date <= QDateTime::currentDateTime());
}

void TestCommissionReport::pathBeside_data() {
  QTest::addColumn<QString>("csv");
  QTest::addColumn<QString>("expected");
  QTest::newRow("the CSV's suffix replaced") << "out/REPORT.csv"
                                             << "out/REPORT.html";
  QTest::newRow("no suffix: one added") << "REPORT"
                                        << "REPORT.html";
  // Looking for the last dot in the whole path would cut this one to "run" and give "run.html".
  QTest::newRow("a dot in the folder only") << "run.1/REPORT"
                                            << "run.1/REPORT.html";
  QTest::newRow("the last suffix only") << "REPORT.2026.csv"
                                        << "REPORT.2026.html";
}

void TestCommissionReport::pathBeside() {
  QFETCH(QString, csv);
  QFETCH(QString, expected);
  QCOMPARE(ReportPathBeside(csv, ".html"), expected);
}

// A label is given as the exact markup of the page in both languages, so a change of that markup
// has to be followed here.
void TestCommissionReport::pageLabels_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("other");  // the same label in the other language, not shown
  const QString sha = Sha256Hex("{}");
  // arg() with two texts fills %1 and %2 in one pass. The percent sign of the width is followed by
  // a quote, not a digit, and stays as it is.
  const QString field = "<tr><th align=\"left\" width=\"32%\">%1</th><td>%2</td></tr>";
  const QString pass = "<b style=\"color: #060\">%1</b>";
  const QString fail = "<b style=\"color: #c00\">%1</b>";
  const QString nowrap = " style=\"white-space: nowrap\"";
  const struct {
    const char* what;
    QString english, chinese;
  } labels[] = {
      {"title", "<h1>Test certificate</h1>", "<h1>调试证书</h1>"},
      {"batch", field.arg("Batch", "Panel &lt;7&gt;"), field.arg("批次", "Panel &lt;7&gt;")},
      {"customer", field.arg("Customer", "Acme"), field.arg("客户", "Acme")},
      {"order", field.arg("Order", "PO 4711"), field.arg("订单", "PO 4711")},
      {"operator", field.arg("Operator", "Li Wei"), field.arg("操作员", "Li Wei")},
      {"instrument", field.arg("Reference instrument", "RX-100"), field.arg("参考仪器", "RX-100")},
      {"its calibration", field.arg("Reference calibrated on", "2026-11-02"),
       field.arg("参考仪器校准日期", "2026-11-02")},
      {"date with its offset", field.arg("Date", "2026-12-31 08:15 (UTC+08:00)"),
       field.arg("日期", "2026-12-31 08:15 (UTC+08:00)")},
      {"version", field.arg("Tool version", TAVRIN_VERSION), field.arg("软件版本", TAVRIN_VERSION)},
      {"profile", field.arg("Profile", "profile.json"), field.arg("方案文件", "profile.json")},
      {"checksum", field.arg("Profile SHA-256", sha), field.arg("方案文件 SHA-256", sha)},
      {"count", field.arg("Modules", "2 (1 passed, 1 failed)"), field.arg("模块", "2 个，合格 1 个，不合格 1 个")},
      {"overall", field.arg("Overall result", fail.arg("FAIL")), field.arg("总结论", fail.arg("不合格"))},
      {"module", ">Module, hardware ID 48879 (0xBEEF)</h2>", ">模块 硬件ID 48879 (0xBEEF)</h2>"},
      {"check columns",
       "%\">Lower limit</th><th width=\"13%\">Upper limit</th><th width=\"13%\"" + nowrap + ">Measured</th>",
       "%\"" + nowrap + ">下限</th><th width=\"13%\"" + nowrap + ">上限</th><th width=\"13%\"" + nowrap +
           ">测量值</th>"},
      {"a setting not reached", "<td>not written (profile: EVEN)</td><td>—</td>",
       "<td>未写入 (方案: EVEN)</td><td>—</td>"},
      {"check row",
       "<td>CH1 temperature</td><td>25.00&nbsp;°C</td><td>24.80&nbsp;°C</td><td>25.20&nbsp;°C</td>"
       "<td>25.03&nbsp;°C</td><td>0.03&nbsp;°C</td><td>" +
           pass.arg("PASS"),
       "<td>CH1 温度</td><td>25.00&nbsp;°C</td><td>24.80&nbsp;°C</td><td>25.20&nbsp;°C</td>"
       "<td>25.03&nbsp;°C</td><td>0.03&nbsp;°C</td><td>" +
           pass.arg("合格")},
      {"left as found", "<td>left as found</td><td>3950</td>", "<td>保持原样</td><td>3950</td>"},
      {"reason", field.arg("Reason of the FAIL", "x"), field.arg("不合格原因", "x")},
      {"signatures", "Tester:", "测试人："},
      {"language", "<html lang=\"en\">", "<html lang=\"zh-CN\">"},
  };
  // One label makes two rows with the languages changing places, so that each text is once the
  // shown one and once the one that must be missing. addRow() formats the row's name from what.
  for (const auto& l : labels) {
    QTest::addRow("English %s", l.what) << false << l.english << l.chinese;
    QTest::addRow("Chinese %s", l.what) << true << l.chinese << l.english;
  }
}

// Builds a certificate with a passed and a failed module for each row, so that the labels of both
// outcomes are on the page.
void TestCommissionReport::pageLabels() {
  QFETCH(bool, chinese);
  QFETCH(QString, shown);
  QFETCH(QString, other);
  std::optional<English> english;
  if (!chinese) {
    english.emplace();
    QVERIFY(english->Loaded());
  }
  // The angle brackets in the batch name must come out escaped, or a browser would take them for a
  // tag. The fixed offset gives the date its "(UTC+08:00)".
  BatchInfo info{"Panel <7>", QDateTime(QDate(2026, 12, 31), QTime(8, 15), QTimeZone(8 * 3600)), TAVRIN_VERSION,
                 "profile.json", Sha256Hex("{}")};
  info.customer = "Acme";
  info.order = "PO 4711";
  info.operatorName = "Li Wei";
  info.instrument = "RX-100";
  info.instrumentCalibrated = "2026-11-02";
  ModuleResult failed = Passed(4660, 12);
  failed.pass = false;
  failed.reason = "x";
  // ReportHtml() gets the rows as cells and not as results, so the counts of passed and failed
  // modules have to come from those texts.
  const QString page =
      QString::fromUtf8(ReportHtml(info, ReportColumns(), {ReportCells(Passed(48879, 11)), ReportCells(failed)}));
  QVERIFY2(page.contains(shown), qPrintable(page));
  QVERIFY(!page.contains(other));
  // The batch's page, then a page for each module.
  QCOMPARE(page.count("page-break-before: always\">"), 2);
  // Nothing below 9 pt.
  static const QRegularExpression kSize(QStringLiteral("font-size: *([0-9.]+) *pt"));
  // Goes through each font size given in pt, so one that is too small fails wherever it stands on
  // the page.
  for (auto it = kSize.globalMatch(page); it.hasNext();) QVERIFY(it.next().captured(1).toDouble() >= 9);
}

// No GUI is needed, but installTranslator() does need the QCoreApplication that this main function
// creates.
QTEST_GUILESS_MAIN(TestCommissionReport)
#include "test_Report.moc"
