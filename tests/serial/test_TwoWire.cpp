// A two-wire line under the RTU master, on the fake line's virtual clock:
// the echo is cut out ahead of the reply, a late answer ahead of it still
// reaches the master, a wrong echo is a fault and no reply, a line that
// echoes without suppression is told (a single write's own reply never is),
// and RTS turns around each frame.

#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "modbus/RtuMaster.h"
#include "serial/FakeLine.h"
#include "serial/TwoWire.h"

#include <QtTest>

namespace {

constexpr std::int64_t kMs = 1000000;

ByteArray Framed(const char* text) { return FrameRequest(QString::fromLatin1(text)).bytes; }
ByteArray Join(ByteArray a, const ByteArray& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Rig {
  line::FakeLine* fake = nullptr;
  line::TwoWireLine* twoWire = nullptr;
  std::vector<line::EchoSeen> told;
  std::unique_ptr<RtuMaster> link;
  explicit Rig(line::TwoWire options) {
    auto l = std::make_unique<line::FakeLine>(QStringLiteral("/dev/ttyFAKE"));
    fake = l.get();
    auto w = std::make_unique<line::TwoWireLine>(std::move(l), options,
                                                 [this](line::EchoSeen s) { told.push_back(s); });
    twoWire = w.get();
    RtuMaster::Settings s;
    s.device = QStringLiteral("/dev/ttyFAKE");
    s.timeoutMs = 200;
    link = std::make_unique<RtuMaster>(s, std::move(w), *fake);
  }
};

const ByteArray kRead = Framed("01 03 02 F8 00 02");
const ByteArray kReadReply = Framed("01 03 04 00 96 FF 9C");
const ByteArray kWrite = Framed("01 06 02 F8 00 96");
// A late answer of an earlier request, whole and correct.
const ByteArray kLate = Framed("01 03 02 00 FA");

}  // namespace

Q_DECLARE_METATYPE(ByteArray)
Q_DECLARE_METATYPE(line::EchoSeen)

class TestTwoWire : public QObject {
  Q_OBJECT

