// Requests cut from the bytes of a line: by their length where the function
// code tells it, at a pause otherwise, and garbage dropped whole. Time is
// passed in, so the silences are exact.

#include "sim/RtuFramer.h"

#include <QTest>

using namespace sim;
using namespace std::chrono_literals;

namespace {

// The pause is fixed here instead of being derived from a baud rate, so the tests can step to
// exactly its end.
constexpr Duration kSilence = 5ms;
// An hour past the clock's zero, so a default-constructed time cannot pass for an arrival time.
const SteadyTime kT0 = SteadyTime{} + 1h;

// Hex bytes; "crc" appends the CRC of the bytes since the last "crc"; "|"
// marks where one write ends and the next begins.
std::vector<Bytes> Writes(const QString& text) {
  // One empty write is there from the start, so back() is valid and an empty text yields no bytes.
  std::vector<Bytes> writes(1);
  Bytes bytes;
  std::size_t frameStart = 0;
  for (const QString& token : text.split(' ', Qt::SkipEmptyParts)) {
    if (token == QLatin1String("|")) {
      writes.emplace_back();
      continue;
    }
    const std::size_t before = bytes.size();
    if (token == QLatin1String("crc")) {
      // The CRC runs over all bytes since frameStart, even when a "|" has split them between
      // writes. It goes in low byte first, as Modbus RTU sends it.
      const std::uint16_t crc = Crc16(bytes.data() + frameStart, bytes.size() - frameStart);
      bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
      frameStart = bytes.size();
    } else {
      bytes.push_back(static_cast<std::uint8_t>(token.toUInt(nullptr, 16)));
    }
    // Only the bytes this token added go to the current write: one for a hex value, two for "crc".
    writes.back().insert(writes.back().end(), bytes.begin() + static_cast<std::ptrdiff_t>(before), bytes.end());
  }
  return writes;
}

Bytes Hex(const QString& text) {
  Bytes bytes;
  for (const Bytes& w : Writes(text)) bytes.insert(bytes.end(), w.begin(), w.end());
  return bytes;
}

// Drains the framer until Next has nothing more. A result with an empty frame stands for dropped
// bytes and becomes "dropped N", so frames and drops can be compared in one list.
QStringList Take(RtuFramer& framer) {
  QStringList frames;
  while (auto r = framer.Next()) {
    frames << (r->frame.empty() ? QStringLiteral("dropped %1").arg(r->dropped)
                                : QString::fromStdString(HexText(r->frame)));
  }
  return frames;
}

// Brings expected frames into the form Take returns, with each "crc" already worked out.
QStringList Texts(const QStringList& hex) {
  QStringList out;
  for (const QString& h : hex) out << QString::fromStdString(HexText(Hex(h)));
  return out;
}

}  // namespace

// Drives the framer with Push for bytes, Tick for passing time and Next for results, all on times
// made up by the test. RequestLength and ByteTime are checked on their own, as plain functions of
// their input.
class TestRtuFramer : public QObject {
  Q_OBJECT
 private slots:
  void requestLength_data();
  void requestLength();
  void cutsRequests_data();
  void cutsRequests();
  void timesOfArrival();
  void garbageIsDroppedWhole_data();
  void garbageIsDroppedWhole();
  void byteTime_data();
  void byteTime();
};

void TestRtuFramer::requestLength_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("length");
  QTest::newRow("nothing") << "" << 0;
  QTest::newRow("station only") << "01" << 0;
  QTest::newRow("read") << "01 03" << 8;
  QTest::newRow("write one") << "07 06" << 8;
  QTest::newRow("read input registers") << "01 04" << 8;
  // A length of 0 means not known: the byte count is the seventh byte, and only six are in.
  QTest::newRow("write many, count not yet in") << "01 10 00 1F 00 01" << 0;
  // Seven bytes up to the byte count, 2 of data and 2 of CRC make 11.
  QTest::newRow("write many, 2 bytes") << "01 10 00 1F 00 01 02" << 11;
  QTest::newRow("write coils, 2 bytes") << "01 0F 00 00 00 10 02" << 11;
  // 0xF6 is 246, and 246 + 9 = 255 still fits a frame of 256. The next row's 0xF8 gives 248 + 9 =
  // 257, so no length is told.
  QTest::newRow("write 123 registers") << "01 10 00 00 00 7B F6" << 255;
  QTest::newRow("byte count past any request") << "01 10 00 00 00 7C F8" << 0;
  QTest::newRow("report server id") << "01 11" << 4;
  QTest::newRow("mask write") << "01 16" << 10;
  // Here the byte count is the eleventh byte: 11 + 2 + 2 = 15.
  QTest::newRow("read and write, 2 bytes") << "01 17 00 00 00 01 00 00 00 01 02" << 15;
  QTest::newRow("encapsulated: not told") << "01 2B" << 0;
  QTest::newRow("an exception code") << "01 83" << 0;
}

