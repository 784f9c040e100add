// The modules of one line without a line: which module a station reaches, a
// bus made from one pattern, and a bench's modules in turn on a clock the
// test moves.

#include "sim/ModuleBus.h"
#include "sim/SensorModel.h"
#include "sim/SimArgs.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <set>

using namespace sim;

namespace {

struct Line {
  std::int64_t now = 1000;
  ModuleBus bus;
  Line(std::vector<ModuleOptions> modules, BenchOptions bench = {})
      : bus(std::move(modules), bench, [this] { return now; }) {
    bus.PowerUp();
  }
  // The hardware ID that answers `station`; -1: nobody.
  int Answers(std::uint8_t station) {
    const SimulatedModule* m = bus.Addressed(station);
    return m ? m->HardwareId() : -1;
  }
  // A write of the station address and the restart, as the tool sets a module up.
  void SetUp(SimulatedModule& m, std::uint16_t station) {
    QCOMPARE(m.Write(reg::kStationAddress, {station}).exception, Exception::None);
    const WriteOutcome restart = m.Write(reg::kRestart, {kRestartGuard});
    m.Apply(restart.effect);
    bus.Applied(m, restart.effect);
  }
};

ModuleOptions At(std::uint16_t station, std::uint16_t id) {
  ModuleOptions m;
  m.comm.address = station;
  m.hardwareId = id;
  return m;
}

}  // namespace

class TestModuleBus : public QObject {
  Q_OBJECT
 private slots:
  void stationsReachTheirModule_data();
  void stationsReachTheirModule();
  void aStationChangedAtRestart();
  void busFromOnePattern();
  void benchPresentsModulesInTurn();
  void benchModuleResetToFactoryStays();
  void liveReadingsWanderWithinBounds();
  void benchDemoPassesTheExampleChecks();
};

void TestModuleBus::stationsReachTheirModule_data() {
  QTest::addColumn<int>("station");
  QTest::addColumn<int>("id");
  // Modules at 5, 2, 9 in this order.
  QTest::newRow("own station") << 9 << 300;
  QTest::newRow("another") << 5 << 100;
  QTest::newRow("station 0: the lowest only") << 0 << 200;
  QTest::newRow("nobody") << 3 << -1;
  QTest::newRow("247") << 247 << -1;
}

void TestModuleBus::stationsReachTheirModule() {
  QFETCH(int, station);
  QFETCH(int, id);
  Line line({At(5, 100), At(2, 200), At(9, 300)});
  QCOMPARE(line.bus.OnLine().size(), std::size_t{3});
  QCOMPARE(line.Answers(static_cast<std::uint8_t>(station)), id);
}

void TestModuleBus::aStationChangedAtRestart() {
  Line line({At(1, 100), At(2, 200)});
  SimulatedModule& second = line.bus.At(1);
  QCOMPARE(second.Write(reg::kStationAddress, {7}).exception, Exception::None);
  QCOMPARE(line.Answers(2), 200);  // only at the restart
  line.SetUp(second, 7);
  QCOMPARE(line.Answers(2), -1);
  QCOMPARE(line.Answers(7), 200);
  // Two at one station: the first of them answers, never both.
  line.SetUp(second, 1);
  QCOMPARE(line.Answers(1), 100);
  QCOMPARE(line.Answers(0), 100);
}

void TestModuleBus::busFromOnePattern() {
  ModuleOptions pattern;
  pattern.comm.baudCode = 7;
  const std::vector<ModuleOptions> bus = BusOf(pattern, {{3, std::nullopt}, {4, 0x1234}, {10, std::nullopt}});
  QCOMPARE(bus.size(), std::size_t{3});
  QCOMPARE(bus[0].hardwareId, pattern.hardwareId);
  QCOMPARE(bus[1].hardwareId, std::uint16_t{0x1234});
  std::set<std::uint16_t> ids;
  std::set<double> ch1, ch2;
  for (const ModuleOptions& m : bus) {
    QCOMPARE(m.comm.baudCode, std::uint16_t{7});
    ids.insert(m.hardwareId);
    ch1.insert(m.channels[0].temperature);
    ch2.insert(m.channels[1].temperature);
  }
  QCOMPARE(bus[2].comm.address, std::uint16_t{10});
  QCOMPARE(ids.size(), std::size_t{3});
  QCOMPARE(ch1.size(), std::size_t{3});
  QCOMPARE(ch2.size(), std::size_t{3});
  // Made IDs stay apart and never 0 or FFFF.
  std::set<std::uint16_t> made;
  for (int place = 0; place < 2000; ++place) {
    const std::uint16_t id = NthHardwareId(0x4B1D, place);
    QVERIFY(id != 0 && id != 0xFFFF);
    made.insert(id);
  }
  QCOMPARE(made.size(), std::size_t{2000});
}

