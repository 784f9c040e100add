#pragma once

// CRC-16/MODBUS (reflected polynomial 0xA001, start 0xFFFF). Here, below the
// frame codec, because the Modbus TCP line rebuilds the RTU frame an answer
// stands for; the codec uses this one too.

#include <cstddef>
#include <cstdint>

namespace line {

inline std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

}  // namespace line
