// The CSV log: its cells and status, quoting, UTF-8, rows on disk while the
// writer is open, appending after a cut-off row, write errors (a row that
// fails is cut off again), and a file removed or replaced while open.

#include "log/CsvLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

Q_DECLARE_METATYPE(Round)

class TestCsvLog : public QObject {
  Q_OBJECT

 private slots:
  void header();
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
  QTemporaryDir dir_;
};

namespace {

// A reading as the decoding gives it: "错误" is the module's error value.
RoundValue Value(const char* text) {
  const QString t = QString::fromUtf8(text);
  bool number = false;
  const double v = t.toDouble(&number);
  const bool error = t == QString::fromUtf8("错误");
  return {t, error ? std::optional<double>(-204.8) : number ? std::optional<double>(v) : std::nullopt, error};
}

Round MakeRound(const char* t1, const char* t2, const char* r1, const char* r2,
                Outcome temperatures = Outcome::Answered, Outcome resistances = Outcome::Answered) {
  Round r;
  r.at = QDateTime(QDate(2026, 12, 31), QTime(8, 0, 1, 250));
  r.values = {Value(t1), Value(t2), Value(r1), Value(r2)};
  r.temperatures = temperatures;
  r.resistances = resistances;
  return r;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

}  // namespace

void TestCsvLog::header() {
  QCOMPARE(CsvLine(LogColumns()),
           QByteArray("time,CH1 temperature,CH2 temperature,CH1 resistance,CH2 resistance,status\n"));
}

void TestCsvLog::rows_data() {
  QTest::addColumn<Round>("round");
  QTest::addColumn<QString>("line");
  const auto row = [](const char* name, const Round& r, const char* line) {
    QTest::newRow(name) << r << QString::fromUtf8(line);
  };
  row("all read", MakeRound("25", "21.5", "10000", "109.7312"), "2026-12-31T08:00:01.250,25,21.5,10000,109.7312,ok\n");
  row("hundredths", MakeRound("-12.34", "0.05", "110", "0"), "2026-12-31T08:00:01.250,-12.34,0.05,110,0,ok\n");
  row("error value CH2", MakeRound("25", "错误", "10000", "0"), "2026-12-31T08:00:01.250,25,错误,10000,0,错误\n");
  row("error value both", MakeRound("错误", "错误", "0", "0"), "2026-12-31T08:00:01.250,错误,错误,0,0,错误\n");
  row("no answer", MakeRound("", "", "", "", Outcome::NoAnswer, Outcome::NoAnswer),
      "2026-12-31T08:00:01.250,,,,,无应答\n");
  row("resistances without answer", MakeRound("25", "21.5", "", "", Outcome::Answered, Outcome::NoAnswer),
      "2026-12-31T08:00:01.250,25,21.5,,,无应答\n");
  row("exception and no answer", MakeRound("", "", "", "", Outcome::Exception, Outcome::NoAnswer),
      "2026-12-31T08:00:01.250,,,,,无应答 异常响应\n");
  row("exception, error value", MakeRound("错误", "25", "", "", Outcome::Answered, Outcome::Exception),
      "2026-12-31T08:00:01.250,错误,25,,,异常响应 错误\n");
}

void TestCsvLog::rows() {
  QFETCH(Round, round);
  QFETCH(QString, line);
  const QByteArray got = CsvLine(LogCells(round));
  QCOMPARE(QString::fromUtf8(got), line);
  QCOMPARE(got, line.toUtf8());  // UTF-8, no byte order mark
}

void TestCsvLog::quoting() {
  QCOMPARE(CsvLine({"a,b", "say \"hi\"", "two\nlines", "plain"}),
           QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",plain\n"));
}

void TestCsvLog::rowsAreInTheFileWhileOpen() {
  const QString path = dir_.filePath("open.csv");
  QFile::remove(path);
  CsvLog log;
  QVERIFY2(log.Open(path, CsvLog::Mode::Truncate), qPrintable(log.Error()));
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()));
  QVERIFY(log.Append(MakeRound("25", "错误", "10000", "0")));
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()) + CsvLine(LogCells(MakeRound("25", "错误", "10000", "0"))));
  QVERIFY(log.Append(MakeRound("", "", "", "", Outcome::NoAnswer, Outcome::NoAnswer)));
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  QCOMPARE(lines.size(), 4);
  QVERIFY(lines[2].endsWith(",,,,,无应答"));
  QVERIFY(log.IsOpen());
  QVERIFY(log.Error().isEmpty());
}

void TestCsvLog::appendKeepsWhatIsThere_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("after");  // before the new row
  const QByteArray header = CsvLine(LogColumns());
  const QByteArray old = "2026-12-30T23:59:59.000,25,25,10000,10000,ok\n";
  QTest::newRow("empty file") << QByteArray() << header;
  QTest::newRow("complete rows") << header + old << header + old;
  QTest::newRow("row cut short") << header + old + "2026-12-31T00:00:00.0" << header + old + "2026-12-31T00:00:00.0\n";
}

void TestCsvLog::appendKeepsWhatIsThere() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, after);
  const QString path = dir_.filePath("append.csv");
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(before);
  }
  CsvLog log;
  QVERIFY2(log.Open(path, CsvLog::Mode::Append), qPrintable(log.Error()));
  const Round r = MakeRound("25", "21.5", "10000", "109.7312");
  QVERIFY(log.Append(r));
  QCOMPARE(ReadAll(path), after + CsvLine(LogCells(r)));

  // Truncate starts afresh whatever was there.
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  QCOMPARE(ReadAll(path), CsvLine(LogColumns()));
}

void TestCsvLog::writeError_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("reason");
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
  QVERIFY(!log.Append(MakeRound("25", "25", "0", "0")));  // closed after the failure
}

void TestCsvLog::rowThatCannotBeWritten() {
#ifndef Q_OS_UNIX
  QSKIP("needs a file size limit");
#else
  // The disk fills up while logging: a file size limit just past the first row.
  const QString path = dir_.filePath("full.csv");
  CsvLog log;
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  const Round r = MakeRound("25", "21.5", "10000", "109.7312");
  QVERIFY(log.Append(r));
  const qint64 full = QFileInfo(path).size() + 10;
  rlimit old{};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(full);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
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
  QTemporaryDir folder;
  const QString path = folder.filePath("gone.csv");
  CsvLog log;
  QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
  const Round r = MakeRound("25", "21.5", "10000", "109.7312");
  QVERIFY(log.Append(r));
  if (how == "remove") QVERIFY(QFile::remove(path));
  if (how == "rename") QVERIFY(QFile::rename(path, folder.filePath("elsewhere.csv")));
  if (how == "replace") {
    QFile other(folder.filePath("other.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's\n");
    other.close();
    QVERIFY(std::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
  }
  if (how == "rmdir") QVERIFY(QDir(folder.path()).removeRecursively());
  QVERIFY(!log.Append(r));
  QVERIFY(!log.IsOpen());
  QVERIFY2(log.Error() == path + ": " + reason, qPrintable(log.Error()));
  if (how == "replace") QCOMPARE(ReadAll(path), QByteArray("someone else's\n"));
  if (how == "rename")
    QCOMPARE(ReadAll(folder.filePath("elsewhere.csv")), CsvLine(LogColumns()) + CsvLine(LogCells(r)));
#endif
}

QTEST_GUILESS_MAIN(TestCsvLog)
#include "test_CsvLog.moc"
