/*
 * Checks that a button name plus a snapshot of the window's input becomes the right Modbus
 * request, or the right refusal. Cases() holds the worked inputs and expected results; one test
 * feeds them to BuildRequest, and another uses the same list to prove that each catalogue row has
 * an accepted case. The remaining tests check that ReadRequest, which takes numbers instead of
 * text, yields the same bytes as BuildRequest, and that FindCommand picks the row for a quantity,
 * an access and a channel.
 */
#include "device/Catalogue.h"
#include "modbus/Codec.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <vector>

// Test data columns store their cells as variants, so Qt must know the snapshot type before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(InputSnapshot)

namespace {

// The worked inputs: station 1, CH2 chosen, nothing ticked; list and text
// fields as the window starts unless a case sets them.
struct Snap {
  // Starts from InputSnapshot's own defaults, so cases with a bare Snap() pin those too: the error
  // output must convert to 0, and the lists must have nothing chosen.
  InputSnapshot s;
  // CHx is a zero-based list index: 0 is CH1, 1 is CH2 and -1 is no choice.
  Snap() {
    s.Slaveaddr = "1";
    s.CHx = 1;
  }
  // The comma operator assigns first and then yields *this, so setters chain on a temporary, as in
  // Snap().ch(0).k("10000"). The temporary lives until the end of the full expression, long enough
  // for Sends or Refuses to copy s out of it.
  Snap& station(const QString& t) { return s.Slaveaddr = t, *this; }
  Snap& ch(int i) { return s.CHx = i, *this; }
  // The check box setters only tick, since a new Snap starts with nothing ticked. Chaining high()
  // and flt() gives the state with both ticked, where the hundredths form must win.
  Snap& high() { return s.temp_High = true, *this; }
  Snap& flt() { return s.temp_float = true, *this; }
  Snap& floatR() { return s.float_R = true, *this; }
  Snap& address(const QString& t) { return s.fhGPRSaddr = t, *this; }
  Snap& b(const QString& t) { return s.Array_Bx = t, *this; }
  Snap& lineLoss(const QString& t) { return s.just1 = t, *this; }
  Snap& errOut(const QString& t) { return s.ERRoutdata = t, *this; }
  Snap& k(const QString& t) { return s.Array_Rp = t, *this; }
  // List setters take the zero-based index, and that index is what goes on the wire: bt(5) must
  // end in 00 05, not in the baud rate itself.
  Snap& bt(int i) { return s.bt = i, *this; }
  Snap& parity(int i) { return s.usart_PS = i, *this; }
  Snap& stop(int i) { return s.usart_stop = i, *this; }
  Snap& enable(int i) { return s.CH_Enable = i, *this; }
  Snap& range(int i) { return s.Meas_Range = i, *this; }
  Snap& type(int i) { return s.Array_type = i, *this; }
  // Each is a 16-bit word sent whole as the data of its write: guards(0x1234, 0x5678) must give 12
  // 34 in the restart and 56 78 in the reset. Different values make a mix-up of the two visible.
  Snap& guards(std::uint16_t restart, std::uint16_t reset) {
    s.restartGuard = restart;
    s.resetGuard = reset;
    return *this;
  }
};

// One row of the table. Whether refusal is empty decides which half counts: text, code and clears
// for an accepted request, message and icon for a refused one.
struct Case {
  const char* name;
  const char* button;
  InputSnapshot in;
  // Upper-case hex pairs with single spaces and without the CRC, compared literally.
  QString text;     // accepted: the request text
  // Decides later how the reply is decoded. Each read has a code of its own; writes carry 0,
  // except the reset, whose echo is decoded under code 4.
  int code;         // accepted: PendingCmd
  QString clears;   // accepted: "CH1= " style, see Describe
  // Must not be empty in a refused case, since buildRequest would then check the row as an
  // accepted one.
  QString refusal;  // refused: the message
  bool icon;        // refused: information icon
};

// Leaves refusal empty, which marks the case as accepted. Omitting clears is itself an
// expectation: the request must clear no field.
Case Sends(const char* name, const char* button, const Snap& in, const char* text, int code, const char* clears = "") {
  return {name, button, in.s, QString::fromUtf8(text), code, QString::fromUtf8(clears), QString(), false};
}

Case Refuses(const char* name, const char* button, const Snap& in, const QString& message, bool icon) {
  return {name, button, in.s, QString(), 0, QString(), message, icon};
}

// The trailing line break belongs to the message and is compared with it. Cases with this text
// expect no information icon, while those naming a field and its range expect one.
const QString kChoose = QStringLiteral("请先选择\n");
// The limits are those of a signed 32-bit number, not of a Modbus station: 256 is accepted and
// goes out as its low byte, 00, while 2147483648 is refused.
const QString kStation = QStringLiteral("地址: 请输入 -2147483648 到 2147483647 之间的数值");

// Flattens the clears into one string, such as "CH1:blank CH2:blank", so a single comparison
// covers the fields, their order and their new state.
QString Describe(const std::vector<FieldClear>& clears) {
  QStringList out;
  for (const FieldClear& c : clears) {
    // Blank and empty are kept apart because reads differ in them: temperatures expect blank,
    // resistances empty.
    const char* to = c.to == ClearTo::Blank ? "blank" : c.to == ClearTo::Empty ? "empty" : "none";
    out << FieldName(c.field) + ':' + to;
  }
  return out.join(' ');
}

// Reads are station, function 03, start register and register count: CH2 in tenths is 01 03 00 29
// 00 01. Per-channel registers are a base plus CHx: enable uses 0258 for CH1, 0259 for CH2 and
// 0257 for no channel. A K value fills two registers, so its step is two: 0604, 0606 and 0602.
std::vector<Case> Cases() {
  // Signed 16-bit writes scale the typed number, round halves to even and send two's complement.
  // Line loss counts hundredths: 1.5 becomes 150, 00 96, and -100 becomes -10000, D8 F0. Error
  // output counts tenths: 0.25 gives 2.5 and then 2, 0.75 gives 7.5 and then 8. The refusal ranges
  // follow, since 327.67 times 100 is 32767. Reads accept a missing channel but per-channel writes
  // refuse it, so a write cannot land in the register below CH1's. Checks run in a fixed order:
  // list choice, then station, then value.
  return {
      // temperatures: "0.01" first, then "浮点", else tenths
      Sends("CH1 tenths", "Command8", Snap(), "01 03 00 28 00 01", 2, "CH1:blank"),
      Sends("CH1 hundredths", "Command8", Snap().high(), "01 03 02 A8 00 02", 2, "CH1:blank"),
      Sends("CH1 both ticked: hundredths", "Command8", Snap().high().flt(), "01 03 02 A8 00 02", 2, "CH1:blank"),
      Sends("CH1 single", "Command8", Snap().flt(), "01 03 06 B8 00 02", 2, "CH1:blank"),
      Sends("CH1 ignores float_R", "Command8", Snap().floatR(), "01 03 00 28 00 01", 2, "CH1:blank"),
      Sends("CH2 tenths", "Command9", Snap(), "01 03 00 29 00 01", 3, "CH2:blank"),
      Sends("CH2 hundredths", "Command9", Snap().high(), "01 03 02 AA 00 02", 3, "CH2:blank"),
      Sends("CH2 single", "Command9", Snap().flt(), "01 03 06 BA 00 02", 3, "CH2:blank"),
      Sends("both tenths", "Command12", Snap(), "01 03 00 28 00 02", 6, "CH1:blank CH2:blank"),
      Sends("both hundredths", "Command12", Snap().high().flt(), "01 03 02 A8 00 04", 6, "CH1:blank CH2:blank"),
      Sends("both single", "Command12", Snap().flt(), "01 03 06 B8 00 04", 6, "CH1:blank CH2:blank"),
      // resistances: only float_R counts
      Sends("RES0 whole", "Command70", Snap().flt().high(), "01 03 06 7C 00 02", 50, "RES0:empty"),
      Sends("RES0 single", "Command70", Snap().floatR(), "01 03 06 A4 00 02", 50, "RES0:empty"),
      Sends("RES1 whole", "Command69", Snap(), "01 03 06 7E 00 02", 51, "RES1:empty"),
      Sends("RES1 single", "Command69", Snap().floatR(), "01 03 06 A6 00 02", 51, "RES1:empty"),
      Sends("both whole", "Command66", Snap(), "01 03 06 7C 00 04", 58, "RES0:empty RES1:empty"),
      Sends("both resistances single", "Command66", Snap().floatR(), "01 03 06 A4 00 04", 58, "RES0:empty RES1:empty"),
      // one-value reads
      Sends("ID", "Command58", Snap(), "01 03 00 21 00 01", 7),
      Sends("module temperature", "Command25", Snap(), "01 03 00 20 00 01", 8),
      Sends("read station address", "Command20", Snap(), "01 03 00 1E 00 01", 9, "fhGPRSaddr:blank"),
      Sends("read baud", "Command7", Snap(), "01 03 00 1F 00 01", 10),
      Sends("read parity", "Command57", Snap().parity(2), "01 03 00 23 00 01", 41, "usart_PS:none"),
      Sends("read stop bits", "Command65", Snap().stop(2), "01 03 00 22 00 01", 40, "usart_stop:none"),
      // per-channel reads: CH2, CH1, and nothing chosen (the register below CH1's)
      Sends("read enable CH2", "Command13", Snap(), "01 03 02 59 00 01", 5),
      Sends("read enable CH1", "Command13", Snap().ch(0), "01 03 02 58 00 01", 5),
      Sends("read enable no channel", "Command13", Snap().ch(-1), "01 03 02 57 00 01", 5),
      Sends("read range CH2", "Command10", Snap(), "01 03 06 2D 00 01", 11),
      Sends("read range no channel", "Command10", Snap().ch(-1), "01 03 06 2B 00 01", 11),
      Sends("read type CH2", "Command15", Snap(), "01 03 00 DD 00 01", 12),
      Sends("read type no channel", "Command15", Snap().ch(-1), "01 03 00 DB 00 01", 12),
      Sends("read B CH2", "Command27", Snap(), "01 03 05 F1 00 01", 13),
      Sends("read B no channel", "Command27", Snap().ch(-1), "01 03 05 EF 00 01", 13),
      Sends("read K CH2", "Command34", Snap(), "01 03 06 06 00 02", 14),
      Sends("read K CH1", "Command34", Snap().ch(0), "01 03 06 04 00 02", 14),
      Sends("read K no channel: two below", "Command34", Snap().ch(-1), "01 03 06 02 00 02", 14),
      Sends("read line loss CH2", "Command2", Snap(), "01 03 02 F9 00 01", 15, "just1:blank"),
      Sends("read line loss no channel", "Command2", Snap().ch(-1), "01 03 02 F7 00 01", 15, "just1:blank"),
      Sends("read error output CH2", "Command17", Snap(), "01 03 05 DD 00 01", 52, "ERRoutdata:blank"),
      Sends("read error output no channel", "Command17", Snap().ch(-1), "01 03 05 DB 00 01", 52, "ERRoutdata:blank"),
      Refuses("read with a channel the window cannot have", "Command13", Snap().ch(2), kChoose, false),
      // the station byte
      Sends("default station 0", "Command8", Snap().station("0"), "00 03 00 28 00 01", 2, "CH1:blank"),
      Sends("station 247", "Command58", Snap().station("247"), "F7 03 00 21 00 01", 7),
      Sends("station 256 wraps to 00", "Command58", Snap().station("256"), "00 03 00 21 00 01", 7),
      Sends("station -1 wraps to FF", "Command58", Snap().station("-1"), "FF 03 00 21 00 01", 7),
      Sends("station 2.5 rounds to even", "Command58", Snap().station("2.5"), "02 03 00 21 00 01", 7),
      Sends("station with plus and blanks", "Command58", Snap().station(" +1 "), "01 03 00 21 00 01", 7),
      Sends("station at the 32-bit minimum", "Command58", Snap().station("-2147483648"), "00 03 00 21 00 01", 7),
      Refuses("station empty", "Command8", Snap().station(""), kStation, true),
      Refuses("station letters", "Command58", Snap().station("abc"), kStation, true),
      Refuses("station beyond 32 bits", "Command58", Snap().station("2147483648"), kStation, true),
      Refuses("station checked before the value", "Command26", Snap().station("x").b(""), kStation, true),
      // station address write
      Sends("address 300", "Command21", Snap().address("300"), "01 06 00 1E 01 2C", 0),
      Sends("address 0 is sent", "Command21", Snap().address("0"), "01 06 00 1E 00 00", 0),
      Sends("address 65535", "Command21", Snap().address("65535"), "01 06 00 1E FF FF", 0),
      Sends("address 1.5 rounds to 2", "Command21", Snap().address("1.5"), "01 06 00 1E 00 02", 0),
      Refuses("address -1", "Command21", Snap().address("-1"), "站地址设置: 请输入 0 到 65535 之间的数值", true),
      Refuses("address 65536", "Command21", Snap().address("65536"), "站地址设置: 请输入 0 到 65535 之间的数值", true),
      Refuses("address left blank by a read", "Command21", Snap().address(" "),
              "站地址设置: 请输入 0 到 65535 之间的数值", true),
      // list writes
      Sends("baud 9600", "Command6", Snap().bt(5), "01 06 00 1F 00 05", 0),
      Sends("baud 115200", "Command6", Snap().bt(11), "01 06 00 1F 00 0B", 0),
      Refuses("baud nothing chosen", "Command6", Snap(), kChoose, false),
      Refuses("choice checked before the station", "Command6", Snap().station(""), kChoose, false),
      Sends("parity EVEN", "Command60", Snap().parity(2), "01 06 00 23 00 02", 0),
      Refuses("parity nothing chosen", "Command60", Snap(), kChoose, false),
      Sends("stop bits 2.0", "Command64", Snap().stop(2), "01 06 00 22 00 02", 0),
      Refuses("stop bits nothing chosen", "Command64", Snap(), kChoose, false),
      Refuses("stop bits beyond the list", "Command64", Snap().stop(3), kChoose, false),
      Sends("enable CH2", "Command16", Snap().enable(1), "01 06 02 59 00 01", 0),
      Sends("enable CH1 off", "Command16", Snap().ch(0).enable(0), "01 06 02 58 00 00", 0),
      Refuses("enable nothing chosen", "Command16", Snap(), kChoose, false),
      Refuses("enable no channel", "Command16", Snap().ch(-1).enable(1), kChoose, false),
      Sends("range CH2", "Command11", Snap().range(6), "01 06 06 2D 00 06", 0),
      Refuses("range nothing chosen", "Command11", Snap(), kChoose, false),
      Refuses("range no channel", "Command11", Snap().ch(-1).range(0), kChoose, false),
      Sends("type CH2", "Command14", Snap().type(2), "01 06 00 DD 00 02", 0),
      Refuses("type nothing chosen", "Command14", Snap(), kChoose, false),
      Refuses("type no channel", "Command14", Snap().ch(-1).type(1), kChoose, false),
      // 16-bit value writes
      Sends("B 3950", "Command26", Snap().b("3950"), "01 06 05 F1 0F 6E", 0),
      Sends("B 3950.5 to even", "Command26", Snap().b("3950.5"), "01 06 05 F1 0F 6E", 0),
      Sends("B minimum", "Command26", Snap().b("-32768"), "01 06 05 F1 80 00", 0),
      Sends("B in exponent form", "Command26", Snap().b("1e3"), "01 06 05 F1 03 E8", 0),
      Refuses("B empty", "Command26", Snap(), "传感器B值设置: 请输入 -32768 到 32767 之间的数值", true),
      Refuses("B too big", "Command26", Snap().b("32768"), "传感器B值设置: 请输入 -32768 到 32767 之间的数值", true),
      Refuses("B no channel", "Command26", Snap().ch(-1).b("3950"), kChoose, false),
      Sends("line loss 1.5", "Command3", Snap().lineLoss("1.5"), "01 06 02 F9 00 96", 0),
      Sends("line loss -100", "Command3", Snap().lineLoss("-100"), "01 06 02 F9 D8 F0", 0),
      Refuses("line loss too big", "Command3", Snap().lineLoss("327.68"),
              "线损补偿设置（欧）: 请输入 -327.68 到 327.67 之间的数值", true),
      Refuses("line loss no channel", "Command3", Snap().ch(-1).lineLoss("1"), kChoose, false),
      Sends("error output -204.8", "Command18", Snap().errOut("-204.8"), "01 06 05 DD F8 00", 0),
      Sends("error output 0.25 to even", "Command18", Snap().errOut("0.25"), "01 06 05 DD 00 02", 0),
      Sends("error output 0.75 to even", "Command18", Snap().errOut("0.75"), "01 06 05 DD 00 08", 0),
      Sends("error output default 0", "Command18", Snap(), "01 06 05 DD 00 00", 0),
      Refuses("error output left blank by a read", "Command18", Snap().errOut(" "),
              "错误输出值: 请输入 -3276.8 到 3276.7 之间的数值", true),
      Refuses("error output no channel", "Command18", Snap().ch(-1), kChoose, false),
      // K value: function 0x10, two registers, four bytes
      Sends("K 10000", "Command35", Snap().k("10000"), "01 10 06 06 00 02 04 00 00 27 10", 0),
      Sends("K -1", "Command35", Snap().k("-1"), "01 10 06 06 00 02 04 FF FF FF FF", 0),
      Sends("K CH1", "Command35", Snap().ch(0).k("10000"), "01 10 06 04 00 02 04 00 00 27 10", 0),
      Refuses("K beyond 32 bits", "Command35", Snap().k("2147483648"),
              "传感器K值设置(欧）: 请输入 -2147483648 到 2147483647 之间的数值", true),
      Refuses("K decimal digits only", "Command35", Snap().k("1O0"),
              "传感器K值设置(欧）: 请输入 -2147483648 到 2147483647 之间的数值", true),
      Refuses("K no channel", "Command35", Snap().ch(-1).k("1"), kChoose, false),
      // module commands: the guards, high byte first
      Sends("restart", "Command38", Snap(), "01 06 00 25 55 AA", 0),
      Sends("restart, configured guard", "Command38", Snap().guards(0x1234, 0x5678), "01 06 00 25 12 34", 0),
      Sends("reset keeps a code", "Command61", Snap(), "01 06 01 09 5A A5", 4),
      Sends("reset, configured guard", "Command61", Snap().guards(0x1234, 0x5678), "01 06 01 09 56 78", 4),
  };
}

}  // namespace

