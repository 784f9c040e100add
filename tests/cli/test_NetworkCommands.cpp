// The command line over the network lines and its bus scan, in-process, on
// 127.0.0.1: against the simulator (on a pty and on TCP) and against the
// independent peer script, with exceptions, garbled replies, silence, a
// refused connection and an interrupt.

#include "../fakes/FullListener.h"
#include "../fakes/TcpPeer.h"
#include "../fakes/CliHarness.h"
#include "serial/FakeLine.h"
#include "serial/NetworkLine.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Where a test's module is: "sim-pty", "sim-tcp", "sim-mbap", or "peer" (then
// `peerOptions` apply; "--modbus-tcp" among them for Modbus TCP).
struct Module {
  Module(const QString& kind, const QStringList& peerOptions, int address) {
    if (kind == QLatin1String("peer")) {
      peer = std::make_unique<TcpPeer>(peerOptions + QStringList{"--address", QString::number(address)});
      if (!peer->ok()) {
        error = peer->error();
        return;
      }
      port = peer->Url(peerOptions.contains(QLatin1String("--modbus-tcp")));
      return;
    }
    sim::SimOptions options;
    options.module.comm.address = static_cast<std::uint16_t>(address);
    options.module.channels[0].temperature = 21.5;
    if (kind == QLatin1String("sim-pty")) {
      pty = std::make_unique<SimLine>(options);
      port = pty->path;
    } else {
      server = std::make_unique<sim::SimServer>(options);
      if (server->StartTcp("127.0.0.1", 0, kind == QLatin1String("sim-mbap")))
        port = QString::fromStdString(server->Path());
    }
    if (port.isEmpty()) error = QStringLiteral("the simulator did not start");
  }
  std::unique_ptr<TcpPeer> peer;
  std::unique_ptr<SimLine> pty;
  std::unique_ptr<sim::SimServer> server;
  QString port;
  QString error;
};

}  // namespace

class TestCliNetwork : public QObject {
  Q_OBJECT

 private slots:
  void read_data();
  void read();
  void scan_data();
  void scan();
  void refusedConnectionIsAPortError_data();
  void refusedConnectionIsAPortError();
  void interruptEndsAScanAtOnce();
  void interruptEndsAConnect();
  void detectClaimsNoRateOverTheNetwork();
  void tcpToModbusTcpSuggestsIt();
  void watchPairsLossesAndReturns();
  void listJsonNamesTheException();
  void dumpThroughAGateway_data();
  void severalStationsRankTheWorst_data();
  void severalStationsRankTheWorst();
  void dumpThroughAGateway();
};

void TestCliNetwork::read_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QStringList>("peerOptions");
  QTest::addColumn<QString>("query");  // after the URL: the rate of a serial line behind the server
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("out");

  const QStringList ch1{"read", "temperature", "--channel", "1"};
  const QStringList id{"read", "id"};
  const auto row = [](const char* name, const char* kind, const QStringList& peer, const QStringList& args,
                      const char* out,
                      const char* query = "") { QTest::newRow(name) << kind << peer << query << args << out; };
  row("RTU over TCP, the peer, CH1", "peer", {}, ch1, "23.5");
  row("Modbus TCP, the peer, id", "peer", {"--modbus-tcp"}, id, "48879");
  row("Modbus TCP, the peer in pieces, both channels", "peer",
      {"--modbus-tcp", "--quirk", "pieces", "--quirk", "foreign"}, {"read", "temperature"}, "CH1: 23.5\nCH2: -1.2");
  row("RTU over TCP, the simulator, CH1", "sim-tcp", {}, ch1, "21.5");
  row("Modbus TCP, the simulator, id", "sim-mbap", {}, id, "19229");
  row("Modbus TCP, the simulator, a write read back", "sim-mbap", {}, {"write", "b-value", "3435", "--channel", "2"},
      "");
  // The forms the documentation shows: the rate of the line behind the server in the URL.
  row("RTU over TCP with ?baud=9600, the simulator, id", "sim-tcp", {}, id, "19229", "?baud=9600");
  row("Modbus TCP with ?baud=19200, the simulator, id", "sim-mbap", {}, id, "19229", "?baud=19200");
  row("RTU over TCP with ?baud=115200, the peer, CH1", "peer", {}, ch1, "23.5", "?baud=115200");
}

