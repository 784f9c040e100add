// The protocol's facts: the reply length a request asks for, and what a
// scan makes of a reply.

#include "ScanReplies.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "modbus/Request.h"

#include <QTest>

// Qt Test runs a _data slot before the test of the same name, then the test once per row. A
// column's name and type must match the QFETCH that reads it, which is why outcomes are cast to
// int on both sides.
class TestProtocol : public QObject {
  Q_OBJECT

 private slots:
  void replyLength_data();
  void replyLength();
  void classifiesScanReplies_data();
  void classifiesScanReplies();
  void damagedReplyIsGarbled();
  void requestFrames_data();
  void requestFrames();
  void outcomeOfAReply_data();
  void outcomeOfAReply();
  void completionAtTheStart_data();
  void completionAtTheStart();
};

// The buttons' verdict on a line that has not fallen silent: the reply at the
// start of what came, of any station and function, by the masters' rule.
void TestProtocol::completionAtTheStart_data() {
  QTest::addColumn<QString>("reply");   // framed with its CRC
  QTest::addColumn<QString>("behind");  // raw bytes after it
  QTest::addColumn<int>("expected");    // the length the request asks for
  QTest::addColumn<int>("length");      // of the reply found; 0: none
  // Address, function, byte count, two data bytes and two of CRC make 7; the 55 55 behind is left
  // out of the span.
  QTest::newRow("the reply asked for") << "01 03 02 00 FA"
                                       << "55 55" << 7 << 7;
  QTest::newRow("another station's") << "09 03 02 00 FA"
                                     << "55" << 7 << 7;
  // A refusal is 5 bytes with its CRC, whatever length the request asks for, so it is found
  // although 7 were expected.
  QTest::newRow("an exception") << "01 83 02"
                                << "55 55 55" << 7 << 5;
  // The 7 bytes carry a right CRC, but the request asks for 9 and only 8 bytes are there.
  QTest::newRow("shorter than asked") << "01 03 02 00 FA"
                                      << "55" << 9 << 0;
  QTest::newRow("noise first") << ""
                               << "55 01 03 02 00 FA" << 7 << 0;
}

void TestProtocol::completionAtTheStart() {
  QFETCH(QString, reply);
  QFETCH(QString, behind);
  QFETCH(int, expected);
  QFETCH(int, length);
  ByteArray bytes = reply.isEmpty() ? ByteArray{} : FrameRequest(reply).bytes;
  const ByteArray more = GetByteArrForHexString(behind).bytes;
  bytes.insert(bytes.end(), more.begin(), more.end());
  const auto span = modbus::ReplyCompletion::AtStart(bytes, expected);
  // No span counts as length 0, so one column serves both cases.
  QCOMPARE(span ? int(span->length) : 0, length);
  if (span) QCOMPARE(span->start, std::size_t(0));
}

void TestProtocol::requestFrames_data() {
  QTest::addColumn<modbus::Request>("request");
  QTest::addColumn<QString>("body");
  QTest::newRow("read") << modbus::ReadRequest(1, 0x06B8, 4) << "01 03 06 B8 00 04";
  QTest::newRow("input registers") << modbus::Request{7, 0x04, 0x0000, 3, {}} << "07 04 00 00 00 03";
  // A single value goes out as function 06: address 247 is F7 and 3950 is 0F 6E.
  QTest::newRow("one value") << modbus::WriteRequest(247, 0x05F0, {3950}) << "F7 06 05 F0 0F 6E";
  // Two values need function 10 (hex), which adds the register count 00 02 and the byte count 04
  // before the data, high byte first.
  QTest::newRow("two values") << modbus::WriteRequest(1, 0x0604, {0x0001, 0x86A0})
                              << "01 10 06 04 00 02 04 00 01 86 A0";
}

void TestProtocol::requestFrames() {
  QFETCH(modbus::Request, request);
  QFETCH(QString, body);
  QCOMPARE(GetHEXString(modbus::Body(request)), body);
  // Both ways of building the frame must agree, CRC included.
  QCOMPARE(modbus::Frame(request), FrameRequest(body).bytes);
  // The reply a master waits for is the one the request asks.
  QCOMPARE(modbus::ExpectedReplyLength(modbus::Frame(request)),
           request.function == modbus::kReadHolding || request.function == 0x04 ? 5 + 2 * request.count : 8);
}

