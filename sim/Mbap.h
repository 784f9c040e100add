#pragma once

// Modbus TCP's framing: an ADU is the MBAP header (transaction id, protocol
// id 0, length of what follows, unit id) and the PDU, with no CRC. The module
// behind it speaks RTU, so an ADU is turned into the RTU frame it stands for
// (unit id as the station, PDU, CRC) and the RTU reply back into an ADU.

#include "sim/Frames.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace sim {

inline constexpr std::size_t kMbapHeader = 7;  // transaction, protocol, length, unit
// The length field counts the unit id and the PDU (function code at least, 253 bytes at most).
inline constexpr std::size_t kMbapMinLength = 2;
inline constexpr std::size_t kMbapMaxLength = 254;

struct Adu {
  Bytes bytes;  // header and PDU, as received
  std::uint16_t transaction = 0;
};

// Cuts a TCP byte stream into ADUs. A header that no Modbus TCP client sends
// (protocol id other than 0, a length out of range) breaks the stream: there
// is no telling where the next ADU begins.
class MbapReader {
 public:
  void Push(const std::uint8_t* data, std::size_t count);
  bool Next(Adu& adu);
  // Why the stream cannot be framed; empty while it can.
  const std::string& Broken() const { return broken_; }
  void Reset();
  std::size_t Pending() const { return pending_.size(); }
  // ADUs complete and not yet taken.
  std::size_t Ready() const { return ready_.size(); }

 private:
  Bytes pending_;
  std::deque<Adu> ready_;
  std::string broken_;
};

// The RTU request an ADU stands for.
Bytes RtuOfAdu(const Adu& adu);
// The ADU that answers `transaction` with this RTU reply (its CRC dropped,
// its station as the unit id).
Bytes AduOfRtu(std::uint16_t transaction, const Bytes& rtu);

}  // namespace sim
