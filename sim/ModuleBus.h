#pragma once

// The modules on one line: one, several at their own stations, or a bench
// that presents factory-fresh modules one after another. Pure and
// single-threaded, on the modules' injectable clock (SimServer guards it).
//
// A request reaches the module whose station it names; station 0 only the
// module with the lowest station (the first of equals), so that a bus never
// gets two answers at once. Two modules at one station: the first answers.
//
// A bench holds its modules in turn at station 1, 9600 8N1: once the module on
// the line has been restarted at other settings it leaves `leaveMs` later, the
// line stays silent for kBenchGapMs (the next one being plugged in), and the
// next module powers up. After the last the line stays silent.

#include "sim/SimulatedModule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct BenchOptions {
  int count = 0;       // 0: no bench
  int leaveMs = 3000;  // after the restart at new settings
};

inline constexpr std::int64_t kBenchGapMs = 1000;

// Where a module of a bus sits; no id: one is made from its place.
struct BusSlot {
  std::uint16_t station = 1;
  std::optional<std::uint16_t> hardwareId;
};

// The modules of a bus of `slots` from one pattern: each at its station with
// its own ID, and readings a little apart (+0.2 degrees on CH1, +0.3 on CH2,
// +0.4 module temperature per place) so that a bus view shows them apart.
std::vector<ModuleOptions> BusOf(const ModuleOptions& pattern, const std::vector<BusSlot>& slots);
// Stations first .. first+count-1.
std::vector<BusSlot> Stations(int first, int count);
// The hardware ID of the module at `place` after one with `first`: apart, never 0 or FFFF.
std::uint16_t NthHardwareId(std::uint16_t first, int place);

class ModuleBus {
 public:
  // `modules` are on the line together; with `bench.count` > 0 the bench's
  // modules are made from modules.front() instead.
  ModuleBus(std::vector<ModuleOptions> modules, BenchOptions bench, Clock clock);

  // Power-up (SimServer::Start): every module on the line, or the bench's first.
  void PowerUp();
  // Brings the bench up to the clock; what happened, to be logged.
  std::vector<std::string> Update();
  // When Update() will have something to do (clock milliseconds); nothing when not.
  std::optional<std::int64_t> NextChange() const;
  // Milliseconds until then, 0 when due.
  std::optional<std::int64_t> UntilNextChange() const;

  // The module that takes a request for `station`; nullptr when none does.
  SimulatedModule* Addressed(std::uint8_t station);
  // The module the server's views show: the first on the line (on a bench the
  // present one, or the last that left).
  SimulatedModule& Front();
  const SimulatedModule& Front() const;
  // Modules on the line now: all of a bus, one or none on a bench.
  std::vector<SimulatedModule*> OnLine();
  // All modules, in order (a bench's too, present or not).
  std::size_t Count() const { return modules_.size(); }
  SimulatedModule& At(std::size_t i) { return modules_.at(i); }
  bool IsBench() const { return bench_.count > 0; }

  // After `module` carried out an effect: a bench module restarted at new settings is due to leave.
  void Applied(const SimulatedModule& module, Effect effect);

 private:
  Clock clock_;
  BenchOptions bench_;
  std::vector<SimulatedModule> modules_;
  std::size_t present_ = 0;
  std::optional<std::int64_t> leaveAt_;
  std::optional<std::int64_t> arriveAt_;
};

}  // namespace sim
