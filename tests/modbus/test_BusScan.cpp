// The bus scan on the RTU master and the fake line's virtual clock: the wait
// for a silent station per rate, a whole silent bus at the pace of those
// waits, and late replies credited to the station that sent them.

#include "modbus/BusScan.h"
#include "modbus/Codec.h"
#include "modbus/RtuMaster.h"
#include "serial/FakeLine.h"
#include "serial/LineTiming.h"

#include <QtTest>

namespace {

constexpr std::int64_t kMs = 1000000;

ByteArray IdRequest(int station) {
  return FrameRequest(QStringLiteral("%1 03 00 21 00 01").arg(station, 2, 16, QLatin1Char('0'))).bytes;
}
ByteArray IdReply(int station, int id) {
  return FrameRequest(QStringLiteral("%1 03 02 %2 %3")
                          .arg(station, 2, 16, QLatin1Char('0'))
                          .arg(id >> 8, 2, 16, QLatin1Char('0'))
                          .arg(id & 0xFF, 2, 16, QLatin1Char('0')))
      .bytes;
}

struct Module {
  int station;
  int id;
  std::int64_t lateNs;  // after its request has left the line, until its reply begins
};

// A master on a fake line at `baud` with these modules on it.
struct Rig {
  line::FakeLine* fake = nullptr;
  std::unique_ptr<RtuMaster> link;
  line::Settings settings;
  std::map<int, int> asked;  // requests per station
  Rig(std::int32_t baud, std::vector<Module> modules) {
    RtuMaster::Settings s;
    s.baud = baud;
    s.device = QStringLiteral("/dev/ttyFAKE");
    settings = s.Line();
    auto l = std::make_unique<line::FakeLine>(s.device);
    fake = l.get();
    link = std::make_unique<RtuMaster>(s, std::move(l), *fake);
    fake->onWrite = [this, modules](const ByteArray& request) {
      ++asked[request[0]];
      for (const Module& m : modules) {
        if (request[0] != m.station) continue;
        const ByteArray reply = IdReply(m.station, m.id);
        fake->ArriveIn(line::LineTimeNanos(settings, std::int64_t(request.size())) + m.lateNs +
                           line::LineTimeNanos(settings, std::int64_t(reply.size())),
                       reply);
      }
    };
    link->Open();
  }
  // Scans `first`..`last` at the line's pace; the answers in order.
  std::vector<modbus::BusScan::Finding> Scan(int first, int last) {
    std::vector<int> stations;
    for (int n = first; n <= last; ++n) stations.push_back(n);
    modbus::BusScan scan(stations, IdRequest, modbus::ScanTimeoutMs(settings, line::kAdapterLatencyMs));
    std::vector<modbus::BusScan::Finding> found;
    modbus::RunScan(scan, *link, [&](const modbus::BusScan::Finding& f, double) { found.push_back(f); });
    return found;
  }
};

}  // namespace

class TestBusScan : public QObject {
  Q_OBJECT

 private slots:
  void waitFollowsTheRate_data();
  void waitFollowsTheRate();
  void silentBusGoesAtThePaceOfTheWaits_data();
  void silentBusGoesAtThePaceOfTheWaits();
  void lateReplyIsCreditedToItsStation_data();
  void lateReplyIsCreditedToItsStation();
  void lateReplyWithTheNextsCreditsBoth_data();
  void lateReplyWithTheNextsCreditsBoth();
};

void TestBusScan::waitFollowsTheRate_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("parity");  // line::Parity
  QTest::addColumn<int>("latencyMs");
  QTest::addColumn<int>("timeoutMs");  // after the request: 3.5 characters rounded up, and the latency
  QTest::addColumn<double>("waitMs");  // from its first byte: the request's 8 characters on top
  // 3.5 x 10 bits / 9600 = 3.65 ms; 8 x 10 / 9600 = 8.33 ms.
  QTest::newRow("9600 8N1, USB adapter") << 9600 << int(line::Parity::None) << 16 << 20 << 28.333;
  QTest::newRow("9600 8N1, pty") << 9600 << int(line::Parity::None) << 0 << 4 << 12.333;
  // 11 bits: 3.5 x 11 / 1200 = 32.08 ms; 8 x 11 / 1200 = 73.33 ms.
  QTest::newRow("1200 8E1") << 1200 << int(line::Parity::Even) << 16 << 49 << 122.333;
  QTest::newRow("19200 8N1") << 19200 << int(line::Parity::None) << 16 << 18 << 22.167;
  // Above 19200 the silence is fixed at 1.75 ms.
  QTest::newRow("115200 8N1") << 115200 << int(line::Parity::None) << 16 << 18 << 18.694;
  QTest::newRow("115200 8N1, pty") << 115200 << int(line::Parity::None) << 0 << 2 << 2.694;
}

void TestBusScan::waitFollowsTheRate() {
  QFETCH(int, baud);
  QFETCH(int, parity);
  QFETCH(int, latencyMs);
  QFETCH(int, timeoutMs);
  QFETCH(double, waitMs);
  line::Settings s;
  s.baud = baud;
  s.parity = line::Parity(parity);
  QCOMPARE(modbus::ScanTimeoutMs(s, latencyMs), timeoutMs);
  QVERIFY2(std::abs(double(modbus::ScanWaitNanos(s, latencyMs)) / kMs - waitMs) < 0.001,
           qPrintable(QString::number(double(modbus::ScanWaitNanos(s, latencyMs)) / kMs)));
}

