// The RTU master against the fake line on its virtual clock:
// replies end at their length, the 3.5-character silence before each
// request is exact, noise and other stations are skipped, silences and
// hang-ups end an exchange, and open failures come through as the line
// classifies them.

#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "modbus/RtuMaster.h"
#include "serial/FakeLine.h"
#include "serial/LineTiming.h"

#include <QtTest>

namespace {

// Drives a real RtuMaster over a scripted line and checks what it reports, what it wrote and when.
// Each test builds its own Rig, sets options or scripts on the fake, opens the link and then calls
// Transact. The write triggers the fake's onWrite handler, which schedules reply bytes on the same
// clock that Transact waits on. Afterwards the test reads the outcome, the time-stamped writes and
// the clock itself, so times can be compared for equality instead of within a tolerance. Scripts
// may be changed between exchanges, and the line's past then carries over into the next one.
constexpr std::int64_t kMs = 1000000;

// Takes the frame as hex text without its checksum; framing appends the two CRC bytes, so five
// bytes of text become a frame of seven. Replies go through it too, since both directions share
// the same CRC.
ByteArray Framed(const char* text) { return FrameRequest(QString::fromLatin1(text)).bytes; }

// A link on a fake line; the test keeps the fake to script it.
struct Rig {
  // Not owning: the line belongs to link, so this pointer is good only as long as link lives.
  line::FakeLine* fake = nullptr;
  std::unique_ptr<RtuMaster> link;
  explicit Rig(RtuMaster::Settings s = {}) {
    auto l = std::make_unique<line::FakeLine>(QStringLiteral("/dev/ttyFAKE"));
    // The pointer has to be taken before the move below leaves l empty. The same object is then
    // handed over twice, once as the line to own and once by reference as the clock.
    fake = l.get();
    s.device = QStringLiteral("/dev/ttyFAKE");
    link = std::make_unique<RtuMaster>(s, std::move(l), *fake);
  }
  // Every request is answered with `reply`, `afterNs` after it went out.
  void Answer(ByteArray reply, std::int64_t afterNs) {
    // The reply is copied into the handler, but the Rig is captured by address, so it must stay
    // where it is while the handler is installed. The handler stays for later writes until another
    // one replaces it; setting onWrite to nullptr gives a silent station.
    fake->onWrite = [this, reply, afterNs](const ByteArray&) { fake->ArriveIn(afterNs, reply); };
  }
};

// Reads one register: eight bytes with the CRC. The matching reply is seven bytes (station,
// function, byte count, two data bytes, two CRC bytes), which is the 7 passed to Transact
// throughout.
const ByteArray kRequest = Framed("01 03 00 28 00 01");
const ByteArray kReply = Framed("01 03 02 00 FA");

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once per row of
// the slot that shares its name plus _data. A failed QVERIFY or QCOMPARE returns from the slot at
// once, so later checks may rely on earlier ones.
class TestRtuMaster : public QObject {
  Q_OBJECT