void TestRtuFramer::requestLength() {
  QFETCH(QString, start);
  QFETCH(int, length);
  const Bytes bytes = Hex(start);
  QCOMPARE(RequestLength(bytes.data(), bytes.size()), std::size_t(length));
}

void TestRtuFramer::cutsRequests_data() {
  QTest::addColumn<QString>("writes");         // "|" between writes, 100 us apart
  QTest::addColumn<QStringList>("atOnce");     // out as soon as the writes are in
  QTest::addColumn<QStringList>("atSilence");  // out at the pause after the last write

  const QString read = "01 03 00 28 00 01 crc";
  const QString writeK = "01 10 06 06 00 02 04 00 01 86 A0 crc";
  QTest::newRow("read") << read << QStringList{read} << QStringList{};
  QTest::newRow("two in one write") << read + " 01 06 00 1E 00 05 crc" << QStringList{read, "01 06 00 1E 00 05 crc"}
                                    << QStringList{};
  QTest::newRow("in three pieces") << "01 03 | 00 28 00 | 01 crc" << QStringList{read} << QStringList{};
  QTest::newRow("write of two registers") << writeK << QStringList{writeK} << QStringList{};
  QTest::newRow("byte count in a later piece")
      << "01 10 06 06 00 02 | 04 00 01 86 A0 crc" << QStringList{writeK} << QStringList{};
  // The length is known and all 8 bytes are in, but a failed CRC keeps them from being cut; the
  // pause hands them out unchanged.
  QTest::newRow("bad CRC waits for the pause")
      << "01 03 00 28 00 01 44 03" << QStringList{} << QStringList{"01 03 00 28 00 01 44 03"};
  QTest::newRow("function of unknown length")
      << "01 2B 0E 01 00 crc" << QStringList{} << QStringList{"01 2B 0E 01 00 crc"};
  QTest::newRow("short") << "01 03 00" << QStringList{} << QStringList{"01 03 00"};
  // The framer does not search for a request behind garbage. The leading FF bytes give no length,
  // so everything up to the pause comes out as one frame.
  QTest::newRow("garbage, then a request without a pause")
      << "FF FF FF | " + read << QStringList{} << QStringList{"FF FF FF " + read};
  QTest::newRow("a request, then a stray byte") << read + " 07" << QStringList{read} << QStringList{"07"};
}

void TestRtuFramer::cutsRequests() {
  QFETCH(QString, writes);
  QFETCH(QStringList, atOnce);
  QFETCH(QStringList, atSilence);
  RtuFramer framer(kSilence);
  SteadyTime t = kT0;
  for (const Bytes& w : Writes(writes)) {
    framer.Push(w.data(), w.size(), t);
    t += 100us;
  }
  // The loop moved t on once more after the final Push; the silence counts from that Push.
  const SteadyTime last = t - 100us;
  QCOMPARE(Take(framer), Texts(atOnce));
  // A deadline is set only while bytes are waiting, so it must be absent when everything was cut
  // at once.
  QCOMPARE(framer.Deadline().has_value(), !atSilence.isEmpty());
  // One nanosecond short of the silence must release nothing; reaching it exactly is enough.
  framer.Tick(last + kSilence - 1ns);
  QCOMPARE(Take(framer), QStringList{});
  framer.Tick(last + kSilence);
  QCOMPARE(Take(framer), Texts(atSilence));
  QVERIFY(!framer.Deadline());
}

void TestRtuFramer::timesOfArrival() {
  RtuFramer framer(kSilence);
  const Bytes read = Hex("01 03 00 28 00 01 crc");
  framer.Push(read.data(), 3, kT0);
  // Split inside the frame, so first must come from the opening piece and last from the one that
  // completed it.
  framer.Push(read.data() + 3, read.size() - 3, kT0 + 300us);
  auto r = framer.Next();
  QVERIFY(r);
  QVERIFY(r->first == kT0);
  QVERIFY(r->last == kT0 + 300us);
  // The next frame starts with its own first byte.
  framer.Push(read.data(), read.size(), kT0 + 2ms);
  r = framer.Next();
  QVERIFY(r);
  QVERIFY(r->first == kT0 + 2ms);
}

