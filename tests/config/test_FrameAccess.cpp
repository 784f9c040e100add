// The commissioning run's access over a blocking master: the frames it sends
// are the catalogue's, and only a fitting reply is an answer.

#include "config/FrameAccess.h"
#include "config/ModuleConfig.h"
#include "device/Catalogue.h"
#include "modbus/Codec.h"

#include <QTest>

using namespace config;

// Tests the Modbus access from both ends: the request frames against the catalogue's, ReplyOf's
// judgement of what came back, and FrameAccess passing a request to its master callback and the
// reply to the caller. No line is opened: frames are written as hex text and the master is a
// lambda. In the first reply table the status is what the master reports and the outcome is what
// ReplyOf makes of it together with the bytes, so an Answered status can still end as Garbled.
Q_DECLARE_METATYPE(config::Outcome)

namespace {

// Adds no CRC, so it also serves for frames whose check bytes are meant to be wrong.
ByteArray Bytes(const char* hex) { return GetByteArrForHexString(QString::fromLatin1(hex)).bytes; }

ByteArray WithCrc(const char* hex) {
  ByteArray b = Bytes(hex);
  AppendCrc(b);
  return b;
}

}  // namespace

class TestFrameAccess : public QObject {
  Q_OBJECT
 private slots:
  void framesAreTheCatalogues();
  void replies_data();
  void replies();
  void anotherStationsReply_data();
  void anotherStationsReply();
  void transactsOnce();
  void lookWaitsItsOwnTime();
};

void TestFrameAccess::framesAreTheCatalogues() {
  // "设置" in the K-value group, station 1, CH2, 10000; "读取" of the channel enable of CH2.
  InputSnapshot in;
  in.Slaveaddr = QStringLiteral("1");
  // Channels count from 0, so 1 is CH2, the same index RegisterOf takes below.
  in.CHx = 1;
  in.Array_Rp = QStringLiteral("10000");
  const BuildResult k = BuildRequest(QStringView(u"Command35"), in).value();
  QCOMPARE(WriteFrame(1, RegisterOf(Setting::KValue, 1), RegisterWords(Setting::KValue, 10000)),
           FrameRequest(k.request.text).bytes);
  const BuildResult e = BuildRequest(QStringView(u"Command13"), in).value();
  QCOMPARE(ReadFrame(1, RegisterOf(Setting::Enable, 1), 1), FrameRequest(e.request.text).bytes);
  // A single word goes out with function 0x06, high byte first, and the CRC at the end.
  QCOMPARE(WriteFrame(7, 0x0025, {0x55AA}), WithCrc("07 06 00 25 55 AA"));
}