 private slots:
  void opensAndSetsTheLine();
  void openFailures_data();
  void openFailures();
  void replyEndsAtItsLength();
  void gapBeforeEachRequestIsExact_data();
  void gapBeforeEachRequestIsExact();
  void networkLinePacesByTheNetwork_data();
  void networkLinePacesByTheNetwork();
  void receives_data();
  void receives();
  void silenceEndsTheExchange();
  void retriesAfterSilenceOnly();
  void hangUpEndsTheExchangeAtOnce();
  void lateBytesAreNotTheReply();
  void setLineRefusalKeepsTheOldLine();
};

void TestRtuMaster::opensAndSetsTheLine() {
  RtuMaster::Settings s;
  s.baud = 19200;
  s.parity = line::Parity::Even;
  s.stopBits = line::StopBits::Two;
  Rig rig(s);
  QVERIFY(!rig.link->IsOpen());
  QVERIFY(rig.link->Open().ok());
  QVERIFY(rig.link->IsOpen());
  // The whole list is compared, so an extra call, a missing one or a different order fails: the
  // line is configured before the modem lines are raised.
  QCOMPARE(rig.fake->calls, (QStringList{"Open", "Configure(19200 8E2)", "SetModemLines(1,1)"}));
  QCOMPARE(rig.fake->CurrentSettings(), s.Line());
  rig.link->Close();
  QVERIFY(!rig.link->IsOpen());
}

void TestRtuMaster::openFailures_data() {
  QTest::addColumn<int>("failure");
  QTest::addColumn<bool>("refuseSettings");
  QTest::addColumn<int>("expected");
  QTest::newRow("no such device") << int(line::OpenFailure::NoSuchDevice) << false
                                  << int(line::OpenFailure::NoSuchDevice);
  QTest::newRow("access denied") << int(line::OpenFailure::AccessDenied) << false
                                 << int(line::OpenFailure::AccessDenied);
  QTest::newRow("busy") << int(line::OpenFailure::Busy) << false << int(line::OpenFailure::Busy);
  QTest::newRow("stale lock") << int(line::OpenFailure::StaleLock) << false << int(line::OpenFailure::StaleLock);
  // Here the device itself opens and only the settings are turned down, so the failure has to come
  // from the configuring step and the link must still end up closed.
  QTest::newRow("settings refused") << int(line::OpenFailure::None) << true << int(line::OpenFailure::BadSettings);
}

void TestRtuMaster::openFailures() {
  QFETCH(int, failure);
  QFETCH(bool, refuseSettings);
  QFETCH(int, expected);
  Rig rig;
  // The enum travels through the table as an int, and zero counts as no failure, so only real
  // failures carry a reason text.
  rig.fake->openResult = {line::OpenFailure(failure), failure ? QStringLiteral("the system's reason") : QString()};
  if (refuseSettings) rig.fake->accepts = [](const line::Settings&) { return false; };
  const line::OpenResult r = rig.link->Open();
  QCOMPARE(int(r.failure), expected);
  QCOMPARE(r.reason, refuseSettings ? QStringLiteral("refused") : QStringLiteral("the system's reason"));
  QVERIFY(!rig.link->IsOpen());
  // A link that failed to open must answer NotOpen without touching the line, hence no writes.
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::NotOpen);
  QVERIFY(rig.fake->writes.empty());
}

void TestRtuMaster::replyEndsAtItsLength() {
  Rig rig;
  QVERIFY(rig.link->Open().ok());
  rig.Answer(kReply, 3 * kMs);
  const std::int64_t before = rig.fake->NowNanos();
  const RtuMaster::Reply& r = rig.link->Transact(kRequest, modbus::ExpectedReplyLength(kRequest));
  QCOMPARE(r.outcome, modbus::Outcome::Answered);
  QCOMPARE(r.bytes, kReply);
  QVERIFY(!r.Garbled());
  QCOMPARE(rig.fake->writes.size(), std::size_t(1));
  QCOMPARE(rig.fake->writes[0].bytes, kRequest);
  // No wait before the first request, none behind the reply's last byte.
  QCOMPARE(rig.fake->writes[0].atNs, before);
  QCOMPARE(rig.fake->NowNanos(), before + 3 * kMs);
}

void TestRtuMaster::gapBeforeEachRequestIsExact_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("parity");
  QTest::addColumn<qint64>("gapNs");
  // 3.5 characters of 10 bits are 35 bits, which take 3645.8 µs at 9600 baud, rounded up to 3646.
  // Parity adds an eleventh bit: 38.5 bits take 4010.4 µs, rounded up to 4011. Above 19200 baud
  // Modbus uses a fixed 1750 µs instead.
  QTest::newRow("9600 8N1") << 9600 << int(line::Parity::None) << qint64(3646000);
  QTest::newRow("9600 8E1") << 9600 << int(line::Parity::Even) << qint64(4011000);
  QTest::newRow("115200") << 115200 << int(line::Parity::None) << qint64(1750000);
}

