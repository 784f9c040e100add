/*
 * Turns timed chunks of line bytes into whole requests or reported runs of garbage. Push appends
 * to pending_ and lets Cut take off each request whose length and CRC fit; what remains waits for
 * more bytes or for Tick to end it after the silence. Callers use Deadline to know when Tick is
 * due, and fetch the results in order with Next.
 */
#include "sim/RtuFramer.h"

#include <algorithm>

namespace sim {

Duration ByteTime(const CommSettings& line) {
  const std::int64_t bits = line.BitsPerByte();
  // At 9600 8N1 this is 10 * 1e9 / 9600 = 1041666 ns, rounded down. An unsupported code has rate
  // 0, and the floor of 1 avoids dividing by it.
  return Duration(bits * 1'000'000'000 / std::max(line.Baud(), 1u));
}

std::size_t RequestLength(const std::uint8_t* start, std::size_t count) {
  if (count < 2) return 0;
  // The byte count's position and what comes besides it, per function code.
  auto counted = [&](std::size_t at, std::size_t besides) -> std::size_t {
    if (count <= at) return 0;
    // For function 0x10 a byte count of 4 gives 9 + 4 = 13 bytes; a count of 255 gives 264, over
    // the limit, and so 0.
    const std::size_t length = besides + start[at];
    return length <= kMaxFrame ? length : 0;
  };
  switch (start[1]) {
    case 0x07:  // read exception status
    case 0x0B:  // event counter
    case 0x0C:  // event log
    case 0x11:  // report server id
      return 4;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x08:
      return 8;
    case 0x16:  // mask write
      return 10;
    case 0x0F:
    case 0x10:
      return counted(6, 9);
    case 0x17:  // read and write
      return counted(10, 13);
    default:
      return 0;
  }
}

void RtuFramer::Push(const std::uint8_t* data, std::size_t count, SteadyTime now) {
  while (count > 0) {
    if (discarding_) {
      dropped_ += count;
      break;
    }
    if (pending_.empty()) first_ = now;
    // Never more than one byte past the longest request, so that the buffer stays bounded.
    const std::size_t take = std::min(count, kMaxFrame + 1 - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    count -= take;
    Cut(now);
  }
  if (discarding_ || !pending_.empty()) last_ = now;
}

void RtuFramer::Cut(SteadyTime now) {
  for (;;) {
    const std::size_t length = RequestLength(pending_.data(), pending_.size());
    if (length == 0 || pending_.size() < length) break;
    Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    // The bytes stay pending on a bad CRC, and Tick delivers them as a frame after the silence.
    if (!CrcOk(frame)) break;
    ready_.push_back(Received{std::move(frame), 0, first_, now});
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    // Whatever is left arrived with the current chunk, as earlier bytes alone did not complete the
    // request.
    first_ = now;
  }
  if (pending_.size() > kMaxFrame) {
    discarding_ = true;
    // The count starts at the 257 bytes held here, and Push adds what follows until the pause.
    dropped_ = pending_.size();
    pending_.clear();
  }
}

void RtuFramer::Tick(SteadyTime now) {
  if (!Deadline() || now < *Deadline()) return;
  if (discarding_) {
    ready_.push_back(Received{{}, dropped_, first_, last_});
  } else {
    ready_.push_back(Received{std::move(pending_), 0, first_, last_});
  }
  pending_.clear();
  discarding_ = false;
  dropped_ = 0;
}

std::optional<SteadyTime> RtuFramer::Deadline() const {
  if (!discarding_ && pending_.empty()) return std::nullopt;
  return last_ + silence_;
}

std::optional<Received> RtuFramer::Next() {
  if (ready_.empty()) return std::nullopt;
  Received r = std::move(ready_.front());
  ready_.pop_front();
  return r;
}

// Requests already cut stay in ready_ and can still be fetched.
void RtuFramer::Reset() {
  pending_.clear();
  discarding_ = false;
  dropped_ = 0;
}

}  // namespace sim
