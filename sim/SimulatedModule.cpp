/*
 * Keeps the simulated module's settings and answers register reads and writes on them, working out
 * temperatures and resistances at the moment they are read. Locate() turns an address into a kind,
 * a channel and a half, and the reading, checking and storing code all switch on that result.
 * Write() checks a whole run before it stores any of it, and hands a restart or reset back as an
 * Effect, which Apply() carries out. Line settings exist twice: registers show and change
 * configured_, and active_ takes them over in Restart(). There is no locking here, so calls from
 * several threads must be serialised by the caller.
 */
#include "sim/SimulatedModule.h"

#include "sim/SensorModel.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

namespace sim {

namespace {

// A new kind needs an entry in Locate() and a case in Value(). If it can be written, it also needs
// cases in IsWritable(), CheckValue() and Store(), whose default branches otherwise refuse or
// ignore it without a sound.
enum class Kind {
  None,
  Identification,
  StationAddress,
  BaudCode,
  ModuleTemperature,
  HardwareId,
  StopBits,
  Parity,
  Restart,
  ResetComm,
  TemperatureTenths,
  SensorType,
  ChannelEnable,
  TemperatureHundredths,
  LineCompensation,
  ErrorValue,
  NtcB,
  KValue,
  Range,
  ResistanceWhole,
  ResistanceSingle,
  TemperatureSingle,
};

// Where an address lies: which register, which channel, and for a
// two-register value which half (0 = first register).
struct Slot {
  Kind kind = Kind::None;
  // Stays 0 for registers that belong to the whole module, so indexing the channels with it is
  // valid for every slot.
  int ch = 0;
  // For Identification this is the index into the identification block, so it can go beyond 1.
  int half = 0;
};

// Tries the single registers first, then the identification block, then the per-channel blocks;
// the first match wins. An address that lies in none of them comes back as Kind::None, which
// callers take as not held.
Slot Locate(std::uint16_t a) {
  struct Single {
    std::uint16_t address;
    Kind kind;
  };
  static constexpr Single kSingles[] = {
      {reg::kStationAddress, Kind::StationAddress},
      {reg::kBaudCode, Kind::BaudCode},
      {reg::kModuleTemperature, Kind::ModuleTemperature},
      {reg::kHardwareId, Kind::HardwareId},
      {reg::kStopBits, Kind::StopBits},
      {reg::kParity, Kind::Parity},
      {reg::kRestart, Kind::Restart},
      {reg::kResetComm, Kind::ResetComm},
  };
  for (const auto& s : kSingles) {
    if (a == s.address) return {s.kind, 0, 0};
  }
  if (a >= reg::kIdentification && a < reg::kIdentification + reg::kIdentificationCount) {
    return {Kind::Identification, 0, a - reg::kIdentification};
  }
  struct PerChannel {
    std::uint16_t base;
    int width;
    Kind kind;
  };
  static constexpr PerChannel kPerChannel[] = {
      {reg::kTemperatureTenths, 1, Kind::TemperatureTenths},
      {reg::kSensorType, 1, Kind::SensorType},
      {reg::kChannelEnable, 1, Kind::ChannelEnable},
      {reg::kTemperatureHundredths, 2, Kind::TemperatureHundredths},
      {reg::kLineCompensation, 1, Kind::LineCompensation},
      {reg::kErrorValue, 1, Kind::ErrorValue},
      {reg::kNtcB, 1, Kind::NtcB},
      {reg::kKValue, 2, Kind::KValue},
      {reg::kRange, 1, Kind::Range},
      {reg::kResistanceWhole, 2, Kind::ResistanceWhole},
      {reg::kResistanceSingle, 2, Kind::ResistanceSingle},
      {reg::kTemperatureSingle, 2, Kind::TemperatureSingle},
  };
  // Each block holds the channels one after another, `width` registers apiece. With width 2,
  // offset 3 is channel 1, half 1; with width 1, offset 1 is channel 1, half 0.
  for (const auto& p : kPerChannel) {
    if (a >= p.base && a < p.base + p.width * kChannels) {
      const int offset = a - p.base;
      return {p.kind, offset / p.width, offset % p.width};
    }
  }
  return {};
}

// Must name exactly the kinds that have width 2 in Locate()'s table, because Write() uses it to
// decide whether to join two registers into one value.
bool IsWide(Kind kind) {
  return kind == Kind::TemperatureHundredths || kind == Kind::KValue || kind == Kind::ResistanceWhole ||
         kind == Kind::ResistanceSingle || kind == Kind::TemperatureSingle;
}

// Decides between two refusals in Write(): a kind missing here gives IllegalDataAddress, while a
// bad value for a kind listed here gives IllegalDataValue.
bool IsWritable(Kind kind) {
  switch (kind) {
    case Kind::StationAddress:
    case Kind::BaudCode:
    case Kind::StopBits:
    case Kind::Parity:
    case Kind::Restart:
    case Kind::ResetComm:
    case Kind::SensorType:
    case Kind::ChannelEnable:
    case Kind::LineCompensation:
    case Kind::ErrorValue:
    case Kind::NtcB:
    case Kind::KValue:
    case Kind::Range:
      return true;
    default:
      return false;
  }
}

// High word first, the opposite of SingleHalf()'s order: 0x00012345 gives 0x0001, then 0x2345.
// Negative values pass through as two's complement, so -50 gives 0xFFFF, 0xFFCE.
std::uint16_t HalfOf(std::uint32_t value, int half) {
  return half == 0 ? static_cast<std::uint16_t>(value >> 16) : static_cast<std::uint16_t>(value);
}

// The four bytes of a single travel least significant first, two per register
// high byte first: registers b0b1, b2b3.
std::uint16_t SingleHalf(float f, int half) {
  // Example: 25.0 is 0x41C80000, so the registers are 0x0000 and 0xC841.
  const auto u = std::bit_cast<std::uint32_t>(f);
  const auto byte = [u](int i) { return static_cast<std::uint16_t>((u >> (8 * i)) & 0xFF); };
  return half == 0 ? static_cast<std::uint16_t>(byte(0) << 8 | byte(1))
                   : static_cast<std::uint16_t>(byte(2) << 8 | byte(3));
}

// "TAVRIN" model text, firmware 1.00, two channels.
constexpr std::uint16_t kIdentificationValues[reg::kIdentificationCount] = {0x5441, 0x5652, 0x494E, 0x0100, 2};

constexpr std::uint16_t kMaxReadCount = 125;        // what fits in one RTU reply
constexpr std::int16_t kCompensationLimit = 10000;  // +-100.00 ohms
constexpr std::uint16_t kRangeLast = 6;

// Expects a value that is neither negative nor NaN, which MeasureAt() ensures. Values too large
// for 32 bits, infinity included, stick at the maximum, as the cast would otherwise wrap them to a
// small, plausible number.
std::uint32_t WholeOhms(double ohms) {
  if (ohms >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(std::llround(ohms));
}

// Reads the low 16 bits as two's complement: 0xFFF6 becomes -10.
std::int16_t AsSigned16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

// Milliseconds from an arbitrary start, so only differences mean anything. A steady clock keeps
// the reset window and the drift unaffected when the system time is set.
Clock SteadyClock() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
}

SimulatedModule::SimulatedModule(const ModuleOptions& options, Clock clock)
    : clock_(std::move(clock)), options_(options), active_(options.comm), configured_(options.comm) {
  for (int ch = 0; ch < kChannels; ++ch) {
    channels_[ch].sensorType = static_cast<std::uint16_t>(options.channels[ch].sensor);
    channels_[ch].enabled = options.channels[ch].enabled ? 1 : 0;
    channels_[ch].kValue = options.channels[ch].kValue;
    temperature_[ch] = options.channels[ch].temperature;
  }
  // Restart() moves poweredAt_ but leaves madeAt_ alone, so the drift runs on through a restart
  // while the reset window starts afresh.
  poweredAt_ = clock_();
  madeAt_ = poweredAt_;
}

// The step at which written line settings take effect. Channel settings are untouched, as they
// apply from the moment they are stored.
void SimulatedModule::Restart() {
  active_ = configured_;
  poweredAt_ = clock_();
}

// The bound is inclusive: a reset exactly kResetWindowMs after power-up still counts.
bool SimulatedModule::ResetWindowOpen() const { return clock_() - poweredAt_ <= kResetWindowMs; }

// Separate from Write(), so that active_ still holds the old line settings when Write() returns.
void SimulatedModule::Apply(Effect effect) {
  switch (effect) {
    case Effect::None:
      break;
    case Effect::Restart:
      Restart();
      break;
    case Effect::ResetComm:
      // Has to come before Restart(), which copies configured_ into active_; the other way round
      // the factory settings would wait for one more restart.
      configured_ = kFactoryComm;
      Restart();
      break;
  }
}

// Sets the base that the drift swings around, so with drift on the channel reads this value only
// in passing. A channel out of range throws.
void SimulatedModule::SetTemperature(int ch, double celsius) { temperature_.at(ch) = celsius; }

double SimulatedModule::Temperature(int ch) const { return TemperatureAt(ch, clock_()); }

double SimulatedModule::TemperatureAt(int ch, std::int64_t now) const {
  const double base = temperature_.at(ch);
  const ChannelOptions& own = options_.channels.at(ch);
  // A channel's own amplitude replaces the common one only when it is not 0, so 0 means "use the
  // common drift", not "no drift".
  const double amplitude = own.drift != 0.0 ? own.drift : options_.driftAmplitude;
  const double period = own.driftPeriodSeconds > 0.0 ? own.driftPeriodSeconds : options_.driftPeriodSeconds;
  if (amplitude == 0.0 || period <= 0.0) return base;
  const double seconds = static_cast<double>(now - madeAt_) / 1000.0;
  // The two channels drift out of phase, so that they do not read alike.
  const double phase = 2.0 * std::numbers::pi * seconds / period + ch * std::numbers::pi / 2.0;
  // With base 25, amplitude 2 and a period of 60 s, channel 0 reads 25 at the start and 27 after
  // 15 s, while channel 1 reads 27 at the start and 25 after 15 s.
  return base + amplitude * std::sin(phase);
}

Reading SimulatedModule::Measure(int ch) const { return MeasureAt(ch, clock_()); }

// Goes from the true temperature to the sensor's ohms, adds what the leads leave uncompensated,
// and converts back to the temperature the module would see. The stored type, B and K serve both
// directions, so changing them alters the ohms, but with the leads fully compensated not the
// temperature, apart from the range check.
Reading SimulatedModule::MeasureAt(int ch, std::int64_t now) const {
  const ChannelSettings& s = channels_.at(ch);
  Reading r;
  if (s.enabled == 0) {
    r.error = true;
    return r;
  }
  const auto type = static_cast<SensorType>(s.sensorType);
  const double trueCelsius = TemperatureAt(ch, now);
  const double sensorOhms = SensorResistance(type, s.ntcB, s.kValue, trueCelsius);
  // Leads of 150 with a compensation of 100 leave 50, which adds 0.50 ohms below. Compensating too
  // much makes this negative and lowers the resistance.
  const int offsetCentiohms = options_.channels[ch].lineCentiohms - s.compensation;
  std::optional<double> celsius;
  if (offsetCentiohms == 0) {
    // Compensation cancels the leads: the true temperature, without a round trip through the curve.
    r.ohms = sensorOhms;
    // SensorTemperature() is not called on this path, so the sensor's limits are checked here.
    // Every type other than Ntc takes the Pt limits.
    const bool inRange = type == SensorType::Ntc ? trueCelsius >= kNtcMinC && trueCelsius <= kNtcMaxC
                                                 : trueCelsius >= kPtMinC && trueCelsius <= kPtMaxC;
    if (inRange) celsius = trueCelsius;
  } else {
    r.ohms = sensorOhms + offsetCentiohms / 100.0;
    celsius = SensorTemperature(type, s.ntcB, s.kValue, r.ohms);
  }
  // Written as a negation so that NaN also becomes 0. It comes after the conversion above, which
  // gets the resistance as computed.
  if (!(r.ohms > 0.0)) r.ohms = 0.0;
  // Tenths must fit a signed register, so anything beyond 3276.7 degrees either way is an error,
  // for the wider formats too: 3276.74 gives 32767.4 and is refused.
  if (!celsius || std::fabs(*celsius * 10.0) > std::numeric_limits<std::int16_t>::max()) {
    r.error = true;
  } else {
    r.celsius = *celsius;
  }
  return r;
}

// The error value is stored in tenths, and the two functions below rescale it so that all formats
// agree: 9000 reads as 9000 tenths, 90000 hundredths or 900.0 as a single.
std::int16_t SimulatedModule::TenthsOf(int ch, const Reading& r) const {
  if (r.error) return channels_[ch].errorValue;
  return static_cast<std::int16_t>(std::lround(r.celsius * 10.0));
}

std::int32_t SimulatedModule::HundredthsOf(int ch, const Reading& r) const {
  if (r.error) return channels_[ch].errorValue * 10;
  return static_cast<std::int32_t>(std::lround(r.celsius * 100.0));
}

float SimulatedModule::SingleOf(int ch, const Reading& r) const {
  if (r.error) return static_cast<float>(channels_[ch].errorValue / 10.0);
  return static_cast<float>(r.celsius);
}

// Each of these takes its own clock reading, so while a channel drifts, two calls, or a call and a
// Read(), may differ slightly.
std::int16_t SimulatedModule::ExpectedTenths(int ch) const { return TenthsOf(ch, Measure(ch)); }
std::int32_t SimulatedModule::ExpectedHundredths(int ch) const { return HundredthsOf(ch, Measure(ch)); }
float SimulatedModule::ExpectedSingle(int ch) const { return SingleOf(ch, Measure(ch)); }
double SimulatedModule::Resistance(int ch) const { return Measure(ch).ohms; }
std::uint32_t SimulatedModule::ResistanceWhole(int ch) const { return WholeOhms(Resistance(ch)); }

bool SimulatedModule::Held(std::uint16_t address) const { return Locate(address).kind != Kind::None; }

// Gives 0 for an address that is not held, so Read() checks Held() first. `now` comes from the
// caller, so that registers read together are measured at the same instant.
std::uint16_t SimulatedModule::Value(std::uint16_t address, std::int64_t now) const {
  const Slot slot = Locate(address);
  const int ch = slot.ch;
  const ChannelSettings& c = channels_[ch];
  switch (slot.kind) {
    case Kind::None:
      break;
    case Kind::Identification:
      return kIdentificationValues[slot.half];
    case Kind::StationAddress:
      // The configured setting, not the active one: a new address reads back at once, though
      // active_ keeps the old one until Restart().
      return configured_.address;
    case Kind::BaudCode:
      return configured_.baudCode;
    case Kind::ModuleTemperature:
      // Signed tenths in two's complement: -5.0 degrees reads as 0xFFCE.
      return static_cast<std::uint16_t>(std::lround(options_.moduleTemperature * 10.0));
    case Kind::HardwareId:
      return options_.hardwareId;
    case Kind::StopBits:
      return configured_.stopCode;
    case Kind::Parity:
      return configured_.parityCode;
    case Kind::Restart:
    case Kind::ResetComm:
      return 0;  // commands, not settings
    case Kind::SensorType:
      return c.sensorType;
    case Kind::ChannelEnable:
      return c.enabled;
    case Kind::LineCompensation:
      return static_cast<std::uint16_t>(c.compensation);
    case Kind::ErrorValue:
      return static_cast<std::uint16_t>(c.errorValue);
    case Kind::NtcB:
      return static_cast<std::uint16_t>(c.ntcB);
    case Kind::KValue:
      return HalfOf(static_cast<std::uint32_t>(c.kValue), slot.half);
    case Kind::Range:
      return c.range;
    case Kind::TemperatureTenths:
    case Kind::TemperatureHundredths:
    case Kind::TemperatureSingle:
    case Kind::ResistanceWhole:
    case Kind::ResistanceSingle: {
      const Reading r = MeasureAt(ch, now);
      switch (slot.kind) {
        case Kind::TemperatureTenths:
          return static_cast<std::uint16_t>(TenthsOf(ch, r));
        case Kind::TemperatureHundredths:
          return HalfOf(static_cast<std::uint32_t>(HundredthsOf(ch, r)), slot.half);
        case Kind::TemperatureSingle:
          return SingleHalf(SingleOf(ch, r), slot.half);
        case Kind::ResistanceWhole:
          return HalfOf(WholeOhms(r.ohms), slot.half);
        // Only ResistanceSingle is left to reach this.
        default:
          return SingleHalf(static_cast<float>(r.ohms), slot.half);
      }
    }
  }
  return 0;
}

// The count is checked before the addresses, so a count of 0 is IllegalDataValue even where
// nothing is held. On any exception `values` stays empty. Unlike Write(), this accepts one half of
// a two-register value.
Exception SimulatedModule::Read(std::uint16_t address, std::uint16_t count, std::vector<std::uint16_t>& values) const {
  values.clear();
  if (count == 0 || count > kMaxReadCount) return Exception::IllegalDataValue;
  // Counts in 32 bits because a 16-bit address would wrap to 0 after 0xFFFF. One address that is
  // not held refuses the whole read.
  for (std::uint32_t a = address; a < std::uint32_t{address} + count; ++a) {
    if (a > 0xFFFF || !Held(static_cast<std::uint16_t>(a))) return Exception::IllegalDataAddress;
  }
  // One instant for the whole reply, so that the halves of a value belong together.
  const std::int64_t now = clock_();
  for (std::uint32_t a = address; a < std::uint32_t{address} + count; ++a) {
    values.push_back(Value(static_cast<std::uint16_t>(a), now));
  }
  return Exception::None;
}

// Takes a 32-bit value for a wide kind and a plain register otherwise, so signed settings are
// reinterpreted before they are compared. Changes nothing.
Exception SimulatedModule::CheckValue(std::uint16_t address, std::uint32_t value) const {
  const Slot slot = Locate(address);
  bool ok = false;
  switch (slot.kind) {
    case Kind::StationAddress:
      // The station addresses Modbus gives to single devices; 0 is the broadcast address.
      ok = value >= 1 && value <= 247;
      break;
    case Kind::BaudCode:
      ok = value >= kBaudCodeFirst && value <= kBaudCodeLast;
      break;
    case Kind::StopBits:
      // 1.5 stop bits cannot be set on the serial devices the simulator serves.
      ok = value == kStop1 || value == kStop2;
      break;
    case Kind::Parity:
      ok = value <= kParityEven;
      break;
    case Kind::Restart:
      ok = value == kRestartGuard;
      break;
    case Kind::ResetComm:
      // The right guard value outside the window is refused just like a wrong one, with
      // IllegalDataValue.
      ok = value == kResetGuard && ResetWindowOpen();
      break;
    case Kind::SensorType:
      ok = value <= static_cast<std::uint16_t>(SensorType::Pt1000);
      break;
    case Kind::ChannelEnable:
      ok = value <= 1;
      break;
    case Kind::LineCompensation:
      // -10000 arrives as 0xD8F0 and passes; 10001 does not.
      ok = AsSigned16(value) >= -kCompensationLimit && AsSigned16(value) <= kCompensationLimit;
      break;
    case Kind::ErrorValue:
      ok = true;
      break;
    case Kind::NtcB:
      // Accepts 1 to 32767; from 0x8000 up the register reads as negative.
      ok = AsSigned16(value) > 0;
      break;
    case Kind::KValue:
      ok = static_cast<std::int32_t>(value) > 0;
      break;
    case Kind::Range:
      ok = value <= kRangeLast;
      break;
    default:
      break;
  }
  return ok ? Exception::None : Exception::IllegalDataValue;
}

// Stores without checking, so CheckValue() must have passed first. Line settings go to configured_
// only, and the two commands change nothing here but return their Effect.
Effect SimulatedModule::Store(std::uint16_t address, std::uint32_t value) {
  const Slot slot = Locate(address);
  ChannelSettings& c = channels_[slot.ch];
  const auto v16 = static_cast<std::uint16_t>(value);
  switch (slot.kind) {
    case Kind::StationAddress:
      configured_.address = v16;
      break;
    case Kind::BaudCode:
      configured_.baudCode = v16;
      break;
    case Kind::StopBits:
      configured_.stopCode = v16;
      break;
    case Kind::Parity:
      configured_.parityCode = v16;
      break;
    case Kind::Restart:
      return Effect::Restart;
    case Kind::ResetComm:
      return Effect::ResetComm;
    case Kind::SensorType:
      c.sensorType = v16;
      break;
    case Kind::ChannelEnable:
      c.enabled = v16;
      break;
    case Kind::LineCompensation:
      c.compensation = AsSigned16(value);
      break;
    case Kind::ErrorValue:
      c.errorValue = AsSigned16(value);
      break;
    case Kind::NtcB:
      c.ntcB = AsSigned16(value);
      break;
    case Kind::KValue:
      c.kValue = static_cast<std::int32_t>(value);
      break;
    case Kind::Range:
      c.range = v16;
      break;
    default:
      break;
  }
  return Effect::None;
}

// All or nothing: the run is decoded, then every value checked, then everything stored. An address
// that cannot be written therefore wins over a bad value, even one earlier in the run.
WriteOutcome SimulatedModule::Write(std::uint16_t address, const std::vector<std::uint16_t>& values) {
  // (address, value) of each setting the run writes, a 32-bit value as one entry.
  struct Item {
    std::uint16_t address;
    std::uint32_t value;
  };
  std::vector<Item> items;
  if (values.empty()) return {Exception::IllegalDataValue, Effect::None};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t a = std::uint32_t{address} + static_cast<std::uint32_t>(i);
    if (a > 0xFFFF) return {Exception::IllegalDataAddress, Effect::None};
    const Slot slot = Locate(static_cast<std::uint16_t>(a));
    if (!IsWritable(slot.kind)) return {Exception::IllegalDataAddress, Effect::None};
    if (IsWide(slot.kind)) {
      // Only whole: from its first register, both halves in this run.
      if (slot.half != 0 || i + 1 >= values.size()) return {Exception::IllegalDataAddress, Effect::None};
      // High word first, matching HalfOf(): 0x0001, 0x86A0 becomes 100000.
      items.push_back({static_cast<std::uint16_t>(a), std::uint32_t{values[i]} << 16 | values[i + 1]});
      // Skips the second half, which would otherwise be located as half 1 and refuse the run.
      ++i;
    } else {
      items.push_back({static_cast<std::uint16_t>(a), values[i]});
    }
  }
  // A loop of its own, so that a bad value at the end of the run leaves the settings before it
  // unchanged.
  for (const Item& item : items) {
    if (const Exception e = CheckValue(item.address, item.value); e != Exception::None) return {e, Effect::None};
  }
  WriteOutcome outcome;
  for (const Item& item : items) {
    // If a run yields more than one effect, the one at the highest address wins. Settings placed
    // after a command in the run are still stored before the effect is applied.
    if (const Effect e = Store(item.address, item.value); e != Effect::None) outcome.effect = e;
  }
  return outcome;
}

}  // namespace sim