void TestProtocol::outcomeOfAReply_data() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<int>("outcome");
  QTest::newRow("answered") << "01 03 02 00 FA" << int(modbus::Outcome::Answered);
  QTest::newRow("refused") << "01 83 02" << int(modbus::Outcome::Exception);
  // The code after the function byte decides: 02 above is the module's own refusal, while 0A and
  // 0B are a gateway reporting that it could not reach the station.
  QTest::newRow("no path (0A)") << "01 83 0A" << int(modbus::Outcome::Gateway);
  QTest::newRow("no response (0B)") << "01 86 0B" << int(modbus::Outcome::Gateway);
}

void TestProtocol::outcomeOfAReply() {
  QFETCH(QString, reply);
  QFETCH(int, outcome);
  QCOMPARE(int(modbus::OutcomeOfReply(FrameRequest(reply).bytes)), outcome);
  // A gateway's report is a whole frame with a right CRC, yet it counts as the station's silence
  // and not as a reply.
  QVERIFY(modbus::IsSilence(modbus::Outcome::Gateway) && !modbus::Replied(modbus::Outcome::Gateway));
  // With no reply found, the bytes received decide: none means silent, even a single one means
  // garbled.
  QCOMPARE(modbus::OutcomeOfNoReply({}), modbus::Outcome::Silent);
  QCOMPARE(modbus::OutcomeOfNoReply({0x55}), modbus::Outcome::Garbled);
}

// A read answers with address, function, byte count, two bytes per register and two of CRC: 5 + 2
// * 4 = 13 for four registers.
void TestProtocol::replyLength_data() {
  QTest::addColumn<QString>("request");
  QTest::addColumn<int>("length");
  QTest::newRow("one register") << "01 03 00 28 00 01" << 7;
  QTest::newRow("four registers") << "01 03 02 A8 00 04" << 13;
  QTest::newRow("detector's query") << "00 03 00 00 00 05" << 15;
  QTest::newRow("input registers") << "01 04 00 00 00 03" << 11;
  QTest::newRow("single write echo") << "01 06 00 25 55 AA" << 8;
  // The answer repeats only the start address and the register count, so it stays 8 bytes however
  // many values were written.
  QTest::newRow("multiple write") << "01 10 06 04 00 02 04 00 00 27 10" << 8;
  // For a function whose reply length it cannot tell, ExpectedReplyLength gives -1, so callers
  // must not use the result as a size unchecked.
  QTest::newRow("other function") << "01 2B 0E 01 00" << -1;
}

void TestProtocol::replyLength() {
  QFETCH(QString, request);
  QFETCH(int, length);
  QCOMPARE(modbus::ExpectedReplyLength(FrameRequest(request).bytes), length);
}

void TestProtocol::classifiesScanReplies_data() { scan_table::AddRows(); }

// The rows, the first argument and the framing all come from scan_table, so a change there changes
// what is tested here.
void TestProtocol::classifiesScanReplies() {
  QFETCH(QString, reply);
  QFETCH(int, kind);
  QFETCH(int, value);
  const modbus::ScanVerdict v = modbus::ClassifyScanReply(scan_table::kAsked, scan_table::Frame(reply));
  QCOMPARE(int(v.kind), kind);
  QCOMPARE(v.value, value);
}

void TestProtocol::damagedReplyIsGarbled() {
  ByteArray reply = FrameRequest(QStringLiteral("08 03 02 12 34")).bytes;
  // Flipping one bit of the last CRC byte spoils the frame whatever that byte's value. The address
  // still matches the 8 asked for, so the CRC alone makes the verdict garbled.
  reply.back() ^= 1;
  QCOMPARE(int(modbus::ClassifyScanReply(8, reply).kind), int(modbus::Outcome::Garbled));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_Protocol.moc"