void TestRtuMaster::gapBeforeEachRequestIsExact() {
  QFETCH(int, baud);
  QFETCH(int, parity);
  QFETCH(qint64, gapNs);
  RtuMaster::Settings s;
  s.baud = baud;
  s.parity = line::Parity(parity);
  s.timeoutMs = 50;
  Rig rig(s);
  QVERIFY(rig.link->Open().ok());
  rig.Answer(kReply, 2 * kMs);
  for (int i = 0; i < 3; ++i) QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.fake->writes.size(), std::size_t(3));
  // Starts at 1 because the first request has no predecessor. The reply arrives 2 ms after the
  // earlier write, so that moment is where the silence begins.
  for (std::size_t i = 1; i < 3; ++i)
    QCOMPARE(rig.fake->writes[i].atNs - (rig.fake->writes[i - 1].atNs + 2 * kMs), gapNs);

  // After a silence the line has been quiet since the request: the wait
  // (longer than the gap) has kept it, and the next request goes at once.
  rig.fake->onWrite = nullptr;
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Silent);
  const std::int64_t end = rig.fake->NowNanos();
  rig.Answer(kReply, kMs);
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.fake->writes.back().atNs, end);
  // After garbage the gap counts from its last byte.
  rig.fake->onWrite = [&](const ByteArray&) { rig.fake->ArriveIn(kMs, {0x55}); };
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Garbled);
  const std::int64_t garbled = rig.fake->NowNanos();
  rig.Answer(kReply, kMs);
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.fake->writes.back().atNs - garbled, gapNs);

  // A new line setting starts afresh: no gap before its first request.
  QVERIFY(rig.link->SetLine(baud, line::Parity::None, line::StopBits::One));
  const std::int64_t set = rig.fake->NowNanos();
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.fake->writes.back().atNs, set);
}

void TestRtuMaster::networkLinePacesByTheNetwork_data() {
  QTest::addColumn<bool>("network");
  QTest::addColumn<bool>("baudNamed");  // --baud on the command line
  QTest::addColumn<int>("farBaud");     // ?baud= in the URL, 0: none
  QTest::addColumn<qint64>("gapNs");
  QTest::newRow("serial line") << false << false << 0 << qint64(3646000);
  QTest::newRow("network line") << true << false << 0 << qint64(0);
  QTest::newRow("network line, --baud 9600") << true << true << 0 << qint64(3646000);
  QTest::newRow("network line, ?baud=9600") << true << false << 9600 << qint64(3646000);
  // The rate in the URL wins over the named one: 1750 µs belongs to 115200 baud, where 9600 would
  // give 3646.
  QTest::newRow("network line, ?baud=115200 beside --baud 9600") << true << true << 115200 << qint64(1750000);
}

void TestRtuMaster::networkLinePacesByTheNetwork() {
  QFETCH(bool, network);
  QFETCH(bool, baudNamed);
  QFETCH(int, farBaud);
  QFETCH(qint64, gapNs);
  RtuMaster::Settings s;
  s.baudNamed = baudNamed;
  s.timeoutMs = 50;
  Rig rig(s);
  rig.fake->network = network;
  // Zero in the table means the URL names no rate, so the fake's field is left untouched.
  if (farBaud) rig.fake->farBaud = farBaud;
  QVERIFY(rig.link->Open().ok());
  // The gap is checked twice, as the link reports it and below as the writes show it. With a gap
  // of zero the next request leaves at the very instant the reply arrives.
  QCOMPARE(rig.link->GapNanos(), gapNs);
  rig.Answer(kReply, 2 * kMs);
  for (int i = 0; i < 3; ++i) QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Answered);
  for (std::size_t i = 1; i < 3; ++i)
    QCOMPARE(rig.fake->writes[i].atNs - (rig.fake->writes[i - 1].atNs + 2 * kMs), gapNs);
}

void TestRtuMaster::receives_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArrayList>("pieces");  // hex, arriving 1 ms apart
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("reply");  // hex; empty for none
  QTest::addColumn<bool>("garbled");

  const auto hex = [](const ByteArray& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex();
  };
  const QByteArray reply = hex(kReply);
  const QByteArray exception = hex(Framed("01 83 02"));
  const QByteArray other = hex(Framed("02 03 02 00 01"));
  const int ok = int(modbus::Outcome::Answered), garbled = int(modbus::Outcome::Garbled),
            exc = int(modbus::Outcome::Exception);
  QTest::newRow("in one piece") << hex(kRequest) << QByteArrayList{reply} << ok << reply << false;
  // Two hex digits make a byte, so the seven bytes arrive as one, three and three. The first piece
  // alone does not even show the function code.
  QTest::newRow("in three pieces") << hex(kRequest) << QByteArrayList{reply.left(2), reply.mid(2, 6), reply.mid(8)}
                                   << ok << reply << false;
  QTest::newRow("noise before it") << hex(kRequest) << QByteArrayList{"ff00", reply} << ok << reply << false;
  QTest::newRow("another station's frame before it")
      << hex(kRequest) << QByteArrayList{other, reply} << ok << reply << false;
  QTest::newRow("exception reply") << hex(kRequest) << QByteArrayList{exception} << exc << exception << false;
  const QByteArray gateway = hex(Framed("01 83 0B"));
  QTest::newRow("a gateway's word for silence")
      << hex(kRequest) << QByteArrayList{gateway} << int(modbus::Outcome::Gateway) << gateway << false;
  // Keeps the first six bytes and puts another value in place of the last CRC byte, so the length
  // is right and only the checksum fails.
  QTest::newRow("bad CRC") << hex(kRequest) << QByteArrayList{reply.left(12) + "00"} << garbled << QByteArray() << true;
  QTest::newRow("station 0 takes any station")
      << hex(Framed("00 03 00 28 00 01")) << QByteArrayList{hex(Framed("07 03 02 00 FA"))} << ok
      << hex(Framed("07 03 02 00 FA")) << false;
  // The CRC and the station are right, but function 4 does not answer a request for function 3, so
  // the bytes count as garbage.
  QTest::newRow("reply to another function")
      << hex(kRequest) << QByteArrayList{hex(Framed("01 04 02 00 FA"))} << garbled << QByteArray() << true;
}