void TestCliNetwork::read() {
  QFETCH(QString, kind);
  QFETCH(QStringList, peerOptions);
  QFETCH(QString, query);
  QFETCH(QStringList, args);
  QFETCH(QString, out);
  Module m(kind, peerOptions, 1);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
  // Line settings do not apply to a network line and do not stand in the way.
  const CliRun r = RunCliCaptured(QStringList{"--port", m.port + query, "--timeout", "2000", "--baud", "19200"} + args);
  QVERIFY2(r.exit == kExitOk, qPrintable(r.Err()));
  QCOMPARE(r.Out(), out);
  if (m.server && args.first() == QLatin1String("write")) QCOMPARE(m.server->Register(0x05F1).value_or(0), 3435);
}

void TestCliNetwork::scan_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QStringList>("peerOptions");
  QTest::addColumn<int>("address");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QStringList>("out");  // one pattern per line
  QTest::addColumn<int>("exit");

  const QString time = R"( time=\d+\.\dms)";
  QTest::newRow("a module at 7 on a pty, stations 1-10")
      << "sim-pty" << QStringList{} << 7 << QStringList{"--stations", "1-10"}
      << QStringList{"^station=7 id=19229" + time + "$"} << int(kExitOk);
  QTest::newRow("the same as JSON") << "sim-pty" << QStringList{} << 7 << QStringList{"--stations", "5-8", "--json"}
                                    << QStringList{R"(^\[\{"id":19229,"station":7,"time_ms":[0-9.]+\}\]$)"}
                                    << int(kExitOk);
  QTest::newRow("silence: the module is elsewhere")
      << "sim-pty" << QStringList{} << 7 << QStringList{"--stations", "1-3,8"} << QStringList{} << int(kExitNoAnswer);
  QTest::newRow("silence as JSON") << "sim-pty" << QStringList{} << 7 << QStringList{"--stations", "8", "--json"}
                                   << QStringList{R"(^\[\]$)"} << int(kExitNoAnswer);
  QTest::newRow("Modbus TCP, the simulator at 7")
      << "sim-mbap" << QStringList{} << 7 << QStringList{"--stations", "1-10"}
      << QStringList{"^station=7 id=19229" + time + "$"} << int(kExitOk);
  QTest::newRow("RTU over TCP, the peer at 9") << "peer" << QStringList{} << 9 << QStringList{"--stations", "8-10"}
                                               << QStringList{"^station=9 id=48879" + time + "$"} << int(kExitOk);
  QTest::newRow("an exception is listed, not taken for a module")
      << "peer" << QStringList{"--exception", "2"} << 9 << QStringList{"--stations", "8-10"}
      << QStringList{"^station=9 exception=02$"} << int(kExitOk);
  QTest::newRow("an exception as JSON") << "peer" << QStringList{"--exception", "4"} << 2
                                        << QStringList{"--stations", "2", "--json"}
                                        << QStringList{R"(^\[\{"exception":4,"station":2\}\]$)"} << int(kExitOk);
  QTest::newRow("garbled bytes are listed, and prove nothing")
      << "peer" << QStringList{"--quirk", "garble"} << 9 << QStringList{"--stations", "8-10"}
      << QStringList{"^station=9 garbled$"} << int(kExitNoAnswer);
  QTest::newRow("a gateway's 'no answer' (0B) is silence")
      << "peer" << QStringList{"--modbus-tcp", "--exception", "11"} << 9 << QStringList{"--stations", "8-10"}
      << QStringList{} << int(kExitNoAnswer);
}

