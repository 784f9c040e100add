// The simulator on a real pseudo-terminal and on TCP (127.0.0.1), against
// plain termios and socket clients and against mbpoll. Each case waits a
// generous bounded time for bytes that must come, and checks that bytes that
// must not come did not, once the server has decided.

#include "sim/SimArgs.h"
#include "sim/SimServer.h"
#include "tests/sim/PtyClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>

#include <pty.h>

using namespace sim;

namespace {

// Runs the whole simulator against clients on a pseudo-terminal, on a device path and on TCP. A
// case builds its options, starts a server, sends frames from a client and compares the bytes that
// come back. Where silence is expected, many cases first wait for a counter in Stats, so that the
// silence is the server's decision and not its slowness. Cases about the bench and the reset
// window give the server a clock that the test moves, while those about line time, delays and
// restarts measure real time.
const Bytes kReadCh1 = HexFrame("01 03 00 28 00 01");
const Bytes kCh1Reply = HexFrame("01 03 02 00 FA");  // PT100 at 25.0

// Default options with the given line settings, or with the default ones if none are given. The
// order in CommSettings is station, baud code, parity, stop bits.
SimOptions Quick(CommSettings comm = {}) {
  SimOptions o;
  o.module.comm = comm;
  return o;
}

QString Text(const Bytes& b) { return QString::fromStdString(HexText(b)); }

// The servers are started on port 0, where the system picks a free port, so the port has to be
// read back from the path. QUrl gives -1 if there is none.
int PortOf(const SimServer& server) { return QUrl(QString::fromStdString(server.Path())).port(); }

}  // namespace

// A slot ending in _data fills the table for the slot of the same name. Server and clients are
// locals of the case, because a failed QVERIFY returns at once and the next case must start from a
// new server.
class TestSimServer : public QObject {
  Q_OBJECT
 private slots:
  void answersOnlyAtItsLineSettings_data();
  void answersOnlyAtItsLineSettings();
  void station0AndOtherStations();
  void restartSwitchesLineAfterItsEcho();
  void busOfModulesOnOneLine();
  void benchOnAMovedClock();
  void resetOnlyInsideTheWindow();
  void noiseSpoilsEveryNthReply();
  void replyWaitsForLineTimeAndDelay_data();
  void replyWaitsForLineTimeAndDelay();
  void pacedReplyComesByteByByte();
  void restartedModuleIsSilentForItsRestartTime();
  void stopsDuringAReplyAndStartsAgain();
  void servesADeviceAndSetsItAtRestart();
  void floodThenAGoodRequest();
  void rtuOverTcpClientsSideBySide();
  void floodingAndDeafClientsAreDropped_data();
  void floodingAndDeafClientsAreDropped();
  void modbusTcpFraming();
  void mbpollReadsTheModule_data();
  void mbpollReadsTheModule();
};

void TestSimServer::answersOnlyAtItsLineSettings_data() {
  // The module's settings are register codes: 5 is 9600, 6 is 19200 and 11 is 115200; parity 0, 1,
  // 2 is none, odd, even; stop 0 is one bit and 2 is two. The client's columns hold termios speeds
  // and plain values.
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("parity");
  QTest::addColumn<int>("stop");
  QTest::addColumn<int>("clientSpeed");
  QTest::addColumn<QChar>("clientParity");
  QTest::addColumn<int>("clientStop");
  QTest::addColumn<bool>("answered");

  QTest::newRow("9600 8N1") << 5 << 0 << 0 << int(B9600) << QChar('N') << 1 << true;
  // The unanswered rows differ from the module in one setting each, so that a check left out for
  // speed, parity or stop bits would show in its own row.
  QTest::newRow("client at 4800") << 5 << 0 << 0 << int(B4800) << QChar('N') << 1 << false;
  QTest::newRow("client odd, module none") << 5 << 0 << 0 << int(B9600) << QChar('O') << 1 << false;
  QTest::newRow("client none, module odd") << 5 << 1 << 0 << int(B9600) << QChar('N') << 1 << false;
  QTest::newRow("both odd") << 5 << 1 << 0 << int(B9600) << QChar('O') << 1 << true;
  QTest::newRow("client 2 stop bits, module 1") << 5 << 0 << 0 << int(B9600) << QChar('N') << 2 << false;
  QTest::newRow("client 1 stop bit, module 2") << 5 << 0 << 2 << int(B9600) << QChar('N') << 1 << false;
  QTest::newRow("19200 8E2") << 6 << 2 << 2 << int(B19200) << QChar('E') << 2 << true;
  QTest::newRow("115200 8N1") << 11 << 0 << 0 << int(B115200) << QChar('N') << 1 << true;
}

