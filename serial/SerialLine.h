#pragma once

// The line of a serial device (a path such as /dev/ttyUSB0, or COM3 on
// Windows) on Qt SerialPort. MakeLine gives it for every name that is no URL.

#include "serial/Line.h"

#include <memory>

namespace line {

std::unique_ptr<ByteLine> MakeSerialLine(const QString& device);

}  // namespace line
