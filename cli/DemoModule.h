#pragma once

// --demo: the simulated module, in-process on a virtual port of its own.

#include <QString>

#include <memory>

namespace sim {
class SimServer;
}

// What the demo's line holds (see sim::DemoOptions).
struct DemoChoice {
  int modules = 1;    // at stations 1..modules
  int bench = 0;      // > 0: a bench of that many modules in turn instead
  bool live = false;  // readings that wander slowly
};

class DemoModule {
 public:
  DemoModule();
  ~DemoModule();
  DemoModule(const DemoModule&) = delete;
  DemoModule& operator=(const DemoModule&) = delete;

  // Starts the module; the path of the port to open, or empty with `error` set
  // (always so where there are no pseudo-terminals).
  QString Start(const DemoChoice& choice, QString* error);

 private:
  std::unique_ptr<sim::SimServer> server_;
};
