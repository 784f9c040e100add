// The tavrin-sim program: its refusals, a run on a linked pty that a signal
// ends cleanly, a flood it outlives and a signal that ends it during one, and
// Modbus TCP for mbpoll.

#include "tests/sim/PtyClient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Runs the built simulator as a child process and judges it from outside: by its exit status, its
// output and the bytes it answers. The tests that serve share one order of steps: start the
// program, wait until its first line or its link shows that it is ready, talk to it as a client,
// send SIGTERM and expect exit code 0. Output read from a process is gone from it, so these tests
// gather it in one string that later checks search again. Waits have limits, so a program that
// hangs fails the test instead of stopping the run.
class TestTavrinSim : public QObject {
  Q_OBJECT
 private slots:
  void badOptions_data();
  void badOptions();
  void servesALinkUntilTerminated();
  void outlivesAFloodAndEndsDuringOne();
  void endsOnASignalWhileItsLogIsStuck();
  void servesModbusTcpToClientsInTurn();
};

namespace {

// Everything the program has printed so far, waiting until `until` shows up.
bool ReadUntil(QProcess& process, QString& out, const QString& until) {
  // The text is added to out and never cleared, so a match may span two reads, and a text that
  // arrived during an earlier call is found at once. The 50 ms wait also lets QProcess take in
  // data, since no event loop is running here.
  return WaitUntil([&] {
    process.waitForReadyRead(50);
    out += QString::fromLocal8Bit(process.readAllStandardOutput());
    return out.contains(until);
  });
}

}  // namespace

void TestTavrinSim::badOptions_data() {
  QTest::addColumn<QStringList>("args");
  // A part of the expected error text, searched for in stderr, so the wording around it may
  // change.
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown option '--bogus'";
  QTest::newRow("rate the module lacks") << QStringList{"--baud", "14400"} << "--baud '14400'";
  QTest::newRow("parity") << QStringList{"--parity", "mark"} << "--parity 'mark': expected none, odd or even";
  QTest::newRow("stop bits") << QStringList{"--stop", "1.5"} << "--stop '1.5'";
  QTest::newRow("station 0") << QStringList{"--address", "0"} << "--address '0'";
  QTest::newRow("sensor") << QStringList{"--sensor2=pt500"} << "--sensor2 'pt500'";
  QTest::newRow("temperature not a number") << QStringList{"--temp1", "warm"} << "--temp1 'warm'";
  QTest::newRow("missing value") << QStringList{"--delay"} << "--delay needs";
  QTest::newRow("noise above 1") << QStringList{"--noise", "1.5"} << "--noise '1.5'";
  QTest::newRow("port and link") << QStringList{"--port", "/dev/null", "--link", "/tmp/x"} << "exclude each other";
  QTest::newRow("tcp and link") << QStringList{"--tcp", "127.0.0.1:0", "--link", "/tmp/x"} << "exclude each other";
  QTest::newRow("tcp without a port") << QStringList{"--tcp", "localhost"} << "--tcp 'localhost': expected HOST:PORT";
  // 65536 is one more than a 16-bit port number can hold.
  QTest::newRow("tcp port too high") << QStringList{"--tcp", "127.0.0.1:65536"} << "--tcp '127.0.0.1:65536'";
  QTest::newRow("no modules") << QStringList{"--modules", "0"} << "--modules '0'";
  // Nine modules from station 240 would take 240 to 248, one past the last station.
  QTest::newRow("modules past 247") << QStringList{"--address", "240", "--modules", "9"} << "goes past station 247";
  QTest::newRow("module station 248") << QStringList{"--module", "248"} << "--module '248'";
  // 0x10000 needs 17 bits, and the module ID is a single 16-bit register.
  QTest::newRow("module ID too big") << QStringList{"--module", "4:0x10000"} << "--module '4:0x10000'";
  QTest::newRow("module ID empty") << QStringList{"--module", "4:"} << "--module '4:'";
  // Three modules from the default address 1 take stations 1, 2 and 3, so the extra module at 3
  // clashes.
  QTest::newRow("a station twice") << QStringList{"--modules", "3", "--module", "3:7"} << "station 3 twice";
  QTest::newRow("bench and a bus") << QStringList{"--bench", "2", "--modules", "2"} << "--bench excludes";
  QTest::newRow("bench at another rate") << QStringList{"--bench", "2", "--baud", "19200"} << "factory-fresh";
  QTest::newRow("bench leave negative") << QStringList{"--bench-leave", "-1"} << "--bench-leave '-1'";
  QTest::newRow("modbus-tcp alone") << QStringList{"--modbus-tcp"} << "--modbus-tcp needs --tcp HOST:PORT";
}

