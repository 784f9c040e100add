// The bus scan on the RTU master and the fake line's virtual clock: the wait
// for a silent station per rate, a whole silent bus at the pace of those
// waits, and late replies credited to the station that sent them.

#include "modbus/BusScan.h"
#include "modbus/Codec.h"
#include "modbus/RtuMaster.h"
#include "serial/FakeLine.h"
#include "serial/LineTiming.h"

#include <QtTest>

#include <set>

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

// How a reply reaches the master: whole once its last byte has passed (a
// pty's far end writing whole frames, an adapter's latency timer), or byte
// by byte as each has passed (a UART).
enum class Delivery { AtEnd, Paced };

// A master on a fake line at `baud` with these modules on it, the line's
// device holding bytes back by `latencyMs` as far as the scan is told.
struct Rig {
  line::FakeLine* fake = nullptr;
  std::unique_ptr<RtuMaster> link;
  line::Settings settings;
  int latencyMs;
  std::map<int, int> asked;  // requests per station
  std::int64_t lastReplyEndNs = 0;
  Rig(std::int32_t baud, std::vector<Module> modules, Delivery delivery = Delivery::AtEnd,
      int latency = line::kAdapterLatencyMs)
      : latencyMs(latency) {
    RtuMaster::Settings s;
    s.baud = baud;
    s.device = QStringLiteral("/dev/ttyFAKE");
    settings = s.Line();
    auto l = std::make_unique<line::FakeLine>(s.device);
    l->receiveLatencyMs = latency;
    fake = l.get();
    link = std::make_unique<RtuMaster>(s, std::move(l), *fake);
    fake->onWrite = [this, modules, delivery](const ByteArray& request) {
      ++asked[request[0]];
      for (const Module& m : modules) {
        if (request[0] != m.station) continue;
        const ByteArray reply = IdReply(m.station, m.id);
        // One line: a reply begins once the one before has ended, as the
        // simulator answers one request after another.
        const std::int64_t begins = std::max(line::LineTimeNanos(settings, std::int64_t(request.size())) + m.lateNs,
                                             lastReplyEndNs - fake->NowNanos());
        lastReplyEndNs = fake->NowNanos() + begins + line::LineTimeNanos(settings, std::int64_t(reply.size()));
        if (delivery == Delivery::AtEnd) {
          fake->ArriveIn(begins + line::LineTimeNanos(settings, std::int64_t(reply.size())), reply);
          continue;
        }
        for (std::size_t i = 0; i < reply.size(); ++i)
          fake->ArriveIn(begins + line::LineTimeNanos(settings, std::int64_t(i + 1)), ByteArray{reply[i]});
      }
    };
    link->Open();
  }
  // Scans `first`..`last` at the line's pace; the answers in order.
  std::vector<modbus::BusScan::Finding> Scan(int first, int last) {
    std::vector<int> stations;
    for (int n = first; n <= last; ++n) stations.push_back(n);
    modbus::BusScan scan(stations, IdRequest, modbus::ScanTimeoutMs(settings, latencyMs), settings);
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
  void everyModuleAnsweringIsAskedOnce_data();
  void everyModuleAnsweringIsAskedOnce();
  void jitterLosesNoModule_data();
  void jitterLosesNoModule();
  void lateModuleLeavesTheWaitAsItWas_data();
  void lateModuleLeavesTheWaitAsItWas();
};

void TestBusScan::waitFollowsTheRate_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("parity");  // line::Parity
  QTest::addColumn<int>("latencyMs");
  // After the request: 3.5 characters and a reply's first one, rounded up, and the latency.
  QTest::addColumn<int>("timeoutMs");
  QTest::addColumn<double>("waitMs");  // from its first byte: the request's 8 characters on top
  // 4.5 x 10 bits / 9600 = 4.69 ms; 8 x 10 / 9600 = 8.33 ms.
  QTest::newRow("9600 8N1, USB adapter") << 9600 << int(line::Parity::None) << 16 << 21 << 29.333;
  QTest::newRow("9600 8N1, pty") << 9600 << int(line::Parity::None) << 0 << 5 << 13.333;
  // 11 bits: 4.5 x 11 / 1200 = 41.25 ms; 8 x 11 / 1200 = 73.33 ms.
  QTest::newRow("1200 8E1") << 1200 << int(line::Parity::Even) << 16 << 58 << 131.333;
  // 1.82 + 0.52 ms.
  QTest::newRow("19200 8N1") << 19200 << int(line::Parity::None) << 16 << 19 << 23.167;
  // Above 19200 the silence is fixed at 1.75 ms; a character at 115200 is 0.09 ms.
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
  // Each station its wait, nothing more than the master's waits in whole
  // milliseconds add: the line has been silent since the request for longer
  // than the 3.5 characters the next one needs.
  const std::int64_t wait = modbus::ScanWaitNanos(rig.settings, line::kAdapterLatencyMs);
  const auto within = [](std::int64_t took, std::int64_t due) { return took >= due && took < due + kMs; };
  for (std::size_t i = 1; i < rig.fake->writes.size(); ++i)
    QVERIFY2(within(rig.fake->writes[i].atNs - rig.fake->writes[i - 1].atNs, wait), qPrintable(QString::number(i)));
  // And after the last, the listen for a late one of the last stations.
  QVERIFY(within(rig.fake->NowNanos() - rig.fake->writes.back().atNs, wait + modbus::kTailListenMs * kMs));
}

