#pragma once

// A request as every sender hands it to a master: the station as a number,
// the function, the first register, and the count read or the values
// written. Its bytes are made in one place, when it goes on the line; hex
// text only where a person reads or types a frame.

#include "modbus/Protocol.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <vector>

namespace modbus {

struct Request {
  std::uint8_t station = 0;  // 0: whichever module is on the line, answering with its own
  std::uint8_t function = kReadHolding;
  std::uint16_t address = 0;          // the first register
  std::uint16_t count = 0;            // 03, 04: the registers read
  std::vector<std::uint16_t> values;  // 06: the one written; 0x10: all written

  bool operator==(const Request&) const = default;
};

// Function 03 of `count` registers from `address`.
Request ReadRequest(std::uint8_t station, std::uint16_t address, std::uint16_t count);
// Function 06 for one value, 0x10 for more.
Request WriteRequest(std::uint8_t station, std::uint16_t address, std::vector<std::uint16_t> values);

// Station, function, address, then the count (03, 04), the value (06), or
// the count, the byte count and the values (0x10); no CRC.
ByteArray Body(const Request& request);
// The body and its CRC: what goes on the line.
ByteArray Frame(const Request& request);

}  // namespace modbus