// QtTest pairs each test slot with the slot of the same name ending in _data and calls the test
// once per row.
class CatalogueTest : public QObject {
  Q_OBJECT
 private slots:
  void buildRequest_data();
  void buildRequest();
  void everyButtonHasOneRowAndACase();
  void lookupForACommandLine_data();
  void lookupForACommandLine();
  void typedReadsAsTheButtonsMakeThem();
};

// Cells are matched to columns by position and type, so the streaming order at the end must follow
// the addColumn calls.
void CatalogueTest::buildRequest_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<InputSnapshot>("in");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("clears");
  QTest::addColumn<QString>("refusal");
  QTest::addColumn<bool>("icon");
  for (const Case& c : Cases())
    QTest::newRow(c.name) << QString::fromLatin1(c.button) << c.in << c.text << c.code << c.clears << c.refusal
                          << c.icon;
}

void CatalogueTest::buildRequest() {
  QFETCH(QString, button);
  QFETCH(InputSnapshot, in);
  QFETCH(QString, text);
  QFETCH(int, code);
  QFETCH(QString, clears);
  QFETCH(QString, refusal);
  QFETCH(bool, icon);

  // Two kinds of failure are kept apart: no value means that no catalogue row has this button,
  // while a value that is not accepted means that the row exists and the input was refused.
  const std::optional<BuildResult> r = BuildRequest(button, in);
  QVERIFY(r.has_value());
  if (refusal.isEmpty()) {
    // The message expression may be evaluated even when the check passes, so refusal is read only
    // if it is set.
    QVERIFY2(r->Accepted(), qPrintable(r->refusal ? r->refusal->message : QString()));
    QCOMPARE(r->request.text, text);
    QCOMPARE(r->request.code, code);
    QCOMPARE(Describe(r->request.clears), clears);
  } else {
    QVERIFY2(!r->Accepted(), qPrintable(r->request.text));
    QCOMPARE(r->refusal->message, refusal);
    QCOMPARE(r->refusal->informationIcon, icon);
    // A refused click has no request whose reply could refill a field, so it must not clear one.
    QVERIFY(r->request.clears.empty());
  }
}

