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

// The demo's module, live: CH1 a PT100 wandering within 25.00 +- 0.08 degrees
// (so that a check of 25 +- 0.2 passes on it), CH2 an NTC near 21.5 wandering
// by 0.3, each slowly (periods of minutes).
void MakeLive(ModuleOptions& module);
// A bench's module, live: both channels on the bench's reference resistors
// (CH1 a PT100 at 25.00, CH2 a 10 kOhm NTC at 25.00 degrees), wandering by a
// few hundredths, well within class A and 1 % of resistance.
void MakeBenchLive(ModuleOptions& module);

// The demo's line: one module at station 1 (as tavrin-sim without options),
// `modules` > 1 of them at stations 1.., or a bench of `bench`; `live` makes
// their readings wander as MakeLive's (a bench's as MakeBenchLive's).
SimOptions DemoOptions(int modules, int bench, bool live);

// The arguments after the program's name. False on a bad argument, with `error`
// naming it and what was expected.
bool ParseCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error);

std::string Usage();

}  // namespace sim