void TestSimServer::answersOnlyAtItsLineSettings() {
  QFETCH(int, baudCode);
  QFETCH(int, parity);
  QFETCH(int, stop);
  QFETCH(int, clientSpeed);
  QFETCH(QChar, clientParity);
  QFETCH(int, clientStop);
  QFETCH(bool, answered);
  SimServer server(Quick(CommSettings{1, std::uint16_t(baudCode), std::uint16_t(parity), std::uint16_t(stop)}));
  const std::string path = server.Start();
  QVERIFY2(!path.empty(), server.Error().c_str());

  PtyClient client;
  QVERIFY(client.Open(path, {static_cast<speed_t>(clientSpeed), clientParity.toLatin1(), clientStop}));
  QVERIFY(client.Send(kReadCh1));
  if (answered) {
    QCOMPARE(Text(client.Receive(kCh1Reply.size())), Text(kCh1Reply));
    QCOMPARE(server.Stats().replies, 1u);
  } else {
    // The counter comes first: once the mismatch is counted the server has read the request and
    // decided, and 50 ms are enough to see that nothing follows. Without it, silence could mean
    // that the request had not been read yet.
    QVERIFY(WaitUntil([&] { return server.Stats().lineMismatches == 1; }));
    QCOMPARE(client.Receive(1, 50).size(), std::size_t{0});
    QCOMPARE(server.Stats().replies, 0u);
  }
}

void TestSimServer::station0AndOtherStations() {
  SimServer server(Quick(CommSettings{7, 5, 0, 0}));
  const std::string path = server.Start();
  PtyClient client;
  QVERIFY(client.Open(path, {}));

  QVERIFY(client.Send(HexFrame("00 03 00 28 00 01")));
  // Asked as station 0, the module answers with its own address 07 in the reply.
  const Bytes reply = HexFrame("07 03 02 00 FA");
  QCOMPARE(Text(client.Receive(reply.size())), Text(reply));

  // kReadCh1 is addressed to station 1, and the module here is station 7. The line settings fit,
  // so this counts under notAnswered and not under lineMismatches.
  QVERIFY(client.Send(kReadCh1));
  QVERIFY(WaitUntil([&] { return server.Stats().notAnswered == 1; }));
  QCOMPARE(client.Receive(1, 50).size(), std::size_t{0});
}

void TestSimServer::restartSwitchesLineAfterItsEcho() {
  SimServer server;
  const std::string path = server.Start();
  PtyClient client;
  QVERIFY(client.Open(path, {}));

  const Bytes setBaud = HexFrame("01 06 00 1F 00 06");  // 19200
  QVERIFY(client.Send(setBaud));
  QCOMPARE(Text(client.Receive(setBaud.size())), Text(setBaud));
  // Writing the baud register stores the new code; the line stays as it is until a restart.
  QCOMPARE(server.ActiveComm().Baud(), 9600u);

  const Bytes restart = HexFrame("01 06 00 25 55 AA");
  QVERIFY(client.Send(restart));
  QCOMPARE(Text(client.Receive(restart.size())), Text(restart));  // still at 9600
  // The switch comes after the echo has gone out, so having the echo does not mean that it is
  // done. Sending before it would race with the server.
  QVERIFY(WaitUntil([&] { return server.ActiveComm().Baud() == 19200; }));

  // The client is still at 9600 while the module is at 19200: the same request that worked before
  // is now a mismatch.
  QVERIFY(client.Send(kReadCh1));
  QVERIFY(WaitUntil([&] { return server.Stats().lineMismatches == 1; }));
  QVERIFY(client.Set({B19200, 'N', 1}));
  QVERIFY(client.Send(kReadCh1));
  QCOMPARE(Text(client.Receive(kCh1Reply.size())), Text(kCh1Reply));
}