void CatalogueTest::everyButtonHasOneRowAndACase() {
  // Must follow the order of Commands(), because whole lists are compared: a missing, added,
  // repeated or moved row fails here. A new row needs its button in this list and an accepted case
  // in Cases().
  const QStringList buttons = {
      "Command8",  "Command9",  "Command12", "Command70", "Command69", "Command66", "Command58", "Command25",
      "Command20", "Command7",  "Command57", "Command65", "Command13", "Command10", "Command15", "Command27",
      "Command34", "Command2",  "Command17", "Command21", "Command6",  "Command60", "Command64", "Command16",
      "Command11", "Command14", "Command26", "Command3",  "Command18", "Command35", "Command38", "Command61"};
  QStringList rows;
  for (const CommandRow& row : Commands()) rows << QString::fromLatin1(row.button);
  QCOMPARE(rows, buttons);

  // Only accepted cases count, since a button with refusals alone would never have its bytes
  // checked.
  QSet<QString> sent;
  for (const Case& c : Cases())
    if (c.refusal.isEmpty()) sent.insert(QString::fromLatin1(c.button));
  for (const QString& b : buttons) QVERIFY2(sent.contains(b), qPrintable(b + " has no accepted case"));

  QVERIFY(!BuildRequest(u"Command23", InputSnapshot()).has_value());  // "CLR" sends nothing
  QVERIFY(!BuildRequest(u"", InputSnapshot()).has_value());
}