void TestBusScan::lateReplyIsCreditedToItsStation_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("late");   // the late module's station
  QTest::addColumn<int>("other");  // a module that answers at once, or 0
  QTest::addColumn<int>("askedLate");
  for (const int baud : {9600, 115200}) {
    const QByteArray rate = QByteArray::number(baud);
    QTest::newRow(rate + ": 40 ms late") << baud << 5 << 0 << 2;
    // At 9600 the late reply comes whole in station 6's exchange beside 6's
    // own: both are credited there, and 5 is not asked again.
    QTest::newRow(rate + ": 40 ms late, the next answering at once") << baud << 5 << 6 << (baud == 9600 ? 1 : 2);
    QTest::newRow(rate + ": 40 ms late, the last station") << baud << 10 << 0 << 2;
  }
}

void TestBusScan::lateReplyIsCreditedToItsStation() {
  QFETCH(int, baud);
  QFETCH(int, late);
  QFETCH(int, other);
  QFETCH(int, askedLate);
  std::vector<Module> modules{{late, 0x1234, 40 * kMs}};
  if (other) modules.push_back({other, 0x0BEE, 0});
  Rig rig(baud, modules);
  const std::vector<modbus::BusScan::Finding> found = rig.Scan(1, 10);
  std::map<int, modbus::ScanVerdict> verdicts;
  for (const auto& f : found) QVERIFY2(verdicts.emplace(f.station, f.verdict).second, "a station said twice");
  std::map<int, modbus::ScanVerdict> expected{{late, {modbus::Outcome::Answered, 0x1234}}};
  if (other) expected[other] = {modbus::Outcome::Answered, 0x0BEE};
  QCOMPARE(verdicts, expected);
  // Asked again with the long wait once, unless credited beside another's reply.
  QCOMPARE(rig.asked[late], askedLate);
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

namespace {

// Both delivery models at both rates, on a pty (no latency the line tells of).
void AddDeliveries() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("delivery");  // Delivery
  for (const int baud : {9600, 115200}) {
    const QByteArray rate = QByteArray::number(baud);
    QTest::newRow(rate + ", whole at its end") << baud << int(Delivery::AtEnd);
    QTest::newRow(rate + ", paced") << baud << int(Delivery::Paced);
  }
}

}  // namespace

void TestBusScan::everyModuleAnsweringIsAskedOnce_data() { AddDeliveries(); }

