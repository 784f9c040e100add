/*
 * Checks how a Modbus reply becomes readings: which field, what text or list index, what colour,
 * and which value and outcome lie behind them. Rows hold the reply as hex without its CRC; Reply()
 * adds the CRC, DecodeReply() interprets the bytes under the code remembered from the request and
 * the check boxes, and Describe() flattens the readings into one string to compare. The code is
 * needed because a Modbus read reply does not name its registers. Further tests hold the decoding
 * to the catalogue's list of fields and check singles shown in the boxes' other forms.
 */
#include "device/Decoding.h"

#include "device/Numbers.h"
#include "modbus/Codec.h"

#include <QStringList>
#include <QTest>

#include <bit>

namespace {

// The reply's bytes with their CRC, as ParseResponse hands them over.
ByteArray Reply(const QString& hex) {
  // With the CRC on, a short reply still ends in two bytes that could be mistaken for data; the
  // rows for short replies rely on that.
  ByteArray b = GetByteArrForHexString(hex).bytes;
  AppendCrc(b);
  return b;
}

// A single's four data bytes as the module sends them, least significant first.
QString SingleBytes(float v) {
  // The IEEE pattern is taken as a number, so the result does not depend on the machine's byte
  // order: 25 is 41C80000 and comes out as 00 00 c8 41. Shifts bind tighter than &, so each byte
  // is moved down before it is masked.
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return QStringLiteral("%1 %2 %3 %4")
      .arg(bits & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(bits >> 8 & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(bits >> 16 & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(bits >> 24, 2, 16, QLatin1Char('0'));
}

// An absent letter means that the box is not ticked, and the order of the letters does not matter:
// "HF" ticks both temperature boxes and leaves the resistance one off.
FormatSwitches Switches(const QString& flags) {
  return {flags.contains('H'), flags.contains('F'), flags.contains('R')};
}

// Where the main window shows a reading, as its field's name ("CH1", "bt"):
// the tables below name readings so.
QString PlaceName(const Reading& r) {
  using Q = device::Quantity;
  // Only channel 1 counts as the second; quantities with a single place ignore it.
  const bool second = r.channel == 1;
  // There is no default, so a compiler that warns about unhandled enumerators will name a new
  // Quantity that has no place here.
  switch (r.quantity) {
    case Q::Temperature:
      return second ? "CH2" : "CH1";
    case Q::Resistance:
      return second ? "RES1" : "RES0";
    case Q::ChannelEnable:
      return "CH_Enable";
    case Q::HardwareId:
      return "random_ID";
    case Q::ModuleTemperature:
      return "NtcTemp";
    case Q::ModuleAddress:
      return "fhGPRSaddr";
    case Q::Baud:
      return "bt";
    case Q::MeasuringRange:
      return "Meas_Range";
    case Q::SensorType:
      return "Array_type";
    case Q::BValue:
      return "Array_Bx";
    case Q::KValue:
      return "Array_Rp";
    case Q::LineLoss:
      return "just1";
    case Q::StopBits:
      return "usart_stop";
    case Q::Parity:
      return "usart_PS";
    case Q::ErrorOutput:
      return "ERRoutdata";
    case Q::None:
      break;
  }
  return {};
}

// "CH1=25" text, "bt#8" selection, "CH1:red" colour, "box=..." message; joined by " | ".
QString Describe(const std::vector<Reading>& updates) {
  // The order of the readings is kept, so a colour must follow the value it belongs to and CH1
  // must come before CH2.
  QStringList out;
  for (const Reading& u : updates) {
    switch (u.kind) {
      case Reading::Kind::Value:
        out << PlaceName(u) + '=' + u.text;
        break;
      case Reading::Kind::Choice:
        out << PlaceName(u) + '#' + QString::number(u.index);
        break;
      case Reading::Kind::Colour:
        out << PlaceName(u) + (u.colour == TextColour::Red ? ":red" : ":button");
        break;
      case Reading::Kind::Message:
        out << "box=" + u.text;
        break;
    }
  }
  return out.join(" | ");
}

}  // namespace

class DecodingTest : public QObject {
  Q_OBJECT
 private slots:
  void decode_data();
  void decode();
  void readsFillTheirCataloguedFields();
  void typedReadings_data();
  void typedReadings();
  void singlesShownInTheBoxesForms_data();
  void singlesShownInTheBoxesForms();
};

// Updates and monitor line are compared whole, so an empty cell means that nothing at all may be
// reported there.
void DecodingTest::decode_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("flags");  // check boxes at decoding time: H "0.01", F "浮点", R "浮点数"
  QTest::addColumn<QString>("reply");  // without the CRC
  QTest::addColumn<int>("resetGuard");
  QTest::addColumn<QString>("updates");
  QTest::addColumn<QString>("monitor");

  // An int, like the column and the literal 0x1234, since a cell must have its column's exact
  // type; decode() narrows it to 16 bits again.
  const int g = kDefaultResetGuard;
  // temperatures in tenths
  QTest::newRow("tenths 25") << 2 << ""
                             << "01 03 02 00 FA" << g << "CH1=25"
                             << "";
  // Tenths come as one 16-bit register: 00 FD is 253 and shows 25.3.
  QTest::newRow("tenths 25.3") << 2 << ""
                               << "01 03 02 00 FD" << g << "CH1=25.3"
                               << "";
  // The register is signed: FF FF is -1 and shows -0.1, not 6553.5.
  QTest::newRow("tenths -0.1") << 2 << ""
                               << "01 03 02 FF FF" << g << "CH1=-0.1"
                               << "";
  // F8 00 is -2048, or -204.8 in tenths, the value that marks an error; the text replaces the
  // number.
  QTest::newRow("tenths error") << 2 << ""
                                << "01 03 02 F8 00" << g << "CH1=错误"
                                << "";
  QTest::newRow("tenths CH2") << 3 << ""
                              << "01 03 02 00 FD" << g << "CH2=25.3"
                              << "";
  // An error in one channel leaves the other channel's value in place. Tenths bring no colour,
  // even under code 6.
  QTest::newRow("tenths both, no colour") << 6 << ""
                                          << "01 03 04 00 FA F8 00" << g << "CH1=25 | CH2=错误"
                                          << "";
  // hundredths: the colour band belongs to code 6 only
  QTest::newRow("band 2495 and 2505 normal")
      << 6 << "H"
      << "01 03 08 00 00 09 BF 00 00 09 C9" << g << "CH1=24.95 | CH1:button | CH2=25.05 | CH2:button"
      << "";
  // One count beyond each end of the band: 09 BE is 2494 and 09 CA is 2506, while 2495 and 2505
  // still count as normal.
  QTest::newRow("band 2494 and 2506 red")
      << 6 << "H"
      << "01 03 08 00 00 09 BE 00 00 09 CA" << g << "CH1=24.94 | CH1:red | CH2=25.06 | CH2:red"
      << "";
  // FF FF B0 00 is -20480, or -204.8 in hundredths. The channel gets its error text but no colour
  // update, so the field keeps the colour it had.
  QTest::newRow("hundredths error keeps the colour")
      << 6 << "H"
      << "01 03 08 FF FF B0 00 00 00 09 C4" << g << "CH1=错误 | CH2=25 | CH2:button"
      << "";
  // 26 lies outside the band, yet code 2 gives no colour.
  QTest::newRow("hundredths single channel never colours") << 2 << "H"
                                                           << "01 03 04 00 00 0A 28" << g << "CH1=26"
                                                           << "";
  // Hundredths are signed 32-bit values, so four FF bytes are -1.
  QTest::newRow("hundredths negative") << 3 << "H"
                                       << "01 03 04 FF FF FF FF" << g << "CH2=-0.01"
                                       << "";
  // Hundredths win when both boxes are ticked, as they do when the request is built, so asking and
  // decoding agree on the form.
  QTest::newRow("both ticked decodes hundredths") << 2 << "HF"
                                                  << "01 03 04 00 00 09 C4" << g << "CH1=25"
                                                  << "";
  // singles: least significant byte first
  QTest::newRow("single 25") << 2 << "F"
                             << "01 03 04 00 00 C8 41" << g << "CH1=25"
                             << "";
  // Read least significant byte first, these bytes are the pattern 0000C841, a denormal of 51265
  // times 2 to the power -149. The tiny number pins the byte order.
  QTest::newRow("single, other byte order is not 25") << 2 << "F"
                                                      << "01 03 04 41 C8 00 00" << g << "CH1=7.183757E-41"
                                                      << "";
  // CD CC 4C C3 is the single nearest to -204.8, which has no exact binary form; it must still be
  // recognised as the error value.
  QTest::newRow("single error") << 3 << "F"
                                << "01 03 04 CD CC 4C C3" << g << "CH2=错误"
                                << "";
  QTest::newRow("single both") << 6 << "F"
                               << "01 03 08 00 00 C8 41 CD CC 4C C3" << g << "CH1=25 | CH2=错误"
                               << "";
  // 00 00 C0 7F is the pattern 7FC00000, a NaN. It is shown as such and not taken for the error
  // value.
  QTest::newRow("single NaN") << 2 << "F"
                              << "01 03 04 00 00 C0 7F" << g << "CH1=NaN"
                              << "";
  // the check boxes count when the reply is decoded, not when it was asked for
  QTest::newRow("4 data bytes read as tenths") << 2 << ""
                                               << "01 03 04 00 00 C8 41" << g << "CH1=0"
                                               << "";
  // The same reply as in the row before. Without the box its first register, 0, is read as tenths;
  // with it, all four bytes make the single 25.
  QTest::newRow("same bytes after ticking 浮点") << 2 << "F"
                                                 << "01 03 04 00 00 C8 41" << g << "CH1=25"
                                                 << "";
  // Two data bytes and the CRC make four, just enough to pass for a single if the CRC were counted
  // as data.
  QTest::newRow("tenths reply after ticking 浮点: too short") << 2 << "F"
                                                              << "01 03 02 00 FA" << g << ""
                                                              << "";
  // resistances
  QTest::newRow("RES0 whole") << 50 << ""
                              << "01 03 04 00 00 27 10" << g << "RES0=10000"
                              << "";
  // Whole resistances are unsigned 32-bit values; the K value takes the same bytes as -1.
  QTest::newRow("RES0 whole, top bit set: unsigned") << 50 << ""
                                                     << "01 03 04 FF FF FF FF" << g << "RES0=4294967295"
                                                     << "";
  QTest::newRow("RES1 whole, top bit set: unsigned") << 51 << ""
                                                     << "01 03 04 80 00 00 00" << g << "RES1=2147483648"
                                                     << "";
  QTest::newRow("RES0 single") << 50 << "R"
                               << "01 03 04 00 00 C8 42" << g << "RES0=100"
                               << "";
  // H and F belong to the temperatures, so the bytes are taken as the integer 0000C842, 51266.
  // With R they would be the single 100.
  QTest::newRow("RES1: temperature boxes do not choose single") << 51 << "HF"
                                                                << "01 03 04 00 00 C8 42" << g << "RES1=51266"
                                                                << "";
  QTest::newRow("both whole, unsigned") << 58 << ""
                                        << "01 03 08 FF FF FF FF 00 00 00 01" << g << "RES0=4294967295 | RES1=1"
                                        << "";
  QTest::newRow("both single") << 58 << "R"
                               << "01 03 08 00 00 C8 42 00 00 48 42" << g << "RES0=100 | RES1=50"
                               << "";
  // Resistances have no error value, so the number is shown as it is.
  QTest::newRow("single -204.8 is no error here") << 50 << "R"
                                                  << "01 03 04 CD CC 4C C3" << g << "RES0=-204.8"
                                                  << "";
  // reset echo against the guard
  QTest::newRow("reset echo matches") << 4 << ""
                                      << "01 06 01 09 5A A5" << g << "box=复位成功"
                                      << "";
  // An echo that differs from the guard in its last digit reports nothing, neither success nor
  // failure.
  QTest::newRow("reset echo differs") << 4 << ""
                                      << "01 06 01 09 5A A6" << g << ""
                                      << "";
  QTest::newRow("reset echo, configured guard") << 4 << ""
                                                << "01 06 01 09 12 34" << 0x1234 << "box=复位成功"
                                                << "";
  // The echo is compared with the guard passed in, so the default word is no success once another
  // is configured.
  QTest::newRow("default echo, configured guard") << 4 << ""
                                                  << "01 06 01 09 5A A5" << 0x1234 << ""
                                                  << "";
  // one value each
  QTest::newRow("enable") << 5 << ""
                          << "01 03 02 00 01" << g << "CH_Enable#1"
                          << "";
  // Index 1 is accepted and 2 is beyond the list. No reading is given then, so the selection stays
  // untouched.
  QTest::newRow("enable beyond the list") << 5 << ""
                                          << "01 03 02 00 02" << g << ""
                                          << "";
  // The ID is unsigned, so FF FF is 65535; the B value takes the same word as -1.
  QTest::newRow("ID unsigned") << 7 << ""
                               << "01 03 02 FF FF" << g << "random_ID=65535"
                               << "";
  QTest::newRow("module temperature") << 8 << ""
                                      << "01 03 02 00 FA" << g << "NtcTemp=25"
                                      << "";
  QTest::newRow("module temperature error") << 8 << ""
                                            << "01 03 02 F8 00" << g << "NtcTemp=错误"
                                            << "";
  QTest::newRow("station address unsigned") << 9 << ""
                                            << "01 03 02 FF FF" << g << "fhGPRSaddr=65535"
                                            << "";
  // The index is handed on without judging the entry behind it; the decoding checks it against the
  // list's length alone.
  QTest::newRow("baud 43000 passes to the window's guard") << 10 << ""
                                                           << "01 03 02 00 08" << g << "bt#8"
                                                           << "";
  QTest::newRow("baud last entry") << 10 << ""
                                   << "01 03 02 00 0B" << g << "bt#11"
                                   << "";
  // 0B is the last index of the list, so 0C gives no reading.
  QTest::newRow("baud beyond the list") << 10 << ""
                                        << "01 03 02 00 0C" << g << ""
                                        << "";
  QTest::newRow("range") << 11 << ""
                         << "01 03 02 00 06" << g << "Meas_Range#6"
                         << "";
  // Ranges end at index 6 and sensor types at 2; the next index gives no reading in either list.
  QTest::newRow("range beyond") << 11 << ""
                                << "01 03 02 00 07" << g << ""
                                << "";
  QTest::newRow("type") << 12 << ""
                        << "01 03 02 00 02" << g << "Array_type#2"
                        << "";
  QTest::newRow("type beyond") << 12 << ""
                               << "01 03 02 00 03" << g << ""
                               << "";
  QTest::newRow("B value signed") << 13 << ""
                                  << "01 03 02 FF FF" << g << "Array_Bx=-1"
                                  << "";
  // 0F 6E are also the bytes that the catalogue sends to write 3950, so a written value reads back
  // unchanged.
  QTest::newRow("B value 3950") << 13 << ""
                                << "01 03 02 0F 6E" << g << "Array_Bx=3950"
                                << "";
  QTest::newRow("K value 10000") << 14 << ""
                                 << "01 03 04 00 00 27 10" << g << "Array_Rp=10000"
                                 << "";
  QTest::newRow("K value signed -1") << 14 << ""
                                     << "01 03 04 FF FF FF FF" << g << "Array_Rp=-1"
                                     << "";
  // Line loss is in signed hundredths: 00 96 is 150 and shows 1.5, and D8 F0 in the next row is
  // -10000 and shows -100.
  QTest::newRow("line loss 1.5") << 15 << ""
                                 << "01 03 02 00 96" << g << "just1=1.5"
                                 << "";
  QTest::newRow("line loss -100") << 15 << ""
                                  << "01 03 02 D8 F0" << g << "just1=-100"
                                  << "";
  QTest::newRow("stop bits") << 40 << ""
                             << "01 03 02 00 02" << g << "usart_stop#2"
                             << "";
  QTest::newRow("stop bits beyond") << 40 << ""
                                    << "01 03 02 00 03" << g << ""
                                    << "";
  QTest::newRow("parity NONE") << 41 << ""
                               << "01 03 02 00 00" << g << "usart_PS#0"
                               << "";
  QTest::newRow("parity beyond") << 41 << ""
                                 << "01 03 02 00 03" << g << ""
                                 << "";
  // The word that marks an error in a temperature is an ordinary setting here, so the number is
  // shown.
  QTest::newRow("error output shows the value") << 52 << ""
                                                << "01 03 02 F8 00" << g << "ERRoutdata=-204.8"
                                                << "";
  // nothing to decode
  QTest::newRow("write echo") << 0 << ""
                              << "01 06 00 1E 01 2C" << g << ""
                              << "";
  // A code without a decoder gives nothing, even for a well-formed reply.
  QTest::newRow("code not listed") << 99 << ""
                                   << "01 03 02 00 FA" << g << ""
                                   << "";
  // short replies: the CRC is never read as data
  QTest::newRow("short one value") << 7 << ""
                                   << "01 03 02 00" << g << ""
                                   << "";
  // There is no data at all, but the two CRC bytes stand where the index would be.
  QTest::newRow("short list index") << 10 << ""
                                    << "01 03 02" << g << ""
                                    << "";
  // Code 6 needs both channels. CH1's value is complete here, yet it is not shown alone.
  QTest::newRow("short second channel, tenths") << 6 << ""
                                                << "01 03 02 00 FA" << g << ""
                                                << "";
  // Six data bytes and the CRC make the eight that two channels need, so the length has to be
  // judged without the CRC.
  QTest::newRow("short second channel, hundredths") << 6 << "H"
                                                    << "01 03 06 00 00 09 C4 00 00" << g << ""
                                                    << "";
  QTest::newRow("short second resistance") << 58 << ""
                                           << "01 03 04 00 00 27 10" << g << ""
                                           << "";
  // Two data bytes and the CRC would again add up to the four that a K value needs.
  QTest::newRow("short K value") << 14 << ""
                                 << "01 03 02 00 01" << g << ""
                                 << "";
  // With the last guard byte missing, the first CRC byte would take its place in the comparison.
  QTest::newRow("short reset echo") << 4 << ""
                                    << "01 06 01 09 5A" << g << ""
                                    << "";
  // exception replies: nothing decoded, one monitor line
  QTest::newRow("exception to a read") << 7 << ""
                                       << "01 83 02" << g << ""
                                       << "异常响应: 功能码 03, 异常码 02 (非法数据地址)";
  // An exception reply carries the function with its top bit set, so 86 is reported as 06.
  QTest::newRow("exception to the reset") << 4 << ""
                                          << "01 86 04" << g << ""
                                          << "异常响应: 功能码 06, 异常码 04 (从站设备故障)";
  // An exception is reported even under code 0, where a normal reply is not decoded. 90 without
  // its top bit is 10, in hexadecimal.
  QTest::newRow("exception to a logged write") << 0 << ""
                                               << "01 90 01" << g << ""
                                               << "异常响应: 功能码 10, 异常码 01 (非法功能)";
  QTest::newRow("exception gateway") << 2 << ""
                                     << "01 83 0B" << g << ""
                                     << "异常响应: 功能码 03, 异常码 0B (网关目标设备响应失败)";
  // A code without a text of its own is still reported by its number.
  QTest::newRow("exception unknown code") << 2 << ""
                                          << "01 83 07" << g << ""
                                          << "异常响应: 功能码 03, 异常码 07 (未知异常)";
  // The byte after 83 is already part of the CRC, so there is no exception code to report and the
  // line stays empty.
  QTest::newRow("exception without its code") << 7 << ""
                                              << "01 83" << g << ""
                                              << "";
}

void DecodingTest::decode() {
  QFETCH(int, code);
  QFETCH(QString, flags);
  QFETCH(QString, reply);
  QFETCH(int, resetGuard);
  QFETCH(QString, updates);
  QFETCH(QString, monitor);
  const ByteArray bytes = Reply(reply);
  // Makes sure that the appended CRC is one the checker accepts, so a row tests the decoding on a
  // frame that passes the CRC check.
  QVERIFY(CheckCRC(bytes, static_cast<int>(bytes.size())));
  const Decoded d = DecodeReply(bytes, code, Switches(flags), static_cast<std::uint16_t>(resetGuard));
  QCOMPARE(Describe(d.readings), updates);
  QCOMPARE(d.monitorLine, monitor);
}

// The catalogue tells a command line which fields a read fills; the decoding
// must fill exactly those, in every form the check boxes choose.
void DecodingTest::readsFillTheirCataloguedFields() {
  // Eight data bytes are enough for the longest form, two 32-bit values. The first register is 0,
  // a valid index in each list, so no reading is dropped for its length or its index.
  const ByteArray longReply = Reply("01 03 08 00 00 00 01 00 00 00 01");
  for (const CommandRow& row : Commands()) {
    if (row.access != Access::Read) continue;
    for (const char* flags : {"", "H", "F", "R"}) {
      const Decoded d = DecodeReply(longReply, row.code, Switches(QString::fromLatin1(flags)), kDefaultResetGuard);
      // A set, because a channel can report twice, as a value and as a colour, while the catalogue
      // names its field once.
      QSet<QString> filled;
      for (const Reading& u : d.readings) filled.insert(PlaceName(u));
      QSet<QString> expected;
      for (Field f : row.fills)
        if (f != Field::None) expected.insert(FieldName(f));
      QVERIFY2(filled == expected, qPrintable(QString::fromLatin1(row.button) + " flags " + flags));
    }
  }
}

// The values behind the texts, as the log and the trend take them: the
// number the field shows (not the single's binary neighbour), the error value
// marked, the list index, and how the exchange ended.
void DecodingTest::typedReadings_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("flags");
  QTest::addColumn<QString>("reply");  // without the CRC
  // Enums travel as int, so that the column needs no meta-type declaration.
  QTest::addColumn<int>("outcome");
  QTest::addColumn<int>("exceptionCode");
  QTest::addColumn<QString>("values");  // "CH1=25.1", "!" after the error value, "bt#8" for a list

  const auto answered = int(Outcome::Answered);
  QTest::newRow("tenths, both channels") << 6 << ""
                                         << "01 03 04 00 FB 00 FC" << answered << 0 << "CH1=25.1 CH2=25.2";
  // 09 CF is 2511. Hundredths under code 6 also bring colours, which typedReadings() passes over.
  QTest::newRow("hundredths") << 6 << "H"
                              << "01 03 08 00 00 09 CF FF FF B0 00" << answered << 0 << "CH1=25.11 CH2=-204.8!";
  // The expected value is the decimal -204.8 and not the slightly different number that the single
  // holds in binary.
  QTest::newRow("single, error value") << 2 << "F"
                                       << "01 03 04 CD CC 4C C3" << answered << 0 << "CH1=-204.8!";
  QTest::newRow("tenths, error value") << 2 << ""
                                       << "01 03 02 F8 00" << answered << 0 << "CH1=-204.8!";
  // The error output value itself is a setting, not the module's error value.
  QTest::newRow("error output value") << 52 << ""
                                      << "01 03 02 F8 00" << answered << 0 << "ERRoutdata=-204.8";
  QTest::newRow("resistance, whole") << 50 << ""
                                     << "01 03 04 00 00 00 6E" << answered << 0 << "RES0=110";
  QTest::newRow("K value, signed") << 14 << ""
                                   << "01 03 04 FF FF FF FF" << answered << 0 << "Array_Rp=-1";
  QTest::newRow("list") << 10 << ""
                        << "01 03 02 00 08" << answered << 0 << "bt#8";
  QTest::newRow("exception") << 6 << ""
                             << "01 83 02" << int(Outcome::Exception) << 2 << "";
  // Code 0B has an outcome of its own, apart from other exceptions: the gateway answered, but the
  // device behind it did not.
  QTest::newRow("a gateway's silence") << 6 << ""
                                       << "01 83 0B" << int(Outcome::Gateway) << 0x0B << "";
  // Two channels in hundredths need eight data bytes and only four came. The outcome tells this
  // from the next row, which has no readings either but was answered properly.
  QTest::newRow("too short") << 6 << "H"
                             << "01 03 04 00 00 09 CF" << int(Outcome::Garbled) << 0 << "";
  QTest::newRow("nothing to decode") << 0 << ""
                                     << "01 03 02 00 07" << answered << 0 << "";
}

void DecodingTest::typedReadings() {
  QFETCH(int, code);
  QFETCH(QString, flags);
  QFETCH(QString, reply);
  QFETCH(int, outcome);
  QFETCH(int, exceptionCode);
  QFETCH(QString, values);
  const Decoded d = DecodeReply(Reply(reply), code, Switches(flags), kDefaultResetGuard);
  QCOMPARE(int(d.outcome), outcome);
  QCOMPARE(int(d.exceptionCode), exceptionCode);
  QStringList got;
  for (const Reading& u : d.readings) {
    if (u.kind == Reading::Kind::Choice) got << PlaceName(u) + '#' + QString::number(u.index);
    // Colours and messages have no value to compare, and a choice has been listed just above.
    if (u.kind != Reading::Kind::Value) continue;
    QVERIFY2(u.value.has_value(), qPrintable(u.text));
    // Fifteen digits expose a single that was merely widened to double: -204.8 would print as
    // -204.800003051758.
    got << PlaceName(u) + '=' + QString::number(*u.value, 'g', 15) + (u.errorValue ? "!" : "");
    // The mark and the text must agree, so a marked reading can never show a plain number.
    if (u.errorValue) QCOMPARE(u.text, ErrorValueText());
  }
  QCOMPARE(got.join(' '), values);
}

// A round reads singles and shows them as the module's register of the
// boxes' form would read; the value behind each text stays the single's.
void DecodingTest::singlesShownInTheBoxesForms_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("flags");  // the boxes when the reply comes
  QTest::addColumn<float>("first");
  QTest::addColumn<float>("second");
  QTest::addColumn<QString>("updates");