void TestFrameAccess::replies_data() {
  QTest::addColumn<ByteArray>("request");
  QTest::addColumn<int>("status");
  QTest::addColumn<ByteArray>("reply");
  QTest::addColumn<Outcome>("outcome");
  QTest::addColumn<int>("station");
  QTest::addColumn<int>("firstWord");
  // Station 0 asks whichever module is on the line, so the first row accepts a reply from station
  // 5 and reports that number.
  const ByteArray read2 = ReadFrame(0, 0x02A8, 2);
  const ByteArray write = WriteFrame(1, 0x05F0, {3950});
  // Two words need function 0x10, whose reply repeats only the start register and the count, not
  // the data.
  const ByteArray write32 = WriteFrame(1, 0x0604, {0, 10000});
  const int ok = int(Outcome::Answered);
  QTest::newRow("read, any station") << read2 << ok << WithCrc("05 03 04 00 00 09 C3") << Outcome::Answered << 5 << 0;
  // Two registers need a byte count of 4; this reply has a good CRC but carries one register only.
  QTest::newRow("read, short count") << read2 << ok << WithCrc("05 03 02 00 00") << Outcome::Garbled << -1 << -1;
  QTest::newRow("read, bad CRC") << read2 << ok << Bytes("05 03 04 00 00 09 C3 00 00") << Outcome::Garbled << -1 << -1;
  QTest::newRow("echo") << write << ok << write << Outcome::Answered << 1 << -1;
  // 0x0F6F is 3951 where 3950 (0x0F6E) was written: an echo has to match the request in its value
  // too.
  QTest::newRow("echo of another value") << write << ok << WithCrc("01 06 05 F0 0F 6F") << Outcome::Garbled << -1 << -1;
  QTest::newRow("0x10 echo") << write32 << ok << WithCrc("01 10 06 04 00 02") << Outcome::Answered << 1 << -1;
  // 0x86 is function 0x06 with the top bit set, the mark of an exception; the 03 after it is the
  // code replies() expects.
  QTest::newRow("exception") << write << int(Outcome::Exception) << WithCrc("01 86 03") << Outcome::Exception << 1
                             << -1;
  // Code 0x0B comes from a gateway whose target did not respond, so the outcome is its own and no
  // station is credited with an answer.
  QTest::newRow("gateway: no response") << write << int(Outcome::Exception) << WithCrc("01 86 0B") << Outcome::Gateway
                                        << -1 << -1;
  QTest::newRow("silence") << write << int(Outcome::Silent) << ByteArray{} << Outcome::Silent << -1 << -1;
  QTest::newRow("garbled, no whole reply")
      << write << int(Outcome::Garbled) << ByteArray{} << Outcome::Garbled << -1 << -1;
  QTest::newRow("a closed line") << write << int(Outcome::NotOpen) << ByteArray{} << Outcome::NotOpen << -1 << -1;
}

void TestFrameAccess::replies() {
  QFETCH(ByteArray, request);
  QFETCH(int, status);
  QFETCH(ByteArray, reply);
  QFETCH(Outcome, outcome);
  QFETCH(int, station);
  QFETCH(int, firstWord);
  const AccessReply r = ReplyOf(request, FrameReply{static_cast<Outcome>(status), reply});
  QCOMPARE(r.outcome, outcome);
  QCOMPARE(r.station, station);
  if (outcome == Outcome::Exception) QCOMPARE(r.exceptionCode, 3);
  // -1 marks rows without words to check. The one row that has them carries 00 00 09 C3, high byte
  // first: 0 and 0x09C3.
  if (firstWord >= 0) {
    QCOMPARE(r.words.size(), std::size_t(2));
    QCOMPARE(int(r.words[0]), firstWord);
    QCOMPARE(int(r.words[1]), 0x09C3);
  }
}

void TestFrameAccess::anotherStationsReply_data() {
  QTest::addColumn<ByteArray>("request");
  QTest::addColumn<ByteArray>("came");  // what the time-out found
  QTest::addColumn<int>("other");
  const ByteArray id1 = ReadFrame(1, 0x0021, 1);
  const ByteArray write1 = WriteFrame(1, 0x05F0, {3950});
  QTest::newRow("the ID read answered as station 2") << id1 << WithCrc("02 03 02 4B 1D") << 2;
  // Two stray bytes precede a whole frame whose CRC covers the frame alone, so the search must not
  // stop at the first byte.
  QTest::newRow("behind noise") << id1 << [] {
    ByteArray b = Bytes("FF 00");
    const ByteArray r = WithCrc("02 03 02 4B 1D");
    b.insert(b.end(), r.begin(), r.end());
    return b;
  }() << 2;
  QTest::newRow("an exception as station 9") << id1 << WithCrc("09 83 02") << 9;
  QTest::newRow("an echo as station 3") << write1 << WithCrc("03 06 05 F0 0F 6E") << 3;
  // Shaped like station 2's reply, but the CRC does not match, so the address in it counts for
  // nothing.
  QTest::newRow("noise only") << id1 << Bytes("02 03 02 4B 1D 00 00") << -1;
  QTest::newRow("another function") << id1 << WithCrc("02 04 02 4B 1D") << -1;
  // One register was asked for, which makes 2 data bytes; a frame with 4 is not a reply to this
  // request.
  QTest::newRow("a count that does not fit") << id1 << WithCrc("02 03 04 4B 1D 00 00") << -1;
  QTest::newRow("a gateway's silence") << id1 << WithCrc("02 83 0B") << -1;
  // 0xF8 is 248, above 247, the highest Modbus station address.
  QTest::newRow("station 248") << id1 << WithCrc("F8 03 02 4B 1D") << -1;
  QTest::newRow("nothing") << id1 << ByteArray{} << -1;
  QTest::newRow("any station asked") << ReadFrame(0, 0x0021, 1) << WithCrc("02 03 02 4B 1D 00") << -1;
}

