#pragma once

// One received frame in, the module's reply out, through libmodbus's RTU
// slave side: libmodbus builds every reply (echo, register data, exception)
// and its CRC; the module decides what is held and what is accepted.
//
// libmodbus writes replies to a descriptor; it gets one end of a socket pair,
// so that the reply can be logged, delayed or spoilt before it goes on the line.

#include "sim/Frames.h"
#include "sim/SimulatedModule.h"

#include <string>

// libmodbus's types, kept out of this header.
struct _modbus;
struct _modbus_mapping_t;

namespace sim {

struct Response {
  bool answered = false;
  Bytes reply;                   // CRC included
  Effect effect = Effect::None;  // to apply once the reply has gone out
  std::string note;              // why there is no reply, or which exception was answered
};

class RtuResponder {
 public:
  RtuResponder();
  ~RtuResponder();
  RtuResponder(const RtuResponder&) = delete;
  RtuResponder& operator=(const RtuResponder&) = delete;

  // False when libmodbus or the socket pair could not be set up; Error() says why.
  bool Ok() const { return ctx_ != nullptr; }
  const std::string& Error() const { return error_; }

  // A frame is one silence-delimited run of bytes. No reply to a frame that is
  // too short, fails its CRC, or is for another station. Station 0 is answered
  // like the module's own address (libmodbus would treat it as a broadcast and
  // stay silent, so the station byte is rewritten before libmodbus sees it);
  // the reply always carries the module's own address.
  Response Respond(SimulatedModule& module, const Bytes& frame);

 private:
  Response Send(const Bytes& request, Effect effect);
  Response SendException(const Bytes& request, Exception e);
  Response Failure() const;
  Response Collect();

  _modbus* ctx_ = nullptr;
  _modbus_mapping_t* mapping_ = nullptr;
  int libmodbusEnd_ = -1;
  int ourEnd_ = -1;
  std::string error_;
};

}  // namespace sim
