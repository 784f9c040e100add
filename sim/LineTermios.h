#pragma once

// Serial line settings through the operating system's terminal layer. Kept
// apart because Linux needs its termios2 interface (any rate, such as 43000)
// and that cannot share a source file with <termios.h>.

#include "sim/Registers.h"

#include <string>

namespace sim {

// What a line is set to. On a Linux pseudo-terminal the driver forces 8 data
// bits and clears PARENB, so there even parity reads like none; PARODD,
// CMSPAR and CSTOPB survive.
struct LineView {
  unsigned baud = 0;
  bool parityEnabled = false;
  bool parityOdd = false;
  bool markOrSpace = false;
  bool twoStopBits = false;

  std::string Text() const;  // "4800 8O1"
};

// False when the descriptor is not a terminal.
bool ReadLine(int fd, LineView& view);

// Raw bytes, 8 data bits, the settings' rate, parity and stop bits, no flow
// control, receiver on, modem lines ignored.
bool ConfigureLine(int fd, const CommSettings& settings);

// Whether bytes sent with the view's settings reach a module set to `module`.
// Even against none is undecidable on a pseudo-terminal and counts as a match.
// On a mismatch `why` says what differs.
bool LineMatches(const LineView& view, const CommSettings& module, std::string& why);

}  // namespace sim
