/*
 * Runs the Modbus codec on fixed tables: request text to bytes, bytes to a frame with its CRC, the
 * CRC check on received bytes, and bytes back to text. Expected bytes go through Bytes(), which
 * uses Qt's own hex reader, so a fault in the codec's parser can't hide by appearing on both sides
 * of a comparison. The last test closes the circle by parsing the codec's own dump. No state is
 * shared between tests, so they may run in any order.
 */
#include "modbus/Codec.h"

#include <QByteArray>
#include <QTest>

// Lets this type be a test column, stored by addColumn and read back by QFETCH. It stands outside
// the unnamed namespace because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(HexParseError)

namespace {

// Expected bytes are written with QByteArray::fromHex, not with the codec.
ByteArray Bytes(const QByteArray& hex) {
  // fromHex skips characters that aren't hex digits without complaint, so a typo in a table gives
  // a shorter or shifted array, not an error here.
  const QByteArray raw = QByteArray::fromHex(hex);
  return ByteArray(raw.begin(), raw.end());
}

}  // namespace

// Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner runs
// once for each row. Renaming one means renaming both, as QFETCH needs the table. A slot without a
// _data partner runs once.
class TestCodec : public QObject {
  Q_OBJECT
 private slots:
  void parsesRequestText_data();
  void parsesRequestText();
  void rejectsMalformedText_data();
  void rejectsMalformedText();
  void framesRequest_data();
  void framesRequest();
  void crcMatchesIndependentVectors_data();
  void crcMatchesIndependentVectors();
  void crcOfNoBytes();
  void checkCrc_data();
  void checkCrc();
  void hexDump_data();
  void hexDump();
  void hexDumpParsesBackForEveryByte();
};

void TestCodec::parsesRequestText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("worked request") << "01 03 00 28 00 01" << QByteArray("010300280001");
  QTest::newRow("lower case a8") << "a8" << QByteArray("a8");
  QTest::newRow("upper case A8") << "A8" << QByteArray("a8");
  QTest::newRow("mixed case digits") << "fF aB 0c" << QByteArray("ffab0c");
  QTest::newRow("one digit") << "5" << QByteArray("05");
  // The limit is on the value, not the number of digits: three or more digits pass as long as the
  // value is at most FF.
  QTest::newRow("0FF is 255") << "0FF" << QByteArray("ff");
  QTest::newRow("00FF is 255") << "00FF" << QByteArray("ff");
  QTest::newRow("many leading zeros") << "00000000001" << QByteArray("01");
  QTest::newRow("zero") << "00" << QByteArray("00");
  QTest::newRow("blanks before") << "   01 03" << QByteArray("0103");
  QTest::newRow("blanks after") << "01 03   " << QByteArray("0103");
  QTest::newRow("blanks at both ends") << " 01 03 00 28 00 01 " << QByteArray("010300280001");
}

void TestCodec::parsesRequestText() {
  QFETCH(QString, text);
  QFETCH(QByteArray, expected);
  // The separator is given here; the framing and round-trip tests leave it out and so cover the
  // default.
  const HexParse p = GetByteArrForHexString(text, QStringLiteral(" "));
  QCOMPARE(p.error, HexParseError::None);
  QVERIFY(p.ok());
  QCOMPARE(p.bytes, Bytes(expected));
}

void TestCodec::rejectsMalformedText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<HexParseError>("error");
  QTest::newRow("empty") << "" << HexParseError::Empty;
  // Trimming leaves nothing, which counts as Empty; EmptyToken is kept for a gap between two
  // tokens.
  QTest::newRow("only blanks") << "    " << HexParseError::Empty;
  QTest::newRow("two blanks between tokens") << "01  03" << HexParseError::EmptyToken;
  // Four good tokens come before the gap, so this row also shows that bytes already read are not
  // handed out.
  QTest::newRow("two blanks late in the text") << "01 03 00 28  00 01" << HexParseError::EmptyToken;
  QTest::newRow("100") << "01 100" << HexParseError::OutOfRange;
  QTest::newRow("FFFF") << "FFFF" << HexParseError::OutOfRange;
  // Without its leading zero this is hex 100, or 256, the first value too large for a byte.
  QTest::newRow("256 after leading zeros") << "0100" << HexParseError::OutOfRange;
  QTest::newRow("letter past F") << "0G" << HexParseError::NotHex;
  QTest::newRow("0x prefix") << "0x10" << HexParseError::NotHex;
  QTest::newRow("sign") << "-1" << HexParseError::NotHex;
  QTest::newRow("plus sign") << "+1" << HexParseError::NotHex;
  // With a blank as the separator this is a single token, and the comma is a bad character inside
  // it.
  QTest::newRow("comma separator") << "01,03" << HexParseError::NotHex;
  QTest::newRow("tab is not a blank") << "01\t03" << HexParseError::NotHex;
  QTest::newRow("trailing CR LF is not trimmed") << "01 03\r\n" << HexParseError::NotHex;
  QTest::newRow("no-break space") << QStringLiteral("01\u00A003") << HexParseError::NotHex;
  // Unicode counts this as the digit 1, so a test such as QChar::isDigit would let it through;
  // only ASCII digits may pass.
  QTest::newRow("full-width digit") << QStringLiteral("\uFF11") << HexParseError::NotHex;
  // The value is already too large before the Z is reached, yet NotHex wins: the whole token has
  // to be looked at before its range is reported.
  QTest::newRow("bad character after a long token") << "FFFFZ" << HexParseError::NotHex;
}