void TestCliNetwork::scan() {
  QFETCH(QString, kind);
  QFETCH(QStringList, peerOptions);
  QFETCH(int, address);
  QFETCH(QStringList, args);
  QFETCH(QStringList, out);
  QFETCH(int, exit);
  Module m(kind, peerOptions, address);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));

  const CliRun r = RunCliCaptured(QStringList{"--port", m.port, "scan"} + args);
  QCOMPARE(r.exit, exit);
  QCOMPARE(r.out.size(), out.size());
  for (int i = 0; i < out.size(); ++i)
    QVERIFY2(QRegularExpression(out[i]).match(r.out[i]).hasMatch(), qPrintable(r.out[i]));
  if (exit == kExitNoAnswer) QVERIFY2(r.Err().contains(QLatin1String("no station answered on ")), qPrintable(r.Err()));
}

void TestCliNetwork::refusedConnectionIsAPortError_data() {
  QTest::addColumn<QStringList>("command");
  QTest::newRow("read") << QStringList{"read", "temperature", "--channel", "1"};
  QTest::newRow("scan") << QStringList{"scan", "--stations", "1-3"};
}

void TestCliNetwork::refusedConnectionIsAPortError() {
  QFETCH(QStringList, command);
  int port = 0;
  {
    // A peer that has gone: its port is free and refuses.
    TcpPeer gone({});
    QVERIFY2(gone.ok(), qPrintable(gone.error()));
    port = gone.port();
  }
  for (const QString& scheme : {QStringLiteral("tcp"), QStringLiteral("modbus-tcp")}) {
    const QString url = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
    const CliRun r = RunCliCaptured(QStringList{"--port", url} + command);
    QCOMPARE(r.exit, int(kExitPort));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.Err().contains(QStringLiteral("cannot connect to %1: ").arg(url)), qPrintable(r.Err()));
    QVERIFY2(r.Err().contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(r.Err()));
  }
}

void TestCliNetwork::interruptEndsAScanAtOnce() {
  // A peer that never answers and a time-out of ten minutes: only the stop
  // request can end this scan within the test's time.
  TcpPeer silent({"--quirk", "silent"});
  QVERIFY2(silent.ok(), qPrintable(silent.error()));
  int polls = 0;
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  // Past the first few polls the scan is inside its first wait.
  io.stopRequested = [&polls] { return ++polls > 5; };
  r.exit = RunCli({"--port", silent.Url(false), "--timeout", "600000", "scan", "--json"}, io);
  QCOMPARE(r.exit, int(kExitInterrupted));
  QCOMPARE(r.Out(), QStringLiteral("[]"));
  QVERIFY2(r.Err().contains(QLatin1String("scan interrupted")), qPrintable(r.Err()));
}

// A host that never completes the connect, a connect time-out far beyond the
// test's: the stop request ends the command as an interrupt, not a port error.
void TestCliNetwork::interruptEndsAConnect() {
  FullListener full;
  QVERIFY(full.port() != 0);
  int polls = 0;
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.stopRequested = [&polls] { return ++polls > 3; };
  io.makeLine = [](const QString& url) { return line::MakeNetworkLine(url, 600000); };
  r.exit = RunCli({"--port", QStringLiteral("tcp://127.0.0.1:%1").arg(full.port()), "read", "id"}, io);
  QCOMPARE(r.exit, int(kExitInterrupted));
  QVERIFY2(!r.Err().contains(QLatin1String("cannot connect")), qPrintable(r.Err()));
}