void TestModuleBus::benchPresentsModulesInTurn() {
  ModuleOptions pattern;
  pattern.comm.baudCode = 11;  // a bench's modules come at their factory settings whatever the pattern
  Line line({pattern}, BenchOptions{3, 3000});
  QCOMPARE(line.bus.Count(), std::size_t{3});
  std::set<std::uint16_t> ids;
  for (int turn = 0; turn < 3; ++turn) {
    SimulatedModule* m = line.bus.Addressed(1);
    QVERIFY(m != nullptr);
    QCOMPARE(m->ActiveComm(), kFactoryComm);
    QVERIFY(m->ResetWindowOpen());  // powered up as it came
    ids.insert(m->HardwareId());
    line.now += 5000;  // waiting on the bench does not make it leave
    QVERIFY(line.bus.Update().empty());
    line.SetUp(*m, static_cast<std::uint16_t>(11 + turn));
    QCOMPARE(line.Answers(static_cast<std::uint8_t>(11 + turn)), m->HardwareId());
    QCOMPARE(*line.bus.UntilNextChange(), std::int64_t{3000});
    line.now += 2999;
    QVERIFY(line.bus.Update().empty());
    line.now += 1;
    const std::vector<std::string> left = line.bus.Update();
    QVERIFY(!left.empty());
    QVERIFY2(left.front().find("left the line") != std::string::npos, left.front().c_str());
    QCOMPARE(line.Answers(static_cast<std::uint8_t>(11 + turn)), -1);
    QCOMPARE(line.Answers(1), -1);
    if (turn < 2) {
      QCOMPARE(*line.bus.UntilNextChange(), kBenchGapMs);
      line.now += kBenchGapMs;
      const std::vector<std::string> came = line.bus.Update();
      QCOMPARE(came.size(), std::size_t{1});
      QVERIFY2(came.front().find("on the line at 9600 8N1, address 1") != std::string::npos, came.front().c_str());
    } else {
      QVERIFY2(left.back().find("all 3 modules done") != std::string::npos, left.back().c_str());
    }
  }
  QCOMPARE(ids.size(), std::size_t{3});
  line.now += 60000;
  QVERIFY(line.bus.Update().empty());
  QVERIFY(!line.bus.NextChange());
  QVERIFY(line.bus.OnLine().empty());
  QCOMPARE(line.Answers(0), -1);
}

void TestModuleBus::benchModuleResetToFactoryStays() {
  Line line({ModuleOptions{}}, BenchOptions{2, 3000});
  SimulatedModule& first = *line.bus.Addressed(1);
  line.SetUp(first, 1);  // restarted at what it had: not set up
  QVERIFY(!line.bus.NextChange());
  line.SetUp(first, 20);
  QVERIFY(line.bus.NextChange());
  // Put back to the factory settings before it left: it stays on the bench.
  const WriteOutcome reset = first.Write(reg::kResetComm, {kResetGuard});
  QCOMPARE(reset.exception, Exception::None);
  first.Apply(reset.effect);
  line.bus.Applied(first, reset.effect);
  QVERIFY(!line.bus.NextChange());
  line.now += 10000;
  QVERIFY(line.bus.Update().empty());
  QCOMPARE(line.Answers(1), int{first.HardwareId()});
}

// The demo's readings: CH1 stays where a check of 25 +- 0.2 passes, CH2 apart
// from it; both move, and the resistances follow the temperatures.
void TestModuleBus::liveReadingsWanderWithinBounds() {
  ModuleOptions live;
  MakeLive(live);
  Line line({live});
  SimulatedModule& m = line.bus.Front();
  std::set<std::int32_t> seen1, seen2;
  for (int second = 0; second <= 900; second += 3) {
    line.now = 1000 + second * 1000;
    const std::int32_t ch1 = m.ExpectedHundredths(0);
    const std::int32_t ch2 = m.ExpectedHundredths(1);
    QVERIFY2(ch1 >= 2492 && ch1 <= 2508, qPrintable(QString::number(ch1)));
    QVERIFY2(ch2 >= 2120 && ch2 <= 2180, qPrintable(QString::number(ch2)));
    seen1.insert(ch1);
    seen2.insert(ch2);
    QVERIFY(std::fabs(m.Resistance(0) - PtResistance(100.0, m.Temperature(0))) < 1e-9);
    QVERIFY(std::fabs(m.Resistance(1) - NtcResistance(3950, 10000, m.Temperature(1))) < 1e-9);
  }
  QVERIFY2(seen1.size() >= 10 && seen2.size() >= 20, qPrintable(QString("%1 %2").arg(seen1.size()).arg(seen2.size())));
  // Slowly: a few hundredths at most from one second to the next.
  line.now = 50000;
  const double before = m.Temperature(1);
  line.now += 1000;
  QVERIFY(std::fabs(m.Temperature(1) - before) < 0.02);
}

// The window's demo bench: every module reads what the example profile's
// checks ask for (CH1 25.00 within class A, CH2 10 kOhm within 1 %), and moves.
void TestModuleBus::benchDemoPassesTheExampleChecks() {
  const SimOptions o = DemoOptions(0, 3, true);
  QCOMPARE(o.bench.count, 3);
  Line line({o.module});
  SimulatedModule& m = line.bus.Front();
  std::set<std::int32_t> seen;
  for (int second = 0; second <= 600; second += 3) {
    line.now = 1000 + second * 1000;
    QVERIFY2(std::fabs(m.Temperature(0) - 25.0) <= 0.05, qPrintable(QString::number(m.Temperature(0))));
    QVERIFY2(std::fabs(m.Resistance(1) - 10000.0) <= 50.0, qPrintable(QString::number(m.Resistance(1))));
    seen.insert(m.ExpectedHundredths(1));
  }
  QVERIFY(seen.size() >= 5);
}

QTEST_GUILESS_MAIN(TestModuleBus)
#include "test_ModuleBus.moc"