void TestCodec::rejectsMalformedText() {
  QFETCH(QString, text);
  QFETCH(HexParseError, error);
  const HexParse p = GetByteArrForHexString(text, QStringLiteral(" "));
  QCOMPARE(p.error, error);
  QVERIFY(!p.ok());
  QVERIFY(p.bytes.empty());  // fails as a whole: no leading bytes
  // Framing passes the failure on and adds no CRC.
  const HexParse f = FrameRequest(text);
  QCOMPARE(f.error, error);
  QVERIFY(f.bytes.empty());
}

void TestCodec::framesRequest_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("frame");
  // The CRC goes out low byte first: 0x0204 ends the frame as 04 02.
  QTest::newRow("read CH1 of station 1") << "01 03 00 28 00 01" << QByteArray("0103002800010402");
  QTest::newRow("detector query") << "00 03 00 00 00 05" << QByteArray("0003000000058418");
  QTest::newRow("lower-case text") << "f7 10 01 00 00 02 04 12 34 ab cd" << QByteArray("f71001000002041234abcd19a7");
}

void TestCodec::framesRequest() {
  QFETCH(QString, text);
  QFETCH(QByteArray, frame);
  const HexParse f = FrameRequest(text);
  QVERIFY(f.ok());
  QCOMPARE(f.bytes, Bytes(frame));

  // The same frame built in two steps, parsing and then AppendCrc, must match what FrameRequest
  // gives.
  ByteArray appended = GetByteArrForHexString(text).bytes;
  AppendCrc(appended);
  QCOMPARE(appended, Bytes(frame));
}

// The frames are what libmodbus 3.1.6 wrote for the same requests; the check
// string is the catalogued CRC-16/MODBUS check value.
void TestCodec::crcMatchesIndependentVectors_data() {
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<int>("crc");
  // Bytes() expects hex, so the nine ASCII characters are turned into 31 32 and so on first.
  QTest::newRow("check string 123456789") << QByteArray("123456789").toHex() << 0x4B37;
  QTest::newRow("libmodbus read 0x28 x1 @1") << QByteArray("010300280001") << 0x0204;
  QTest::newRow("libmodbus read 0x00 x5 @0") << QByteArray("000300000005") << 0x1884;
  QTest::newRow("libmodbus write 0x01=3 @1") << QByteArray("010600010003") << 0x0B98;
  QTest::newRow("libmodbus read 0x6B x3 @17") << QByteArray("1103006B0003") << 0x8776;
  QTest::newRow("libmodbus write multiple @247") << QByteArray("F71001000002041234ABCD") << 0xA719;
  QTest::newRow("libmodbus read 0x00 x125 @1") << QByteArray("01030000007D") << 0xEB85;
  QTest::newRow("worked reply") << QByteArray("01030200FA") << 0x0738;
}

void TestCodec::crcMatchesIndependentVectors() {
  QFETCH(QByteArray, data);
  QFETCH(int, crc);
  const ByteArray bytes = Bytes(data);
  QCOMPARE(Crc16Modbus(bytes.data(), bytes.size()), static_cast<std::uint16_t>(crc));

  // GetCRC hands the value out as two bytes: for 0x0204, lo is 04 and hi is 02.
  std::uint8_t lo = 0, hi = 0;
  GetCRC(bytes, static_cast<int>(bytes.size()), lo, hi);
  QCOMPARE(lo, static_cast<std::uint8_t>(crc & 0xFF));
  QCOMPARE(hi, static_cast<std::uint8_t>(crc >> 8));

  // Nums limits the bytes covered: trailing bytes change nothing.
  ByteArray longer = bytes;
  longer.insert(longer.end(), {0x55, 0xAA});
  GetCRC(longer, static_cast<int>(bytes.size()), lo, hi);
  QCOMPARE(lo, static_cast<std::uint8_t>(crc & 0xFF));
  QCOMPARE(hi, static_cast<std::uint8_t>(crc >> 8));
}