void TestCliNetwork::detectClaimsNoRateOverTheNetwork() {
  // The rate is the serial server's setting; every rate "works" from here.
  Module m("sim-tcp", {}, 7);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
  const CliRun text = RunCliCaptured({"--port", m.port, "detect", "--rates", "19200,9600"});
  QVERIFY2(text.exit == kExitOk, qPrintable(text.Err()));
  QCOMPARE(text.Out(), QStringLiteral("port=%1 device=%1 station=7").arg(m.port));
  const CliRun json = RunCliCaptured({"--port", m.port, "--json", "detect"});
  QVERIFY2(json.exit == kExitOk, qPrintable(json.Err()));
  QCOMPARE(json.Out(), QStringLiteral(R"({"device":"%1","port":"%1","station":7})").arg(m.port));
}

// RTU frames sent to a Modbus TCP server: it hangs up on the bad header, or
// answers in its own framing; either way the URL to use is named.
void TestCliNetwork::tcpToModbusTcpSuggestsIt() {
  TcpPeer peer({"--modbus-tcp"});
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  const CliRun closed = RunCliCaptured({"--port", peer.Url(false), "--timeout", "2000", "read", "id"});
  QCOMPARE(closed.exit, int(kExitNoAnswer));
  QVERIFY2(closed.Err().contains(QStringLiteral("then name it modbus-tcp://127.0.0.1:%1").arg(peer.port())),
           qPrintable(closed.Err()));

  CliRun framed;
  CliIo io;
  io.out = [&framed](const QString& line) { framed.out << line; };
  io.err = [&framed](const QString& line) { framed.err << line; };
  io.makeLine = [](const QString& url) -> std::unique_ptr<line::ByteLine> {
    auto fake = std::make_unique<line::FakeLine>(url);
    line::FakeLine* f = fake.get();
    // An exception 01 in MBAP framing, transaction 0x0103 read from the RTU frame.
    f->onWrite = [f](const ByteArray&) {
      f->ArriveIn(0, ByteArray{0x01, 0x03, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x01});
    };
    return fake;
  };
  framed.exit = RunCli({"--port", "tcp://192.0.2.1:502", "--timeout", "20", "read", "id"}, io);
  QCOMPARE(framed.exit, int(kExitNoAnswer));
  QVERIFY2(framed.Err().contains("the answer is Modbus TCP framing: a Modbus TCP server? then name it "
                                 "modbus-tcp://192.0.2.1:502"),
           qPrintable(framed.Err()));

  // RTU framing that is merely garbled suggests nothing.
  const CliRun garbled = [] {
    TcpPeer rtu({"--quirk", "garble"});
    return RunCliCaptured({"--port", rtu.Url(false), "--timeout", "200", "read", "id"});
  }();
  QCOMPARE(garbled.exit, int(kExitNoAnswer));
  QVERIFY2(!garbled.Err().contains("modbus-tcp://"), qPrintable(garbled.Err()));
}

// A peer that hangs up after each answer: watch says each loss once and each
// return once, a loss before its return, wherever in a round it was noticed.
void TestCliNetwork::watchPairsLossesAndReturns() {
  TcpPeer peer({"--quirk", "close"});
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  const CliRun r =
      RunCliCaptured({"--port", peer.Url(false), "--timeout", "300", "watch", "--interval", "100", "--count", "8"});
  QVERIFY2(r.exit == kExitNoAnswer, qPrintable(r.Err()));
  int lost = 0, back = 0;
  for (const QString& line : r.err) {
    if (line.contains(QLatin1String("the device went away"))) {
      QVERIFY2(lost == back, qPrintable(r.Err()));
      ++lost;
    } else if (line.contains(QLatin1String("the device is back"))) {
      ++back;
      QVERIFY2(back == lost, qPrintable(r.Err()));
    }
  }
  QVERIFY2(lost >= 3, qPrintable(r.Err()));
  // A peer that has answered is no Modbus TCP server.
  QVERIFY2(!r.Err().contains("modbus-tcp://"), qPrintable(r.Err()));
  QVERIFY2(back == lost || back == lost - 1, qPrintable(r.Err()));
}

