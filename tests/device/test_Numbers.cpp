/*
 * Table-driven checks of the conversions between typed text, whole numbers, register bytes and
 * single-precision floats. Each _data() slot fills a table, and Qt Test runs the slot of the
 * matching name once per row, so column names and types must agree with the QFETCH lines. Most
 * expectations are text, which lets one comparison cover a refusal, a sign or an exact byte
 * layout.
 */
#include "device/Numbers.h"

#include <QTest>

#include <cmath>
#include <limits>

class NumbersTest : public QObject {
  Q_OBJECT
 private slots:
  void wholeFromText_data();
  void wholeFromText();
  void byteForms_data();
  void byteForms();
  void singleText_data();
  void singleText();
  void singleOfRegisters_data();
  void singleOfRegisters();
};

void NumbersTest::wholeFromText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("scale");
  QTest::addColumn<QString>("expected");  // "none": refused

  // 16-bit range throughout, as the register writes use it.
  QTest::newRow("whole") << "3950" << 1.0 << "3950";
  // Ties go to the even neighbour: 3950.5 lies midway between 3950 and 3951 and gives 3950, while
  // 7.5 gives 8. Rounding halves away from zero would fail here.
  QTest::newRow("half to even down") << "3950.5" << 1.0 << "3950";
  QTest::newRow("2.5 -> 2") << "2.5" << 1.0 << "2";
  QTest::newRow("7.5 -> 8") << "7.5" << 1.0 << "8";
  QTest::newRow("-2.5 -> -2") << "-2.5" << 1.0 << "-2";
  // Scaling comes before rounding: 0.25 x 10 = 2.5, then 2. Rounding first would give 0.
  QTest::newRow("0.25 x10 = 2.5 -> 2") << "0.25" << 10.0 << "2";
  QTest::newRow("0.75 x10 = 7.5 -> 8") << "0.75" << 10.0 << "8";
  QTest::newRow("-204.8 x10") << "-204.8" << 10.0 << "-2048";
  QTest::newRow("1.5 x100") << "1.5" << 100.0 << "150";
  QTest::newRow("-100 x100") << "-100" << 100.0 << "-10000";
  QTest::newRow("leading plus") << "+5" << 1.0 << "5";
  QTest::newRow("blanks around") << "  12 " << 1.0 << "12";
  QTest::newRow("exponent") << "1e3" << 1.0 << "1000";
  QTest::newRow("exponent, capital, scaled") << "2.5E-1" << 10.0 << "2";
  QTest::newRow("no digit before point") << ".5" << 1.0 << "0";
  QTest::newRow("no digit after point") << "5." << 1.0 << "5";
  // The limits apply to the rounded number: 32767.4 becomes 32767 and fits, -32768.5 ties to the
  // even -32768 and fits, but 32767.5 ties to 32768 and is refused.
  QTest::newRow("upper limit after rounding") << "32767.4" << 1.0 << "32767";
  QTest::newRow("lower limit, half to even") << "-32768.5" << 1.0 << "-32768";
  QTest::newRow("above after rounding") << "32767.5" << 1.0 << "none";
  QTest::newRow("below") << "-32769" << 1.0 << "none";
  // 3276.8 is well inside the range as typed; scaled it is 32768, one above the maximum.
  QTest::newRow("above after scaling") << "3276.8" << 10.0 << "none";
  QTest::newRow("empty") << "" << 1.0 << "none";
  QTest::newRow("single blank") << " " << 1.0 << "none";
  QTest::newRow("letters") << "abc" << 1.0 << "none";
  QTest::newRow("trailing letters") << "12a" << 1.0 << "none";
  QTest::newRow("comma separator") << "1,5" << 1.0 << "none";
  QTest::newRow("hex") << "0x10" << 1.0 << "none";
  // Qt's own text-to-double conversion accepts "inf" and "nan", so these two rows demand a refusal
  // beyond a plain parse.
  QTest::newRow("inf") << "inf" << 1.0 << "none";
  QTest::newRow("nan") << "nan" << 1.0 << "none";
  QTest::newRow("blank inside") << "1 2" << 1.0 << "none";
  QTest::newRow("two signs") << "--1" << 1.0 << "none";
  QTest::newRow("sign alone") << "-" << 1.0 << "none";
  QTest::newRow("point alone") << "." << 1.0 << "none";
  QTest::newRow("exponent overflow") << "1e999" << 1.0 << "none";
}