void TestCodec::crcOfNoBytes() {
  const ByteArray frame = Bytes("0103002800010402");
  // FF FF is the CRC's start value, left as it is when no byte is fed in. A negative count must
  // act like zero; turned into an unsigned size it would run far past the frame.
  for (int nums : {0, -1, -32768}) {
    // Starting from zero shows that GetCRC writes both bytes even when there is nothing to cover.
    std::uint8_t lo = 0, hi = 0;
    GetCRC(frame, nums, lo, hi);
    QCOMPARE(lo, std::uint8_t{0xFF});
    QCOMPARE(hi, std::uint8_t{0xFF});
  }
  std::uint8_t lo = 0, hi = 0;
  GetCRC(ByteArray{}, 0, lo, hi);
  QCOMPARE(lo, std::uint8_t{0xFF});
  QCOMPARE(hi, std::uint8_t{0xFF});
}

void TestCodec::checkCrc_data() {
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<int>("nums");
  QTest::addColumn<bool>("ok");
  // Nums counts the CRC too: six bytes of data and two of CRC.
  QTest::newRow("frame, Nums 8") << QByteArray("0103002800010402") << 8 << true;
  QTest::newRow("CRC bytes exchanged") << QByteArray("0103002800010204") << 8 << false;
  QTest::newRow("one bit off in the data") << QByteArray("0103002900010402") << 8 << false;
  QTest::newRow("worked reply") << QByteArray("01030200FA3807") << 7 << true;
  QTest::newRow("worked reply, last byte changed") << QByteArray("01030200FA3808") << 7 << false;
  QTest::newRow("10 bytes, Nums 8: the rest ignored") << QByteArray("01030028000104021234") << 8 << true;
  // The last two bytes counted are now 01 04, which are not the CRC of the five before them.
  QTest::newRow("Nums short of the frame") << QByteArray("0103002800010402") << 7 << false;
  // FF FF is the CRC of no bytes, yet two bytes are never a frame.
  QTest::newRow("FF FF, Nums 2") << QByteArray("FFFF") << 2 << false;
  QTest::newRow("frame, Nums 2") << QByteArray("0103002800010402") << 2 << false;
  QTest::newRow("Nums 0") << QByteArray("0103002800010402") << 0 << false;
  QTest::newRow("Nums negative") << QByteArray("0103002800010402") << -1 << false;
  // The shortest frame that passes: one byte of data and two of CRC.
  QTest::newRow("one byte and its CRC") << QByteArray("017E80") << 3 << true;
  QTest::newRow("exception reply") << QByteArray("018302C0F1") << 5 << true;
  // Only eight bytes exist, so the count must be refused, not read past the end.
  QTest::newRow("Nums past the end") << QByteArray("0103002800010402") << 10 << false;
}

void TestCodec::checkCrc() {
  QFETCH(QByteArray, data);
  QFETCH(int, nums);
  QFETCH(bool, ok);
  QCOMPARE(CheckCRC(Bytes(data), nums), ok);
}

void TestCodec::hexDump_data() {
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<QString>("text");
  QTest::newRow("0A FF 00") << QByteArray("0AFF00") << "0A FF 00";
  QTest::newRow("one byte 5") << QByteArray("05") << "05";
  QTest::newRow("empty") << QByteArray() << "";
  QTest::newRow("frame") << QByteArray("0103002800010402") << "01 03 00 28 00 01 04 02";
}

void TestCodec::hexDump() {
  QFETCH(QByteArray, data);
  QFETCH(QString, text);
  QCOMPARE(GetHEXString(Bytes(data)), text);
}

void TestCodec::hexDumpParsesBackForEveryByte() {
  ByteArray all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  const QString text = GetHEXString(all);
  // Two digits for each byte and a blank between neighbours, none at the end: 256 * 3 - 1 = 767.
  QCOMPARE(text.size(), 256 * 3 - 1);
  QCOMPARE(text, text.toUpper());
  // From 80 on, a byte held as a signed char is negative and could print with extra digits.
  QVERIFY(text.contains(QStringLiteral(" 7F 80 ")));
  QCOMPARE(GetByteArrForHexString(text).bytes, all);
}

// No application object is created; nothing tested here needs an event loop.
QTEST_APPLESS_MAIN(TestCodec)
#include "test_Codec.moc"
