#pragma once

// Cutting the bytes of a line into requests, as the module's receiver does.
//
// A request ends as soon as it is complete: its length follows from the
// function code (and, for writes of many values, the byte count), and its CRC
// checks. Anything else ends at a pause of the given silence. A run longer
// than any request is garbage: it is dropped whole, up to the next pause, so
// that no flood of bytes grows the buffer. Pure: time is passed in.

#include "sim/Frames.h"
#include "sim/Registers.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace sim {

using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;

// The longest RTU request: station, 253 bytes of PDU, CRC.
inline constexpr std::size_t kMaxFrame = 256;

// One byte on the line: start, 8 data, parity and stop bits at the line's rate.
Duration ByteTime(const CommSettings& line);

// The length of the request that starts with these bytes, when its function
// code tells it; 0 when it cannot be told (yet) or is longer than any request.
std::size_t RequestLength(const std::uint8_t* start, std::size_t count);

struct Received {
  Bytes frame;              // empty when the bytes were dropped
  std::size_t dropped = 0;  // bytes thrown away as one run of garbage
  SteadyTime first;         // arrival of its first byte
  SteadyTime last;          // and of its last
};

class RtuFramer {
 public:
  explicit RtuFramer(Duration silence) : silence_(silence) {}

  void SetSilence(Duration silence) { silence_ = silence; }
  void Push(const std::uint8_t* data, std::size_t count, SteadyTime now);
  // Ends what is pending once the silence has passed by `now`.
  void Tick(SteadyTime now);
  // When Tick has something to end; nothing when no bytes are pending.
  std::optional<SteadyTime> Deadline() const;
  // The next complete request or run of garbage, in order.
  std::optional<Received> Next();
  // Forgets what is pending (the peer went away).
  void Reset();
  std::size_t Pending() const { return pending_.size(); }
  // Requests and runs of garbage cut and not yet taken.
  std::size_t Ready() const { return ready_.size(); }

 private:
  void Cut(SteadyTime now);

  Duration silence_;
  Bytes pending_;
  bool discarding_ = false;
  std::size_t dropped_ = 0;
  SteadyTime first_{};
  SteadyTime last_{};
  std::deque<Received> ready_;
};

}  // namespace sim