// Three modules from --modules and one from --module: each answers its own
// station with its own ID and readings, at its own line settings.
void TestSimServer::busOfModulesOnOneLine() {
  SimCommandLine command;
  std::string error;
  QVERIFY2(ParseCommandLine({"--modules", "3", "--module", "9:0x1234"}, command, error), error.c_str());
  SimServer server(command.options);
  // Three modules at stations 1 to 3, plus the one given as 9 with the ID 1234.
  QCOMPARE(server.ModuleCount(), std::size_t{4});
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {}));
  // Takes the module's place in the server's list, counted from 0, and not its station number:
  // id(0) belongs to station 1 and id(3) to station 9.
  const auto id = [&](int station) {
    return server.WithModule(static_cast<std::size_t>(station), [](SimulatedModule& m) { return m.HardwareId(); });
  };
  // QVERIFY cannot stand in a lambda that returns a value, so a failed send comes back as a text
  // of its own. It must differ from the empty text, which here means that the module was silent.
  const auto ask = [&](const std::string& request, std::size_t count, int ms = kAnswerWithinMs) {
    if (!client.Send(HexFrame(request))) return QString("not sent");
    return Text(client.Receive(count, ms));
  };
  // Builds the reply to a read of one register: 9 and 0x1234 give 09 03 02 12 34 and the CRC.
  const auto idReply = [](int station, std::uint16_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X 03 02 %02X %02X", station, value >> 8, value & 0xFF);
    return Text(HexFrame(text));
  };
  QCOMPARE(id(0), std::uint16_t{0x4B1D});
  QCOMPARE(id(3), std::uint16_t{0x1234});
  QCOMPARE(ask("01 03 00 21 00 01", 7), idReply(1, id(0)));
  QCOMPARE(ask("02 03 00 21 00 01", 7), idReply(2, id(1)));
  QCOMPARE(ask("03 03 00 21 00 01", 7), idReply(3, id(2)));
  QCOMPARE(ask("09 03 00 21 00 01", 7), idReply(9, 0x1234));
  QCOMPARE(ask("00 03 00 21 00 01", 7), idReply(1, id(0)));                 // the lowest station only
  QCOMPARE(ask("02 03 00 28 00 01", 7), Text(HexFrame("02 03 02 00 FC")));  // CH1 25.2 degrees
  // No module has station 4. The wait is cut to 100 ms, as nothing is expected.
  QCOMPARE(ask("04 03 00 21 00 01", 1, 100), QString());

  // Station 2 goes to 19200: it answers only there, station 1 only at 9600.
  QCOMPARE(ask("02 06 00 1F 00 06", 8), Text(HexFrame("02 06 00 1F 00 06")));
  QCOMPARE(ask("02 06 00 25 55 AA", 8), Text(HexFrame("02 06 00 25 55 AA")));
  // Asks the module itself, under WithModule, because the modules of one bus can be at different
  // speeds. Index 1 is station 2.
  QVERIFY(WaitUntil(
      [&] { return server.WithModule(1, [](SimulatedModule& m) { return m.ActiveComm().Baud(); }) == 19200; }));
  // Counted from here, so that the check below sees just the request sent at the wrong speed.
  const unsigned mismatches = server.Stats().lineMismatches;
  QCOMPARE(ask("02 03 00 21 00 01", 1, 100), QString());
  // Station 2 exists, so a request for it at the old speed counts as a line mismatch, not as one
  // for an unknown station.
  QCOMPARE(server.Stats().lineMismatches, mismatches + 1);
  QVERIFY(client.Set({B19200, 'N', 1}));
  QCOMPARE(ask("02 03 00 21 00 01", 7), idReply(2, id(1)));
  // The client is at 19200 now, where station 1, still at 9600, has to keep silent.
  QCOMPARE(ask("01 03 00 21 00 01", 1, 100), QString());
}

// A bench of two on a clock the test moves: the first module, set up and
// restarted, leaves 3 s later; a second later the next one comes at station 1
// with another ID; after it, silence.
void TestSimServer::benchOnAMovedClock() {
  // Atomic, because the test moves the clock while the server reads it from its own thread.
  std::atomic<std::int64_t> now{0};
  SimOptions options;
  // Two modules, with the first leaving 3000 ms after its restart.
  options.bench = BenchOptions{2, 3000};
  SimServer server(options, [&] { return now.load(); });
  std::mutex seen;
  std::vector<std::string> events;
  // The listener can be called from the server's thread while the test runs, so events is touched
  // under the mutex alone.
  server.SetListener([&](const Exchange& e) {
    std::lock_guard lock(seen);
    if (e.kind == Exchange::Kind::Event) events.push_back(e.note);
  });
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {}));
  const auto ask = [&](const std::string& request, std::size_t count, int ms = kAnswerWithinMs) {
    if (!client.Send(HexFrame(request))) return Bytes{};
    return client.Receive(count, ms);
  };
  std::set<std::uint16_t> ids;
  for (int turn = 0; turn < 2; ++turn) {
    const Bytes idReply = ask("01 03 00 21 00 01", 7);
    QCOMPARE(idReply.size(), std::size_t{7});
    ids.insert(static_cast<std::uint16_t>(idReply[3] << 8 | idReply[4]));
    // 001E is the station address: from the restart on the module is station 11, or 0B.
    QCOMPARE(ask("01 06 00 1E 00 0B", 8).size(), std::size_t{8});
    QCOMPARE(ask("01 06 00 25 55 AA", 8).size(), std::size_t{8});
    const Bytes atNew = ask("0B 03 00 21 00 01", 7);  // the same module at its new station
    QCOMPARE(atNew.size(), std::size_t{7});
    // Bytes 1 to 4 are function, byte count and ID. The address before them and the CRC after them
    // differ between stations 01 and 0B, so they are left out.
    QCOMPARE(Text(Bytes(atNew.begin() + 1, atNew.begin() + 5)), Text(Bytes(idReply.begin() + 1, idReply.begin() + 5)));
    // One millisecond short of the 3000 the module must still answer, and the next step puts the
    // clock exactly on the limit. Since the test moves the clock, the edge can be checked without
    // waiting for it.
    now += 2999;
    QCOMPARE(ask("0B 03 00 21 00 01", 7).size(), std::size_t{7});
    now += 1;
    // The module has left its new station, and the line below shows that its successor is not at
    // station 1 yet.
    QCOMPARE(ask("0B 03 00 21 00 01", 1, 100).size(), std::size_t{0});
    QCOMPARE(ask("01 03 00 21 00 01", 1, 100).size(), std::size_t{0});  // the next is being plugged in
    // Moves past the gap, so that the next module is there when the following turn asks station 1.
    // After the second turn no module is left.
    now += kBenchGapMs;
  }
  // A set keeps equal values once, so a size of 2 means that the two modules had different IDs.
  QCOMPARE(ids.size(), std::size_t{2});
  QCOMPARE(ask("01 03 00 21 00 01", 1, 100).size(), std::size_t{0});
  std::lock_guard lock(seen);
  QVERIFY(std::any_of(events.begin(), events.end(),
                      [](const std::string& e) { return e.find("all 2 modules done") != std::string::npos; }));
}