void TestRtuMaster::receives() {
  QFETCH(QByteArray, request);
  QFETCH(QByteArrayList, pieces);
  QFETCH(int, status);
  QFETCH(QByteArray, reply);
  QFETCH(bool, garbled);
  RtuMaster::Settings s;
  s.timeoutMs = 20;
  Rig rig(s);
  QStringList traced;
  rig.link->trace = [&](const QString& l) { traced << l; };
  QVERIFY(rig.link->Open().ok());
  rig.fake->onWrite = [&](const ByteArray&) {
    // The first piece comes 1 ms after the write and each further one 1 ms later, well within the
    // 20 ms timeout.
    std::int64_t at = kMs;
    for (const QByteArray& p : pieces) {
      const QByteArray b = QByteArray::fromHex(p);
      rig.fake->ArriveIn(at, ByteArray(b.begin(), b.end()));
      at += kMs;
    }
  };
  const QByteArray req = QByteArray::fromHex(request);
  const ByteArray frame(req.begin(), req.end());
  const RtuMaster::Reply& r = rig.link->Transact(frame, modbus::ExpectedReplyLength(frame));
  QCOMPARE(int(r.outcome), status);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.bytes.data()), qsizetype(r.bytes.size())).toHex(), reply);
  QCOMPARE(r.Garbled(), garbled);
  if (status == int(modbus::Outcome::Exception)) QCOMPARE(r.exceptionCode, 2);
  // One line for the request and one for what came back. The spaces in the patterns matter: " RX "
  // does not match the " RX? " that marks garbled bytes.
  QCOMPARE(traced.size(), 2);
  QVERIFY(traced[0].contains(" TX "));
  QVERIFY(traced[1].contains(status == int(modbus::Outcome::Garbled) ? " RX? " : " RX "));
}

void TestRtuMaster::silenceEndsTheExchange() {
  RtuMaster::Settings s;
  s.timeoutMs = 40;
  Rig rig(s);
  QVERIFY(rig.link->Open().ok());
  // Eight bytes of 10 bits at 9600 baud take about 8.3 ms, so the 40 ms of silence should end some
  // 48.3 ms after the start.
  const std::int64_t sendNs = line::LineTimeNanos(s.Line(), std::int64_t(kRequest.size()));
  const std::int64_t start = rig.fake->NowNanos();
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Silent);
  // The silence counts once the request has left the line; waits are whole ms.
  const std::int64_t waited = rig.fake->NowNanos() - start;
  QVERIFY2(waited >= sendNs + 40 * kMs && waited < sendNs + 42 * kMs, qPrintable(QString::number(waited)));

  // Each byte that comes starts the silence again, and a reply under way is
  // given the line time of the bytes it lacks on top.
  rig.fake->onWrite = [&](const ByteArray&) {
    rig.fake->ArriveIn(30 * kMs, {0x01});
    rig.fake->ArriveIn(60 * kMs, {0x03});
  };
  const std::int64_t again = rig.fake->NowNanos();
  const RtuMaster::Reply& r = rig.link->Transact(kRequest, 7);
  QCOMPARE(r.outcome, modbus::Outcome::Garbled);
  QVERIFY(r.Garbled());
  const std::int64_t total = rig.fake->NowNanos() - again;
  // Two of seven bytes came, so five are lacking, about 5.2 ms. The last byte comes 60 ms after
  // the write and 40 ms of silence follow, giving at least 105.2 ms. The upper bound leaves 2 ms
  // for rounding and one frame gap, as the clock is read before the request goes out.
  const std::int64_t lacking = line::LineTimeNanos(s.Line(), 7 - 2);
  QVERIFY2(total >= 100 * kMs + lacking && total < 102 * kMs + lacking + line::InterFrameGapMicros(s.Line()) * 1000,
           qPrintable(QString::number(total)));
}

