// The CSV log: its cells and status, quoting, UTF-8, rows on disk while the
// writer is open, appending after a cut-off row, write errors (a row that
// fails is cut off again), and a file removed or replaced while open.

#include "log/CsvLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <array>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Checks the CSV log from the inside out: first the pure formatting (LogTime, LogCells, CsvLine),
// then CsvLog writing real files. The formatting cases compare with literal text; the file cases
// build what they expect from the same formatting functions, so they test only what reaches the
// disk and rest on the earlier cases. File contents are read through a second handle while the log
// is still open. The failure cases expect one pattern: the call returns false, the log closes
// itself, and Error() starts with the path. The metatype declaration lets a Round travel as a
// column of test data.
Q_DECLARE_METATYPE(Round)

class TestCsvLog : public QObject {
  Q_OBJECT

 private slots:
  void header();
  void time_data();
  void time();
  void rows_data();
  void rows();
  void quoting();
  void rowsAreInTheFileWhileOpen();
  void appendKeepsWhatIsThere_data();
  void appendKeepsWhatIsThere();
  void writeError_data();
  void writeError();
  void rowThatCannotBeWritten();
  void fileGoneWhileOpen_data();
  void fileGoneWhileOpen();

 private:
  // Shared by the cases and deleted with the test object. Names are reused between data rows, so a
  // case first removes, rewrites or truncates its file.
  QTemporaryDir dir_;
};

namespace {

// The text is left empty, so the digits expected in a cell can only come from the number and its
// precision.
RoundValue Read(double v, Precision precision = Precision::Single) { return {QString(), v, false, precision}; }
// Has both a text and a number, yet the rows below expect an empty cell: neither may reach the
// file, only the status tells of it.
RoundValue ErrorValue() { return {QStringLiteral("错误"), -204.8, true, Precision::Single}; }
// A channel without a reading. Its cell is empty like that of an error value; the outcome passed
// beside it makes the difference in the status.
const RoundValue kNone;

// At 08:00:01.250, an hour ahead of UTC.
Round MakeRound(std::array<RoundValue, 4> values, Outcome temperatures = Outcome::Answered,
                Outcome resistances = Outcome::Answered) {
  // Values go in column order: CH1 and CH2 temperature, then CH1 and CH2 resistance. Each outcome
  // covers one pair, not one channel.
  Round r;
  // A fixed offset instead of local time keeps the expected text the same on every machine.
  r.at = QDateTime(QDate(2026, 12, 31), QTime(8, 0, 1, 250), QTimeZone(3600));
  r.values = values;
  r.temperatures = temperatures;
  r.resistances = resistances;
  return r;
}

Round GoodRound() { return MakeRound({Read(25.03125), Read(21.5), Read(109.7312), Read(10000.4)}); }

// An unreadable file gives a marker instead of empty bytes, so it can't pass for an empty file in
// a comparison.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

}  // namespace

void TestCsvLog::header() {
  QCOMPARE(CsvLine(LogColumns()), QString::fromUtf8("time,CH1 temperature (°C),CH2 temperature (°C),CH1 resistance "
                                                    "(Ω),CH2 resistance (Ω),status\n")
                                      .toUtf8());
}

void TestCsvLog::time_data() {
  QTest::addColumn<QDateTime>("at");
  QTest::addColumn<QString>("text");
  const QDate d(2026, 12, 31);
  // UTC is written as +00:00, not as Z.
  QTest::newRow("UTC") << QDateTime(d, QTime(11, 46, 44), QTimeZone::utc()) << "2026-12-31T11:46:44.000+00:00";
  QTest::newRow("ahead") << QDateTime(d, QTime(8, 0, 1, 250), QTimeZone(3600)) << "2026-12-31T08:00:01.250+01:00";
  // The offset is -34200 s, which must come out as -09:30, the sign covering hours and minutes
  // together.
  QTest::newRow("behind, half hours") << QDateTime(d, QTime(23, 59, 59, 999), QTimeZone(-(9 * 3600 + 1800)))
                                      << "2026-12-31T23:59:59.999-09:30";
}

void TestCsvLog::time() {
  QFETCH(QDateTime, at);
  QFETCH(QString, text);
  QCOMPARE(LogTime(at), text);
  // It reads back as the same moment.
  QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs), at);
  // Local time carries its own offset.
  const QDateTime local = at.toLocalTime();
  // QDateTime compares moments, not zones, so this holds whatever zone the machine is in.
  QCOMPARE(QDateTime::fromString(LogTime(local), Qt::ISODateWithMs), at);
}

