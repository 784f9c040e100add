// The tavrin-sim program: its refusals, and one run on a linked pty that a
// signal ends cleanly.

#include "tests/sim/PtyClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the simulator as a child process and judges it from outside, by exit code, output streams
// and the serial link it creates. The refusal test is data-driven: each row supplies an argument
// list and a fragment of the expected error. The serving test goes through one whole life in
// order: start, announcement, one exchange over the link, log check, termination and cleanup.
class TestTavrinSim : public QObject {
  Q_OBJECT
 private slots:
  void badOptions_data();
  void badOptions();
  void servesALinkUntilTerminated();
};

void TestTavrinSim::badOptions_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown option '--bogus'";
  QTest::newRow("rate the module lacks") << QStringList{"--baud", "14400"} << "--baud '14400'";
  QTest::newRow("parity") << QStringList{"--parity", "mark"} << "--parity 'mark': expected none, odd or even";
  QTest::newRow("stop bits") << QStringList{"--stop", "1.5"} << "--stop '1.5'";
  QTest::newRow("station 0") << QStringList{"--address", "0"} << "--address '0'";
  // This row also covers the --name=value spelling; the other rows with a value pass it as a
  // separate argument.
  QTest::newRow("sensor") << QStringList{"--sensor2=pt500"} << "--sensor2 'pt500'";
  QTest::newRow("temperature not a number") << QStringList{"--temp1", "warm"} << "--temp1 'warm'";
  QTest::newRow("missing value") << QStringList{"--delay"} << "--delay needs";
  QTest::newRow("noise above 1") << QStringList{"--noise", "1.5"} << "--noise '1.5'";
  QTest::newRow("port and link") << QStringList{"--port", "/dev/null", "--link", "/tmp/x"} << "exclude each other";
}

void TestTavrinSim::badOptions() {
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  QProcess process;
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM), args);
  QVERIFY(process.waitForFinished(5000));
  QCOMPARE(process.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  // A substring match, so rows need to hold only the telling part of the message.
  QVERIFY2(err.contains(message), qPrintable(err));
  QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestTavrinSim::servesALinkUntilTerminated() {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("module"));
  QProcess process;
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM),
                {"--link", link, "--baud", "19200", "--address", "3", "--temp1", "21.5"});
  QVERIFY(process.waitForStarted(5000));
  // The announcement is awaited before the link is touched, since a started process may not have
  // created it yet.
  QVERIFY(process.waitForReadyRead(5000));
  QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
  QVERIFY2(out.startsWith("serving " + link + " -> /dev/"), qPrintable(out));
  QVERIFY2(out.contains("at 19200 8N1, address 3"), qPrintable(out));
  QVERIFY(QFileInfo(link).isSymLink());

  PtyClient client;
  QVERIFY(client.Open(link.toStdString(), {B19200, 'N', 1}));
  QVERIFY(client.Send(HexFrame("03 03 00 28 00 01")));
  // The data bytes 00 D7 are 215, which is the 21.5 given to --temp1 in tenths.
  const sim::Bytes reply = HexFrame("03 03 02 00 D7");
  QCOMPARE(client.Receive(reply.size(), 2000), reply);
  client.Close();

  // Each request and reply is logged in hex behind a timestamp.
  QVERIFY(WaitUntil([&] {
    process.waitForReadyRead(50);
    // Output can arrive in pieces, so it is appended to what was read before.
    out += QString::fromLocal8Bit(process.readAllStandardOutput());
    return out.contains(" tx ");
  }));
  QVERIFY2(out.contains(QRegularExpression(R"(\d\d:\d\d:\d\d\.\d\d\d rx 03 03 00 28 00 01 )")), qPrintable(out));
  QVERIFY2(out.contains(QString::fromStdString(" tx " + sim::HexText(reply))), qPrintable(out));

  process.terminate();  // SIGTERM
  QVERIFY(process.waitForFinished(5000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to prove the
  // link itself is gone.
  QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestTavrinSim)
#include "tst_TavrinSim.moc"
