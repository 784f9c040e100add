#pragma once

// Where the request cycle hands every accepted reply: the one way from the
// line to the fields. The cycle receives it at construction.

#include "platform/Bytes.h"

#include <QStringList>

#include <cstdint>

class ReplyDecoder {
 public:
  virtual ~ReplyDecoder() = default;
  // `reply` has passed its CRC check and still ends in the two CRC bytes;
  // `pendingCmd` is the code the last request left. Runs before the reply is
  // logged; the lines returned are logged after the reply's entry, in order
  // (a Modbus exception's name, say). May show a modal box, whose event loop
  // can run another settle tick of the cycle meanwhile.
  virtual QStringList Decode(const ByteArray& reply, std::int32_t pendingCmd) = 0;
};