void TestSimServer::resetOnlyInsideTheWindow() {
  std::atomic<std::int64_t> now{0};
  SimServer server(Quick(CommSettings{9, 6, kParityEven, kStop2}), [&] { return now.load(); });
  const std::string path = server.Start();
  PtyClient client;
  QVERIFY(client.Open(path, {B19200, 'E', 2}));

  // 2500 ms after the start the window has closed, and the reset is refused with exception 03. The
  // request goes to station 0, and the reply carries the module's own address 9.
  now = 2500;
  QVERIFY(client.Send(HexFrame("00 06 01 09 5A A5")));
  const Bytes refused = HexFrame("09 86 03");
  QCOMPARE(Text(client.Receive(refused.size())), Text(refused));

  QVERIFY(client.Send(HexFrame("00 06 00 25 55 AA")));  // restart opens the window again
  QCOMPARE(client.Receive(8).size(), std::size_t{8});
  // The restart came with the clock at 2500, so this is 1500 ms after it. Counted from the start,
  // 4000 would be later than the moment just refused; the window must run from the restart.
  now = 4000;
  QVERIFY(client.Send(HexFrame("00 06 01 09 5A A5")));
  // The echo repeats register and guard, so that the tool can report the reset.
  const Bytes echo = HexFrame("09 06 01 09 5A A5");
  QCOMPARE(Text(client.Receive(echo.size())), Text(echo));
  // The echo above still went out at 19200 8E2; the factory settings take over after it.
  QVERIFY(WaitUntil([&] { return server.ActiveComm() == kFactoryComm; }));

  // Station 1 at 9600 8N1, as after the reset: the module no longer answers as station 9.
  QVERIFY(client.Set({B9600, 'N', 1}));
  QVERIFY(client.Send(kReadCh1));
  QCOMPARE(Text(client.Receive(kCh1Reply.size())), Text(kCh1Reply));
}

void TestSimServer::noiseSpoilsEveryNthReply() {
  SimOptions options;
  options.noiseEveryNth = 2;
  SimServer server(options);
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {}));
  QString pattern;
  for (int i = 0; i < 4; ++i) {
    QVERIFY(client.Send(kReadCh1));
    const Bytes reply = client.Receive(kCh1Reply.size());
    // A spoilt reply keeps its length, so receiving the full count works for good and bad replies
    // alike, and the CRC tells them apart.
    QCOMPARE(reply.size(), kCh1Reply.size());
    pattern += CrcOk(reply) ? 'o' : 'x';
  }
  // With every second reply spoilt, the counting starts at 1: the first reply is good and replies
  // 2 and 4 are bad.
  QCOMPARE(pattern, QStringLiteral("oxox"));
  QCOMPARE(server.Stats().spoilt, 2u);
}

void TestSimServer::replyWaitsForLineTimeAndDelay_data() {
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("speed");
  QTest::addColumn<int>("delayMs");
  QTest::addColumn<bool>("lineTime");
  QTest::addColumn<int>("atLeastMs");
  // 8 + 7 bytes of 10 bits at 1200 bit/s and the module's 3.5-character silence: 154 ms.
  QTest::newRow("line time at 1200") << 2 << int(B1200) << 0 << true << 154;
  // Line time is off here, so the 250 ms come from the delay option and not from the speed.
  QTest::newRow("delay alone") << 5 << int(B9600) << 250 << false << 250;
}

void TestSimServer::replyWaitsForLineTimeAndDelay() {
  QFETCH(int, baudCode);
  QFETCH(int, speed);
  QFETCH(int, delayMs);
  QFETCH(bool, lineTime);
  QFETCH(int, atLeastMs);
  SimOptions options = Quick(CommSettings{1, std::uint16_t(baudCode), 0, 0});
  options.replyDelayMs = delayMs;
  options.emulateLineTime = lineTime;
  SimServer server(options);
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {static_cast<speed_t>(speed), 'N', 1}));

  // Started before the request is sent, so that the time measured cannot be shorter than the
  // server's own wait. There is no upper limit, since a busy machine may add to it.
  QElapsedTimer elapsed;
  elapsed.start();
  QVERIFY(client.Send(kReadCh1));
  QCOMPARE(Text(client.Receive(kCh1Reply.size())), Text(kCh1Reply));
  QVERIFY2(elapsed.elapsed() >= atLeastMs, qPrintable(QString::number(elapsed.elapsed())));
}

