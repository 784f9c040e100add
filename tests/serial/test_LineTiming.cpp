// The byte time on the line and the code tables: the figures that the
// window's write time-outs, the detector's wait and the command line's
// frame gaps are built from; and the clock that keeps those gaps, which may
// end a sleep late but never early (a short gap joins two frames).

#include "serial/Global.h"
#include "serial/LineClock.h"
#include "serial/LineTiming.h"

#include <QtTest>

// Compares the line arithmetic and the code tables with figures worked out by hand, one table row
// per case. Most tests are pure: a row's line settings go in, and a bit count, gap, duration or
// code comes out. The settings type is declared to the meta-type system here so that it can travel
// through the test data columns. The last test differs in that it sleeps on the real steady clock
// and checks only that no sleep ends early.
Q_DECLARE_METATYPE(line::Settings)

namespace {
// Data bits come last here but second in the settings, so a row that wants 7 of them must also
// spell out parity and stop bits.
line::Settings Line(std::int32_t baud, line::Parity p = line::Parity::None, line::StopBits s = line::StopBits::One,
                    int dataBits = 8) {
  return {baud, dataBits, p, s, line::FlowControl::None};
}
}  // namespace

class TestLineTiming : public QObject {
  Q_OBJECT

 private slots:
  void bitsPerChar_data();
  void bitsPerChar();
  void interFrameGap_data();
  void interFrameGap();
  void pacedLine_data();
  void pacedLine();
  void lineTime_data();
  void lineTime();
  void msPerBit_data();
  void msPerBit();
  void baudCodes_data();
  void baudCodes();
  void steadyClockNeverWakesEarly_data();
  void steadyClockNeverWakesEarly();
};

// A character is one start bit, the data bits, a parity bit if there is one, and the stop bits:
// 8E1 is 1 + 8 + 1 + 1 = 11. One and a half stop bits are rounded up to two, so a time built on
// the count is never too short.
void TestLineTiming::bitsPerChar_data() {
  QTest::addColumn<line::Settings>("line");
  QTest::addColumn<int>("bits");
  QTest::newRow("8N1") << Line(9600) << 10;
  QTest::newRow("8E1") << Line(9600, line::Parity::Even) << 11;
  QTest::newRow("8O2") << Line(9600, line::Parity::Odd, line::StopBits::Two) << 12;
  QTest::newRow("7N1") << Line(9600, line::Parity::None, line::StopBits::One, 7) << 9;
  QTest::newRow("8N1.5 counts two") << Line(9600, line::Parity::None, line::StopBits::OneAndHalf) << 11;
}

void TestLineTiming::bitsPerChar() {
  QFETCH(line::Settings, line);
  QFETCH(int, bits);
  QCOMPARE(line::BitsPerChar(line), bits);
}

void TestLineTiming::interFrameGap_data() {
  QTest::addColumn<line::Settings>("line");
  QTest::addColumn<int>("micros");
  QTest::addColumn<int>("ms");
  // 3.5 characters of 10 or 11 bits, rounded up.
  QTest::newRow("9600 8N1") << Line(9600) << 3646 << 4;
  // 3.5 x 11 bits at 9600 baud is 4010.4 microseconds, so 4011, and in whole milliseconds 5.
  // Rounding to the nearest would give 4 and cut the gap short.
  QTest::newRow("9600 8E1") << Line(9600, line::Parity::Even) << 4011 << 5;
  QTest::newRow("1200 8N2") << Line(1200, line::Parity::None, line::StopBits::Two) << 32084 << 33;
  QTest::newRow("19200 8N1") << Line(19200) << 1823 << 2;
  // By the 3.5 character rule 38400 would give about 912 microseconds; above 19200 the gap stays
  // at 1750 instead. 19200 itself is still calculated.
  QTest::newRow("above 19200: fixed") << Line(38400) << 1750 << 2;
  QTest::newRow("115200") << Line(115200, line::Parity::Odd, line::StopBits::Two) << 1750 << 2;
  // A rate of 0 must give no gap rather than a division by zero.
  QTest::newRow("no rate") << Line(0) << 0 << 0;
}

void TestLineTiming::interFrameGap() {
  QFETCH(line::Settings, line);
  QFETCH(int, micros);
  QFETCH(int, ms);
  QCOMPARE(line::InterFrameGapMicros(line), micros);
  QCOMPARE(line::InterFrameGapMs(line), ms);
}

// A serial line is paced at its own rate whatever else is given. A network line is paced only if a
// rate is known: the far rate wins, then the line's own rate if it was named, and otherwise there
// is no pacing at all.
void TestLineTiming::pacedLine_data() {
  QTest::addColumn<bool>("network");
  QTest::addColumn<int>("farBaud");  // 0: none
  QTest::addColumn<bool>("rateNamed");
  QTest::addColumn<int>("pacedBaud");  // 0: no silence kept
  QTest::newRow("serial line") << false << 0 << false << 9600;
  QTest::newRow("serial line: a far rate is no part of it") << false << 115200 << false << 9600;
  QTest::newRow("network line") << true << 0 << false << 0;
  QTest::newRow("network line, rate named") << true << 0 << true << 9600;
  QTest::newRow("network line, far rate") << true << 19200 << false << 19200;
  QTest::newRow("network line, far rate beside a named one") << true << 115200 << true << 115200;
}