void TestCliNetwork::listJsonNamesTheException() {
  // The peer answers station 9 with exception 02; 8 and 10 stay silent.
  Module m("peer", {"--exception", "2"}, 9);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
  const CliRun r = RunCliCaptured({"--port", m.port, "--timeout", "100", "-a", "8-10", "-j", "read", "id"});
  QCOMPARE(r.exit, int(kExitException));
  const QJsonArray all = QJsonDocument::fromJson(r.Out().toUtf8()).array();
  QCOMPARE(all.size(), 3);
  const QJsonObject expected[] = {{{"item", "id"}, {"station", 8}, {"error", "no-answer"}},
                                  {{"item", "id"}, {"station", 9}, {"error", "exception"}, {"exception", 2}},
                                  {{"item", "id"}, {"station", 10}, {"error", "no-answer"}}};
  for (int k = 0; k < 3; ++k) QCOMPARE(all[k].toObject(), expected[k]);
}

void TestCliNetwork::dumpThroughAGateway_data() {
  QTest::addColumn<int>("code");
  QTest::newRow("0A: no path") << 10;
  QTest::newRow("0B: no response") << 11;
}

// A gateway's word that nothing answered behind it is silence, to dump of a
// list as to the scan: the station is left out, and with none answering the
// exit is the scan's.
void TestCliNetwork::dumpThroughAGateway() {
  QFETCH(int, code);
  Module m("peer", {"--modbus-tcp", "--exception", QString::number(code)}, 2);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
  const CliRun json = RunCliCaptured({"--port", m.port, "dump", "--stations", "1-3", "--json"});
  QCOMPARE(json.exit, int(kExitNoAnswer));
  QCOMPARE(json.Out(), QStringLiteral("[\n]"));
  QVERIFY2(json.Err().contains(QLatin1String("station 2: no answer, left out")), qPrintable(json.Err()));
  QVERIFY2(json.Err().contains(QLatin1String("no station answered")), qPrintable(json.Err()));
  const CliRun table = RunCliCaptured({"--port", m.port, "dump", "--stations", "1-3"});
  QCOMPARE(table.exit, int(kExitNoAnswer));
  QVERIFY2(table.out.isEmpty(), qPrintable(table.Out()));
}

void TestCliNetwork::severalStationsRankTheWorst_data() {
  QTest::addColumn<QStringList>("command");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("address");  // of the module; the other of stations 1 and 2 is silent
  QTest::addColumn<QStringList>("peerOptions");
  QTest::addColumn<int>("exit");
  const QStringList exception{"--exception", "2"};
  for (const QStringList& command :
       {QStringList{"watch", "--count", "1"}, QStringList{"read", "id"}, QStringList{"dump"}}) {
    const QByteArray name = command.front().toUtf8();
    QTest::addRow("%s: exception, then silence", name.constData())
        << command << "peer" << 1 << exception << int(kExitException);
    QTest::addRow("%s: silence, then exception", name.constData())
        << command << "peer" << 2 << exception << int(kExitException);
    QTest::addRow("%s: answer, then silence", name.constData())
        << command << "sim-pty" << 1 << QStringList{} << int(kExitNoAnswer);
    QTest::addRow("%s: silence, then answer", name.constData())
        << command << "sim-pty" << 2 << QStringList{} << int(kExitNoAnswer);
  }
}

// Over a list of stations the exit code is the worst outcome, whichever
// station came first.
void TestCliNetwork::severalStationsRankTheWorst() {
  QFETCH(QStringList, command);
  QFETCH(QString, kind);
  QFETCH(int, address);
  QFETCH(QStringList, peerOptions);
  QFETCH(int, exit);
  Module m(kind, peerOptions, address);
  QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
  const CliRun r = RunCliCaptured(QStringList{"--port", m.port, "--timeout", "150", "--station", "1,2"} + command);
  QCOMPARE(r.exit, exit);
}

QTEST_GUILESS_MAIN(TestCliNetwork)
#include "test_NetworkCommands.moc"
