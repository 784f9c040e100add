#pragma once

// --demo: the simulated module, in-process on a virtual port of its own.

#include <QString>

#include <memory>

namespace sim {
class SimServer;
}

class DemoModule {
 public:
  DemoModule();
  ~DemoModule();
  DemoModule(const DemoModule&) = delete;
  DemoModule& operator=(const DemoModule&) = delete;

  // Starts the module; the path of the port to open, or empty with `error` set
  // (always so where there are no pseudo-terminals).
  QString Start(QString* error);

 private:
  std::unique_ptr<sim::SimServer> server_;
};
