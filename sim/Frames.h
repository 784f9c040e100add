#pragma once

// Bytes on the line: CRC-16/MODBUS and hex text for the log.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Crc16(const std::uint8_t* data, std::size_t count);
// True when the frame ends in the CRC of the bytes before it, low byte first.
bool CrcOk(const Bytes& frame);
// Replaces the last two bytes with the CRC of the bytes before them.
void RewriteCrc(Bytes& frame);
void AppendCrc(Bytes& frame);
// "01 03 00 28"
std::string HexText(const Bytes& bytes);
// At most `limit` bytes of it, then " ... (N bytes)".
std::string HexText(const Bytes& bytes, std::size_t limit);

}  // namespace sim
