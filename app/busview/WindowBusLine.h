#pragma once

// The bus view's line in the window: its requests are the live scheduler's
// prompt exchanges, so that they share the window's line under its idle
// rule, a click first, taking turns with the main window's rounds, and end
// as soon as their reply is whole. No widgets.

#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowExchange.h"
#include "bus/BusLine.h"
#include "modbus/Request.h"

#include <cstdint>
#include <memory>

class WindowBusLine final : public bus::BusLine {
 public:
  // Both outlive the line.
  WindowBusLine(LiveScheduler& live, WindowExchange& exchange) : live_(live), exchange_(exchange) {}
  ~WindowBusLine() override { Cancel(); }

  bool LineOpen() const override { return exchange_.PortOpen(); }
  void Exchange(const modbus::Request& request, int timeoutMs,
                std::function<void(const modbus::Reply&)> done) override {
    // A request cancelled on the line still ends there, later: its `done`
    // may belong to something gone by then.
    live_.SendPrompt(
        modbus::Frame(request), timeoutMs,
        [epoch = epoch_, mine = *epoch_, done = std::move(done)](const CommMaster::Result& r) {
          if (*epoch != mine) return;
          done(modbus::Reply{r.outcome, r.reply});
        },
        this, LiveScheduler::Turn::Round);
  }
  void Cancel() override {
    ++*epoch_;
    live_.DropPrompts(this);
  }

 private:
  LiveScheduler& live_;
  WindowExchange& exchange_;
  std::shared_ptr<std::uint32_t> epoch_ = std::make_shared<std::uint32_t>(0);
};