// Paced, the reply's bytes come spread over its line time (7 x 9.2 ms at
// 1200 bit/s) and end when the whole reply would have; from the command line
// too. At its end (the default) they come at once.
void TestSimServer::pacedReplyComesByteByByte() {
  SimCommandLine command;
  std::string error;
  QVERIFY2(ParseCommandLine({"--baud", "1200", "--delivery", "paced"}, command, error), error.c_str());
  QCOMPARE(command.options.delivery, SimOptions::Delivery::Paced);
  // An unknown word must be refused. The server below is built from the same command, so the case
  // counts on a refused parse leaving the earlier options in place.
  QVERIFY(!ParseCommandLine({"--delivery", "soon"}, command, error));
  SimServer server(command.options);
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {B1200, 'N', 1}));
  QElapsedTimer elapsed;
  elapsed.start();
  QVERIFY(client.Send(kReadCh1));
  // Asking for one byte gives the moment the reply begins; the other six are collected afterwards
  // and added to it.
  const Bytes first = client.Receive(1);
  const qint64 firstAt = elapsed.elapsed();
  Bytes all = first;
  const Bytes rest = client.Receive(kCh1Reply.size() - first.size());
  all.insert(all.end(), rest.begin(), rest.end());
  QCOMPARE(Text(all), Text(kCh1Reply));
  // 8 + 7 bytes of 10 bits and the 3.5-character silence: 154 ms to the last.
  QVERIFY2(elapsed.elapsed() >= 154, qPrintable(QString::number(elapsed.elapsed())));
  // Six more bytes at about 9.2 ms each take some 55 ms. The limit of 30 leaves room for a first
  // byte that was read late, yet a reply delivered in one piece would fail it.
  QVERIFY2(elapsed.elapsed() - firstAt >= 30,
           qPrintable(QStringLiteral("%1 ms to the first, %2 to the last").arg(firstAt).arg(elapsed.elapsed())));
}

// Told a restart time, a module answers nothing that long after its restart,
// then as before.
void TestSimServer::restartedModuleIsSilentForItsRestartTime() {
  SimCommandLine command;
  std::string error;
  QVERIFY2(ParseCommandLine({"--restart-ms", "1500"}, command, error), error.c_str());
  QCOMPARE(command.options.restartMs, 1500);
  SimServer server(command.options);
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {}));
  const Bytes restart = HexFrame("01 06 00 25 55 AA");
  QVERIFY(client.Send(restart));
  QCOMPARE(Text(client.Receive(restart.size())), Text(restart));
  // The clock starts when the echo has been read, a little after the module went silent, so the
  // limit at the end is 1300 ms and not the full 1500.
  QElapsedTimer elapsed;
  elapsed.start();
  QVERIFY(client.Send(kReadCh1));
  // This request falls into the silent time and must not be answered later either: a late reply
  // would turn up in the reads that follow.
  QCOMPARE(client.Receive(kCh1Reply.size(), 300).size(), std::size_t{0});
  QVERIFY(WaitUntil(
      [&] {
        // Requests are repeated, since those sent during the silence are lost. One try lasts up to
        // 200 ms, and 5000 ms bound them together.
        if (!client.Send(kReadCh1)) return false;
        return Text(client.Receive(kCh1Reply.size(), 200)) == Text(kCh1Reply);
      },
      5000));
  QVERIFY2(elapsed.elapsed() >= 1300, qPrintable(QString::number(elapsed.elapsed())));
}

void TestSimServer::stopsDuringAReplyAndStartsAgain() {
  SimOptions options;
  // A minute is far longer than the case may take, so the reply is certain to be pending when Stop
  // is called.
  options.replyDelayMs = 60000;
  SimServer server(options);
  const std::string first = server.Start();
  PtyClient client;
  QVERIFY(client.Open(first, {}));
  QVERIFY(client.Send(kReadCh1));
  // Once the frame is counted, the server has the request and is waiting out its delay. A Stop
  // before that would not test anything.
  QVERIFY(WaitUntil([&] { return server.Stats().frames == 1; }));

  QElapsedTimer elapsed;
  elapsed.start();
  server.Stop();  // must not sit out the reply delay
  QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
  QVERIFY(!server.Running());
  // The pending reply is given up, not sent early.
  QCOMPARE(client.Receive(1, 50).size(), std::size_t{0});
  client.Close();

  // The same server object must start a second time. The path is taken anew and the old client
  // closed, as the new terminal need not have the old name.
  const std::string second = server.Start();
  QVERIFY2(!second.empty(), server.Error().c_str());
  QVERIFY(server.Running());
}

