/*
 * Computes the checksum that ends a frame and prints bytes as hex. Crc16 does the arithmetic for
 * both sides: CrcOk compares its result with a frame's last two bytes, RewriteCrc stores it there,
 * and AppendCrc first makes room for them.
 */
#include "sim/Frames.h"

#include <algorithm>

namespace sim {

std::uint16_t Crc16(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

bool CrcOk(const Bytes& frame) {
  // A shorter frame has no byte ahead of its CRC, and below two bytes size() - 2 would wrap.
  if (frame.size() < 3) return false;
  const std::uint16_t crc = Crc16(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

void RewriteCrc(Bytes& frame) {
  if (frame.size() < 2) return;
  const std::uint16_t crc = Crc16(frame.data(), frame.size() - 2);
  frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

void AppendCrc(Bytes& frame) {
  frame.resize(frame.size() + 2);
  RewriteCrc(frame);
}

std::string HexText(const Bytes& bytes) { return HexText(bytes, bytes.size()); }

std::string HexText(const Bytes& bytes, std::size_t limit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t shown = std::min(bytes.size(), limit);
  std::string text;
  text.reserve(3 * shown + 24);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  // Four bytes with a limit of 2 give "01 03 ... (4 bytes)".
  if (shown < bytes.size()) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace sim