void TestLineTiming::pacedLine() {
  QFETCH(bool, network);
  QFETCH(int, farBaud);
  QFETCH(bool, rateNamed);
  QFETCH(int, pacedBaud);
  const line::Settings own = Line(9600, line::Parity::Even, line::StopBits::Two);
  // The table's 0 stands for no far rate and becomes an empty optional here, so that 0 never
  // reaches PacedLine as a rate.
  const std::optional<line::Settings> paced =
      line::PacedLine(own, network, farBaud ? std::optional<std::int32_t>(farBaud) : std::nullopt, rateNamed);
  QCOMPARE(paced.has_value(), pacedBaud != 0);
  if (!paced) return;
  QCOMPARE(paced->baud, pacedBaud);
  // Only the rate is the far line's: its character is the line's own.
  QCOMPARE(line::BitsPerChar(*paced), line::BitsPerChar(own));
}

void TestLineTiming::lineTime_data() {
  QTest::addColumn<line::Settings>("line");
  QTest::addColumn<int>("chars");
  QTest::addColumn<qint64>("nanos");
  QTest::addColumn<int>("ms");  // rounded up
  QTest::newRow("8 bytes at 9600 8N1") << Line(9600) << 8 << qint64(8333333) << 9;
  QTest::newRow("7 bytes at 9600 8E1") << Line(9600, line::Parity::Even) << 7 << qint64(8020833) << 9;
  QTest::newRow("15 bytes at 115200") << Line(115200) << 15 << qint64(1302083) << 2;
  // 11 bits at 300 baud last 36.666... ms. The nanoseconds are cut off, not rounded (a rounded
  // value would end in 7), while the milliseconds go up to 37.
  QTest::newRow("one byte at 300 8N2") << Line(300, line::Parity::None, line::StopBits::Two) << 1 << qint64(36666666)
                                       << 37;
  // 960 bits at 9600 baud are exactly 100 ms, so rounding up must not add one more.
  QTest::newRow("96 bytes at 9600: a whole 100 ms") << Line(9600) << 96 << qint64(100000000) << 100;
  QTest::newRow("no rate") << Line(0) << 8 << qint64(0) << 0;
}

void TestLineTiming::lineTime() {
  QFETCH(line::Settings, line);
  QFETCH(int, chars);
  QFETCH(qint64, nanos);
  QFETCH(int, ms);
  QCOMPARE(line::LineTimeNanos(line, chars), nanos);
  QCOMPARE(line::LineTimeMs(line, chars), ms);
  const double seconds = line::LineTimeSeconds(line.baud, line::BitsPerChar(line), chars);
  // The seconds are not cut to whole nanoseconds as nanos is, so the two may differ by a fraction
  // of one but not by a full one. For rate 0 this also demands a finite 0.
  QVERIFY2(std::abs(seconds * 1e9 - double(nanos)) < 1.0, qPrintable(QString::number(seconds, 'g', 17)));
}

void TestLineTiming::msPerBit_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<double>("ms");
  QTest::newRow("50") << 50 << 20.0;
  QTest::newRow("300") << 300 << 1000.0 / 300;
  QTest::newRow("1000") << 1000 << 1.0;
  QTest::newRow("9600: never below 1") << 9600 << 1.0;
  QTest::newRow("rate unknown") << 0 << 1.0;
  QTest::newRow("error result") << -5 << 1.0;
}

void TestLineTiming::msPerBit() {
  QFETCH(int, baud);
  QFETCH(double, ms);
  QCOMPARE(line::MsPerBit(baud), ms);
}

void TestLineTiming::baudCodes_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("code");
  QTest::newRow("first") << 50 << 0;
  QTest::newRow("7200") << 7200 << 11;
  QTest::newRow("9600") << 9600 << 12;
  QTest::newRow("last") << 921600 << 19;
  QTest::newRow("56000: not in the table") << 56000 << -1;
  QTest::newRow("43000: not in the table") << 43000 << -1;
  QTest::newRow("0") << 0 << -1;
}

void TestLineTiming::baudCodes() {
  QFETCH(int, baud);
  QFETCH(int, code);
  QCOMPARE(int(BaudToCode(baud)), code);
  // Known codes must lead back to the same rate, and the -1 of an unknown rate must give 0 instead
  // of reading outside the table.
  QCOMPARE(CodeToBaud(code), code < 0 ? 0 : baud);
  // Fixed before anything runs.
  static_assert(BaudToCode(115200) == 16 && CodeToBaud(5) == 300 && CodeToBaud(20) == 0);
  // These codes share no bits (24, 4 and 3), so one of each can be combined into a single mode
  // value.
  static_assert(ParityTable[1].code == 24 && StopBitsTable[1].code == 4 && DataBitsTable[3].code == 3);
}

void TestLineTiming::steadyClockNeverWakesEarly_data() {
  QTest::addColumn<qint64>("afterNs");
  QTest::newRow("an instant passed") << qint64(-1000000);
  QTest::newRow("now") << qint64(0);
  QTest::newRow("within the spun end") << qint64(20000);
  QTest::newRow("just past the spun end") << qint64(60000);
  QTest::newRow("the silence at 115200") << qint64(1750000);
}

void TestLineTiming::steadyClockNeverWakesEarly() {
  QFETCH(qint64, afterNs);
  line::LineClock& clock = line::SteadyClock();
  // An early wake may show only now and then, so each distance is tried 20 times.
  for (int i = 0; i < 20; ++i) {
    const std::int64_t at = clock.NowNanos() + afterNs;
    clock.SleepUntilNanos(at);
    const std::int64_t woke = clock.NowNanos();
    // Only the lower bound is checked, since a busy machine may wake the sleeper late by any
    // amount.
    QVERIFY2(woke >= at, qPrintable(QStringLiteral("%1 ns early").arg(at - woke)));
  }
}

QTEST_GUILESS_MAIN(TestLineTiming)
#include "test_LineTiming.moc"