void TestTavrinSim::badOptions() {
  QFETCH(QStringList, args);
  QFETCH(QString, message);
  QProcess process;
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM), args);
  // If the program accepted the options it would go on serving, and this wait would run out and
  // fail the row.
  QVERIFY(process.waitForFinished(5000));
  QCOMPARE(process.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  QVERIFY2(err.contains(message), qPrintable(err));
  // Nothing on stdout means that the options were refused before the program announced that it was
  // serving.
  QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestTavrinSim::servesALinkUntilTerminated() {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("module"));
  QProcess process;
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM),
                {"--link", link, "--baud", "19200", "--address", "3", "--temp1", "21.5"});
  QVERIFY(process.waitForStarted(5000));
  QVERIFY(process.waitForReadyRead(5000));
  QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
  QVERIFY2(out.startsWith("serving " + link + " -> /dev/"), qPrintable(out));
  QVERIFY2(out.contains("at 19200 8N1, address 3"), qPrintable(out));
  QVERIFY(QFileInfo(link).isSymLink());

  PtyClient client;
  QVERIFY(client.Open(link.toStdString(), {B19200, 'N', 1}));
  QVERIFY(client.Send(HexFrame("03 03 00 28 00 01")));
  // Station 3, function 3, two data bytes: 0x00D7 is 215 tenths, the 21.5 degrees given by
  // --temp1.
  const sim::Bytes reply = HexFrame("03 03 02 00 D7");
  QCOMPARE(client.Receive(reply.size(), 2000), reply);
  client.Close();

  // Each request and reply is logged in hex behind a timestamp.
  QVERIFY(WaitUntil([&] {
    process.waitForReadyRead(50);
    out += QString::fromLocal8Bit(process.readAllStandardOutput());
    return out.contains(" tx ");
  }));
  // The space after the last data byte is part of the pattern: the logged frame goes on with its
  // checksum.
  QVERIFY2(out.contains(QRegularExpression(R"(\d\d:\d\d:\d\d\.\d\d\d rx 03 03 00 28 00 01 )")), qPrintable(out));
  QVERIFY2(out.contains(QString::fromStdString(" tx " + sim::HexText(reply))), qPrintable(out));

  process.terminate();  // SIGTERM
  QVERIFY(process.waitForFinished(5000));
  // NormalExit means that the program handled SIGTERM and returned; dying from the signal would be
  // reported as CrashExit.
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
  // exists() follows a link, so it is also false for one left dangling once the pty is gone.
  // isSymLink looks at the link itself and catches that case.
  QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestTavrinSim::outlivesAFloodAndEndsDuringOne() {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("module"));
  QProcess process;
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM), {"--link", link});
  QString out;
  QVERIFY(ReadUntil(process, out, "serving "));

  PtyClient client;
  QVERIFY(client.Open(link.toStdString(), {}));
  constexpr std::size_t kTotal = 4 << 20;
  // 4 MiB. The full count can be written only if the program keeps reading, as a pty buffers far
  // less.
  QCOMPARE(Flood(client.Fd(), kTotal), kTotal);
  const sim::Bytes request = HexFrame("01 03 00 28 00 01");
  const sim::Bytes reply = HexFrame("01 03 02 00 FA");
  // The first request may run into the tail of the flood and be dropped with it, so it is sent
  // again until a correct reply arrives.
  QVERIFY(WaitUntil([&] { return client.Send(request) && client.Receive(reply.size(), 1000) == reply; }));

  // The flood is one line of the log, and no line is long.
  QVERIFY(ReadUntil(process, out, " tx "));
  QVERIFY2(out.contains(QRegularExpression(R"(-- no reply: garbage: \d+ bytes without a pause)")), qPrintable(out));
  for (const QString& line : out.split('\n')) QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));

  // Shared between this thread and the flooding one, hence atomic: stop tells the flood to end,
  // and flooded reports how far it has got.
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> flooded{0};
  std::thread flood([&] { Flood(client.Fd(), SIZE_MAX, &stop, &flooded); });
  // Far more than the pty holds: the program is busy taking it in.
  const bool busy = WaitUntil([&] { return flooded.load() > (1u << 20); });
  process.terminate();  // SIGTERM
  // Results are kept in variables and checked after the join. A failing QVERIFY returns at once,
  // and destroying a std::thread that is still joinable ends the whole test program.
  const bool ended = process.waitForFinished(5000);
  stop = true;
  flood.join();
  QVERIFY(busy);
  QVERIFY(ended);
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
  QVERIFY(QString::fromLocal8Bit(process.readAllStandardOutput()).contains("stopped"));
}

