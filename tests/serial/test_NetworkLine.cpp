// The network lines on 127.0.0.1: against the independent peer script (with
// its framing quirks) and against the simulator, a refused connection, a
// dropped one, bytes the event loop took in read before the socket's, and the
// sio_* facade opening a pinned URL as a port.

#include "../fakes/FullListener.h"
#include "../fakes/TcpPeer.h"
#include "modbus/Codec.h"
#include "serial/Global.h"
#include "serial/NetworkLine.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "sim/SimServer.h"
#include "tests/fakes/HexBytes.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds for a loaded machine; the exchanges themselves take milliseconds.
constexpr int kBoundMs = 10000;

// Writes a frame and reads until `want` bytes are in, the line hangs up or the bound passes.
ByteArray Exchange(line::ByteLine& l, const ByteArray& frame, std::size_t want, int boundMs = kBoundMs) {
  if (l.Write(reinterpret_cast<const char*>(frame.data()), static_cast<std::int64_t>(frame.size()), 1000) !=
      static_cast<std::int64_t>(frame.size()))
    return {};
  ByteArray got;
  QElapsedTimer clock;
  clock.start();
  char buf[64];
  while (got.size() < want && clock.elapsed() < boundMs) {
    const std::int64_t n = l.Read(buf, sizeof buf);
    if (n < 0) break;
    if (n > 0) {
      got.insert(got.end(), buf, buf + n);
      continue;
    }
    l.WaitForBytes(100);
  }
  return got;
}

// A port of 127.0.0.1 that nobody listens on: taken, then let go.
quint16 ClosedPort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

// The rows of a test that runs on both kinds of network line.
void BothKindsOfLine() {
  QTest::addColumn<bool>("modbusTcp");
  QTest::newRow("RTU over TCP") << false;
  QTest::newRow("Modbus TCP") << true;
}

}  // namespace

class TestNetworkLine : public QObject {
  Q_OBJECT

 private slots:
  void parseNames_data();
  void parseNames();
  void againstThePeer_data();
  void againstThePeer();
  void againstTheSimulator_data();
  void againstTheSimulator();
  void refusedConnection_data();
  void refusedConnection();
  void connectingHasATimeOut_data();
  void connectingHasATimeOut();
  void floodStaysBounded_data();
  void floodStaysBounded();
  void droppedConnectionHangsUp_data();
  void droppedConnectionHangsUp();
  void eventLoopBytesComeFirst_data();
  void eventLoopBytesComeFirst();
  void facadeOpensAPinnedUrl();
};

void TestNetworkLine::parseNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parsed");  // "mbap|host|port" or "rtu|host|port"; empty: refused
  QTest::addColumn<QString>("error");   // a part of the reason when refused

  QTest::newRow("RTU over TCP") << "tcp://192.0.2.10:4001"
                                << "rtu|192.0.2.10|4001"
                                << "";
  QTest::newRow("Modbus TCP, scheme in capitals") << "MODBUS-TCP://gw.local:502"
                                                  << "mbap|gw.local|502"
                                                  << "";
  QTest::newRow("IPv6 in brackets") << "tcp://[::1]:5020/"
                                    << "rtu|::1|5020"
                                    << "";
  QTest::newRow("no port") << "tcp://192.0.2.10"
                           << ""
                           << "expected HOST:PORT";
  QTest::newRow("port 0") << "tcp://192.0.2.10:0"
                          << ""
                          << "1 to 65535";
  QTest::newRow("port too high") << "modbus-tcp://192.0.2.10:65536"
                                 << ""
                                 << "1 to 65535";
  QTest::newRow("IPv6 without brackets") << "tcp://::1:502"
                                         << ""
                                         << "expected HOST:PORT";
  QTest::newRow("a path behind the host") << "tcp://host/x:502"
                                          << ""
                                          << "expected HOST:PORT";
  QTest::newRow("an IPv6 zone") << "tcp://[fe80::1%eth0]:502"
                                << "rtu|fe80::1%eth0|502"
                                << "";
  QTest::newRow("a slash in an IPv6 zone") << "tcp://[::%a/]:8"
                                           << ""
                                           << "letters, digits";
  QTest::newRow("a control character in the host") << "tcp://gw\f.local:502"
                                                   << ""
                                                   << "letters, digits";
  QTest::newRow("a space in the host") << "modbus-tcp://gw local:502"
                                       << ""
                                       << "letters, digits";
  QTest::newRow("a device path") << "/dev/ttyUSB0"
                                 << ""
                                 << "not a network address";
  QTest::newRow("the far line's rate") << "tcp://192.0.2.10:4001?baud=9600"
                                       << "rtu|192.0.2.10|4001|9600"
                                       << "";
  QTest::newRow("the far line's rate behind a slash") << "modbus-tcp://[::1]:502/?baud=115200"
                                                      << "mbap|::1|502|115200"
                                                      << "";
  QTest::newRow("a rate the serial layer lacks") << "tcp://192.0.2.10:4001?baud=1234"
                                                 << ""
                                                 << "baud=RATE";
  QTest::newRow("another query") << "tcp://192.0.2.10:4001?parity=even"
                                 << ""
                                 << "baud=RATE";
}