// A sender that knows its station as a number (the bus view, the scan) gets
// from ReadRequest exactly what a click of the same row makes from a snapshot:
// every read row, station, channel and form.
void CatalogueTest::typedReadsAsTheButtonsMakeThem() {
  // Counts the read rows, so that the test cannot pass on a table without them.
  int reads = 0;
  for (const CommandRow& row : Commands()) {
    // Write rows have no typed read: ReadRequest must return nothing for them, not a read of the
    // register they write.
    if (row.access != Access::Read) {
      QVERIFY(!ReadRequest(row, 1, -1, {}).has_value());
      continue;
    }
    ++reads;
    // These stations fit in one byte, so number and text must agree without the wrapping that
    // Cases() covers. Each read row goes through 4 stations, 3 channels and 3 switch settings, 36
    // combinations.
    for (int station : {0, 1, 100, 247})
      for (int channel : {-1, 0, 1})
        for (const FormatSwitches sw :
             {FormatSwitches{}, FormatSwitches{true, false, false}, FormatSwitches{false, true, true}}) {
          InputSnapshot in;
          in.Slaveaddr = QString::number(station);
          in.CHx = channel;
          in.temp_High = sw.temp_High;
          in.temp_float = sw.temp_float;
          in.float_R = sw.float_R;
          const BuildResult built = BuildRequest(row, in);
          // A combination that the button path refuses has no bytes to compare with.
          if (!built.Accepted()) continue;
          const std::optional<modbus::Request> typed = ReadRequest(row, station, channel, sw);
          QVERIFY(typed.has_value());
          const QString where = QStringLiteral("%1 station %2 channel %3").arg(row.button).arg(station).arg(channel);
          QVERIFY2(*typed == built.request.wire, qPrintable(where));
          QCOMPARE(int(typed->station), station);
          QCOMPARE(GetHEXString(modbus::Body(*typed)), built.request.text);
        }
  }
  // A floor and not the exact count: 19 of the buttons listed in the test above are reads.
  QVERIFY(reads >= 15);
  // The typed path must refuse channel 2 just as BuildRequest refuses CHx 2 for this button.
  QVERIFY(!ReadRequest(*FindCommand(u"Command13"), 1, 2, {}).has_value());
}