// Every station of 1-30 answering after the module's 3.5 characters: each
// reply is waited for whole at its own station, not taken for a late one of
// the station before. A line that hands frames over whole shows it at the
// first module, which is then asked again with the one after it; from then on
// each station costs what a strict line takes.
void TestBusScan::everyModuleAnsweringIsAskedOnce() {
  QFETCH(int, baud);
  QFETCH(int, delivery);
  line::Settings s;
  s.baud = baud;
  const std::int64_t gap = std::int64_t(line::InterFrameGapMicros(s)) * 1000;
  std::vector<Module> modules;
  for (int n = 1; n <= 30; ++n) modules.push_back({n, 0x100 + n, gap});
  Rig rig(baud, modules, Delivery(delivery), 0);
  const std::vector<modbus::BusScan::Finding> found = rig.Scan(1, 30);
  QCOMPARE(int(found.size()), 30);
  for (const auto& f : found) QCOMPARE(f.verdict, (modbus::ScanVerdict{modbus::Outcome::Answered, 0x100 + f.station}));
  const int again = Delivery(delivery) == Delivery::AtEnd ? 2 : 0;
  QCOMPARE(int(rig.fake->writes.size()), 30 + again);
  for (int n = 1 + again; n <= 30; ++n) QCOMPARE(rig.asked[n], 1);
  // A strict line: request, the module's silence, reply, the master's
  // silence; the master's waits in whole milliseconds add at most one.
  const std::int64_t strict = line::LineTimeNanos(s, 8 + 7) + 2 * gap;
  for (std::size_t i = std::size_t(2 * again + 1); i < rig.fake->writes.size(); ++i) {
    const std::int64_t took = rig.fake->writes[i].atNs - rig.fake->writes[i - 1].atNs;
    // (A nanosecond short: each time is cut down to a whole one.)
    QVERIFY2(took >= strict - 2 && took <= strict + kMs,
             qPrintable(QStringLiteral("%1 ns before request %2").arg(took).arg(i)));
  }
}

void TestBusScan::jitterLosesNoModule_data() { AddDeliveries(); }

// Replies that begin anywhere from at once to 5 ms late, as a loaded machine
// gives them (a fixed seed): every module is found at its station all the
// same, a late reply that comes before a later station's own included.
void TestBusScan::jitterLosesNoModule() {
  QFETCH(int, baud);
  QFETCH(int, delivery);
  line::Settings s;
  s.baud = baud;
  const std::int64_t gap = std::int64_t(line::InterFrameGapMicros(s)) * 1000;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::uint32_t x = seed;
    std::vector<Module> modules;
    for (int n = 1; n <= 100; ++n) {
      x = x * 1664525u + 1013904223u;
      modules.push_back({n, 0x100 + n, gap + std::int64_t(x >> 8) % (5 * kMs)});
    }
    Rig rig(baud, modules, Delivery(delivery), 0);
    const std::vector<modbus::BusScan::Finding> found = rig.Scan(1, 100);
    std::set<int> stations;
    for (const auto& f : found)
      if (f.verdict.kind == modbus::Outcome::Answered) stations.insert(f.station);
    QVERIFY2(stations.size() == 100, qPrintable(QStringLiteral("seed %1: %2 found").arg(seed).arg(stations.size())));
  }
}

void TestBusScan::lateModuleLeavesTheWaitAsItWas_data() { AddDeliveries(); }

// A module 40 ms late on a pty is found at its own station on both models,
// and is no sign of a line holding frames: the silent stations after it keep
// the plain wait.
void TestBusScan::lateModuleLeavesTheWaitAsItWas() {
  QFETCH(int, baud);
  QFETCH(int, delivery);
  Rig rig(baud, {{5, 0x1234, 40 * kMs}}, Delivery(delivery), 0);
  const std::vector<modbus::BusScan::Finding> found = rig.Scan(1, 20);
  QCOMPARE(int(found.size()), 1);
  QCOMPARE(found[0].station, 5);
  QCOMPARE(found[0].verdict, (modbus::ScanVerdict{modbus::Outcome::Answered, 0x1234}));
  QCOMPARE(rig.asked[5], 2);
  // Between two new stations in a row, the plain wait.
  const std::int64_t wait = modbus::ScanWaitNanos(rig.settings, 0);
  const std::vector<line::FakeLine::Written>& w = rig.fake->writes;
  int pairs = 0;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const int a = w[i - 1].bytes[0], b = w[i].bytes[0];
    if (b != a + 1 || rig.asked[a] != 1 || rig.asked[b] != 1) continue;
    ++pairs;
    QVERIFY2(w[i].atNs - w[i - 1].atNs < wait + kMs, qPrintable(QStringLiteral("station %1").arg(b)));
  }
  QVERIFY(pairs >= 15);
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "test_BusScan.moc"