void TestCsvLog::rows_data() {
  QTest::addColumn<Round>("round");
  QTest::addColumn<QString>("line");
  // Every round has MakeRound's time, so the time cell is added here and the cases list only what
  // follows it.
  const auto row = [](const char* name, const Round& r, const char* cells) {
    QTest::newRow(name) << r << QStringLiteral("2026-12-31T08:00:01.250+01:00,") + QString::fromUtf8(cells) + '\n';
  };
  using P = Precision;
  row("singles to seven digits", GoodRound(), "25.03125,21.50000,109.7312,10000.40,ok");
  // Digits count from the first non-zero one: 0.05123 gets zeros up to 0.05123000, while 1234567
  // uses up all seven and has no decimal point.
  row("small and large singles", MakeRound({Read(0.05123), Read(-0.0001), Read(1234567), Read(0)}),
      "0.05123000,-0.0001000000,1234567,0.000000,ok");
  row("tenths and whole ohms",
      MakeRound({Read(25, P::Tenths), Read(-0.1, P::Tenths), Read(110, P::Whole), Read(0, P::Whole)}),
      "25.0,-0.1,110,0,ok");
  row("hundredths",
      MakeRound({Read(-12.34, P::Hundredths), Read(0.05, P::Hundredths), Read(110, P::Whole), Read(0, P::Whole)}),
      "-12.34,0.05,110,0,ok");
  row("error value CH2", MakeRound({Read(25), ErrorValue(), Read(10000.4), Read(0)}),
      "25.00000,,10000.40,0.000000,error-value");
  row("error value both", MakeRound({ErrorValue(), ErrorValue(), Read(0), Read(0)}), ",,0.000000,0.000000,error-value");
  row("no answer", MakeRound({kNone, kNone, kNone, kNone}, Outcome::Silent, Outcome::Silent), ",,,,no-answer");
  // One pair failing does not blank the other: the temperatures stay in the row although the
  // status is no-answer.
  row("resistances without answer", MakeRound({Read(25), Read(21.5), kNone, kNone}, Outcome::Answered, Outcome::Silent),
      "25.00000,21.50000,,,no-answer");
  // Two different failures that map to the same word give it once.
  row("a gateway's silence and a garbled reply",
      MakeRound({kNone, kNone, kNone, kNone}, Outcome::Gateway, Outcome::Garbled), ",,,,no-answer");
  // The words keep a fixed order, not that of the pairs: the exception belongs to the
  // temperatures, yet no-answer comes first.
  row("exception and no answer", MakeRound({kNone, kNone, kNone, kNone}, Outcome::Exception, Outcome::Silent),
      ",,,,no-answer exception");
  row("exception, error value",
      MakeRound({ErrorValue(), Read(25), kNone, kNone}, Outcome::Answered, Outcome::Exception),
      ",25.00000,,,exception error-value");
}

void TestCsvLog::rows() {
  QFETCH(Round, round);
  QFETCH(QString, line);
  const QByteArray got = CsvLine(LogCells(round));
  // Compared as text first, so that a mismatch prints readably.
  QCOMPARE(QString::fromUtf8(got), line);
  QCOMPARE(got, line.toUtf8());  // UTF-8, no byte order mark
}

void TestCsvLog::quoting() {
  // A comma, quote or line break puts the cell in quotes, and inner quotes are doubled. The line
  // break stays as it is, so one row may span several lines of the file.
  QCOMPARE(CsvLine({"a,b", "say \"hi\"", "two\nlines", "plain"}),
           QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",plain\n"));
}

void TestCsvLog::rowsAreInTheFileWhileOpen() {
  const QString path = dir_.filePath("open.csv");
  QFile::remove(path);
  CsvLog log;
  QVERIFY2(log.Open(path, CsvLog::Mode::Truncate), qPrintable(log.Error()));
  // The header is on disk as soon as Open returns, before any row.
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()));
  QVERIFY(log.Append(MakeRound({Read(25), ErrorValue(), Read(10000), Read(0)})));
  QCOMPARE(ReadAll(path),
           CsvLine(LogColumns()) + CsvLine(LogCells(MakeRound({Read(25), ErrorValue(), Read(10000), Read(0)}))));
  QVERIFY(log.Append(MakeRound({kNone, kNone, kNone, kNone}, Outcome::Silent, Outcome::Silent)));
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  // Header, two rows, and the empty piece after the last line break.
  QCOMPARE(lines.size(), 4);
  QVERIFY(lines[2].endsWith(",,,,,no-answer"));
  QVERIFY(log.IsOpen());
  QVERIFY(log.Error().isEmpty());
}

void TestCsvLog::appendKeepsWhatIsThere_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("after");  // before the new row
  const QByteArray header = CsvLine(LogColumns());
  const QByteArray old = "2026-12-30T23:59:59.000+01:00,25.00000,25.00000,10000.00,10000.00,ok\n";
  QTest::newRow("empty file") << QByteArray() << header;
  QTest::newRow("complete rows") << header + old << header + old;
  // The fragment is kept and only ended with a line break, so the new row does not run on from it.
  QTest::newRow("row cut short") << header + old + "2026-12-31T00:00:00.0" << header + old + "2026-12-31T00:00:00.0\n";
}

