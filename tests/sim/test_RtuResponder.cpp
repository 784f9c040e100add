// Frames in, replies out, through libmodbus: what the tool sends and what it
// gets back, byte for byte.

#include "sim/RtuResponder.h"

#include <QTest>

using namespace sim;

// Sends one request at a time to a simulated module through the responder and compares the reply,
// the effect it asks for and the module's state with a table. Hex turns a row's text into bytes
// and Framed adds the CRC, so that a row shows its payload alone unless it has to carry a wrong
// CRC. The table's rows start from a fresh module, while writeThenRead keeps one module over two
// requests to show that a write lasts. The macro makes Effect known to Qt's metatypes, which the
// effect column relies on.
Q_DECLARE_METATYPE(Effect)

namespace {

Bytes Hex(const QString& text) {
  Bytes bytes;
  // A token that is not hex becomes 0, since toUInt's ok flag is not asked for: a slip in a row
  // shows up as a wrong byte.
  for (const QString& b : text.split(' ', Qt::SkipEmptyParts))
    bytes.push_back(static_cast<std::uint8_t>(b.toUInt(nullptr, 16)));
  return bytes;
}

Bytes Framed(const QString& text) {
  Bytes frame = Hex(text);
  AppendCrc(frame);
  return frame;
}

}  // namespace

class TestRtuResponder : public QObject {
  Q_OBJECT
 private slots:
  void crcOfTheDetectorQuery();
  void replies_data();
  void replies();
  void writeThenRead();
};

// A frame given by the tool's own description: CRC low byte first.
void TestRtuResponder::crcOfTheDetectorQuery() {
  const Bytes frame = Hex("00 03 00 00 00 05 84 18");
  QVERIFY(CrcOk(frame));
  // The other direction: AppendCrc has to write the same byte order that CrcOk accepts, 84 before
  // 18.
  QCOMPARE(Framed("00 03 00 00 00 05"), frame);
}

void TestRtuResponder::replies_data() {
  QTest::addColumn<int>("station");      // the module's address
  QTest::addColumn<QString>("request");  // CRC appended unless `raw`
  QTest::addColumn<bool>("raw");
  QTest::addColumn<QString>("reply");  // without its CRC; empty: no reply
  QTest::addColumn<Effect>("effect");

  const Effect none = Effect::None;
  QTest::newRow("CH1 in tenths") << 1 << "01 03 00 28 00 01" << false << "01 03 02 00 FA" << none;
  QTest::newRow("station 0 answered") << 1 << "00 03 00 28 00 01" << false << "01 03 02 00 FA" << none;
  QTest::newRow("station 0, own address 7") << 7 << "00 03 00 28 00 01" << false << "07 03 02 00 FA" << none;
  // Five registers make ten data bytes, hence the byte count 0A.
  QTest::newRow("detector query") << 1 << "00 03 00 00 00 05" << false << "01 03 0A 54 41 56 52 49 4E 01 00 00 02"
                                  << none;
  QTest::newRow("another station") << 7 << "01 03 00 28 00 01" << false << "" << none;
  QTest::newRow("bad CRC") << 1 << "01 03 00 28 00 01 44 03" << true << "" << none;
  // 01 and its two CRC bytes: the CRC holds, but there is no function code to answer.
  QTest::newRow("three bytes") << 1 << "01" << false << "" << none;
  QTest::newRow("write echoed") << 1 << "01 06 00 1E 00 05" << false << "01 06 00 1E 00 05" << none;
  // Two registers take four data bytes, here 0x00002710 or 10000; the reply gives back start and
  // count without the data.
  QTest::newRow("K by function 10") << 1 << "01 10 06 06 00 02 04 00 00 27 10" << false << "01 10 06 06 00 02" << none;
  QTest::newRow("restart echoed") << 1 << "01 06 00 25 55 AA" << false << "01 06 00 25 55 AA" << Effect::Restart;
  QTest::newRow("reset echoed") << 1 << "01 06 01 09 5A A5" << false << "01 06 01 09 5A A5" << Effect::ResetComm;
  // An exception reply sets the top bit of the function code, 03 to 83, and puts the exception
  // code after it.
  QTest::newRow("register not held") << 1 << "01 03 00 24 00 01" << false << "01 83 02" << none;
  QTest::newRow("value refused") << 1 << "01 06 00 1E 00 00" << false << "01 86 03" << none;
  QTest::newRow("restart, wrong guard") << 1 << "01 06 00 25 12 34" << false << "01 86 03" << none;
  QTest::newRow("function 04") << 1 << "01 04 00 28 00 01" << false << "01 84 01" << none;
  QTest::newRow("exception code as function") << 1 << "01 8A 12" << false << "" << none;
  // Two registers need a byte count of 4, but the request says 2 and brings two bytes.
  QTest::newRow("byte count off") << 1 << "01 10 06 04 00 02 02 00 00" << false << "01 90 03" << none;
  QTest::newRow("read a byte short") << 1 << "01 03 00 28 00" << false << "01 83 03" << none;
}

void TestRtuResponder::replies() {
  QFETCH(int, station);
  QFETCH(QString, request);
  QFETCH(bool, raw);
  QFETCH(QString, reply);
  QFETCH(Effect, effect);
  ModuleOptions options;
  options.comm.address = static_cast<std::uint16_t>(station);
  SimulatedModule module(options);
  RtuResponder responder;
  QVERIFY2(responder.Ok(), responder.Error().c_str());

  const Response r = responder.Respond(module, raw ? Hex(request) : Framed(request));
  // A silent row ends here, so its effect column is not compared; the note must still say why
  // there was no reply.
  if (reply.isEmpty()) {
    QVERIFY(!r.answered);
    QVERIFY(r.reply.empty());
    QVERIFY(!r.note.empty());
    return;
  }
  QVERIFY2(r.answered, r.note.c_str());
  QCOMPARE(QString::fromStdString(HexText(r.reply)), QString::fromStdString(HexText(Framed(reply))));
  QCOMPARE(r.effect, effect);
  // Nothing happens before the reply has gone out.
  QCOMPARE(module.ActiveComm(), options.comm);
}

void TestRtuResponder::writeThenRead() {
  SimulatedModule module;
  RtuResponder responder;
  QVERIFY(responder.Respond(module, Framed("01 10 06 06 00 02 04 00 01 86 A0")).answered);
  QCOMPARE(module.Channel(1).kValue, 100000);
  const Response r = responder.Respond(module, Framed("01 03 06 04 00 04"));
  // Registers 0604 to 0607 hold two K values, high word first: CH1's untouched 10000 (00 00 27
  // 10), then the 100000 just written (00 01 86 A0).
  QCOMPARE(QString::fromStdString(HexText(r.reply)),
           QString::fromStdString(HexText(Framed("01 03 08 00 00 27 10 00 01 86 A0"))));
}

QTEST_GUILESS_MAIN(TestRtuResponder)
#include "test_RtuResponder.moc"
