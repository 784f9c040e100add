// The protocol's facts: the reply length a request asks for, and what a
// scan makes of a reply.

#include "ScanReplies.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"

#include <QTest>

class TestProtocol : public QObject {
  Q_OBJECT

 private slots:
  void replyLength_data();
  void replyLength();
  void classifiesScanReplies_data();
  void classifiesScanReplies();
  void damagedReplyIsGarbled();
};

void TestProtocol::replyLength_data() {
  QTest::addColumn<QString>("request");
  QTest::addColumn<int>("length");
  QTest::newRow("one register") << "01 03 00 28 00 01" << 7;
  QTest::newRow("four registers") << "01 03 02 A8 00 04" << 13;
  QTest::newRow("detector's query") << "00 03 00 00 00 05" << 15;
  QTest::newRow("input registers") << "01 04 00 00 00 03" << 11;
  QTest::newRow("single write echo") << "01 06 00 25 55 AA" << 8;
  QTest::newRow("multiple write") << "01 10 06 04 00 02 04 00 00 27 10" << 8;
  QTest::newRow("other function") << "01 2B 0E 01 00" << -1;
}

void TestProtocol::replyLength() {
  QFETCH(QString, request);
  QFETCH(int, length);
  QCOMPARE(modbus::ExpectedReplyLength(FrameRequest(request).bytes), length);
}

void TestProtocol::classifiesScanReplies_data() { scan_table::AddRows(); }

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
  reply.back() ^= 1;
  QCOMPARE(int(modbus::ClassifyScanReply(8, reply).kind), int(modbus::Outcome::Garbled));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_Protocol.moc"
