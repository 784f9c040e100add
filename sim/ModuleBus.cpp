/*
 * Keeps the modules of a line and decides which of them is there to take a request. A plain bus
 * has all its modules present, while a bench shows modules_[present_] and moves on through two
 * times, leaveAt_ and arriveAt_. Applied sets the leaving time after a restart at new settings;
 * Update, which has to be called again and again, acts on both times once the clock has reached
 * them. Addressed works on what OnLine returns, so a bench module that has left gets no requests.
 */
#include "sim/ModuleBus.h"

#include <algorithm>

namespace sim {

namespace {

std::string IdText(std::uint16_t id) { return "ID " + std::to_string(id); }

}  // namespace

std::uint16_t NthHardwareId(std::uint16_t first, int place) {
  // A step that is prime to 2^16, so that 65536 places give 65536 different IDs.
  std::uint16_t id = first;
  for (int i = 0; i < place; ++i) {
    do {
      // The cast wraps the sum at 16 bits. From 0x1000, place 1 is 0x2F35 and place 2 is 0x4E6A;
      // place 0 is the first ID itself.
      id = static_cast<std::uint16_t>(id + 0x1F35);
    } while (id == 0 || id == 0xFFFF);
  }
  return id;
}

std::vector<BusSlot> Stations(int first, int count) {
  std::vector<BusSlot> slots;
  for (int i = 0; i < count; ++i) slots.push_back({static_cast<std::uint16_t>(first + i), std::nullopt});
  return slots;
}

std::vector<ModuleOptions> BusOf(const ModuleOptions& pattern, const std::vector<BusSlot>& slots) {
  std::vector<ModuleOptions> bus;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    ModuleOptions m = pattern;
    const double place = static_cast<double>(i);
    m.comm.address = slots[i].station;
    // An ID given in the slot wins; otherwise it is derived from the pattern's, which the module
    // at place 0 keeps.
    m.hardwareId = slots[i].hardwareId.value_or(NthHardwareId(pattern.hardwareId, static_cast<int>(i)));
    m.channels[0].temperature += 0.2 * place;
    m.channels[1].temperature += 0.3 * place;
    m.moduleTemperature += 0.4 * place;
    // Drifting modules do not swing in step.
    m.driftPeriodSeconds *= 1.0 + 0.13 * place;
    for (auto& c : m.channels) c.driftPeriodSeconds *= 1.0 + 0.13 * place;
    bus.push_back(m);
  }
  return bus;
}

ModuleBus::ModuleBus(std::vector<ModuleOptions> modules, BenchOptions bench, Clock clock)
    : clock_(std::move(clock)), bench_(bench) {
  // One default module stands in for an empty list, so that front() below is valid and modules_ is
  // never empty, which Front relies on.
  if (modules.empty()) modules.emplace_back();
  if (bench_.count > 0) {
    // This has to be a copy, because clear() destroys the element that front() refers to.
    const ModuleOptions pattern = modules.front();
    modules.clear();
    for (int i = 0; i < bench_.count; ++i) {
      ModuleOptions m = pattern;
      m.comm = kFactoryComm;
      m.hardwareId = NthHardwareId(pattern.hardwareId, i);
      modules.push_back(m);
    }
  }
  // The vector does not grow after the constructor, so pointers from OnLine and Addressed stay
  // valid as long as the bus stays in place.
  modules_.reserve(modules.size());
  for (const ModuleOptions& m : modules) modules_.emplace_back(m, clock_);
}

void ModuleBus::PowerUp() {
  present_ = 0;
  leaveAt_.reset();
  arriveAt_.reset();
  for (SimulatedModule& m : modules_) m.Restart();
}

std::vector<std::string> ModuleBus::Update() {
  std::vector<std::string> events;
  if (!IsBench()) return events;
  const std::int64_t now = clock_();
  if (leaveAt_ && now >= *leaveAt_) {
    // The gap is counted from the time the module was due to leave, not from this call. Due at
    // 5000, the next one arrives at 6000 even if Update runs at 5400; if it runs at 6200, both
    // changes happen in this one call.
    const std::int64_t left = *leaveAt_;
    leaveAt_.reset();
    events.push_back("bench: module " + IdText(modules_[present_].HardwareId()) + " (" + std::to_string(present_ + 1) +
                     " of " + std::to_string(modules_.size()) + ") left the line");
    // From here present_ names the module still to come, or equals the module count when the bench
    // is done.
    ++present_;
    if (present_ < modules_.size())
      arriveAt_ = left + kBenchGapMs;
    else
      events.push_back("bench: all " + std::to_string(modules_.size()) + " modules done, the line stays silent");
  }
  if (arriveAt_ && now >= *arriveAt_) {
    arriveAt_.reset();
    SimulatedModule& next = modules_[present_];
    next.Restart();  // its power-up
    events.push_back("bench: module " + IdText(next.HardwareId()) + " (" + std::to_string(present_ + 1) + " of " +
                     std::to_string(modules_.size()) + ") on the line at " + next.ActiveComm().LineText() +
                     ", address " + std::to_string(next.ActiveComm().address));
  }
  return events;
}

// One time is enough, because Update sets arriveAt_ only after clearing leaveAt_.
std::optional<std::int64_t> ModuleBus::NextChange() const { return leaveAt_ ? leaveAt_ : arriveAt_; }

std::optional<std::int64_t> ModuleBus::UntilNextChange() const {
  const auto at = NextChange();
  if (!at) return std::nullopt;
  return std::max<std::int64_t>(0, *at - clock_());
}

std::vector<SimulatedModule*> ModuleBus::OnLine() {
  std::vector<SimulatedModule*> on;
  if (IsBench()) {
    // During the gap present_ already names the next module, so a pending arriveAt_ means that the
    // line is empty.
    if (present_ < modules_.size() && !arriveAt_) on.push_back(&modules_[present_]);
    return on;
  }
  for (SimulatedModule& m : modules_) on.push_back(&m);
  return on;
}

SimulatedModule* ModuleBus::Addressed(std::uint8_t station) {
  SimulatedModule* found = nullptr;
  for (SimulatedModule* m : OnLine()) {
    const std::uint16_t own = m->ActiveComm().address;
    if (station != 0 && own == station) return m;
    // The strict comparison keeps the first of equal stations: with stations 3, 1, 1 the second
    // module is taken.
    if (station == 0 && (found == nullptr || own < found->ActiveComm().address)) found = m;
  }
  return found;
}

// After the last bench module has left, present_ is one past the end, and the limit keeps the view
// on that last module.
SimulatedModule& ModuleBus::Front() { return modules_[std::min(present_, modules_.size() - 1)]; }
const SimulatedModule& ModuleBus::Front() const { return modules_[std::min(present_, modules_.size() - 1)]; }

void ModuleBus::Applied(const SimulatedModule& module, Effect effect) {
  // Modules are told apart by their address in memory, so the caller must pass the object from
  // this bus and not a copy.
  if (!IsBench() || effect == Effect::None || present_ >= modules_.size() || &module != &modules_[present_]) return;
  // A module put back to its factory settings stays: it has not been set up yet.
  if (module.ActiveComm() == kFactoryComm)
    leaveAt_.reset();
  else
    leaveAt_ = clock_() + bench_.leaveMs;
}

}  // namespace sim
