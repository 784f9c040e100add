#pragma once

// The line as the bus view uses it: the window's line, shared with its own
// cycle, or any other master. No widgets.

#include "modbus/Outcome.h"
#include "modbus/Request.h"

#include <functional>

namespace bus {

class BusLine {
 public:
  virtual ~BusLine() = default;

  // Requests can go out (the port is open).
  virtual bool LineOpen() const = 0;
  // Sends `request` once the line is idle, never while another exchange is
  // under way, and calls `done` once with how it ended: a whole reply (CRC
  // included) Answered, Exception or a gateway's silence; Garbled or Silent
  // when none came within `timeoutMs` of the send; NotOpen when it could not
  // be sent. `done` may run before Exchange returns.
  virtual void Exchange(const modbus::Request& request, int timeoutMs,
                        std::function<void(const modbus::Reply& reply)> done) = 0;
  // A request given to Exchange and not yet sent is dropped, its `done` never
  // called; one on the line ends as it would.
  virtual void Cancel() = 0;
};

}  // namespace bus
