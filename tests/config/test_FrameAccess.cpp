// The commissioning run's access over a blocking master: the frames it sends
// are the catalogue's, and only a fitting reply is an answer.

#include "config/FrameAccess.h"
#include "config/ModuleConfig.h"
#include "device/Catalogue.h"
#include "modbus/Codec.h"

#include <QTest>

using namespace config;

Q_DECLARE_METATYPE(config::Outcome)

namespace {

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
  void transactsOnce();
  void lookWaitsItsOwnTime();
};

void TestFrameAccess::framesAreTheCatalogues() {
  // "设置" in the K-value group, station 1, CH2, 10000; "读取" of the channel enable of CH2.
  InputSnapshot in;
  in.Slaveaddr = QStringLiteral("1");
  in.CHx = 1;
  in.Array_Rp = QStringLiteral("10000");
  const BuildResult k = BuildRequest(QStringView(u"Command35"), in).value();
  QCOMPARE(WriteFrame(1, RegisterOf(Setting::KValue, 1), RegisterWords(Setting::KValue, 10000)),
           FrameRequest(k.request.text).bytes);
  const BuildResult e = BuildRequest(QStringView(u"Command13"), in).value();
  QCOMPARE(ReadFrame(1, RegisterOf(Setting::Enable, 1), 1), FrameRequest(e.request.text).bytes);
  QCOMPARE(WriteFrame(7, 0x0025, {0x55AA}), WithCrc("07 06 00 25 55 AA"));
}

void TestFrameAccess::replies_data() {
  QTest::addColumn<ByteArray>("request");
  QTest::addColumn<int>("status");
  QTest::addColumn<ByteArray>("reply");
  QTest::addColumn<Outcome>("outcome");
  QTest::addColumn<int>("station");
  QTest::addColumn<int>("firstWord");
  const ByteArray read2 = ReadFrame(0, 0x02A8, 2);
  const ByteArray write = WriteFrame(1, 0x05F0, {3950});
  const ByteArray write32 = WriteFrame(1, 0x0604, {0, 10000});
  const int ok = int(FrameReply::Status::Ok);
  QTest::newRow("read, any station") << read2 << ok << WithCrc("05 03 04 00 00 09 C3") << Outcome::Answered << 5 << 0;
  QTest::newRow("read, short count") << read2 << ok << WithCrc("05 03 02 00 00") << Outcome::NoAnswer << -1 << -1;
  QTest::newRow("read, bad CRC") << read2 << ok << Bytes("05 03 04 00 00 09 C3 00 00") << Outcome::NoAnswer << -1 << -1;
  QTest::newRow("echo") << write << ok << write << Outcome::Answered << 1 << -1;
  QTest::newRow("echo of another value") << write << ok << WithCrc("01 06 05 F0 0F 6F") << Outcome::NoAnswer << -1
                                         << -1;
  QTest::newRow("0x10 echo") << write32 << ok << WithCrc("01 10 06 04 00 02") << Outcome::Answered << 1 << -1;
  QTest::newRow("exception") << write << int(FrameReply::Status::Exception) << WithCrc("01 86 03") << Outcome::Exception
                             << 1 << -1;
  QTest::newRow("gateway: no response") << write << int(FrameReply::Status::Exception) << WithCrc("01 86 0B")
                                        << Outcome::NoAnswer << -1 << -1;
  QTest::newRow("silence") << write << int(FrameReply::Status::NoAnswer) << ByteArray{} << Outcome::NoAnswer << -1
                           << -1;
}

void TestFrameAccess::replies() {
  QFETCH(ByteArray, request);
  QFETCH(int, status);
  QFETCH(ByteArray, reply);
  QFETCH(Outcome, outcome);
  QFETCH(int, station);
  QFETCH(int, firstWord);
  const AccessReply r = ReplyOf(request, FrameReply{static_cast<FrameReply::Status>(status), reply});
  QCOMPARE(r.outcome, outcome);
  QCOMPARE(r.station, station);
  if (outcome == Outcome::Exception) QCOMPARE(r.exceptionCode, 3);
  if (firstWord >= 0) {
    QCOMPARE(r.words.size(), std::size_t(2));
    QCOMPARE(int(r.words[0]), firstWord);
    QCOMPARE(int(r.words[1]), 0x09C3);
  }
}

void TestFrameAccess::transactsOnce() {
  int calls = 0;
  LineParams seen;
  FrameAccess access([&](const LineParams& line, const ByteArray& frame, int expected) {
    ++calls;
    seen = line;
    if (expected != 7) return FrameReply{};
    return FrameReply{FrameReply::Status::Ok, WithCrc(frame[0] == 3 ? "03 03 02 BE EF" : "04 03 02 00 00")};
  });
  AccessReply got;
  access.Read(3, LineParams{19200, line::Parity::Even, line::StopBits::One}, 0x0021, 1,
              [&](const AccessReply& r) { got = r; });
  QCOMPARE(calls, 1);
  QCOMPARE(seen.baud, 19200);
  QCOMPARE(got.outcome, Outcome::Answered);
  QCOMPARE(got.words, std::vector<std::uint16_t>{0xBEEF});
}

// A look hands its own wait to the master; a read and a write the master's (0).
void TestFrameAccess::lookWaitsItsOwnTime() {
  std::vector<int> waits;
  FrameAccess access([&](const LineParams&, const ByteArray& frame, int, int waitMs) {
    waits.push_back(waitMs);
    return FrameReply{FrameReply::Status::Ok, frame[1] == 0x06 ? frame : WithCrc("03 03 02 BE EF")};
  });
  AccessReply got;
  const auto keep = [&](const AccessReply& r) { got = r; };
  access.Look(3, LineParams{}, 0x0021, 1, 58, keep);
  QCOMPARE(got.words, std::vector<std::uint16_t>{0xBEEF});
  access.Read(3, LineParams{}, 0x0021, 1, keep);
  access.Write(3, LineParams{}, 0x0022, {7}, keep);
  QCOMPARE(got.outcome, Outcome::Answered);
  QCOMPARE(waits, (std::vector<int>{58, 0, 0}));
}

QTEST_GUILESS_MAIN(TestFrameAccess)
#include "test_FrameAccess.moc"