void TestNetworkLine::parseNames() {
  QFETCH(QString, name);
  QFETCH(QString, parsed);
  QFETCH(QString, error);
  QString why;
  const std::optional<line::NetworkAddress> a = line::ParseNetworkName(name, &why);
  QCOMPARE(a.has_value(), !parsed.isEmpty());
  QCOMPARE(line::IsNetworkName(name), !parsed.isEmpty() || name.contains(QLatin1String("://")));
  if (a) {
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(a->modbusTcp ? "mbap" : "rtu", a->host).arg(a->port) +
                 (a->farBaud ? QStringLiteral("|%1").arg(*a->farBaud) : QString()),
             parsed);
    // The line made from the name tells its master the far line's rate.
    QCOMPARE(line::MakeLine(name)->FarLineBaud(), a->farBaud);
  } else
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestNetworkLine::againstThePeer_data() {
  QTest::addColumn<bool>("modbusTcp");
  QTest::addColumn<QStringList>("quirks");
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("reply");

  const QString readId = "01 03 00 21 00 01 D4 00";
  const QString idReply = "01 03 02 BE EF 88 68";
  for (const bool mbap : {false, true}) {
    const char* kind = mbap ? "Modbus TCP" : "RTU over TCP";
    QTest::newRow(qPrintable(QStringLiteral("%1: read id").arg(kind))) << mbap << QStringList{} << readId << idReply;
    QTest::newRow(qPrintable(QStringLiteral("%1: a byte at a time").arg(kind)))
        << mbap << QStringList{"pieces"} << readId << idReply;
    QTest::newRow(qPrintable(QStringLiteral("%1: exception").arg(kind)))
        << mbap << QStringList{} << "01 03 00 00 00 01 84 0A"
        << "01 83 02 C0 F1";
  }
  QTest::newRow("Modbus TCP: a foreign transaction first") << true << QStringList{"foreign"} << readId << idReply;
  QTest::newRow("Modbus TCP: a short answer first") << true << QStringList{"short"} << readId << idReply;
  QTest::newRow("Modbus TCP: everything at once")
      << true << QStringList{"foreign", "short", "pieces"} << readId << idReply;
  QTest::newRow("Modbus TCP: station 0 answered with the peer's address")
      << true << QStringList{} << "00 03 00 21 00 01 D5 D1" << idReply;
}

void TestNetworkLine::againstThePeer() {
  QFETCH(bool, modbusTcp);
  QFETCH(QStringList, quirks);
  QFETCH(QString, request);
  QFETCH(QString, reply);

  QStringList options;
  if (modbusTcp) options << "--modbus-tcp";
  for (const QString& q : quirks) options << "--quirk" << q;
  TcpPeer peer(options);
  QVERIFY2(peer.ok(), qPrintable(peer.error()));

  const std::unique_ptr<line::ByteLine> l = line::MakeLine(peer.Url(modbusTcp));
  QVERIFY(l->IsNetwork());
  QCOMPARE(l->Name(), peer.Url(modbusTcp));
  const line::OpenResult opened = l->Open();
  QVERIFY2(opened.ok(), qPrintable(opened.reason));
  // Line settings do not apply, and are taken as they come.
  const line::Settings odd{19200, 8, line::Parity::Odd, line::StopBits::Two, line::FlowControl::None};
  QVERIFY(l->Configure(odd));
  QCOMPARE(l->CurrentSettings(), odd);
  QVERIFY(l->SetModemLines(true, false));

  // Twice, so that the second transaction id is matched too.
  for (int round = 0; round < 2; ++round) {
    const ByteArray expected = Bytes(reply);
    QCOMPARE(Hex(Exchange(*l, Bytes(request), expected.size())), reply);
    // Nothing trails behind the answer (a dropped foreign or short one).
    QVERIFY(!l->WaitForBytes(50));
    char extra[8];
    QCOMPARE(l->Read(extra, sizeof extra), std::int64_t{0});
  }
  QVERIFY(!l->HungUp());
  l->Close();
  QVERIFY(!l->IsOpen());
}

