// Modbus TCP's framing in both directions: a TCP stream cut into ADUs, an
// ADU as the RTU frame it stands for, and an RTU reply as the ADU that answers.

#include "sim/Mbap.h"

#include <QTest>

using namespace sim;

namespace {

// Hex bytes with "|" where one TCP segment ends and the next begins.
std::vector<Bytes> Segments(const QString& text) {
  // Starting with one empty segment keeps back() valid for the first token and front() valid for
  // an empty text, which Hex turns into no bytes.
  std::vector<Bytes> segments(1);
  for (const QString& token : text.split(' ', Qt::SkipEmptyParts)) {
    // The bar has to stand between spaces; joined to a digit it would be read as a bad number and
    // give a 0 byte.
    if (token == QLatin1String("|"))
      segments.emplace_back();
    else
      segments.back().push_back(static_cast<std::uint8_t>(token.toUInt(nullptr, 16)));
  }
  return segments;
}

// Takes what comes before the first bar; anything after it is dropped.
Bytes Hex(const QString& text) { return Segments(text).front(); }

QString Text(const Bytes& b) { return QString::fromStdString(HexText(b)); }

}  // namespace

// The reader is fed bytes with Push, then emptied with Next until that returns false, and Broken
// tells whether the stream ended in a bad header. RtuOfAdu and AduOfRtu are checked apart from
// each other, one per direction, on frames written out in full. Bytes are compared as text, so
// that a failure prints both frames.
class TestMbap : public QObject {
  Q_OBJECT
 private slots:
  void cutsTheStream_data();
  void cutsTheStream();
  void holdsOneAduAtMost();
  void requestAsRtu_data();
  void requestAsRtu();
  void replyAsAdu_data();
  void replyAsAdu();
};

void TestMbap::cutsTheStream_data() {
  QTest::addColumn<QString>("stream");
  QTest::addColumn<QStringList>("adus");
  QTest::addColumn<QString>("broken");  // empty: the stream is fine

  // The length 00 06 counts from the unit byte on: 01 03 00 28 00 01. With the six bytes before it
  // the ADU has 12.
  const QString read = "00 01 00 00 00 06 01 03 00 28 00 01";
  const QString write = "00 02 00 00 00 06 01 06 00 1E 00 05";
  QTest::newRow("one in one segment") << read << QStringList{read} << "";
  // The first cut falls inside the protocol id, the second inside the request, so the reader has
  // to keep what it has between pushes.
  QTest::newRow("split inside the header") << "00 01 00 | 00 00 06 01 03 | 00 28 00 01" << QStringList{read} << "";
  QTest::newRow("two in one segment") << read + " " + write << QStringList{read, write} << "";
  // Nine of twelve bytes: nothing to hand out yet, but no error either.
  QTest::newRow("not complete") << "00 01 00 00 00 06 01 03 00" << QStringList{} << "";
  QTest::newRow("protocol id 1") << "00 01 00 01 00 06 01 03 00 28 00 01" << QStringList{} << "protocol id 1";
  // The header alone settles it; the reader must not wait for more bytes.
  QTest::newRow("length 0") << "00 01 00 00 00 00 01" << QStringList{} << "length 0";
  QTest::newRow("length 1: no function code") << "00 01 00 00 00 01 01" << QStringList{} << "length 1";
  // One more than the longest length allowed: holdsOneAduAtMost sends 254 (FE) and that is taken.
  QTest::newRow("length 255") << "00 01 00 00 00 FF 01" << QStringList{} << "length 255";
  // 0x1234 is 4660 in decimal, as the message prints it. The ADU ahead of the bad header must
  // still come out.
  QTest::newRow("good, then a bad header") << read + " 00 03 12 34 00 06 01" << QStringList{read} << "protocol id 4660";
}

void TestMbap::cutsTheStream() {
  QFETCH(QString, stream);
  QFETCH(QStringList, adus);
  QFETCH(QString, broken);
  MbapReader reader;
  for (const Bytes& segment : Segments(stream)) reader.Push(segment.data(), segment.size());
  QStringList got;
  Adu adu;
  while (reader.Next(adu)) {
    got << Text(adu.bytes);
    // The id is the ADU's first two bytes, high byte first; bytes holds the header too.
    QCOMPARE(adu.transaction, std::uint16_t(adu.bytes[0] << 8 | adu.bytes[1]));
  }
  QStringList expected;
  // Through Hex and back, so that both sides have HexText's spacing and letter case.
  for (const QString& a : adus) expected << Text(Hex(a));
  QCOMPARE(got, expected);
  QVERIFY2(broken.isEmpty() ? reader.Broken().empty() : QString::fromStdString(reader.Broken()).contains(broken),
           reader.Broken().c_str());
}