// A reply that came from another station than the one asked is no answer,
// but it is named: a module answering as someone else is not taken for silence.
void TestFrameAccess::anotherStationsReply() {
  QFETCH(ByteArray, request);
  QFETCH(ByteArray, came);
  QFETCH(int, other);
  const AccessReply r = ReplyOf(request, FrameReply{modbus::OutcomeOfNoReply(came), came});
  // Finding another station leaves the outcome as OutcomeOfNoReply gives it for these bytes; only
  // otherStation is added.
  QCOMPARE(r.outcome, modbus::OutcomeOfNoReply(came));
  QCOMPARE(r.otherStation, other);
}

void TestFrameAccess::transactsOnce() {
  int calls = 0;
  LineParams seen;
  FrameAccess access([&](const LineParams& line, const ByteArray& frame, int expected) {
    ++calls;
    seen = line;
    // A one-register reply is 7 bytes: station, function, byte count, two of data and two of CRC.
    // With any other expected length the fake master gives no answer and the checks below fail.
    if (expected != 7) return FrameReply{};
    return FrameReply{Outcome::Answered, WithCrc(frame[0] == 3 ? "03 03 02 BE EF" : "04 03 02 00 00")};
  });
  AccessReply got;
  access.Read(3, LineParams{19200, line::Parity::Even, line::StopBits::One}, 0x0021, 1,
              [&](const AccessReply& r) { got = r; });
  // The callback has already run when Read returns, so the results can be checked at once; a
  // second call would mean a hidden retry.
  QCOMPARE(calls, 1);
  QCOMPARE(seen.baud, 19200);
  QCOMPARE(got.outcome, Outcome::Answered);
  QCOMPARE(got.words, std::vector<std::uint16_t>{0xBEEF});
}

// A look hands its own wait to the master; a read and a write the master's (0).
void TestFrameAccess::lookWaitsItsOwnTime() {
  std::vector<int> waits;
  // This master takes the wait as a fourth argument, the one above does without it; FrameAccess
  // accepts both.
  FrameAccess access([&](const LineParams&, const ByteArray& frame, int, int waitMs) {
    waits.push_back(waitMs);
    // Byte 1 is the function code: a write gets its own frame back as the echo, a read gets one
    // register.
    return FrameReply{modbus::Outcome::Answered, frame[1] == 0x06 ? frame : WithCrc("03 03 02 BE EF")};
  });
  AccessReply got;
  const auto keep = [&](const AccessReply& r) { got = r; };
  access.Look(3, LineParams{}, 0x0021, 1, 58, keep);
  QCOMPARE(got.words, std::vector<std::uint16_t>{0xBEEF});
  access.Read(3, LineParams{}, 0x0021, 1, keep);
  access.Write(3, LineParams{}, 0x0022, {7}, keep);
  QCOMPARE(got.outcome, Outcome::Answered);
  // In call order: the look's 58, then 0 for the read and for the write.
  QCOMPARE(waits, (std::vector<int>{58, 0, 0}));
}

QTEST_GUILESS_MAIN(TestFrameAccess)
#include "test_FrameAccess.moc"