void TestNetworkLine::againstTheSimulator_data() { BothKindsOfLine(); }

void TestNetworkLine::againstTheSimulator() {
  QFETCH(bool, modbusTcp);
  sim::SimOptions options;
  options.module.channels[0].temperature = 21.5;
  options.module.comm.address = 7;
  sim::SimServer server(options);
  QVERIFY2(server.StartTcp("127.0.0.1", 0, modbusTcp), server.Error().c_str());
  const std::unique_ptr<line::ByteLine> l = line::MakeLine(QString::fromStdString(server.Path()));
  QVERIFY(l->Open().ok());

  // CH1's temperature in tenths at station 7.
  const ByteArray request = Bytes("07 03 00 28 00 01 04 64");
  const ByteArray got = Exchange(*l, request, 7);
  QCOMPARE(got.size(), std::size_t{7});
  QCOMPARE(Hex(ByteArray(got.begin(), got.begin() + 3)), QStringLiteral("07 03 02"));
  QCOMPARE(Crc16Modbus(got.data(), 5), std::uint16_t(got[5] | (got[6] << 8)));
  QCOMPARE(std::uint16_t((got[3] << 8) | got[4]), server.Register(0x0028).value());
  QCOMPARE(int(std::int16_t((got[3] << 8) | got[4])), 215);
  // Another station is silence, on both lines (the module answered in milliseconds above).
  QVERIFY(Exchange(*l, Bytes("05 03 00 28 00 01 05 86"), 7, 300).empty());
  l->Close();
  server.Stop();
}

void TestNetworkLine::refusedConnection_data() {
  QTest::addColumn<QString>("scheme");
  QTest::newRow("RTU over TCP") << "tcp";
  QTest::newRow("Modbus TCP") << "modbus-tcp";
}

void TestNetworkLine::refusedConnection() {
  QFETCH(QString, scheme);
  const quint16 port = ClosedPort();
  QVERIFY(port != 0);
  const std::unique_ptr<line::ByteLine> l = line::MakeLine(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port));
  const line::OpenResult r = l->Open();
  QCOMPARE(r.failure, line::OpenFailure::Refused);
  QVERIFY2(r.reason.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(r.reason));
  QCOMPARE(l->ErrorString(), r.reason);
  QVERIFY(!l->IsOpen());
  char buf[4];
  QCOMPARE(l->Read(buf, sizeof buf), std::int64_t{-1});
  QCOMPARE(l->Write(buf, sizeof buf, 100), std::int64_t{-1});

  const std::unique_ptr<line::ByteLine> bad = line::MakeLine(QStringLiteral("%1://127.0.0.1").arg(scheme));
  const line::OpenResult b = bad->Open();
  QCOMPARE(b.failure, line::OpenFailure::Other);
  QVERIFY2(b.reason.contains(QLatin1String("HOST:PORT")), qPrintable(b.reason));
  // Every open tells it again, in the same words.
  const line::OpenResult again = bad->Open();
  QCOMPARE(again.failure, line::OpenFailure::Other);
  QCOMPARE(again.reason, b.reason);
  QCOMPARE(bad->ErrorString(), b.reason);
}

// A listener whose queue is full never completes a connect: the wait ends at
// the time-out, or at once when the interrupt (Ctrl-C) says so.
void TestNetworkLine::connectingHasATimeOut_data() {
  QTest::addColumn<int>("timeoutMs");
  QTest::addColumn<int>("interruptAfterMs");  // -1: no interrupt given, 0: one that never fires
  QTest::addColumn<int>("failure");
  QTest::addColumn<QString>("reason");
  const int refused = int(line::OpenFailure::Refused);
  QTest::newRow("no interrupt") << 300 << -1 << refused << "no connection within 300 ms";
  QTest::newRow("interrupt never fires") << 300 << 0 << refused << "no connection within 300 ms";
  QTest::newRow("interrupted") << 600000 << 100 << int(line::OpenFailure::Other) << "interrupted while connecting";
}

