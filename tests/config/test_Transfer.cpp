// A configuration read from and applied to a module (the simulator's register
// model behind a fake line, on the virtual clock).

#include "FakeBench.h"
#include "config/Transfer.h"
#include "platform/FakePlatform.h"

#include <QTest>

using namespace config;

namespace {

// Turns the callback-based transfer calls into plain ones: each helper starts a transfer, runs the
// virtual clock until the callback has delivered its outcome, and returns that. No real time
// passes, so even a module that never answers costs nothing.
struct Rig {
  Rig() : bench(clock) {}
  // An empty key list means every setting, as readsEverySetting() shows. If no outcome arrives
  // within the clock's limit, a default one is returned.
  ReadOutcome Read(std::vector<Key> keys = {}) {
    std::optional<ReadOutcome> got;
    ReadConfiguration(bench, at, std::move(keys), [&](const ReadOutcome& o) { got = o; });
    clock.AdvanceUntil([&] { return got.has_value(); }, 60000);
    return got.value_or(ReadOutcome{});
  }
  // The module argument is the state read earlier and decides what differs. A test must therefore
  // Read() before it applies, or the comparison runs against something else.
  ApplyOutcome Apply(const ModuleConfig& module, const ModuleConfig& file, bool withLine) {
    std::optional<ApplyOutcome> got;
    ApplyConfiguration(bench, at, module, file, withLine, [&](const ApplyOutcome& o) { got = o; });
    clock.AdvanceUntil([&] { return got.has_value(); }, 60000);
    return got.value_or(ApplyOutcome{});
  }
  // Must stay above bench, which is constructed from it: members are initialised in the order
  // declared.
  VirtualClock clock;
  FakeBench bench;
  Station at;  // station 1, 9600 8N1
};

}  // namespace

// Each test plugs a simulated module, or none, into a fresh Rig, reads it, edits a copy of what
// was read and applies the copy. It then checks both the reported outcome and the traffic or
// registers on the simulator's side.
class TestConfigTransfer : public QObject {
  Q_OBJECT
 private slots:
  void readsEverySetting();
  void silentModule();
  void writesOnlyWhatDiffers();
  void lineSettingsLastWhenAsked();
  void oneBadValueWritesNothing();
  void readBackDiffers();
  void stopsWhereTheModuleFallsSilent();
};

void TestConfigTransfer::readsEverySetting() {
  Rig rig;
  rig.bench.Plug(48879);
  const ReadOutcome r = rig.Read();
  QVERIFY(r.Complete());
  QCOMPARE(r.config.Keys(), AllKeys());
  QCOMPARE(r.config.Get(Setting::Id), std::optional<std::int32_t>(48879));
  QCOMPARE(r.config.Get(Setting::Address), std::optional<std::int32_t>(1));
  QCOMPARE(r.config.Get(Setting::Baud), std::optional<std::int32_t>(5));
  QCOMPARE(r.config.Get(Setting::ModuleTemperature), std::optional<std::int32_t>(312));
  QCOMPARE(r.config.Get(Setting::SensorType, 0), std::optional<std::int32_t>(1));
  QCOMPARE(r.config.Get(Setting::SensorType, 1), std::optional<std::int32_t>(0));
  QCOMPARE(r.config.Get(Setting::KValue, 1), std::optional<std::int32_t>(10000));
  QCOMPARE(r.config.Get(Setting::ErrorOutput, 1), std::optional<std::int32_t>(-2048));
}

void TestConfigTransfer::silentModule() {
  Rig rig;
  const ReadOutcome r = rig.Read();
  // The read gives up at its first key, the ID, and reports that key.
  QCOMPARE(r.silentAt, std::optional<Key>(Key{Setting::Id, -1}));
  QCOMPARE(rig.bench.log.size(), std::size_t(1));  // nobody there: not every setting waited out
}

void TestConfigTransfer::writesOnlyWhatDiffers() {
  Rig rig;
  sim::SimulatedModule& m = *rig.bench.Plug(48879).sim;
  const ModuleConfig module = rig.Read().config;
  ModuleConfig file = module;
  file.Set(Setting::SensorType, 1, 2);
  file.Set(Setting::LineLoss, 0, -250);
  file.Set(Setting::Address, 9);  // not without withLine
  file.Set(Setting::Id, 1234);    // never
  QCOMPARE(DifferenceLines(Differences(module, file)),
           (QStringList{"address: 1 -> 9", "CH1 line-loss: 0 -> -2.5", "CH2 sensor-type: NTC负温系数 -> PT1000"}));
  // The log also holds the requests of the read. Clearing it leaves only what applying sends.
  rig.bench.log.clear();
  const ApplyOutcome a = rig.Apply(module, file, false);
  QVERIFY(a.Ok());
  // CH1 comes before CH2 although the file was changed the other way round: writes follow
  // WriteOrder(), not the order of the edits.
  QCOMPARE(a.written, (std::vector<Key>{{Setting::LineLoss, 0}, {Setting::SensorType, 1}}));
  QCOMPARE(rig.bench.Writes(), (std::vector<std::uint16_t>{0x02F8, 0x00DD}));
  QCOMPARE(m.Channel(1).sensorType, std::uint16_t(2));
  QCOMPARE(m.Channel(0).compensation, std::int16_t(-250));
  QCOMPARE(m.ConfiguredComm().address, std::uint16_t(1));
  // Read again, the module equals the file but for what is never written.
  ModuleConfig now = rig.Read().config;
  now.Set(Setting::Address, 9);
  now.Set(Setting::Id, 1234);
  QCOMPARE(now, file);
}

