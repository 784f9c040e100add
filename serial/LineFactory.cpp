// The one place that knows every kind of line; kept apart from Line.cpp so
// that the contract's unit does not depend on its implementations.

#include "serial/Line.h"
#include "serial/NetworkLine.h"
#include "serial/SerialLine.h"

namespace line {

std::unique_ptr<ByteLine> MakeLine(const QString& deviceOrUrl) {
  if (IsNetworkName(deviceOrUrl)) return MakeNetworkLine(deviceOrUrl.trimmed());
  return MakeSerialLine(deviceOrUrl);
}

}  // namespace line