void TestCsvLog::appendKeepsWhatIsThere() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, after);
  const QString path = dir_.filePath("append.csv");
  {
    // The inner scope closes the file, which flushes it before the log opens the same path.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(before);
  }
  CsvLog log;
  QVERIFY2(log.Open(path, CsvLog::Mode::Append), qPrintable(log.Error()));
  const Round r = GoodRound();
  QVERIFY(log.Append(r));
  QCOMPARE(ReadAll(path), after + CsvLine(LogCells(r)));

  // Truncate starts afresh whatever was there.
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()));
}

void TestCsvLog::writeError_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("reason");
  // On Linux this device opens normally but refuses every write with ENOSPC, so the failure comes
  // from writing the header.
  QTest::newRow("disk full") << QStringLiteral("/dev/full") << QString::fromLocal8Bit(std::strerror(ENOSPC));
  QTest::newRow("no such folder") << dir_.filePath("missing/log.csv") << QStringLiteral("No such file or directory");
}

void TestCsvLog::writeError() {
  QFETCH(QString, path);
  QFETCH(QString, reason);
  CsvLog log;
  QVERIFY(!log.Open(path, CsvLog::Mode::Append));
  QVERIFY(!log.IsOpen());
  QVERIFY2(log.Error().startsWith(path + ": "), qPrintable(log.Error()));
  QVERIFY2(log.Error().contains(reason, Qt::CaseInsensitive), qPrintable(log.Error()));
  QVERIFY(!log.Append(GoodRound()));  // closed after the failure
}

void TestCsvLog::rowThatCannotBeWritten() {
#ifndef Q_OS_UNIX
  QSKIP("needs a file size limit");
#else
  // The disk fills up while logging: a file size limit just past the first row.
  const QString path = dir_.filePath("full.csv");
  CsvLog log;
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  const Round r = GoodRound();
  QVERIFY(log.Append(r));
  // Ten bytes are less than the time cell alone (29 characters), so the second row starts to fit
  // and then breaks off.
  const qint64 full = QFileInfo(path).size() + 10;
  rlimit old{};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered; with the hard one unchanged, the process may raise it again
  // afterwards.
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(full);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Kept in a variable because QVERIFY returns from the function on failure, which would leave the
  // limit and the ignored signal in force for later cases.
  const bool written = log.Append(r);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  QVERIFY(!written);
  QVERIFY(!log.IsOpen());
  QVERIFY2(log.Error().startsWith(path + ": "), qPrintable(log.Error()));
  QVERIFY2(log.Error().contains(QString::fromLocal8Bit(std::strerror(EFBIG)), Qt::CaseInsensitive),
           qPrintable(log.Error()));
  // The rows before are whole, and the one that failed half-way is gone.
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()) + CsvLine(LogCells(r)));
#endif
}

void TestCsvLog::fileGoneWhileOpen_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("reason");
  QTest::newRow("removed") << "remove"
                           << "the file was removed";
  QTest::newRow("renamed away") << "rename"
                                << "the file was removed";
  QTest::newRow("replaced by another") << "replace"
                                       << "the file was replaced by another";
  QTest::newRow("its folder removed") << "rmdir"
                                      << "the file was removed";
}

// Rows written on into a file nobody can find are lost without a word.
void TestCsvLog::fileGoneWhileOpen() {
#ifndef Q_OS_UNIX
  QSKIP("compares device and inode");
#else
  QFETCH(QString, how);
  QFETCH(QString, reason);
  // A folder of its own, since one case deletes it whole and would take the other cases' files
  // along.
  QTemporaryDir folder;
  const QString path = folder.filePath("gone.csv");
  CsvLog log;
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  const Round r = GoodRound();
  QVERIFY(log.Append(r));
  // On Unix an open file can still be written after its name is gone, so the write alone would not
  // show the loss.
  if (how == "remove") QVERIFY(QFile::remove(path));
  if (how == "rename") QVERIFY(QFile::rename(path, folder.filePath("elsewhere.csv")));
  if (how == "replace") {
    QFile other(folder.filePath("other.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's\n");
    other.close();
    // std::rename puts the file over an existing one, which QFile::rename refuses to do.
    QVERIFY(std::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
  }
  if (how == "rmdir") QVERIFY(QDir(folder.path()).removeRecursively());
  QVERIFY(!log.Append(r));
  QVERIFY(!log.IsOpen());
  QVERIFY2(log.Error() == path + ": " + reason, qPrintable(log.Error()));
  // Nothing may be written into the file that took the place; the renamed one keeps just the row
  // from before the move.
  if (how == "replace") QCOMPARE(ReadAll(path), QByteArray("someone else's\n"));
  if (how == "rename")
    QCOMPARE(ReadAll(folder.filePath("elsewhere.csv")), CsvLine(LogColumns()) + CsvLine(LogCells(r)));
#endif
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCsvLog)
#include "test_CsvLog.moc"