// Channel -1 stands for no single channel. It selects the row for both channels where there is
// one, is required for quantities without channels, and finds nothing for a per-channel write.
void CatalogueTest::lookupForACommandLine_data() {
  QTest::addColumn<QString>("quantity");
  QTest::addColumn<bool>("write");
  QTest::addColumn<int>("channel");
  QTest::addColumn<QString>("button");  // empty: no row

  QTest::newRow("temperature CH1") << "temperature" << false << 0 << "Command8";
  QTest::newRow("temperature CH2") << "temperature" << false << 1 << "Command9";
  QTest::newRow("temperature both") << "temperature" << false << -1 << "Command12";
  QTest::newRow("resistance both") << "resistance" << false << -1 << "Command66";
  QTest::newRow("id") << "id" << false << -1 << "Command58";
  // A channel given for a quantity that has none is not ignored: the lookup finds no row.
  QTest::newRow("id has no channel") << "id" << false << 0 << "";
  QTest::newRow("read enable CH2") << "enable" << false << 1 << "Command13";
  QTest::newRow("write enable CH1") << "enable" << true << 0 << "Command16";
  QTest::newRow("write enable needs a channel") << "enable" << true << -1 << "";
  QTest::newRow("write K") << "k-value" << true << 1 << "Command35";
  QTest::newRow("write address") << "address" << true << -1 << "Command21";
  QTest::newRow("reset") << "reset-comm" << true << -1 << "Command61";
  QTest::newRow("temperature cannot be written") << "temperature" << true << 0 << "";
  QTest::newRow("unknown") << "humidity" << false << -1 << "";
}

void CatalogueTest::lookupForACommandLine() {
  QFETCH(QString, quantity);
  QFETCH(bool, write);
  QFETCH(int, channel);
  QFETCH(QString, button);
  const CommandRow* row = FindCommand(quantity, write ? Access::Write : Access::Read, channel);
  // A null row becomes an empty string, which is how the table marks an expected miss; Qt compares
  // null and empty strings as equal.
  QCOMPARE(row ? QString::fromLatin1(row->button) : QString(), button);
}

// Supplies main without an application object, since these checks need no event loop or widgets.
// The moc output has to be included because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_APPLESS_MAIN(CatalogueTest)
#include "test_Catalogue.moc"