void NumbersTest::wholeFromText() {
  QFETCH(QString, text);
  QFETCH(double, scale);
  QFETCH(QString, expected);
  const std::optional<std::int64_t> n = WholeFromText(text, scale, -32768, 32767);
  // An empty optional becomes "none", a text no number prints as, so refusals and values share one
  // column.
  QCOMPARE(n ? QString::number(*n) : QStringLiteral("none"), expected);
}

void NumbersTest::byteForms_data() {
  // Selects the function in byteForms(). A form not matched there leaves the result empty, which
  // fails against the non-empty expectations below.
  QTest::addColumn<QString>("form");
  QTest::addColumn<qint64>("n");
  QTest::addColumn<QString>("expected");

  QTest::newRow("station 1") << "hex2" << qint64(1) << "01";
  QTest::newRow("station 10") << "hex2" << qint64(10) << "0A";
  QTest::newRow("station 247") << "hex2" << qint64(247) << "F7";
  // Only the low eight bits survive: 256 is 0x100 and leaves 00, -1 leaves FF.
  QTest::newRow("station 256 wraps") << "hex2" << qint64(256) << "00";
  QTest::newRow("station -1 wraps") << "hex2" << qint64(-1) << "FF";
  QTest::newRow("B value 3950") << "16" << qint64(3950) << "0F 6E";
  // Two's complement with the high byte first: 65536 - 2048 = 63488 = 0xF800.
  QTest::newRow("error output -2048") << "16" << qint64(-2048) << "F8 00";
  QTest::newRow("2") << "16" << qint64(2) << "00 02";
  QTest::newRow("line loss 150") << "16" << qint64(150) << "00 96";
  QTest::newRow("line loss -10000") << "16" << qint64(-10000) << "D8 F0";
  QTest::newRow("16-bit minimum") << "16" << qint64(-32768) << "80 00";
  QTest::newRow("address 300") << "address" << qint64(300) << "01 2C";
  QTest::newRow("address 65535") << "address" << qint64(65535) << "FF FF";
  QTest::newRow("address -1: remainder keeps the sign") << "address" << qint64(-1) << "00 FF";
  // -300 / 256 gives -1 (FF) and remainder -44, whose low byte is 256 - 44 = 212 (D4). Two's
  // complement would give FE D4, so this form is not interchangeable with the 16-bit one.
  QTest::newRow("address -300: quotient toward zero") << "address" << qint64(-300) << "FF D4";
  QTest::newRow("K 10000") << "32" << qint64(10000) << "00 00 27 10";
  QTest::newRow("K -1") << "32" << qint64(-1) << "FF FF FF FF";
  QTest::newRow("K minimum") << "32" << qint64(std::numeric_limits<std::int32_t>::min()) << "80 00 00 00";
}

void NumbersTest::byteForms() {
  QFETCH(QString, form);
  QFETCH(qint64, n);
  QFETCH(QString, expected);
  QString got;
  if (form == "hex2") got = TwoDigitHex(n);
  if (form == "16") got = Value16Bytes(n);
  if (form == "address") got = StationAddressBytes(n);
  if (form == "32") got = Value32Bytes(n);
  QCOMPARE(got, expected);
}

