#pragma once

// How long characters take on a serial line: one place for the byte time,
// so that the window's write time-outs, the detector's reply wait and the
// command line's frame gaps agree on it.

#include "serial/Line.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace line {

// Start bit, data bits, parity bit, stop bits. One and a half stop bits
// count as two: a time a half bit too long is harmless, one too short can
// cut a character.
constexpr int BitsPerChar(const Settings& s) {
  return 1 + s.dataBits + (s.parity == Parity::None ? 0 : 1) + (s.stopBits == StopBits::One ? 1 : 2);
}

// Time that `chars` characters take, in seconds, not rounded: each caller
// rounds by its own rule. 0 for a rate of 0 or less.
constexpr double LineTimeSeconds(std::int32_t baud, int bitsPerChar, std::int64_t chars) {
  return baud <= 0 ? 0.0 : static_cast<double>(chars) * bitsPerChar / baud;
}

// The same in nanoseconds, cut down to a whole one: it is when the last bit
// can have left at the earliest, and waits add their time-out on top.
constexpr std::int64_t LineTimeNanos(const Settings& s, std::int64_t chars) {
  return s.baud <= 0 ? 0 : chars * BitsPerChar(s) * 1000000000LL / s.baud;
}

// The same in whole milliseconds, rounded up: a wait built on it must not
// end before the last character is through.
inline int LineTimeMs(const Settings& s, std::int64_t chars) {
  return static_cast<int>(std::ceil(LineTimeSeconds(s.baud, BitsPerChar(s), chars) * 1000.0));
}

// The silence of 3.5 characters that ends a Modbus RTU frame, in
// microseconds. Rounded up, as a gap a microsecond short may join two frames
// at the slave; fixed at 1750 us above 19200 bit/s, where the Modbus line
// rules fix it so that a fast line's gap stays within a UART timer's reach.
constexpr std::int32_t InterFrameGapMicros(const Settings& s) {
  if (s.baud <= 0) return 0;
  if (s.baud > 19200) return 1750;
  const std::int64_t num = 35LL * BitsPerChar(s) * 1000000;
  const std::int64_t den = 10LL * s.baud;
  return static_cast<std::int32_t>((num + den - 1) / den);
}

// The same in whole milliseconds, rounded up.
constexpr std::int32_t InterFrameGapMs(const Settings& s) { return (InterFrameGapMicros(s) + 999) / 1000; }

// The line whose silence must pass between two frames, or none: a network
// line's frames are paced by the network, unless a rate is named for the
// serial line behind it: `farBaud` (the URL's "?baud="), or else the line's
// own rate when the user named it. A far rate belongs to a network line only.
constexpr std::optional<Settings> PacedLine(Settings line, bool network, std::optional<std::int32_t> farBaud,
                                            bool rateNamed = false) {
  if (!network) return line;
  if (farBaud) {
    line.baud = *farBaud;
    return line;
  }
  if (rateNamed) return line;
  return std::nullopt;
}

// Milliseconds per bit for the window's write time-outs, never below 1: the
// tick counter and the timers below it count whole milliseconds. A rate the
// port cannot report (0 or less) counts as 1 ms a bit.
constexpr double MsPerBit(std::int32_t baud) {
  const double t = baud > 0 ? 1000.0 / baud : 1.0;
  return t < 1.0 ? 1.0 : t;
}

}  // namespace line
