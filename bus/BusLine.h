#pragma once

// The line as the bus view uses it: the window's line, shared with its own
// cycle, or any other master. No widgets.

#include "device/Catalogue.h"
#include "platform/Bytes.h"

#include <functional>

namespace bus {

class BusLine {
 public:
  virtual ~BusLine() = default;

  // Requests can go out (the port is open).
  virtual bool LineOpen() const = 0;
  // Sends `request` (its text; code and clears are not used) once the line
  // is idle, never while another exchange is under way, and calls `done`
  // once: with the accepted reply, CRC included, or with no bytes when none
  // came within `timeoutMs` of the send or it could not be sent. `done` may
  // run before Exchange returns.
  virtual void Exchange(const Request& request, int timeoutMs, std::function<void(const ByteArray& reply)> done) = 0;
  // A request given to Exchange and not yet sent is dropped, its `done` never
  // called; one on the line ends as it would.
  virtual void Cancel() = 0;
};

}  // namespace bus
