#pragma once

// config::ModuleAccess over the window's line: each request waits its turn in
// the live scheduler (a click first, a round or scan under way first, never
// two exchanges at once) and ends at the window's reply verdict, so the
// interface thread never waits on the module. The line's settings are the
// open port's; those a caller names are not applied.

#include "app/LiveScheduler.h"
#include "config/ModuleAccess.h"

class WindowAccess final : public config::ModuleAccess {
 public:
  // `live` outlives the access.
  explicit WindowAccess(LiveScheduler& live) : live_(live) {}
  ~WindowAccess() override { Abandon(); }

  void Read(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override;
  void Write(int station, const config::LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override;
  void Abandon() override;

  // The caption of the "无应答" notices, were they logged.
  static QString Caption();

 private:
  void Send(const ByteArray& frame, Done done);

  LiveScheduler& live_;
  // Bumped by Abandon: replies of earlier requests are dropped.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
