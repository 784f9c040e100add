#pragma once

// Modbus TCP framing for the Modbus TCP line: an RTU request becomes an MBAP
// ADU, and an ADU that answers it becomes the RTU frame it stands for, so that
// everything above the line sees RTU frames whatever carries them. Pure: no
// sockets, no clock.

#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace line::mbap {

// Transaction id, protocol id, length, unit id.
constexpr std::size_t kHeaderSize = 7;
// The length field counts the unit id and the PDU; a PDU holds 1 to 253 bytes.
constexpr std::uint16_t kMinLength = 2;
constexpr std::uint16_t kMaxLength = 254;

// The ADU for an RTU frame (station, PDU, CRC low byte first): the unit id is
// the station byte, the PDU goes without its CRC. Nothing for a frame under 4
// bytes or with a wrong CRC, which no module would answer on a serial line.
std::optional<ByteArray> RequestAdu(const std::uint8_t* rtu, std::size_t count, std::uint16_t transaction);
// The same into `adu`, whose room is reused (a line's one buffer); false for no ADU.
bool RequestAdu(const std::uint8_t* rtu, std::size_t count, std::uint16_t transaction, ByteArray& adu);

// A PDU that is whole for its function: an exception is its code and one
// byte, 03 and 04 give a byte count and that many bytes, 06 and 10 five
// bytes. Other functions are taken as they come.
bool PduComplete(const std::uint8_t* pdu, std::size_t count);

// The RTU frame an answering ADU stands for: the unit id as station, the PDU,
// a CRC computed here.
ByteArray RtuFrame(std::uint8_t unit, const std::uint8_t* pdu, std::size_t count);

// Bytes that begin as an ADU would: protocol id 0 and a length in range that
// the bytes fill (what a Modbus TCP server sends, where RTU frames were due).
bool LooksLikeAdu(const std::uint8_t* bytes, std::size_t count);

// Cuts a received byte stream into ADUs and keeps the RTU frames of those that
// answer the transaction awaited. Bytes may come in any pieces; an ADU with
// another transaction id or a PDU that is not whole is dropped, and a header
// that cannot be one (protocol id not 0, length out of 2..254) drops all that
// is buffered, as nothing in it can be trusted to find the next header.
class AnswerReader {
 public:
  // The transaction whose answer is wanted; earlier answers still buffered
  // are dropped when they come out.
  void Expect(std::uint16_t transaction) { expected_ = transaction; }
  // Takes received bytes; returns Ready().
  std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
  // RTU bytes of the answers that came whole, oldest first; Take moves up to
  // max of them out.
  std::size_t Ready() const { return ready_.size(); }
  std::size_t Take(std::uint8_t* out, std::size_t max);
  // Bytes of an ADU that has not come whole yet.
  std::size_t Pending() const { return buffer_.size(); }
  void Clear();

  // What was thrown away, for tests and a trace.
  std::size_t droppedForeign = 0;
  std::size_t droppedMalformed = 0;

 private:
  std::optional<std::uint16_t> expected_;
  ByteArray buffer_;
  ByteArray ready_;
};

}  // namespace line::mbap
