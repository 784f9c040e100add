/*
 * Splits received TCP bytes into ADUs and converts single ADUs to RTU frames and back. Push
 * gathers at most one ADU in pending_ and moves each finished one to ready_, from which Next hands
 * them out in order of arrival. A bad header fills broken_ and Push then ignores input until
 * Reset, while ADUs queued earlier can still be taken.
 */
#include "sim/Mbap.h"

#include <algorithm>

namespace sim {

namespace {

std::uint16_t Word(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

void PutWord(Bytes& b, std::uint16_t value) {
  b.push_back(static_cast<std::uint8_t>(value >> 8));
  b.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

void MbapReader::Push(const std::uint8_t* data, std::size_t count) {
  while (count > 0 && broken_.empty()) {
    // Take only what the current ADU needs, so that the buffer holds one ADU at most.
    std::size_t want = kMbapHeader - std::min(pending_.size(), kMbapHeader);
    // The length field counts what follows byte 5, so an ADU takes 6 + length bytes: length 6
    // makes 12, and with the 7 header bytes held, 5 are wanted.
    if (pending_.size() >= kMbapHeader) want = 6 + Word(pending_, 4) - pending_.size();
    const std::size_t take = std::min(count, want);
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    count -= take;
    if (pending_.size() < kMbapHeader) continue;
    const std::uint16_t protocol = Word(pending_, 2);
    const std::uint16_t length = Word(pending_, 4);
    // The minimum of 2 also keeps the loop moving, since 6 + 2 - 7 leaves one byte to take.
    if (protocol != 0 || length < kMbapMinLength || length > kMbapMaxLength) {
      broken_ = "not Modbus TCP: protocol id " + std::to_string(protocol) + ", length " + std::to_string(length);
      pending_.clear();
      return;
    }
    if (pending_.size() == 6u + length) {
      const std::uint16_t transaction = Word(pending_, 0);
      ready_.push_back(Adu{std::move(pending_), transaction});
      // A moved-from vector has no guaranteed content, so it is emptied before the next header.
      pending_.clear();
    }
  }
}

bool MbapReader::Next(Adu& adu) {
  if (ready_.empty()) return false;
  adu = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void MbapReader::Reset() {
  pending_.clear();
  ready_.clear();
  broken_.clear();
}

Bytes RtuOfAdu(const Adu& adu) {
  Bytes rtu(adu.bytes.begin() + 6, adu.bytes.end());
  AppendCrc(rtu);
  return rtu;
}

Bytes AduOfRtu(std::uint16_t transaction, const Bytes& rtu) {
  Bytes adu;
  // Station, function and CRC take 4 bytes; anything shorter, an empty reply included, gives an
  // empty ADU.
  if (rtu.size() < 4) return adu;
  const std::size_t length = rtu.size() - 2;  // unit id and PDU
  adu.reserve(6 + length);
  PutWord(adu, transaction);
  PutWord(adu, 0);
  PutWord(adu, static_cast<std::uint16_t>(length));
  adu.insert(adu.end(), rtu.begin(), rtu.end() - 2);
  return adu;
}

}  // namespace sim