void TestRtuFramer::garbageIsDroppedWhole_data() {
  QTest::addColumn<int>("total");
  QTest::addColumn<int>("writeSize");
  QTest::addColumn<QString>("outcome");
  // 256 bytes is the largest that still comes out as a frame; one more turns the whole run into a
  // drop, reported with its full count.
  QTest::newRow("256 bytes: still a frame") << 256 << 64 << "frame of 256";
  QTest::newRow("257 bytes: garbage") << 257 << 257 << "dropped 257";
  QTest::newRow("64 KiB in 4 KiB writes") << 65536 << 4096 << "dropped 65536";
  QTest::newRow("64 KiB a byte at a time") << 65536 << 1 << "dropped 65536";
}

void TestRtuFramer::garbageIsDroppedWhole() {
  QFETCH(int, total);
  QFETCH(int, writeSize);
  QFETCH(QString, outcome);
  RtuFramer framer(kSilence);
  // 0x30 is no function code: nothing here has a length to cut at.
  Bytes flood(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<std::uint8_t>(0x30 + i % 7);
  SteadyTime t = kT0;
  for (std::size_t at = 0; at < flood.size(); at += static_cast<std::size_t>(writeSize)) {
    framer.Push(flood.data() + at, std::min(flood.size() - at, std::size_t(writeSize)), t);
    // Checked after each write: the framer may hold at most kMaxFrame bytes, however long the
    // flood, while still counting the rest for the drop.
    QVERIFY2(framer.Pending() <= kMaxFrame, qPrintable(QString::number(framer.Pending())));
    t += 1us;
  }
  // Even past the limit nothing is reported before the pause, so a flood gives one result and not
  // one per write.
  QCOMPARE(Take(framer), QStringList{});
  framer.Tick(t - 1us + kSilence);
  const QStringList got = Take(framer);
  QCOMPARE(got.size(), 1);
  QCOMPARE(got.front().startsWith("dropped") ? got.front() : QStringLiteral("frame of %1").arg(total), outcome);
  // Each byte is two hex digits with a space between bytes, so 256 bytes make 3 * 256 - 1 = 767
  // characters.
  if (outcome.startsWith("frame")) QCOMPARE(got.front().size(), 3 * total - 1);

  // After the pause the line is good again.
  const Bytes read = Hex("01 03 00 28 00 01 crc");
  // A valid request must be cut at once again, which shows that no dropping state outlives the
  // pause.
  framer.Push(read.data(), read.size(), t + 1s);
  QCOMPARE(Take(framer), Texts({"01 03 00 28 00 01 crc"}));
}

void TestRtuFramer::byteTime_data() {
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("parity");
  QTest::addColumn<int>("stop");
  QTest::addColumn<qint64>("ns");
  // A byte is a start bit, 8 data bits, a parity bit if used, and the stop bits. 8N1 is 10 bits:
  // 10 / 9600 s is 1041666.67 ns, cut down to whole nanoseconds.
  QTest::newRow("9600 8N1") << 5 << 0 << 0 << qint64(1041666);
  QTest::newRow("1200 8N1") << 2 << 0 << 0 << qint64(8333333);
  QTest::newRow("115200 8N1") << 11 << 0 << 0 << qint64(86805);
  // Parity and a second stop bit make 12 bits, and 12 / 115200 s is 104166 ns; the 8O1 row below
  // has 11.
  QTest::newRow("115200 8E2") << 11 << 2 << 2 << qint64(104166);
  QTest::newRow("19200 8O1") << 6 << 1 << 0 << qint64(572916);
}

void TestRtuFramer::byteTime() {
  QFETCH(int, baudCode);
  QFETCH(int, parity);
  QFETCH(int, stop);
  QFETCH(qint64, ns);
  const CommSettings line{1, std::uint16_t(baudCode), std::uint16_t(parity), std::uint16_t(stop)};
  QCOMPARE(qint64(ByteTime(line).count()), ns);
}

QTEST_GUILESS_MAIN(TestRtuFramer)
#include "test_RtuFramer.moc"