void TestConfigTransfer::lineSettingsLastWhenAsked() {
  Rig rig;
  sim::SimulatedModule& m = *rig.bench.Plug(48879).sim;
  const ModuleConfig module = rig.Read().config;
  ModuleConfig file = module;
  file.Set(Setting::Baud, 6);
  file.Set(Setting::Address, 9);
  file.Set(Setting::BValue, 1, 3470);
  rig.bench.log.clear();
  const ApplyOutcome a = rig.Apply(module, file, true);
  QVERIFY(a.Ok());
  // The B value goes out first, then address and rate. The module keeps answering as station 1
  // until its restart, so the rate can still be written after the address has changed.
  QCOMPARE(rig.bench.Writes(), (std::vector<std::uint16_t>{0x05F1, 0x001E, 0x001F}));
  QCOMPARE(m.ConfiguredComm().address, std::uint16_t(9));
  QCOMPARE(m.ActiveComm().address, std::uint16_t(1));  // until its restart
}

void TestConfigTransfer::oneBadValueWritesNothing() {
  Rig rig;
  rig.bench.Plug(48879);
  const ModuleConfig module = rig.Read().config;
  ModuleConfig file = module;
  file.Set(Setting::SensorType, 0, 2);
  file.Set(Setting::BValue, 1, 0);
  file.Set(Setting::Address, 0);  // checked though not written: a file with a bad value is a bad file
  rig.bench.log.clear();
  const ApplyOutcome a = rig.Apply(module, file, false);
  QCOMPARE(a.problems.size(), std::size_t(2));
  QCOMPARE(a.problems[0].key, (Key{Setting::Address, -1}));
  QCOMPARE(a.problems[1].key, (Key{Setting::BValue, 1}));
  // The good sensor type is held back too. All values are checked before the first request, so a
  // module is never left half configured by a bad file.
  QVERIFY(rig.bench.log.empty());
  QCOMPARE(rig.Apply(module, file, true).problems.size(), std::size_t(2));
}

void TestConfigTransfer::readBackDiffers() {
  Rig rig;
  // Register 0x05F0, CH1's B value, gives back 3001 after 3000 is written. The write itself
  // succeeds, and only reading back reveals the difference.
  rig.bench.Plug(48879).keeps = std::pair<std::uint16_t, std::uint16_t>{0x05F0, 3001};
  const ModuleConfig module = rig.Read().config;
  ModuleConfig file = module;
  file.Set(Setting::BValue, 0, 3000);
  file.Set(Setting::KValue, 0, 2200);
  const ApplyOutcome a = rig.Apply(module, file, false);
  QVERIFY(!a.Ok());
  QCOMPARE(a.differ.size(), std::size_t(1));
  QCOMPARE(a.differ[0].module, std::optional<std::int32_t>(3001));
  QCOMPARE(a.differ[0].file, 3000);
  QCOMPARE(a.written, (std::vector<Key>{{Setting::KValue, 0}}));  // the others still written
}

void TestConfigTransfer::stopsWhereTheModuleFallsSilent() {
  Rig rig;
  // 0x00DC is CH1's sensor type, the first register due to be written. With no answer it counts as
  // failed and not as written, and the CH2 B value that would follow is not reported as written
  // either.
  rig.bench.Plug(48879).silentAfterWriteTo = 0x00DC;
  const ModuleConfig module = rig.Read().config;
  ModuleConfig file = module;
  file.Set(Setting::SensorType, 0, 2);
  file.Set(Setting::BValue, 1, 3470);
  const ApplyOutcome a = rig.Apply(module, file, false);
  QCOMPARE(a.failedAt, std::optional<Key>(Key{Setting::SensorType, 0}));
  QCOMPARE(a.failure.outcome, Outcome::Silent);
  QVERIFY(a.written.empty());
}

QTEST_GUILESS_MAIN(TestConfigTransfer)
#include "test_Transfer.moc"
