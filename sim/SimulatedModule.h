#pragma once

// The module's registers and their behaviour, without a line: pure and
// single-threaded (SimServer guards it with a lock).
//
// Model of a channel: the sensor sits at a temperature and is of the type the
// module is set to (for an NTC: the module's B and K values, K being the
// resistance at 25 degrees). Its leads add a line resistance in series; the
// module subtracts its line-loss compensation (positive = ohms to take off) and
// shows that compensated resistance; the temperature is read back from it
// through the sensor's curve. With compensation equal to the line resistance
// the module reads the true temperature exactly.
//
// A disabled channel shows the error output value in every temperature form and
// 0 ohms; so does an enabled channel whose reading is out of the sensor's range
// (a non-positive resistance, or PT outside -200..850, NTC outside -55..150
// degrees), except that its resistance still shows what was measured.

#include "sim/Registers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

struct ChannelOptions {
  double temperature = 25.0;  // degrees at the sensor
  SensorType sensor = SensorType::Pt100;
  bool enabled = true;
  int lineCentiohms = 0;  // lead resistance in series with the sensor, hundredths of an ohm
  // A slow sine of its own on this channel (0: the module's drift, if any).
  double drift = 0.0;
  double driftPeriodSeconds = 0.0;  // 0: the module's period
  // The K value it starts with; a module fresh from the maker may hold one
  // that no write could set (-1 on CH2).
  std::int32_t kValue = 10000;
};

struct ModuleOptions {
  CommSettings comm;  // in effect at power-up
  std::array<ChannelOptions, kChannels> channels{ChannelOptions{25.0, SensorType::Pt100, true, 0},
                                                 ChannelOptions{25.0, SensorType::Ntc, true, 0}};
  double moduleTemperature = 31.2;
  std::uint16_t hardwareId = 0x4B1D;
  // A slow sine on each channel's temperature; none by default, so that tests read exact values.
  double driftAmplitude = 0.0;
  double driftPeriodSeconds = 60.0;
};

// Settings of one channel as its registers hold them.
struct ChannelSettings {
  std::uint16_t sensorType = 1;
  std::uint16_t enabled = 1;
  std::int16_t compensation = 0;    // hundredths of an ohm
  std::int16_t errorValue = -2048;  // tenths
  std::int16_t ntcB = 3950;
  std::int32_t kValue = 10000;  // ohms at 25 degrees (NTC)
  std::uint16_t range = 0;      // stored only: the simulated input never leaves its range
};

// Monotonic milliseconds.
using Clock = std::function<std::int64_t()>;
Clock SteadyClock();

// What a write asks for once its reply has gone out.
enum class Effect { None, Restart, ResetComm };

struct WriteOutcome {
  Exception exception = Exception::None;
  Effect effect = Effect::None;
};

// A channel's reading as the module makes it.
struct Reading {
  bool error = false;    // the temperature forms show the error output value
  double celsius = 0.0;  // valid unless error
  double ohms = 0.0;     // compensated resistance, never below 0
};

class SimulatedModule {
 public:
  // Construction is power-up.
  explicit SimulatedModule(const ModuleOptions& options = {}, Clock clock = SteadyClock());

  // Function 03. IllegalDataAddress when any register in the run is not held,
  // IllegalDataValue for a count of 0 or above 125. `values` gets count values on success.
  Exception Read(std::uint16_t address, std::uint16_t count, std::vector<std::uint16_t>& values) const;

  // Functions 06 (one value) and 0x10 (a run). Every address is checked, then
  // every value, before anything is stored. A 32-bit value is written whole, its
  // two registers in one run. Registers that cannot be written answer IllegalDataAddress.
  WriteOutcome Write(std::uint16_t address, const std::vector<std::uint16_t>& values);

  // Carries out what a write asked for; called after its reply has been sent.
  void Apply(Effect effect);

  // Power-up or restart: the configured communication settings take effect and
  // the reset window opens again.
  void Restart();

  const CommSettings& ActiveComm() const { return active_; }
  std::uint16_t HardwareId() const { return options_.hardwareId; }
  const CommSettings& ConfiguredComm() const { return configured_; }
  bool ResetWindowOpen() const;

  const ChannelSettings& Channel(int ch) const { return channels_.at(ch); }
  void SetTemperature(int ch, double celsius);
  // The true temperature at the sensor now, drift included.
  double Temperature(int ch) const;

  Reading Measure(int ch) const;
  // The values the temperature and resistance registers answer now.
  std::int16_t ExpectedTenths(int ch) const;
  std::int32_t ExpectedHundredths(int ch) const;
  float ExpectedSingle(int ch) const;
  double Resistance(int ch) const;
  std::uint32_t ResistanceWhole(int ch) const;

 private:
  bool Held(std::uint16_t address) const;
  Exception CheckValue(std::uint16_t address, std::uint32_t value) const;
  Effect Store(std::uint16_t address, std::uint32_t value);
  std::uint16_t Value(std::uint16_t address, std::int64_t now) const;
  Reading MeasureAt(int ch, std::int64_t now) const;
  double TemperatureAt(int ch, std::int64_t now) const;
  std::int16_t TenthsOf(int ch, const Reading& r) const;
  std::int32_t HundredthsOf(int ch, const Reading& r) const;
  float SingleOf(int ch, const Reading& r) const;

  Clock clock_;
  ModuleOptions options_;
  CommSettings active_;
  CommSettings configured_;
  std::array<ChannelSettings, kChannels> channels_;
  std::array<double, kChannels> temperature_;
  std::int64_t poweredAt_ = 0;
  std::int64_t madeAt_ = 0;  // drift runs from here: a restart does not move the sensor's temperature
};

}  // namespace sim
