#pragma once

// The facts of an RTU frame that the line layer needs itself: the Modbus TCP
// line rebuilds the RTU frame an answer stands for and must know when an
// answer is whole. Here, below the frame codec, so that they exist once;
// everything above the line takes them through modbus/Protocol.h.

#include <cstddef>
#include <cstdint>

namespace rtu {

inline constexpr std::uint8_t kReadHolding = 0x03;
inline constexpr std::uint8_t kReadInput = 0x04;
inline constexpr std::uint8_t kWriteSingle = 0x06;
inline constexpr std::uint8_t kWriteMultiple = 0x10;
// Set in the function byte of a reply that refuses the request.
inline constexpr std::uint8_t kExceptionBit = 0x80;
// Station byte and the two CRC bytes around a PDU.
inline constexpr std::size_t kFrameOverhead = 3;
// The longest RTU frame.
inline constexpr std::size_t kMaxFrame = 256;

// CRC-16/MODBUS (reflected polynomial 0xA001, start 0xFFFF).
inline std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// True when the n bytes end in the CRC (low byte first) of the bytes before it.
inline bool CrcOk(const std::uint8_t* frame, std::size_t n) {
  return frame && n >= 3 && Crc16Modbus(frame, n - 2) == (frame[n - 2] | (frame[n - 1] << 8));
}

inline bool IsException(std::uint8_t function) { return (function & kExceptionBit) != 0; }

// The length of a whole reply PDU (function byte on) with this function byte;
// `byteCount` is the reply's byte count (03, 04). An exception is its code and
// one byte, 03 and 04 a byte count and that many bytes, 06 and 10 an echo of
// register and value or count. 0: a function whose reply is not known here.
inline constexpr std::size_t ReplyPduLength(std::uint8_t function, std::size_t byteCount) {
  if (function & kExceptionBit) return 2;
  switch (function) {
    case kReadHolding:
    case kReadInput:
      return 2 + byteCount;
    case kWriteSingle:
    case kWriteMultiple:
      return 5;
    default:
      return 0;
  }
}

}  // namespace rtu