void TestRtuMaster::retriesAfterSilenceOnly() {
  RtuMaster::Settings s;
  s.timeoutMs = 10;
  s.retries = 2;
  Rig rig(s);
  QVERIFY(rig.link->Open().ok());
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Silent);
  // Two retries on top of the first attempt make three writes. An exception is an answer, so below
  // it takes a single write although retries are still set.
  QCOMPARE(rig.fake->writes.size(), std::size_t(3));
  rig.fake->writes.clear();
  rig.Answer(Framed("01 83 02"), kMs);
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::Exception);
  QCOMPARE(rig.fake->writes.size(), std::size_t(1));
}

void TestRtuMaster::hangUpEndsTheExchangeAtOnce() {
  RtuMaster::Settings s;
  s.timeoutMs = 5000;
  s.retries = 3;
  Rig rig(s);
  QVERIFY(rig.link->Open().ok());
  // The hang-up falls 5 ms into a 5000 ms timeout, so a link that waited for silence instead of
  // noticing it would miss the exact time checked below.
  rig.fake->onWrite = [&](const ByteArray&) { rig.fake->HangUpAt(rig.fake->NowNanos() + 5 * kMs); };
  const std::int64_t start = rig.fake->NowNanos();
  QCOMPARE(rig.link->Transact(kRequest, 7).outcome, modbus::Outcome::NotOpen);
  QCOMPARE(rig.fake->NowNanos() - start, 5 * kMs);
  QVERIFY(!rig.link->IsOpen());
  QVERIFY(rig.fake->HungUp());
  // The retries find the line closed and send nothing.
  QCOMPARE(rig.fake->writes.size(), std::size_t(1));
}

void TestRtuMaster::lateBytesAreNotTheReply() {
  Rig rig;
  QVERIFY(rig.link->Open().ok());
  // A reply that came after its request had been given up.
  rig.fake->ArriveIn(0, kReply);
  // Moving the clock on delivers the bytes, so they are already waiting in the line when the next
  // request is made; the Pending check confirms this.
  rig.fake->AdvanceTo(rig.fake->NowNanos() + kMs);
  QCOMPARE(rig.fake->Pending(), kReply.size());
  // Same station, function and length as the late reply but a different register value, so only
  // comparing the bytes tells which of the two was returned.
  rig.Answer(Framed("01 03 02 01 00"), 2 * kMs);
  const RtuMaster::Reply& r = rig.link->Transact(kRequest, 7);
  QCOMPARE(r.outcome, modbus::Outcome::Answered);
  QCOMPARE(r.bytes, Framed("01 03 02 01 00"));
}

void TestRtuMaster::setLineRefusalKeepsTheOldLine() {
  Rig rig;
  // Without an open line there is nothing to configure, and the call reports failure.
  QVERIFY(!rig.link->SetLine(19200, line::Parity::None, line::StopBits::One));  // not open
  QVERIFY(rig.link->Open().ok());
  // Refuses one rate only, so the same open link can show a refusal, which leaves 9600 in force,
  // and then a change that is accepted.
  rig.fake->accepts = [](const line::Settings& s) { return s.baud != 56000; };
  QVERIFY(!rig.link->SetLine(56000, line::Parity::None, line::StopBits::One));
  QCOMPARE(rig.link->CurrentSettings().baud, 9600);
  QVERIFY(rig.link->IsOpen());
  QVERIFY(rig.link->SetLine(57600, line::Parity::Odd, line::StopBits::Two));
  QCOMPARE(rig.link->CurrentSettings().baud, 57600);
  QCOMPARE(rig.fake->calls.last(), QStringLiteral("Configure(57600 8O2)"));
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file included after it
// holds the meta-object code for the Q_OBJECT class, which is declared in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestRtuMaster)
#include "test_RtuMaster.moc"
