#pragma once

// config::ModuleAccess over the window's line: each request is one of the
// live scheduler's prompt exchanges (after the clicks waiting, never two
// exchanges at once, ended as soon as its reply is whole), so the interface
// thread never waits on the module. The line's settings are the open port's;
// those a caller names are not applied.

#include "app/exchange/LiveScheduler.h"
#include "config/ModuleAccess.h"

#include <memory>

class WindowAccess final : public config::ModuleAccess {
 public:
  // `live` outlives the access; `timeoutMs` of silence behind a request is no answer.
  WindowAccess(LiveScheduler& live, int timeoutMs) : live_(live), timeoutMs_(timeoutMs) {}
  ~WindowAccess() override { Abandon(); }

  void Read(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override;
  void Look(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
            Done done) override;
  void Write(int station, const config::LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override;
  // What is asked already still goes out; its answer is dropped.
  void Abandon() override { ++*generation_; }

 private:
  void Send(const ByteArray& frame, int timeoutMs, Done done);

  LiveScheduler& live_;
  int timeoutMs_;
  // Bumped by Abandon: replies of earlier requests are dropped.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
