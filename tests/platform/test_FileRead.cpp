// A file the user names is read only when it is a regular file within the
// bound: a FIFO without a writer, /dev/zero behind a link or a folder is
// refused before a byte is read, and a file one byte too long is refused.

#include "platform/FileRead.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using platform::FileRead;

class TestFileRead : public QObject {
  Q_OBJECT

 private slots:
  void regularFileWithinTheBound_data();
  void regularFileWithinTheBound();
  void notRegularIsRefused_data();
  void notRegularIsRefused();
  void missingFileSaysWhy();
};

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path;
}

}  // namespace

void TestFileRead::regularFileWithinTheBound_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("limit");
  QTest::addColumn<bool>("read");

  QTest::newRow("empty") << 0 << 16 << true;
  QTest::newRow("at the limit") << 16 << 16 << true;
  QTest::newRow("a byte over") << 17 << 16 << false;
  QTest::newRow("far over") << 5000 << 16 << false;
  QTest::newRow("a bus file under the default") << 200000 << int(platform::kFileLimitBytes) << true;
}

void TestFileRead::regularFileWithinTheBound() {
  QFETCH(int, size);
  QFETCH(int, limit);
  QFETCH(bool, read);
  QTemporaryDir dir;
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  const QString path = Write(dir, QStringLiteral("f.json"), bytes);
  QVERIFY(!path.isEmpty());
  const FileRead r = platform::ReadFileBounded(path, limit);
  QCOMPARE(r.Ok(), read);
  if (read) {
    QCOMPARE(r.bytes, bytes);
  } else {
    QCOMPARE(r.fault, FileRead::Fault::TooLarge);
    QVERIFY(r.bytes.isEmpty());
    QVERIFY2(platform::FileReadError(r, limit).contains(QStringLiteral("16 B")), qPrintable(platform::FileReadError(r, limit)));
  }
}

void TestFileRead::notRegularIsRefused_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("folder") << "folder";
#ifndef _WIN32
  QTest::newRow("FIFO without a writer") << "fifo";
  QTest::newRow("link to /dev/zero") << "zero";
  QTest::newRow("/dev/null") << "null";
#endif
}

void TestFileRead::notRegularIsRefused() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("x.json"));
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.json")));
#ifndef _WIN32
  } else if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else if (kind == QLatin1String("zero")) {
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
  } else {
    path = QStringLiteral("/dev/null");
#endif
  }
  // A read that blocked (the FIFO) or never ended (/dev/zero) would hold the
  // test here until its time-out.
  const FileRead r = platform::ReadFileBounded(path);
  QCOMPARE(r.fault, FileRead::Fault::NotRegular);
  QVERIFY(r.bytes.isEmpty());
  QVERIFY(!platform::FileReadError(r).isEmpty());
}

void TestFileRead::missingFileSaysWhy() {
  QTemporaryDir dir;
  const FileRead r = platform::ReadFileBounded(dir.filePath(QStringLiteral("none.json")));
  QCOMPARE(r.fault, FileRead::Fault::CannotOpen);
  QVERIFY(!platform::FileReadError(r).isEmpty());
}

QTEST_GUILESS_MAIN(TestFileRead)
#include "test_FileRead.moc"
