#include "modbus/Request.h"

#include "modbus/Codec.h"

namespace modbus {

namespace {

void Put16(ByteArray& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

}  // namespace

Request ReadRequest(std::uint8_t station, std::uint16_t address, std::uint16_t count) {
  return Request{station, kReadHolding, address, count, {}};
}

Request WriteRequest(std::uint8_t station, std::uint16_t address, std::vector<std::uint16_t> values) {
  const std::uint8_t function = values.size() == 1 ? kWriteSingle : kWriteMultiple;
  return Request{station, function, address, 0, std::move(values)};
}

ByteArray Body(const Request& r) {
  ByteArray b{r.station, r.function};
  Put16(b, r.address);
  if (r.function == kWriteMultiple) {
    Put16(b, static_cast<std::uint16_t>(r.values.size()));
    b.push_back(static_cast<std::uint8_t>(2 * r.values.size()));
  } else if (r.function != kWriteSingle) {
    Put16(b, r.count);
  }
  for (const std::uint16_t v : r.values) Put16(b, v);
  return b;
}

ByteArray Frame(const Request& r) {
  ByteArray b = Body(r);
  AppendCrc(b);
  return b;
}

}  // namespace modbus
