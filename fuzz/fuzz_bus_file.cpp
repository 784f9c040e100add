// A bus file from any bytes, each accepted element written to a simulated
// module (the simulator's register model behind a fake bench on the virtual
// clock) and read back: every writable setting of the file that is no line
// setting reads back as the file says, and the file's bus text (its stations
// and IDs) stays what was read. A file refused gives its reason.

#include "config/ConfigJson.h"
#include "config/ModuleConfig.h"
#include "config/Transfer.h"
#include "fuzz/FuzzCheck.h"
#include "tests/config/FakeBench.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <set>

namespace {

using namespace config;

// Writes `file` to a fresh module and reads it back: Validate let it
// through, so the module takes every value and holds it.
void WriteAndReadBack(const ModuleConfig& file) {
  VirtualClock clock;
  FakeBench bench(clock);
  bench.Plug(0x4B1D);
  const config::Station at{1, {}};
  std::optional<ReadOutcome> before;
  ReadConfiguration(bench, at, {}, [&](const ReadOutcome& o) { before = o; });
  FUZZ_CHECK(clock.AdvanceUntil([&] { return before.has_value(); }, 60000));
  FUZZ_CHECK(before->Complete());
  std::optional<ApplyOutcome> applied;
  ApplyConfiguration(bench, at, before->config, file, false, [&](const ApplyOutcome& o) { applied = o; });
  FUZZ_CHECK(clock.AdvanceUntil([&] { return applied.has_value(); }, 60000));
  // Validate passed it, so the module takes every value.
  FUZZ_CHECK(applied->problems.empty());
  FUZZ_CHECK(!applied->failedAt);
  FUZZ_CHECK(applied->differ.empty());
  std::optional<ReadOutcome> after;
  ReadConfiguration(bench, at, {}, [&](const ReadOutcome& o) { after = o; });
  FUZZ_CHECK(clock.AdvanceUntil([&] { return after.has_value(); }, 60000));
  FUZZ_CHECK(after->Complete());
  for (const Difference& d : Differences(after->config, file)) FUZZ_CHECK(Info(d.key.setting).line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const BusReadResult bus = ReadConfigurationText(bytes);
  if (!bus.Ok()) {
    FUZZ_CHECK(!bus.error.isEmpty());
    return 0;
  }
  std::set<int> stations;
  int written = 0;
  for (const BusEntry& e : bus.modules) {
    FUZZ_CHECK(e.id >= -1 && e.id <= 0xFFFF);
    if (bus.modules.size() > 1) FUZZ_CHECK(stations.insert(e.station).second);
    // A configuration the module takes reads back from its own text as the
    // same (the two unsupported rates share one text, so not every value does).
    if (!Validate(e.config).empty()) continue;
    const BusReadResult again = ReadConfigurationText(ToJsonText(e.config));
    FUZZ_CHECK(again.Ok() && again.modules.size() == 1);
    FUZZ_CHECK(Differences(again.modules.front().config, e.config).empty());
    if (written < 2) {
      WriteAndReadBack(e.config);
      ++written;
    }
  }
  return 0;
}
