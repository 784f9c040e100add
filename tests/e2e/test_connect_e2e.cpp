// tavrin-tool itself during a network connect that is never answered (a
// listener on 127.0.0.1 with a full queue), "打开"'s or a detection's (F5):
// SIGTERM ends it at once, not when the connect gives up.

#include "../fakes/FullListener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// A connect of this process's children to `port` waits for its answer
// (SYN_SENT in /proc/net/tcp).
bool ConnectPending(quint16 port) {
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) return false;
  const QByteArray remote = QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> cells = line.simplified().split(' ');
    if (cells.size() > 3 && cells[2].endsWith(remote) && cells[3] == "02") return true;
  }
  return false;
}

}  // namespace

class TestConnectE2E : public QObject {
  Q_OBJECT
 private slots:
  void terminatedWhileConnecting_data();
  void terminatedWhileConnecting();
};

void TestConnectE2E::terminatedWhileConnecting_data() {
  QTest::addColumn<QString>("start");  // what begins the connect once the window is up
  QTest::addColumn<int>("afterMs");    // from the connect's start to SIGTERM
  QTest::newRow("打开") << "--open" << 0;
  QTest::newRow("F5") << "--detect" << 0;
  // Around the connect's own 3 s time-out, where the attempt gives up and
  // the window goes on: the signal may meet either side of it.
  for (const int ms : {2950, 3020, 3100}) {
    QTest::addRow("打开, %d ms in", ms) << "--open" << ms;
    QTest::addRow("F5, %d ms in", ms) << "--detect" << ms;
  }
}

void TestConnectE2E::terminatedWhileConnecting() {
  QFETCH(QString, start);
  QFETCH(int, afterMs);
  FullListener full;
  QVERIFY(full.port() != 0);
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess tool;
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral(TAVRIN_TOOL_PATH),
             {"--port", QStringLiteral("1=tcp://127.0.0.1:%1").arg(full.port()), start});
  QVERIFY(tool.waitForStarted());
  // After the splash, "打开" or F5 is pressed and the connect begins.
  QElapsedTimer clock;
  clock.start();
  while (!ConnectPending(full.port()) && clock.elapsed() < 20000 && tool.state() == QProcess::Running) QTest::qWait(10);
  QVERIFY2(ConnectPending(full.port()), qPrintable(QString::fromLocal8Bit(tool.readAllStandardError())));
  if (afterMs > 0) QTest::qWait(afterMs);
  ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
  clock.restart();
  QVERIFY(tool.waitForFinished(10000));
  const qint64 took = clock.elapsed();
  QVERIFY2(tool.exitStatus() == QProcess::NormalExit, qPrintable(QString::fromLocal8Bit(tool.readAllStandardError())));
  QCOMPARE(tool.exitCode(), 0);
  // The connect's own time-out is 3 s; a loaded machine is given a margin
  // over the 50 ms slice.
  QVERIFY2(took < 1500, qPrintable(QStringLiteral("%1 ms").arg(took)));
  qInfo("ended %lld ms after SIGTERM", static_cast<long long>(took));
}

QTEST_GUILESS_MAIN(TestConnectE2E)
#include "test_connect_e2e.moc"
