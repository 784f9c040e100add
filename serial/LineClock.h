#pragma once

// The clock that paces a line's frames: now, and a sleep to an instant.
// The command line's link keeps Modbus' silences exact on it; tests give it
// a fake line's virtual clock so that those silences are checked exactly.

#include <cstdint>

namespace line {

class LineClock {
 public:
  virtual ~LineClock() = default;
  // A monotonic time in nanoseconds.
  virtual std::int64_t NowNanos() const = 0;
  // Returns at `nanos` or soon after; at once when it has passed.
  virtual void SleepUntilNanos(std::int64_t nanos) = 0;
};

// The steady clock of the system, sleeping to an absolute time so that a
// wake-up late by the scheduler does not add to the next wait. On Linux it
// spins the last 50 us and sets the sleeping thread's timer slack to 1 us,
// so that a sleep ends within a few microseconds of its instant.
LineClock& SteadyClock();

}  // namespace line