  // The typed parameters make sure that both numbers reach the float columns as float, since a
  // double cell would not match its column.
  const auto row = [](const char* name, int code, const char* flags, float a, float b, const char* updates) {
    QTest::newRow(name) << code << QString::fromLatin1(flags) << a << b << QString::fromUtf8(updates);
  };
  // 25.03125 rounds to 25.0, which is shown as 25, and 21.46 rounds to 21.5.
  row("tenths", 6, "", 25.03125f, 21.46f, "CH1=25 | CH2=21.5");
  row("tenths below zero", 6, "", -0.06f, -12.34f, "CH1=-0.1 | CH2=-12.3");
  // 25.25 and 25.75 are exact in binary, so 252.5 and 257.5 are true halves and go to the even 252
  // and 258.
  row("tenths, a half to even", 6, "", 25.25f, 25.75f, "CH1=25.2 | CH2=25.8");
  // The band is judged on the rounded count: 24.951 gives 2495 and 25.0549 gives 2505, both still
  // inside.
  row("hundredths in the band, ends included", 6, "H", 24.951f, 25.0549f,
      "CH1=24.95 | CH1:button | CH2=25.05 | CH2:button");
  // 24.9449 rounds to 2494 and 25.056 to 2506, one count outside on each side.
  row("hundredths out of the band", 6, "H", 24.9449f, 25.056f, "CH1=24.94 | CH1:red | CH2=25.06 | CH2:red");
  // 100.125 is exact in binary, so 10012.5 goes to the even 10012 and shows 100.12.
  row("hundredths win over float", 6, "HF", 100.125f, 0.004f, "CH1=100.12 | CH1:red | CH2=0 | CH2:red");
  row("float as read", 6, "F", 25.03125f, 21.46f, "CH1=25.03125 | CH2=21.46");
  row("error value in tenths", 6, "", -204.8f, 25.0f, "CH1=错误 | CH2=25");
  // As a reply in hundredths: "错误" leaves the colour alone.
  row("error value in hundredths", 6, "H", -204.8f, 25.0f, "CH1=错误 | CH2=25 | CH2:button");
  row("whole ohms", 58, "", 109.7312f, 10000.4f, "RES0=110 | RES1=10000");
  row("whole ohms, a half to even", 58, "", 110.5f, 111.5f, "RES0=110 | RES1=112");
  row("float ohms", 58, "R", 109.7312f, 10000.4f, "RES0=109.7312 | RES1=10000.4");
  // 5e9 exceeds 4294967295, the largest whole number an unsigned 32-bit register pair can hold, so
  // the single's own text is shown.
  row("whole ohms, beyond 32 bits", 58, "", 5e9f, 0.0f, "RES0=5E+09 | RES1=0");
  // The limit applies to the scaled count: -3e7 fits in 32 bits, but times 100 it is -3e9, below
  // the signed minimum. The single's own text is shown then, without a colour.
  row("hundredths, beyond 32 bits", 6, "H", 3e38f, -3e7f, "CH1=3E+38 | CH2=-3E+07");
}