// A client that sends without end never makes the reader hold more than one ADU.
void TestMbap::holdsOneAduAtMost() {
  MbapReader reader;
  Bytes stream;
  for (int i = 0; i < 200; ++i) {
    const Bytes adu = Hex("00 07 00 00 00 FE 01 10 00 00 00 7D FA");
    stream.insert(stream.end(), adu.begin(), adu.end());
    // The 13 bytes above have seven that the length counts; 247 more make 254, or 260 for the
    // whole ADU.
    stream.resize(stream.size() + 0xFE - 7, 0x11);
  }
  std::size_t most = 0;
  // Pieces of 1000 bytes do not line up with ADUs of 260, so pushes end in the middle of one.
  for (std::size_t at = 0; at < stream.size(); at += 1000) {
    reader.Push(stream.data() + at, std::min<std::size_t>(1000, stream.size() - at));
    // Next is not called in this loop, yet 200 ADUs come out later: Pending must count the
    // unfinished bytes alone, not the ADUs waiting to be fetched.
    most = std::max(most, reader.Pending());
  }
  QVERIFY(reader.Broken().empty());
  // The unit byte belongs to the header and is counted by the length as well, hence the minus one.
  QVERIFY2(most <= kMbapHeader - 1 + kMbapMaxLength, qPrintable(QString::number(most)));
  int count = 0;
  for (Adu adu; reader.Next(adu);) {
    QCOMPARE(adu.bytes.size(), std::size_t(6 + 0xFE));
    ++count;
  }
  QCOMPARE(count, 200);
}

void TestMbap::requestAsRtu_data() {
  QTest::addColumn<QString>("adu");
  QTest::addColumn<QString>("rtu");
  // Known frames: the detector's query and a CH1 read, CRC low byte first.
  QTest::newRow("detector query, unit 0") << "12 34 00 00 00 06 00 03 00 00 00 05"
                                          << "00 03 00 00 00 05 84 18";
  QTest::newRow("CH1 read, unit 1") << "00 01 00 00 00 06 01 03 00 28 00 01"
                                    << "01 03 00 28 00 01 04 02";
}

void TestMbap::requestAsRtu() {
  QFETCH(QString, adu);
  QFETCH(QString, rtu);
  MbapReader reader;
  const Bytes bytes = Hex(adu);
  reader.Push(bytes.data(), bytes.size());
  Adu got;
  QVERIFY(reader.Next(got));
  // The six bytes before the unit go, and a CRC is added: RTU has no transaction id or length.
  QCOMPARE(Text(RtuOfAdu(got)), Text(Hex(rtu)));
}

void TestMbap::replyAsAdu_data() {
  QTest::addColumn<int>("transaction");
  QTest::addColumn<QString>("rtu");
  QTest::addColumn<QString>("adu");
  // The length 5 covers unit, function, byte count and two data bytes; the CRC 38 07 is not
  // carried over.
  QTest::newRow("register read") << 0x1234 << "01 03 02 00 FA 38 07"
                                 << "12 34 00 00 00 05 01 03 02 00 FA";
  QTest::newRow("exception, transaction FFFF") << 0xFFFF << "07 83 02 XX XX"
                                               << "FF FF 00 00 00 03 07 83 02";
  // Without two CRC bytes one byte is left, too little for unit and function, so the result is
  // empty.
  QTest::newRow("too short to be a reply") << 1 << "01 83 02"
                                           << "";
}

void TestMbap::replyAsAdu() {
  QFETCH(int, transaction);
  QFETCH(QString, rtu);
  QFETCH(QString, adu);
  // The CRC is dropped unread, whatever it holds.
  QCOMPARE(Text(AduOfRtu(static_cast<std::uint16_t>(transaction), Hex(QString(rtu).replace("XX", "00")))),
           Text(Hex(adu)));
}

// Runs the slots under a QCoreApplication, with no display needed. The moc file below is named
// after the source file, not the class, and has to be included because the Q_OBJECT class is
// defined in a .cpp.
QTEST_GUILESS_MAIN(TestMbap)
#include "test_SimMbap.moc"
