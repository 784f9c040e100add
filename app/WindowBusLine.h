#pragma once

// The bus view's line in the window: its requests go through the live
// scheduler, so that they share the window's line under its idle rule, a
// click first. No widgets.

#include "app/LiveScheduler.h"
#include "app/WindowExchange.h"
#include "bus/BusLine.h"

class WindowBusLine final : public bus::BusLine {
 public:
  // Both outlive the line.
  WindowBusLine(LiveScheduler& live, WindowExchange& exchange) : live_(live), exchange_(exchange) {}

  bool LineOpen() const override { return exchange_.PortOpen(); }
  void Exchange(const Request& request, int timeoutMs, std::function<void(const ByteArray&)> done) override {
    live_.Submit(request, timeoutMs, std::move(done));
  }
  void Cancel() override { live_.DropSubmitted(); }

 private:
  LiveScheduler& live_;
  WindowExchange& exchange_;
};
