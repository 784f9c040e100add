#pragma once

// The command line of tavrin-sim.

#include "sim/SimServer.h"

#include <string>
#include <vector>

namespace sim {

struct SimCommandLine {
  SimOptions options;
  std::string port;     // serve this serial device
  std::string link;     // or a pty, with a symbolic link here to its slave side
  std::string tcpHost;  // or TCP on this address (--tcp HOST:PORT)
  int tcpPort = -1;     // -1: no TCP; 0: any free port
  bool modbusTcp = false;
  bool help = false;
};

// The arguments after the program's name. False on a bad argument, with `error`
// naming it and what was expected.
bool ParseCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error);

std::string Usage();

}  // namespace sim