// Nobody reads the program's output (its log and its errors in one pipe):
// once the pipe is full its server thread blocks in the log, and a signal
// must end the program all the same, as asked (exit 0), saying nothing more
// into the pipe that would hold it.
void TestTavrinSim::endsOnASignalWhileItsLogIsStuck() {
  QTemporaryDir dir;
  const std::string link = dir.filePath(QStringLiteral("module")).toStdString();
  // A bare pipe and posix_spawn instead of QProcess, which would read the output while it waits
  // and so keep the pipe from filling.
  int out[2];
  QCOMPARE(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  // The child gives up its copy of the read end, so this test holds the only one and the child
  // writes into a pipe it cannot read.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = TAVRIN_SIM_PROGRAM;
  std::string linkOption = "--link", noLineTime = "--no-line-time";
  // argv takes pointers to writable characters and must end with a null pointer. The strings
  // behind it have to live until posix_spawn returns.
  char* argv[] = {program.data(), linkOption.data(), const_cast<char*>(link.c_str()), noLineTime.data(), nullptr};
  pid_t pid = 0;
  QCOMPARE(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The output must stay unread, so the link appearing is the sign that the program is ready.
  QVERIFY(WaitUntil([&] { return QFileInfo(QString::fromStdString(link)).isSymLink(); }));

  PtyClient client;
  QVERIFY(client.Open(link, {}));
  // The reply is 7 bytes: five of header and data, then the two checksum bytes.
  const sim::Bytes request = HexFrame("01 03 00 28 00 01");
  // Each exchange logs two lines; the pipe holds some hundreds of them.
  int answered = 0;
  while (answered < 100000 && client.Send(request) && client.Receive(7, 1000).size() == 7) ++answered;
  // The loop ends at the first exchange without a full reply. More than 10 answers show that the
  // program was serving before it got stuck; reaching 100000 would mean that the pipe never
  // filled.
  QVERIFY2(answered > 10, qPrintable(QString::number(answered)));
  QVERIFY(answered < 100000);

  ::kill(pid, SIGTERM);
  int status = 0;
  // WNOHANG keeps the wait a poll, so a program that ignores the signal cannot hang the test. It
  // is then killed and reaped below, before any check can return early.
  const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  // The read end was closed only after the child had ended: closing it sooner would make the
  // blocked write fail and free the very thread that has to stay stuck.
  QVERIFY(ended);
  QVERIFY(WIFEXITED(status));
  QCOMPARE(WEXITSTATUS(status), 0);
  QVERIFY(!QFileInfo(QString::fromStdString(link)).isSymLink());
}

void TestTavrinSim::servesModbusTcpToClientsInTurn() {
  const QString mbpoll = QStringLiteral("/usr/bin/mbpoll");
  if (!QFile::exists(mbpoll)) QSKIP("mbpoll is not installed");
  QProcess process;
  // Port 0 lets the system choose a free port, so the number has to be taken from the program's
  // first line.
  process.start(QStringLiteral(TAVRIN_SIM_PROGRAM), {"--tcp", "127.0.0.1:0", "--modbus-tcp", "--temp1", "21.5"});
  QString out;
  // Waiting for the line end makes sure that the port number has arrived whole.
  QVERIFY(ReadUntil(process, out, "\n"));
  const QRegularExpressionMatch serving =
      QRegularExpression(R"(^serving modbus-tcp://127\.0\.0\.1:(\d+) at 9600 8N1, address 1)").match(out);
  QVERIFY2(serving.hasMatch(), qPrintable(out));
  const QString port = serving.captured(1);

  // The second turn shows that the server takes a new client after the first has gone.
  for (int turn = 0; turn < 2; ++turn) {
    QProcess client;
    // mbpoll counts registers from 1, so 41 is protocol address 40, or 0x0028, CH1's tenths. -1
    // makes it poll once and exit.
    client.start(mbpoll, {"-m", "tcp", "-a", "1", "-r", "41", "-c", "1", "-1", "127.0.0.1", "-p", port});
    QVERIFY(client.waitForFinished(20000));
    const QString answer = QString::fromLocal8Bit(client.readAllStandardOutput());
    QVERIFY2(answer.contains("[41]: \t215"), qPrintable(answer + client.readAllStandardError()));
    QCOMPARE(client.exitCode(), 0);
  }
  // A Modbus TCP frame: transaction 1, protocol 0, then length 5 for the unit and the four bytes
  // 03 02 00 D7. There is no checksum as on the serial line.
  QVERIFY(ReadUntil(process, out, " tx 00 01 00 00 00 05 01 03 02 00 D7"));
  QCOMPARE(out.count(QRegularExpression("-- client 127\\.0\\.0\\.1:\\d+ connected")), 2);

  process.terminate();
  QVERIFY(process.waitForFinished(5000));
  QCOMPARE(process.exitCode(), 0);
}

// The QCoreApplication made by this main is what the QProcess objects in the tests rely on.
QTEST_GUILESS_MAIN(TestTavrinSim)
#include "test_TavrinSim.moc"