void TestNetworkLine::connectingHasATimeOut() {
  QFETCH(int, timeoutMs);
  QFETCH(int, interruptAfterMs);
  QFETCH(int, failure);
  QFETCH(QString, reason);
  FullListener full;
  QVERIFY(full.port() != 0);
  const std::unique_ptr<line::ByteLine> l =
      line::MakeNetworkLine(QStringLiteral("tcp://127.0.0.1:%1").arg(full.port()), timeoutMs);
  QElapsedTimer clock;
  clock.start();
  if (interruptAfterMs >= 0)
    l->SetInterrupt([&clock, interruptAfterMs] { return interruptAfterMs > 0 && clock.elapsed() >= interruptAfterMs; });
  const line::OpenResult r = l->Open();
  QCOMPARE(int(r.failure), failure);
  QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason));
  QVERIFY(!l->IsOpen());
  QVERIFY2(clock.elapsed() < kBoundMs, "the wait outlived its bound");
}

void TestNetworkLine::floodStaysBounded_data() { BothKindsOfLine(); }

// A peer that sends without pause until it is asked something: what the line
// holds stays bounded while nobody reads (the event loop and the waits take in
// what they may), and the request after the flood is answered.
void TestNetworkLine::floodStaysBounded() {
  QFETCH(bool, modbusTcp);
  QStringList options{"--quirk", "flood"};
  if (modbusTcp) options << "--modbus-tcp";
  TcpPeer peer(options);
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  const std::unique_ptr<line::ByteLine> l = line::MakeLine(peer.Url(modbusTcp));
  QVERIFY(l->Open().ok());

  // An MBAP answer not yet whole is held beside the socket's bytes.
  const std::int64_t bound = line::kReadBufferBytes + 260;
  std::int64_t most = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) {
    QCoreApplication::processEvents();
    most = std::max(most, l->Buffered());
    l->WaitForBytes(10);
    most = std::max(most, l->Buffered());
  }
  QVERIFY2(most > 0, "the flood never came");
  QVERIFY2(most <= bound, qPrintable(QString::number(most)));

  const QString reply = "01 03 02 BE EF 88 68";
  const ByteArray request = Bytes("01 03 00 21 00 01 D4 00");
  QCOMPARE(l->Write(reinterpret_cast<const char*>(request.data()), std::int64_t(request.size()), 1000),
           std::int64_t(request.size()));
  // What the flood left in the system's buffers comes first; the answer is
  // the last thing the peer sends.
  ByteArray tail;
  std::vector<char> buf(4096);
  clock.restart();
  while (clock.elapsed() < kBoundMs && Hex(tail) != reply) {
    QCoreApplication::processEvents();
    const std::int64_t n = l->Read(buf.data(), std::int64_t(buf.size()));
    QVERIFY(n >= 0);
    QVERIFY2(l->Buffered() <= bound, qPrintable(QString::number(l->Buffered())));
    if (n == 0) {
      l->WaitForBytes(10);
      continue;
    }
    tail.insert(tail.end(), buf.begin(), buf.begin() + n);
    if (tail.size() > 7) tail.erase(tail.begin(), tail.end() - 7);
  }
  QCOMPARE(Hex(tail), reply);
}

void TestNetworkLine::droppedConnectionHangsUp_data() { BothKindsOfLine(); }

void TestNetworkLine::droppedConnectionHangsUp() {
  QFETCH(bool, modbusTcp);
  QStringList options{"--quirk", "close"};
  if (modbusTcp) options << "--modbus-tcp";
  TcpPeer peer(options);
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  const std::unique_ptr<line::ByteLine> l = line::MakeLine(peer.Url(modbusTcp));
  QVERIFY(l->Open().ok());

  // The answer that came before the peer closed is still read.
  QCOMPARE(Hex(Exchange(*l, Bytes("01 03 00 21 00 01 D4 00"), 7)), QStringLiteral("01 03 02 BE EF 88 68"));
  char buf[16];
  QTRY_VERIFY_WITH_TIMEOUT(!l->WaitForBytes(10) && l->HungUp(), kBoundMs);
  QVERIFY(!l->IsOpen());
  QCOMPARE(l->Read(buf, sizeof buf), std::int64_t{-1});
  QCOMPARE(l->Write(buf, 8, 100), std::int64_t{-1});
  QVERIFY(l->HungUp());

  // Opened again, the line works again (the peer serves clients in turn).
  QVERIFY(l->Open().ok());
  QVERIFY(!l->HungUp());
  QCOMPARE(Hex(Exchange(*l, Bytes("01 03 00 21 00 01 D4 00"), 7)), QStringLiteral("01 03 02 BE EF 88 68"));
}