// A device path: here the slave side of a pty whose master side plays the tool.
void TestSimServer::servesADeviceAndSetsItAtRestart() {
  int master = -1;
  int slave = -1;
  QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256] = {};
  // The server opens the device by name, as it would a serial port. The test's own slave
  // descriptor stays open until it has done so, which keeps the pty from being without a slave in
  // between.
  QCOMPARE(::ttyname_r(slave, name, sizeof name), 0);
  PtyClient tool;
  tool.Adopt(master);
  SimServer server(Quick(CommSettings{1, 5, kParityOdd, kStop2}));
  QVERIFY2(server.StartOnDevice(name), server.Error().c_str());
  ::close(slave);
  // On Linux the master reports the settings that were made on the slave, so this shows how the
  // server set up the device. PARENB is not part of the comparison, since the pty driver clears
  // it; PARODD and CSTOPB are kept.
  const auto deviceAt = [master](speed_t speed, tcflag_t flags) {
    termios t{};
    return ::tcgetattr(master, &t) == 0 && ::cfgetospeed(&t) == speed && (t.c_cflag & (PARODD | CSTOPB)) == flags;
  };
  QVERIFY(deviceAt(B9600, PARODD | CSTOPB));

  QVERIFY(tool.Send(kReadCh1));
  QCOMPARE(Text(tool.Receive(kCh1Reply.size())), Text(kCh1Reply));
  // The baud code written with function 10 this time, one register and two data bytes; its echo
  // has start and count but no value.
  const Bytes setBaud = HexFrame("01 10 00 1F 00 01 02 00 07");  // 38400
  QVERIFY(tool.Send(setBaud));
  const Bytes echo = HexFrame("01 10 00 1F 00 01");
  QCOMPARE(Text(tool.Receive(echo.size())), Text(echo));
  // As on the pseudo-terminal, the write alone must leave the device at its old speed.
  QVERIFY(deviceAt(B9600, PARODD | CSTOPB));

  const Bytes restart = HexFrame("01 06 00 25 55 AA");
  QVERIFY(tool.Send(restart));
  QCOMPARE(Text(tool.Receive(restart.size())), Text(restart));
  // Speed changes with the restart while odd parity and two stop bits stay, as those registers
  // were not written.
  QVERIFY(WaitUntil([&] { return deviceAt(B38400, PARODD | CSTOPB); }));
  server.Stop();
}

// A flood of bytes that is no request is dropped; once it ends, the line is good again.
void TestSimServer::floodThenAGoodRequest() {
  SimServer server;
  PtyClient client;
  QVERIFY(client.Open(server.Start(), {}));
  constexpr std::size_t kTotal = 4 << 20;
  // Flood returns how much it wrote. All 4 MiB must have gone in, or the counts below would mean
  // nothing.
  QCOMPARE(Flood(client.Fd(), kTotal), kTotal);
  // A request sent while the simulator still takes in the flood is part of it; the next one after the pause is not.
  Bytes reply;
  // The reply is kept outside the lambda, so that the last try can be compared in full. Trying
  // again is needed because a request that joins the flood is dropped with it.
  QVERIFY(WaitUntil([&] {
    if (!client.Send(kReadCh1)) return false;
    reply = client.Receive(kCh1Reply.size(), 1000);
    return !reply.empty();
  }));
  QCOMPARE(Text(reply), Text(kCh1Reply));
  // One copy for both checks, so that they look at the same moment.
  const ServerStats stats = server.Stats();
  QVERIFY(stats.garbageRuns >= 1);
  QVERIFY2(stats.garbageBytes >= kTotal / 2, qPrintable(QString::number(stats.garbageBytes)));
}

void TestSimServer::rtuOverTcpClientsSideBySide() {
  SimServer server(Quick(CommSettings{7, 11, 0, 0}));
  // Port 0 lets the system choose, and false means RTU frames with their CRC, sent over TCP as
  // they are; true gives Modbus TCP, as in modbusTcpFraming.
  QVERIFY2(server.StartTcp("127.0.0.1", 0, false), server.Error().c_str());
  QVERIFY2(server.Path().rfind("tcp://127.0.0.1:", 0) == 0, server.Path().c_str());
  const int port = PortOf(server);
  QVERIFY(port > 0);
  const Bytes request = HexFrame("07 03 00 28 00 01");
  const Bytes reply = HexFrame("07 03 02 00 FA");

  TcpClient first;
  QVERIFY(first.Connect(port));
  QVERIFY(first.Send(request));
  QCOMPARE(Text(first.Receive(reply.size())), Text(reply));

  // The first stays connected and idle: the second is served all the same, then the first again.
  TcpClient second;
  QVERIFY(second.Connect(port));
  QVERIFY(second.Send(request));
  QCOMPARE(Text(second.Receive(reply.size())), Text(reply));
  QVERIFY(first.Send(request));
  QCOMPARE(Text(first.Receive(reply.size())), Text(reply));

  // Clients come and go while the others stay.
  for (int turn = 0; turn < 3; ++turn) {
    second.Close();
    QVERIFY(second.Connect(port));
    QVERIFY(second.Send(request));
    QCOMPARE(Text(second.Receive(reply.size())), Text(reply));
  }
  // Counts connections made, not those open now: the first, the second and its three reconnections
  // make five, though two are open.
  QCOMPARE(server.Stats().clients, 5u);
  QCOMPARE(server.Stats().lineMismatches, 0u);  // no line settings on TCP

  // Beyond kMaxClients one more is closed at once; those connected stay served.
  std::vector<std::unique_ptr<TcpClient>> more;
  // Starts at 2, since first and second are still connected and take two of the places.
  for (std::size_t i = 2; i < kMaxClients; ++i) {
    more.push_back(std::make_unique<TcpClient>());
    QVERIFY(more.back()->Connect(port));
  }
  // Connect can succeed before the server has accepted the connection. Waiting for the count makes
  // sure that the places are taken before the extra client comes.
  QVERIFY(WaitUntil([&] { return server.Stats().clients == 5u + kMaxClients - 2; }));
  TcpClient extra;
  // Connecting works even beyond the limit, because the system completes it ahead of the server;
  // the refusal shows as a close right after.
  QVERIFY(extra.Connect(port));
  QVERIFY(extra.ClosedByPeer());
  QVERIFY(more.back()->Send(request));
  QCOMPARE(Text(more.back()->Receive(reply.size())), Text(reply));
}