void DecodingTest::singlesShownInTheBoxesForms() {
  QFETCH(int, code);
  QFETCH(QString, flags);
  QFETCH(float, first);
  QFETCH(float, second);
  QFETCH(QString, updates);
  // The count 08 announces eight data bytes: two singles, the first channel's in front.
  const ByteArray reply = Reply("01 03 08 " + SingleBytes(first) + ' ' + SingleBytes(second));
  // The bytes are decoded as singles whatever the boxes say; the last argument chooses only the
  // form in which they are shown.
  const Decoded d = DecodeReply(reply, code, PreciseSwitches(), kDefaultResetGuard, Switches(flags));
  QCOMPARE(Describe(d.readings), updates);
  // Read and logged as what it is, whatever the field shows.
  const std::array<float, 2> read = {first, second};
  // Counts values alone, so a colour entry between CH1 and CH2 does not shift the index into read.
  int i = 0;
  for (const Reading& u : d.readings) {
    if (u.kind != Reading::Kind::Value) continue;
    // The value is compared with the single and not with the text: 25.03125 shown as 25 must still
    // carry its full value.
    QCOMPARE(u.value, std::optional<double>(SingleValue(read[std::size_t(i++)])));
    // Precision follows what was read, so it stays Single beside a text in tenths or whole ohms.
    QCOMPARE(u.precision, Precision::Single);
    QCOMPARE(u.errorValue, u.text == ErrorValueText());
  }
  // Without this count the loop could pass without having seen a value.
  QCOMPARE(i, 2);
  // Without `shown` the same reply is the float reading itself.
  QCOMPARE(Describe(DecodeReply(reply, code, PreciseSwitches(), kDefaultResetGuard).readings),
           Describe(DecodeReply(reply, code, Switches(code == 6 ? "F" : "R"), kDefaultResetGuard).readings));
}

// Supplies main without an application object, which pure decoding does not need.
QTEST_APPLESS_MAIN(DecodingTest)
#include "test_Decoding.moc"