void TestBusScan::silentBusGoesAtThePaceOfTheWaits_data() {
  QTest::addColumn<int>("baud");
  QTest::newRow("9600") << 9600;
  QTest::newRow("115200") << 115200;
}

void TestBusScan::silentBusGoesAtThePaceOfTheWaits() {
  QFETCH(int, baud);
  Rig rig(baud, {});
  QVERIFY(rig.Scan(1, 247).empty());
  QCOMPARE(int(rig.fake->writes.size()), 247);
  // Each station its wait and the silence before the next request, nothing
  // more than the master's waits in whole milliseconds add.
  const std::int64_t wait = modbus::ScanWaitNanos(rig.settings, line::kAdapterLatencyMs);
  const std::int64_t gap = std::int64_t(line::InterFrameGapMicros(rig.settings)) * 1000;
  const auto within = [](std::int64_t took, std::int64_t due) { return took >= due && took < due + kMs; };
  for (std::size_t i = 1; i < rig.fake->writes.size(); ++i)
    QVERIFY2(within(rig.fake->writes[i].atNs - rig.fake->writes[i - 1].atNs, wait + gap),
             qPrintable(QString::number(i)));
  // And after the last, the listen for a late one of the last stations.
  QVERIFY(within(rig.fake->NowNanos() - rig.fake->writes.back().atNs, wait + modbus::kTailListenMs * kMs));
}

void TestBusScan::lateReplyIsCreditedToItsStation_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("late");   // the late module's station
  QTest::addColumn<int>("other");  // a module that answers at once, or 0
  for (const int baud : {9600, 115200}) {
    const QByteArray rate = QByteArray::number(baud);
    QTest::newRow(rate + ": 40 ms late") << baud << 5 << 0;
    QTest::newRow(rate + ": 40 ms late, the next answering at once") << baud << 5 << 6;
    QTest::newRow(rate + ": 40 ms late, the last station") << baud << 10 << 0;
  }
}

void TestBusScan::lateReplyIsCreditedToItsStation() {
  QFETCH(int, baud);
  QFETCH(int, late);
  QFETCH(int, other);
  std::vector<Module> modules{{late, 0x1234, 40 * kMs}};
  if (other) modules.push_back({other, 0x0BEE, 0});
  Rig rig(baud, modules);
  const std::vector<modbus::BusScan::Finding> found = rig.Scan(1, 10);
  std::map<int, modbus::ScanVerdict> verdicts;
  for (const auto& f : found) QVERIFY2(verdicts.emplace(f.station, f.verdict).second, "a station said twice");
  std::map<int, modbus::ScanVerdict> expected{{late, {modbus::Outcome::Answered, 0x1234}}};
  if (other) expected[other] = {modbus::Outcome::Answered, 0x0BEE};
  QCOMPARE(verdicts, expected);
  // Asked again with the long wait once; a prompt module once only.
  QCOMPARE(rig.asked[late], 2);
  if (other) QVERIFY(rig.asked[other] <= 2);
}

void TestBusScan::lateReplyWithTheNextsCreditsBoth_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("afterWaitUs");  // how long after station 5's wait its reply begins
  // Each while station 6 is asked, its reply coming whole before 6's.
  QTest::newRow("9600: 1 ms after the wait") << 9600 << 1000;
  QTest::newRow("9600: 3 ms after the wait") << 9600 << 3000;
  QTest::newRow("115200: at the end of the wait") << 115200 << 0;
  QTest::newRow("115200: 0.3 ms after the wait") << 115200 << 300;
}

// Station 5's whole reply comes late, in the exchange of station 6, before
// 6's own: both are credited, and neither is asked again.
void TestBusScan::lateReplyWithTheNextsCreditsBoth() {
  QFETCH(int, baud);
  QFETCH(int, afterWaitUs);
  RtuMaster::Settings s;
  s.baud = baud;
  const int waitMs = modbus::ScanTimeoutMs(s.Line(), line::kAdapterLatencyMs);
  Rig rig(baud, {{5, 0x1234, std::int64_t(waitMs) * kMs + std::int64_t(afterWaitUs) * 1000}, {6, 0x0BEE, 0}});
  const std::vector<modbus::BusScan::Finding> found = rig.Scan(5, 6);
  std::map<int, modbus::ScanVerdict> verdicts;
  for (const auto& f : found) QVERIFY2(verdicts.emplace(f.station, f.verdict).second, "a station said twice");
  const std::map<int, modbus::ScanVerdict> expected{{5, {modbus::Outcome::Answered, 0x1234}},
                                                   {6, {modbus::Outcome::Answered, 0x0BEE}}};
  QCOMPARE(verdicts, expected);
  QCOMPARE(rig.asked[5], 1);
  QCOMPARE(rig.asked[6], 1);
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "test_BusScan.moc"