 private slots:
  void exchanges_data();
  void exchanges();
  void rtsTurnsAroundEachFrame_data();
  void rtsTurnsAroundEachFrame();
  void rtsWords();
};

void TestTwoWire::exchanges_data() {
  QTest::addColumn<bool>("echo");
  QTest::addColumn<ByteArray>("request");
  QTest::addColumn<ByteArray>("arrives");  // all at once, 2 ms after the request
  QTest::addColumn<bool>("answered");
  QTest::addColumn<ByteArray>("reply");
  QTest::addColumn<line::EchoSeen>("seen");

  using line::EchoSeen;
  QTest::newRow("suppressed echo, then the reply")
      << true << kRead << Join(kRead, kReadReply) << true << kReadReply << EchoSeen::None;
  QTest::newRow("suppressed: a late answer ahead of the echo still passes")
      << true << kRead << Join(Join(kLate, kRead), kReadReply) << true << kReadReply << EchoSeen::None;
  QTest::newRow("suppressed single write: echo then its own reply")
      << true << kWrite << Join(kWrite, kWrite) << true << kWrite << EchoSeen::None;
  QTest::newRow("suppressed on a line that does not echo: a read's reply still passes")
      << true << kRead << kReadReply << true << kReadReply << EchoSeen::None;
  QTest::newRow("suppressed on a line that does not echo: a single write's reply is taken for its echo")
      << true << kWrite << kWrite << false << ByteArray{} << EchoSeen::None;
  ByteArray damaged = kRead;
  damaged[3] ^= 0x10;
  QTest::newRow("suppressed: a damaged echo is a fault, the good reply behind it no answer")
      << true << kRead << Join(damaged, kReadReply) << false << ByteArray{} << EchoSeen::WrongEcho;
  QTest::newRow("not suppressed: a read's echo is told, and cut out")
      << false << kRead << Join(kRead, kReadReply) << true << kReadReply << EchoSeen::Echoed;
  QTest::newRow("not suppressed: a late answer, then a read's echo")
      << false << kRead << Join(Join(kLate, kRead), kReadReply) << true << kReadReply << EchoSeen::Echoed;
  QTest::newRow("not suppressed: a plain reply tells nothing")
      << false << kRead << kReadReply << true << kReadReply << EchoSeen::None;
  QTest::newRow("not suppressed: a single write's reply is the frame, no echo")
      << false << kWrite << kWrite << true << kWrite << EchoSeen::None;
  QTest::newRow("not suppressed: a single write's echo and reply")
      << false << kWrite << Join(kWrite, kWrite) << true << kWrite << EchoSeen::Echoed;
}

void TestTwoWire::exchanges() {
  QFETCH(bool, echo);
  QFETCH(ByteArray, request);
  QFETCH(ByteArray, arrives);
  QFETCH(bool, answered);
  QFETCH(ByteArray, reply);
  QFETCH(line::EchoSeen, seen);

  Rig rig(line::TwoWire{echo, line::RtsControl::Off, 0});
  QVERIFY(rig.link->Open().ok());
  rig.fake->onWrite = [&](const ByteArray&) { rig.fake->ArriveIn(2 * kMs, arrives); };
  const RtuMaster::Reply& r = rig.link->Transact(request, modbus::ExpectedReplyLength(request));
  QCOMPARE(r.outcome == modbus::Outcome::Answered, answered);
  if (answered) QCOMPARE(r.bytes, reply);
  // A fault passes nothing on, not even as garbled bytes.
  if (seen == line::EchoSeen::WrongEcho) QVERIFY(!r.Garbled());
  // A read's echo never reaches the master, with suppression or without.
  if (request == kRead && answered) QVERIFY2(!r.Garbled() && r.stale.empty(), "the echo reached the master");
  // What the line holds after a single write (its second copy) waits for a
  // later read; the verdict is the line's once everything is read.
  char rest[64];
  while (rig.twoWire->Read(rest, sizeof rest) > 0) {
  }
  QCOMPARE(rig.twoWire->LastEcho(), seen);
  QCOMPARE(rig.told.size(), std::size_t(seen == line::EchoSeen::None ? 0 : 1));
  // The next frame is judged afresh.
  rig.fake->onWrite = [&](const ByteArray&) {
    rig.fake->ArriveIn(2 * kMs, echo ? Join(kRead, kReadReply) : kReadReply);
  };
  QCOMPARE(rig.link->Transact(kRead, modbus::ExpectedReplyLength(kRead)).outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.twoWire->LastEcho(), line::EchoSeen::None);
}

void TestTwoWire::rtsTurnsAroundEachFrame_data() {
  QTest::addColumn<int>("rts");
  QTest::addColumn<QStringList>("around");  // the modem-line calls from the open to after one frame
  QTest::newRow("up") << int(line::RtsControl::Up)
                      << QStringList{"SetModemLines(-,0)", "SetModemLines(1,-)", "SetModemLines(-,1)", "Write(8)",
                                     "SetModemLines(-,0)"};
  QTest::newRow("down") << int(line::RtsControl::Down)
                        << QStringList{"SetModemLines(-,1)", "SetModemLines(1,-)", "SetModemLines(-,0)", "Write(8)",
                                       "SetModemLines(-,1)"};
  QTest::newRow("off: the caller's RTS") << int(line::RtsControl::Off)
                                         << QStringList{"SetModemLines(1,1)", "Write(8)"};
}

void TestTwoWire::rtsTurnsAroundEachFrame() {
  QFETCH(int, rts);
  QFETCH(QStringList, around);
  Rig rig(line::TwoWire{false, line::RtsControl(rts), 0});
  QVERIFY(rig.link->Open().ok());
  rig.fake->onWrite = [&](const ByteArray&) { rig.fake->ArriveIn(2 * kMs, kReadReply); };
  QCOMPARE(rig.link->Transact(kRead, modbus::ExpectedReplyLength(kRead)).outcome, modbus::Outcome::Answered);
  QStringList seen;
  for (const QString& c : rig.fake->calls)
    if (c.startsWith(QLatin1String("SetModemLines")) || c.startsWith(QLatin1String("Write"))) seen << c;
  QCOMPARE(seen, around);
  // A fake line has no driver mode: the line steers RTS itself.
  QVERIFY(!rig.twoWire->DriverDirection());
}

void TestTwoWire::rtsWords() {
  QCOMPARE(line::ParseRtsControl(QStringLiteral("UP")), std::optional(line::RtsControl::Up));
  QCOMPARE(line::ParseRtsControl(QStringLiteral(" down ")), std::optional(line::RtsControl::Down));
  QCOMPARE(line::ParseRtsControl(QStringLiteral("high")), std::nullopt);
  for (const line::RtsControl r : {line::RtsControl::Off, line::RtsControl::Up, line::RtsControl::Down})
    QCOMPARE(line::ParseRtsControl(line::RtsControlWord(r)), std::optional(r));
}

QTEST_GUILESS_MAIN(TestTwoWire)
#include "test_TwoWire.moc"
