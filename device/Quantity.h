#pragma once

// What a reading is, by the module's own terms, not by where a window shows
// it: the window, the bus table and the command line each map these to
// their own places.

#include <cstdint>

namespace device {

enum class Quantity : std::uint8_t {
  None,
  Temperature,        // per channel
  Resistance,         // per channel
  ChannelEnable,      // a choice of the channel the request named
  HardwareId,         // the random ID the module chose
  ModuleTemperature,  // the board's NTC
  ModuleAddress,      // the station the module answers to
  Baud,               // a choice, in the module's rate list
  MeasuringRange,     // a choice
  SensorType,         // a choice
  BValue,
  KValue,
  LineLoss,
  StopBits,  // a choice
  Parity,    // a choice
  ErrorOutput,
};

}  // namespace device

// A reading's channel: CH1, CH2, or kNoChannel for one of the module, or of
// the channel its request chose (which the reply does not name).
inline constexpr int kNoChannel = -1;