// A client that sends requests without reading its answers is dropped at
// once, with its memory; one that stops reading is dropped within a second;
// another client is answered meanwhile.
void TestSimServer::floodingAndDeafClientsAreDropped_data() {
  QTest::addColumn<bool>("modbusTcp");
  QTest::addColumn<bool>("flood");
  QTest::newRow("RTU flood of 4 MB") << false << true;
  QTest::newRow("Modbus TCP flood of 4 MB") << true << true;
  QTest::newRow("Modbus TCP, replies not read") << true << false;
}

void TestSimServer::floodingAndDeafClientsAreDropped() {
  QFETCH(bool, modbusTcp);
  QFETCH(bool, flood);
  SimOptions options = Quick(CommSettings{1, 11, 0, 0});
  // Without line time the server answers as fast as it can, so replies pile up quickly for a
  // client that does not read them.
  options.emulateLineTime = false;
  SimServer server(options);
  QVERIFY2(server.StartTcp("127.0.0.1", 0, modbusTcp), server.Error().c_str());
  const int port = PortOf(server);
  const Bytes rtu = HexFrame("01 03 00 28 00 01");
  const Bytes adu = HexBytes("00 01 00 00 00 06 01 03 00 28 00 01");
  const Bytes request = modbusTcp ? adu : rtu;
  const Bytes reply = modbusTcp ? HexBytes("00 01 00 00 00 05 01 03 02 00 FA") : HexFrame("01 03 02 00 FA");

  TcpClient bad;
  QVERIFY(bad.Connect(port));
  // Small buffers on its side, so that unread replies back up at the server quickly.
  const int small = 4096;
  ::setsockopt(bad.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Both are shared with the sender thread: stop tells it to end, and sent is read by the test
  // after the join.
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> sent{0};
  std::thread sender([&] {
    Bytes many;
    while (many.size() < 4096 - request.size()) many.insert(many.end(), request.begin(), request.end());
    ::fcntl(bad.Fd(), F_SETFL, ::fcntl(bad.Fd(), F_GETFL) | O_NONBLOCK);
    // Ends when the test says so, when 4 MiB have been sent, or by a return once the server has
    // closed the connection. The requests sent singly would take minutes to reach that total, at
    // 12 bytes and at least 1 ms each.
    while (!stop && sent < (4u << 20)) {
      if (!flood) {
        // Requests one at a time, a little apart, as a master that has stopped reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test program. EAGAIN means that the buffers are full, which is what this
        // client is meant to bring about.
        if (::send(bad.Fd(), request.data(), request.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) return;
        sent += request.size();
        continue;
      }
      // The socket does not block, so a send may take part of the buffer; what it took is added to
      // sent, and a full buffer is tried again after 1 ms.
      const ssize_t n = ::send(bad.Fd(), many.data(), many.size(), MSG_NOSIGNAL);
      if (n > 0)
        sent += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        return;  // dropped
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  TcpClient good;
  QVERIFY(good.Connect(port));
  QElapsedTimer since;
  since.start();
  QVERIFY(WaitUntil([&] { return server.Stats().dropped == 1; }, 5000));
  // Taken before the good client's exchange, so that its time is not counted in.
  const qint64 droppedAfter = since.elapsed();
  QVERIFY(good.Send(request));
  QCOMPARE(Text(good.Receive(reply.size())), Text(reply));
  // Has to come before the join, because a sender that was not cut off would otherwise go on up to
  // its 4 MiB.
  stop = true;
  sender.join();
  // Within a second of its first request; the flood long before its 4 MB were sent.
  QVERIFY2(droppedAfter < 1500, qPrintable(QString::number(droppedAfter)));
  // Less than the full 4 MiB proves that the sender was cut off on the way. The slow row never
  // gets near that figure, so the check would say nothing there.
  if (flood) QVERIFY2(sent < (4u << 20), qPrintable(QString::number(sent)));
  QCOMPARE(server.Stats().clients, 2u);
}

void TestSimServer::modbusTcpFraming() {
  SimServer server(Quick(CommSettings{7, 5, 0, 0}));
  QVERIFY2(server.StartTcp("127.0.0.1", 0, true), server.Error().c_str());
  QVERIFY2(server.Path().rfind("modbus-tcp://127.0.0.1:", 0) == 0, server.Path().c_str());
  TcpClient client;
  QVERIFY(client.Connect(PortOf(server)));

  // Two requests in one segment, their transaction ids echoed; unit 0 is
  // answered with the module's own address; another unit gets silence.
  QVERIFY(
      client.Send(HexBytes("01 02 00 00 00 06 07 03 00 28 00 01 "
                           "01 03 00 00 00 06 00 03 00 21 00 01 "
                           "01 04 00 00 00 06 05 03 00 28 00 01")));
  // Two replies of 11 bytes, in the order of the requests. The first has CH1's 250 tenths, the
  // second the ID 4B1D, with unit 07 although 00 was asked.
  const Bytes answers = HexBytes("01 02 00 00 00 05 07 03 02 00 FA 01 03 00 00 00 05 07 03 02 4B 1D");
  QCOMPARE(Text(client.Receive(answers.size())), Text(answers));
  // The request for unit 5 is the last of the three, so once it is counted the others have been
  // dealt with too, and any further bytes would be wrong.
  QVERIFY(WaitUntil([&] { return server.Stats().notAnswered == 1; }));
  QCOMPARE(client.Receive(1, 50).size(), std::size_t{0});

  // An exception as an ADU: the length 3 covers unit, function 83 and code 02, and the id FFFF
  // comes back unchanged.
  const Bytes notHeld = HexBytes("FF FF 00 00 00 03 07 83 02");
  QVERIFY(client.Send(HexBytes("FF FF 00 00 00 06 07 03 00 24 00 01")));
  QCOMPARE(Text(client.Receive(notHeld.size())), Text(notHeld));

  // A header that is not Modbus TCP leaves no way to find the next ADU: the connection ends.
  QVERIFY(client.Send(HexBytes("00 05 00 01 00 06 07 03 00 28 00 01")));
  QVERIFY(client.ClosedByPeer());
  // The bad header ends one connection, not the server: a new client starts with a clean stream
  // and is answered.
  TcpClient again;
  QVERIFY(again.Connect(PortOf(server)));
  QVERIFY(again.Send(HexBytes("00 06 00 00 00 06 07 03 00 28 00 01")));
  const Bytes answer = HexBytes("00 06 00 00 00 05 07 03 02 00 FA");
  QCOMPARE(Text(again.Receive(answer.size())), Text(answer));
}

void TestSimServer::mbpollReadsTheModule_data() {
  QTest::addColumn<bool>("tcp");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("expected");
  // mbpoll counts references from 1: register 0x0028 is reference 41.
  const QStringList tenths{"-t", "4", "-r", "41", "-c", "1"};
  // One 32-bit value from two registers, where -B puts the high word first. Reference 683 is
  // register 682, and -1250 hundredths are -12.5 degrees.
  const QStringList hundredths{"-t", "4:int", "-B", "-r", "683", "-c", "1"};
  QTest::newRow("RTU: CH1 tenths") << false << tenths << "[41]: \t253";
  QTest::newRow("RTU: CH2 hundredths, high word first") << false << hundredths << "[683]: \t-1250";
  // Leaves out -t, since 16-bit holding registers are mbpoll's default.
  QTest::newRow("Modbus TCP: CH1 tenths") << true << QStringList{"-r", "41", "-c", "1"} << "[41]: \t253";
  QTest::newRow("Modbus TCP: CH2 hundredths") << true << hundredths << "[683]: \t-1250";
}

void TestSimServer::mbpollReadsTheModule() {
  const QString mbpoll = QStringLiteral("/usr/bin/mbpoll");
  // QSKIP leaves the function, so a machine without mbpoll reports the row as skipped and not as
  // failed.
  if (!QFile::exists(mbpoll)) QSKIP("mbpoll is not installed");
  QFETCH(bool, tcp);
  QFETCH(QStringList, args);
  QFETCH(QString, expected);
  SimOptions options;
  // Values other than the defaults, so that 253 and -1250 can come from nowhere but these options.
  // The second is below zero to check the sign over two registers.
  options.module.channels[0].temperature = 25.3;
  options.module.channels[1] = ChannelOptions{-12.5, SensorType::Pt1000, true, 0};
  SimServer server(options);
  QStringList line;
  if (tcp) {
    QVERIFY2(server.StartTcp("127.0.0.1", 0, true), server.Error().c_str());
    // The -1 makes mbpoll poll once and exit; otherwise it would repeat until the wait below runs
    // out.
    line = QStringList{"-m", "tcp", "-a", "1", "-1"} + args +
           QStringList{"127.0.0.1", "-p", QString::number(PortOf(server))};
  } else {
    const std::string path = server.Start();
    // Speed and parity are given because mbpoll's own defaults, 19200 and even, would not match
    // the module's 9600 8N1.
    line = QStringList{"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-1", "-o", "2"} + args +
           QStringList{QString::fromStdString(path)};
  }

  // Clients in turn: each gets its answer.
  for (int turn = 0; turn < (tcp ? 2 : 1); ++turn) {
    QProcess process;
    process.start(mbpoll, line);
    // False if mbpoll could not be started as well as when it takes more than 20 s.
    QVERIFY(process.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Checked before the exit code, so that a failure prints what mbpoll said, errors included.
    QVERIFY2(out.contains(expected), qPrintable(out + process.readAllStandardError()));
    QCOMPARE(process.exitCode(), 0);
  }
}

QTEST_GUILESS_MAIN(TestSimServer)
#include "test_SimServer.moc"
