#pragma once

// A bus of simulated modules on a pty for benchmarks: stations 1 to `count`,
// hardware IDs 0x1000 + station - 1 from the second on; nullptr when no pty opens.

#include "sim/SimServer.h"

#include <cstdint>
#include <memory>

inline std::unique_ptr<sim::SimServer> StartModules(int baud, int count) {
  sim::SimOptions o;
  o.module.comm.baudCode = baud == 115200 ? 11 : 5;
  o.module.comm.address = 1;
  for (int i = 1; i < count; ++i) {
    sim::ModuleOptions m = o.module;
    m.comm.address = static_cast<std::uint16_t>(i + 1);
    m.hardwareId = static_cast<std::uint16_t>(0x1000 + i);
    o.more.push_back(m);
  }
  auto server = std::make_unique<sim::SimServer>(o);
  if (server->Start().empty()) return nullptr;
  return server;
}
