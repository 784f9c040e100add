// Modbus TCP framing both ways: RTU request to ADU, and answering ADUs, in
// whatever pieces they come, back to RTU frames; foreign, short and
// malformed answers dropped.

#include "tests/fakes/HexBytes.h"
#include "serial/Mbap.h"
#include "serial/RtuFrame.h"

#include <QtTest>

// Exercises the two directions of the framing without a socket. A request is checked for its CRC,
// stripped of it and given a six-byte header of transaction, protocol 0 and length. Answers go
// through a reader that is told which transaction to expect, is fed pieces of the stream and hands
// out RTU frames with a fresh CRC. The answer table also checks the reader's counts of dropped and
// still incomplete input, since a wrong drop could otherwise pass for silence.
class TestMbap : public QObject {
  Q_OBJECT

 private slots:
  void requestAdu_data();
  void requestAdu();
  void answers_data();
  void answers();
  void takeInParts();
};

void TestMbap::requestAdu_data() {
  QTest::addColumn<QString>("rtu");
  QTest::addColumn<int>("transaction");
  QTest::addColumn<QString>("adu");  // empty: not sent

  // The 8-byte frame loses its two CRC bytes, and the remaining 6, unit id included, are the
  // length in the header.
  QTest::newRow("read id, first transaction")
      << "01 03 00 21 00 01 D4 00" << 1 << "00 01 00 00 00 06 01 03 00 21 00 01";
  QTest::newRow("station byte is the unit id")
      << "07 03 00 21 00 01 D4 66" << 0x1234 << "12 34 00 00 00 06 07 03 00 21 00 01";
  QTest::newRow("last transaction id") << "01 06 00 25 55 AA 27 2E" << 0xFFFF << "FF FF 00 00 00 06 01 06 00 25 55 AA";
  QTest::newRow("wrong CRC") << "01 03 00 21 00 01 D4 01" << 1 << "";
  QTest::newRow("too short") << "01 03 40" << 1 << "";
  // The longest RTU frame, 256 bytes (a PDU of 253): an ADU with length 254;
  // a byte more is no frame.
  for (const int size : {256, 257}) {
    // Two bytes are left off for the CRC appended below. Both sizes get a correct CRC, so the
    // 257-byte frame can only be refused for its length.
    ByteArray frame(static_cast<std::size_t>(size - 2));
    frame[0] = 0x01;
    frame[1] = 0x10;
    for (std::size_t i = 2; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
    const ByteArray unitAndPdu = frame;
    const std::uint16_t crc = rtu::Crc16Modbus(frame.data(), frame.size());
    // RTU sends the CRC low byte first, unlike the big-endian header fields of the ADU.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    // 256 bytes less the CRC leave 254, which is the FE in the length field.
    const QString adu = size == 256 ? "00 07 00 00 00 FE " + Hex(unitAndPdu) : QString();
    QTest::newRow(qPrintable(QStringLiteral("%1-byte frame").arg(size))) << Hex(frame) << 7 << adu;
  }
}

void TestMbap::requestAdu() {
  QFETCH(QString, rtu);
  QFETCH(int, transaction);
  QFETCH(QString, adu);
  const ByteArray frame = Bytes(rtu);
  const std::optional<ByteArray> got =
      line::mbap::RequestAdu(frame.data(), frame.size(), static_cast<std::uint16_t>(transaction));
  // Compared first, so that a refused frame is a checked result and got is read only when it holds
  // an ADU.
  QCOMPARE(got.has_value(), !adu.isEmpty());
  if (got) QCOMPARE(Hex(*got), adu);
}

void TestMbap::answers_data() {
  QTest::addColumn<int>("expected");      // transaction awaited; -1: none
  QTest::addColumn<QStringList>("feed");  // pieces, in order
  QTest::addColumn<QString>("rtu");       // what comes out
  QTest::addColumn<int>("foreign");
  QTest::addColumn<int>("malformed");
  QTest::addColumn<int>("pending");  // bytes still waiting for the rest of an ADU

  // Transaction 5, protocol 0 and length 5, which covers the unit 07, function 03, byte count 02
  // and the data BE EF. The RTU form drops the six header bytes and gains the CRC 00 68.
  const QString answer = "00 05 00 00 00 05 07 03 02 BE EF";
  QTest::newRow("whole") << 5 << QStringList{answer} << "07 03 02 BE EF 00 68" << 0 << 0 << 0;
  QStringList bytewise = answer.split(' ');
  QTest::newRow("a byte at a time") << 5 << bytewise << "07 03 02 BE EF 00 68" << 0 << 0 << 0;
  QTest::newRow("header in two pieces, PDU behind")
      << 5 << QStringList{"00 05 00", "00 00 05 07", "03 02 BE EF"} << "07 03 02 BE EF 00 68" << 0 << 0 << 0;
  QTest::newRow("header only so far") << 5 << QStringList{"00 05 00 00 00"} << "" << 0 << 0 << 5;
  // 10 of the 11 bytes have come, so all of them stay pending and nothing is handed out yet.
  QTest::newRow("PDU not yet whole") << 5 << QStringList{"00 05 00 00 00 05 07 03 02 BE"} << "" << 0 << 0 << 10;
  // The foreign ADU is skipped by its own length, which leaves the reader exactly at the start of
  // the awaited one.
  QTest::newRow("foreign transaction first, in one piece")
      << 5 << QStringList{"00 04 00 00 00 05 07 03 02 12 34 " + answer} << "07 03 02 BE EF 00 68" << 1 << 0 << 0;
  QTest::newRow("foreign transaction alone")
      << 5 << QStringList{"03 E9 00 00 00 05 07 03 02 12 34"} << "" << 1 << 0 << 0;
  QTest::newRow("nothing awaited") << -1 << QStringList{answer} << "" << 1 << 0 << 0;
  // The first match uses up the expectation, so the same transaction id counts as foreign the
  // second time.
  QTest::newRow("a repeated answer is not the next one's")
      << 5 << QStringList{answer, answer} << "07 03 02 BE EF 00 68" << 1 << 0 << 0;
  // Length 4 leaves one data byte where the byte count promises 2. Dropping this ADU must keep
  // transaction 5 awaited, or the good answer after it would be lost.
  QTest::newRow("byte count beyond the PDU")
      << 5 << QStringList{"00 05 00 00 00 04 07 03 02 BE", answer} << "07 03 02 BE EF 00 68" << 0 << 1 << 0;
  QTest::newRow("exception") << 9 << QStringList{"00 09 00 00 00 03 01 83 02"} << "01 83 02 C0 F1" << 0 << 0 << 0;
  QTest::newRow("exception without its code") << 9 << QStringList{"00 09 00 00 00 02 01 83"} << "" << 0 << 1 << 0;
  QTest::newRow("write echo") << 2 << QStringList{"00 02 00 00 00 06 01 06 00 25 55 AA"} << "01 06 00 25 55 AA 27 2E"
                              << 0 << 0 << 0;
  QTest::newRow("write echo cut short") << 2 << QStringList{"00 02 00 00 00 05 01 06 00 25 55"} << "" << 0 << 1 << 0;
  // With a wrong protocol id the length cannot be relied on to find the next ADU, so all 13 bytes
  // go, and the 00 05 at the end must not stay pending as the start of a new header.
  QTest::newRow("protocol id not 0 drops the buffer")
      << 5 << QStringList{"00 05 00 01 00 05 07 03 02 BE EF 00 05"} << "" << 0 << 1 << 0;
  QTest::newRow("length 1: no function") << 5 << QStringList{"00 05 00 00 00 01 07"} << "" << 0 << 1 << 0;
  // The length reads 0x0100 = 256. Pending 0 shows that the reader drops the header at once
  // instead of waiting for the rest.
  QTest::newRow("length over 254") << 5 << QStringList{"00 05 00 00 01 00 07"} << "" << 0 << 1 << 0;
  // Here the length is too small for an answer but still marks where the ADU ends: 8 bytes are
  // skipped and the next one is read from the same piece.
  QTest::newRow("length 2 (no PDU data), a good answer behind it in the same piece")
      << 5 << QStringList{"00 05 00 00 00 02 07 03 " + answer} << "07 03 02 BE EF 00 68" << 0 << 1 << 0;
  // A byte count of 2 calls for length 5, so the sixth byte makes the answer malformed; it is not
  // trimmed to fit.
  QTest::newRow("03 longer than its byte count")
      << 5 << QStringList{"00 05 00 00 00 06 07 03 02 BE EF 00"} << "" << 0 << 1 << 0;
  QTest::newRow("03 longer than its byte count, the good answer behind")
      << 5 << QStringList{"00 05 00 00 00 06 07 03 02 BE EF 00 " + answer} << "07 03 02 BE EF 00 68" << 0 << 1 << 0;
  // An answer of a function the tool never asks: its bytes reach the master,
  // which finds no reply in them (garbled), rather than nothing (silence).
  QTest::newRow("unknown function 2B") << 5 << QStringList{"00 05 00 00 00 04 07 2B 0E 01"} << "07 2B 0E 01 B4 F8" << 0
                                       << 0 << 0;
  QTest::newRow("unknown function 41, one byte of data")
      << 5 << QStringList{"00 05 00 00 00 03 07 41 00"} << "07 41 00 F0 51" << 0 << 0 << 0;
  QTest::newRow("after a bad header, the next piece starts afresh")
      << 5 << QStringList{"00 05 00 07 00 05 07", answer} << "07 03 02 BE EF 00 68" << 0 << 1 << 0;
}

void TestMbap::answers() {
  QFETCH(int, expected);
  QFETCH(QStringList, feed);
  QFETCH(QString, rtu);
  QFETCH(int, foreign);
  QFETCH(int, malformed);
  QFETCH(int, pending);

  line::mbap::AnswerReader reader;
  // -1 leaves the reader as constructed, awaiting nothing.
  if (expected >= 0) reader.Expect(static_cast<std::uint16_t>(expected));
  for (const QString& piece : feed) {
    const ByteArray b = Bytes(piece);
    reader.Feed(b.data(), b.size());
  }
  // When nothing is ready this is empty, and Take is asked for 0 bytes and must return 0.
  ByteArray out(reader.Ready());
  QCOMPARE(reader.Take(out.data(), out.size()), out.size());
  QCOMPARE(Hex(out), rtu);
  QCOMPARE(reader.Ready(), std::size_t{0});
  QCOMPARE(int(reader.droppedForeign), foreign);
  QCOMPARE(int(reader.droppedMalformed), malformed);
  // Pending bytes belong to an ADU still incomplete and are counted apart from Ready, which holds
  // finished RTU bytes only.
  QCOMPARE(int(reader.Pending()), pending);
}

void TestMbap::takeInParts() {
  // A reader of the line may take fewer bytes than are ready.
  line::mbap::AnswerReader reader;
  reader.Expect(1);
  const ByteArray adu = Bytes("00 01 00 00 00 05 07 03 02 BE EF");
  // Feed reports the RTU bytes made ready, not the 11 taken in: five of unit and PDU plus two of
  // CRC.
  QCOMPARE(reader.Feed(adu.data(), adu.size()), std::size_t{7});
  ByteArray first(3), rest(16);
  QCOMPARE(reader.Take(first.data(), first.size()), std::size_t{3});
  QCOMPARE(Hex(first), QStringLiteral("07 03 02"));
  // 16 bytes are asked for but 4 are left; cutting the buffer to the returned count keeps its
  // unused zeros out of the comparison.
  rest.resize(reader.Take(rest.data(), rest.size()));
  QCOMPARE(Hex(rest), QStringLiteral("BE EF 00 68"));
  reader.Clear();
  QCOMPARE(reader.Feed(adu.data(), adu.size()), std::size_t{0});  // Clear forgets what was awaited
}

QTEST_APPLESS_MAIN(TestMbap)
#include "test_Mbap.moc"