void NumbersTest::singleText_data() {
  QTest::addColumn<float>("value");
  QTest::addColumn<QString>("expected");

  QTest::newRow("24.95") << 2495.0f / 100.0f << "24.95";
  QTest::newRow("25.3") << 253.0f / 10.0f << "25.3";
  QTest::newRow("-0.1") << -1.0f / 10.0f << "-0.1";
  QTest::newRow("whole") << 3950.0f << "3950";
  QTest::newRow("-204.8") << -2048.0f / 10.0f << "-204.8";
  QTest::newRow("below 1 gets a 0") << 0.5f << "0.5";
  QTest::newRow("seven digits") << 1.0f / 3.0f << "0.3333333";
  QTest::newRow("seventh digit rounds up") << 2.0f / 3.0f << "0.6666667";
  // The float sum lies slightly off 0.3; cut to seven significant digits it is 0.3000000, and the
  // trailing zeros are dropped.
  QTest::newRow("float noise hidden") << 0.1f + 0.2f << "0.3";
  QTest::newRow("largest fixed") << 9999999.0f << "9999999";
  QTest::newRow("1000000") << 1000000.0f << "1000000";
  // Fixed notation ends at decimal exponent 6: 9999999 is written out, while 12345678 has exponent
  // 7 and becomes a mantissa of seven digits with an exponent of at least two.
  QTest::newRow("exponent 7") << 12345678.0f << "1.234568E+07";
  QTest::newRow("exponent 7, whole mantissa") << 10000000.0f << "1E+07";
  QTest::newRow("2^24") << 16777216.0f << "1.677722E+07";
  QTest::newRow("exponent -5") << 0.00001f << "1E-05";
  QTest::newRow("exponent -4 stays fixed") << 0.00012345f << "0.00012345";
  // 0.0001f is 9.99999975e-05: rounded to seven digits it is 1E-04, so fixed.
  QTest::newRow("rounding decides the form") << 0.0001f << "0.0001";
  QTest::newRow("negative exponent form") << -0.000015f << "-1.5E-05";
  QTest::newRow("largest") << std::numeric_limits<float>::max() << "3.402823E+38";
  QTest::newRow("smallest denormal") << std::numeric_limits<float>::denorm_min() << "1.401298E-45";
  QTest::newRow("zero") << 0.0f << "0";
  // The sign of zero is dropped. Comparing text catches a "-0", which a numeric comparison would
  // let through.
  QTest::newRow("negative zero") << -0.0f << "0";
  QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "NaN";
  QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "Infinity";
  QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << "-Infinity";
}

void NumbersTest::singleText() {
  QFETCH(float, value);
  QFETCH(QString, expected);
  QCOMPARE(SingleText(value), expected);
}

// The registers as read carry the single's bytes least significant first.
void NumbersTest::singleOfRegisters_data() {
  QTest::addColumn<quint16>("first");
  QTest::addColumn<quint16>("second");
  QTest::addColumn<float>("expected");

  // Each register holds its earlier byte in the high half, and the first register is the low half
  // of the float. CD CC 4C C3 read backwards is 0xC34CCCCD, which is -204.8.
  QTest::newRow("error value, bytes CD CC 4C C3") << quint16(0xCDCC) << quint16(0x4CC3) << -204.8f;
  QTest::newRow("100 ohm, bytes 00 00 C8 42") << quint16(0x0000) << quint16(0xC842) << 100.0f;
  QTest::newRow("1.1, bytes CD CC 8C 3F") << quint16(0xCDCC) << quint16(0x8C3F) << 1.1f;
  QTest::newRow("zero") << quint16(0) << quint16(0) << 0.0f;
}

void NumbersTest::singleOfRegisters() {
  QFETCH(quint16, first);
  QFETCH(quint16, second);
  QFETCH(float, expected);
  // QCOMPARE allows floats a tiny relative difference, so this checks the byte order rather than
  // the last bit.
  QCOMPARE(SingleOfRegisters(first, second), expected);
}

QTEST_APPLESS_MAIN(NumbersTest)
#include "test_Numbers.moc"