void TestNetworkLine::eventLoopBytesComeFirst_data() { BothKindsOfLine(); }

// The window's event loop takes bytes in as they come; reads then go to the
// socket itself. An answer begun in the loop and ended outside it is read in
// the order it was sent.
void TestNetworkLine::eventLoopBytesComeFirst() {
  QFETCH(bool, modbusTcp);
  QStringList options{"--quirk", "pieces"};
  if (modbusTcp) options << "--modbus-tcp";
  TcpPeer peer(options);
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  const std::unique_ptr<line::ByteLine> l = line::MakeLine(peer.Url(modbusTcp));
  QVERIFY(l->Open().ok());
  int arrivals = 0;
  l->SetArrival([&arrivals] { ++arrivals; });

  const ByteArray request = Bytes("01 03 00 21 00 01 D4 00");
  QCOMPARE(l->Write(reinterpret_cast<const char*>(request.data()), std::int64_t(request.size()), 1000),
           std::int64_t(request.size()));
  // The first byte (a byte every 5 ms) taken in by the loop, the rest not.
  QElapsedTimer clock;
  clock.start();
  while (arrivals == 0 && clock.elapsed() < kBoundMs) {
    QCoreApplication::processEvents();
    QThread::usleep(500);
  }
  QVERIFY(arrivals > 0);
  QVERIFY(l->Buffered() > 0);
  QThread::msleep(20);  // more bytes meanwhile, in the kernel
  ByteArray got;
  clock.restart();
  char buf[64];
  while (got.size() < 7 && clock.elapsed() < kBoundMs) {
    const std::int64_t n = l->Read(buf, sizeof buf);
    QVERIFY(n >= 0);
    if (n == 0) l->WaitForBytes(100);
    got.insert(got.end(), buf, buf + std::max<std::int64_t>(n, 0));
  }
  QCOMPARE(Hex(got), QStringLiteral("01 03 02 BE EF 88 68"));
}

void TestNetworkLine::facadeOpensAPinnedUrl() {
  TcpPeer peer({"--modbus-tcp"});
  QVERIFY2(peer.ok(), qPrintable(peer.error()));
  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices({});
  QVERIFY(table.Pin(3, peer.Url(true)));
  QtSerialLibrary lib(table);

  QCOMPARE(lib.sio_open(3), sio::Ok);
  // Rate, parity and stop bits do not apply, yet are taken: the window opens it as a port.
  QCOMPARE(lib.sio_ioctl(3, BaudToCode(19200), 3 | 4 | 24), sio::Ok);
  QCOMPARE(lib.sio_flowctrl(3, 0), sio::Ok);
  QCOMPARE(lib.sio_DTR(3, 1), sio::Ok);
  QCOMPARE(lib.sio_RTS(3, 1), sio::Ok);
  QCOMPARE(lib.sio_getbaud(3), 19200);
  QCOMPARE(lib.PortDescription(3), peer.Url(true));

  const ByteArray request = Bytes("01 03 00 28 00 01 04 02");
  QCOMPARE(lib.sio_write(3, reinterpret_cast<const char*>(request.data()), int(request.size())), int(request.size()));
  QByteArray got;
  char buf[32];
  QElapsedTimer clock;
  clock.start();
  while (got.size() < 7 && clock.elapsed() < kBoundMs) {
    const int n = lib.sio_read(3, buf, sizeof buf);
    QVERIFY(n >= 0);
    got.append(buf, n);
  }
  // 23.5 in tenths, as the peer holds it.
  QCOMPARE(got.toHex(' ').toUpper(), QByteArray("01 03 02 00 EB F8 0B"));
  QCOMPARE(lib.sio_close(3), sio::Ok);
}

QTEST_GUILESS_MAIN(TestNetworkLine)
#include "test_NetworkLine.moc"
