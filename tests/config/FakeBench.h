#pragma once

// A production bench behind the commissioning run's ModuleAccess: simulated
// modules (the simulator's own register model) on one line, answered on the
// virtual clock after a latency, with the faults a bench meets.

#include "config/ModuleAccess.h"
#include "platform/FakePlatform.h"
#include "sim/SimulatedModule.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class FakeBench final : public config::ModuleAccess {
 public:
  struct Module {
    std::unique_ptr<sim::SimulatedModule> sim;
    std::optional<int> answerAs;                                   // replies carry this station instead of its own
    std::optional<int> idException;                                // the ID read is refused with this code
    std::optional<std::uint16_t> silentAfterWriteTo;               // falls silent once this register is written
    std::optional<std::pair<std::uint16_t, std::uint16_t>> keeps;  // a register that keeps its own value
    bool silent = false;
    int restartMs = 0;  // after a restart it answers nothing this long
    std::uint64_t bootedAt = 0;
  };

  struct Request {
    bool write = false;
    int station = 0;
    config::LineParams line;
    std::uint16_t reg = 0;
    std::vector<std::uint16_t> words;  // a write's
    std::uint64_t atMs = 0;            // when it went out
    int waitMs = -1;                   // a look's wait; -1: a read or write
  };

  explicit FakeBench(VirtualClock& clock, int latencyMs = 20) : clock_(clock), latencyMs_(latencyMs) {}

  // A factory-fresh module: station 1, 9600 8N1.
  // `lead1Centiohms`: CH1's leads in series with its sensor.
  Module& Plug(std::uint16_t id, double ch1 = 25.03, double ch2 = 25.0, int lead1Centiohms = 0) {
    sim::ModuleOptions o;
    o.hardwareId = id;
    o.channels[0].lineCentiohms = lead1Centiohms;
    o.channels[0].temperature = ch1;
    o.channels[1].temperature = ch2;
    auto m = std::make_unique<Module>();
    m->sim = std::make_unique<sim::SimulatedModule>(o, [this] { return static_cast<std::int64_t>(clock_.Now()); });
    modules_.push_back(std::move(m));
    return *modules_.back();
  }
  void Unplug(std::uint16_t id) {
    std::erase_if(modules_, [&](const std::unique_ptr<Module>& m) { return ReadId(*m) == id; });
  }
  Module* Find(std::uint16_t id) {
    for (auto& m : modules_)
      if (ReadId(*m) == id) return m.get();
    return nullptr;
  }

  void Read(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override {
    log.push_back({false, station, line, reg, {}, clock_.Now()});
    ReadIn(latencyMs_, station, line, reg, count, std::move(done));
  }

  // Answered after the latency as a read is; nothing comes after its wait.
  void Look(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
            Done done) override {
    log.push_back({false, station, line, reg, {}, clock_.Now(), waitMs});
    // Asked while nobody hears it (a module still restarting): lost.
    if (Answer(station, line, [](Module&, config::AccessReply&) {}).outcome == config::Outcome::Silent) {
      const auto gen = generation_;
      clock_.At(clock_.Now() + std::uint64_t(waitMs), [=, this] {
        if (gen == generation_) done(config::AccessReply{});
      });
      return;
    }
    ReadIn(latencyMs_, station, line, reg, count, std::move(done));
  }

  void ReadIn(int afterMs, int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count,
              Done done) {
    const auto gen = generation_;
    clock_.At(clock_.Now() + std::uint64_t(afterMs), [=, this] {
      if (gen != generation_) return;
      done(Answer(station, line, [&](Module& m, config::AccessReply& r) {
        if (reg == sim::reg::kHardwareId && m.idException) {
          r.outcome = config::Outcome::Exception;
          r.exceptionCode = *m.idException;
          return;
        }
        const sim::Exception e = m.sim->Read(reg, count, r.words);
        if (e != sim::Exception::None) {
          r.outcome = config::Outcome::Exception;
          r.exceptionCode = static_cast<int>(e);
        }
      }));
    });
  }

  void Write(int station, const config::LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override {
    log.push_back({true, station, line, reg, words, clock_.Now()});
    const auto gen = generation_;
    clock_.At(clock_.Now() + latencyMs_, [=, this] {
      if (gen != generation_) return;
      sim::Effect effect = sim::Effect::None;
      Module* target = nullptr;
      const config::AccessReply r = Answer(station, line, [&](Module& m, config::AccessReply& a) {
        const sim::WriteOutcome o = m.sim->Write(reg, words);
        if (o.exception != sim::Exception::None) {
          a.outcome = config::Outcome::Exception;
          a.exceptionCode = static_cast<int>(o.exception);
          return;
        }
        if (m.keeps && m.keeps->first == reg) m.sim->Write(reg, {m.keeps->second});
        if (m.silentAfterWriteTo == reg) m.silent = true;
        effect = o.effect;
        target = &m;
      });
      done(r);
      if (target) {
        target->sim->Apply(effect);
        if (effect != sim::Effect::None) target->bootedAt = clock_.Now() + std::uint64_t(target->restartMs);
      }
    });
  }

  void Abandon() override { ++generation_; }

  // The writes logged, by register.
  std::vector<std::uint16_t> Writes() const {
    std::vector<std::uint16_t> regs;
    for (const Request& q : log)
      if (q.write) regs.push_back(q.reg);
    return regs;
  }

  std::vector<Request> log;

 private:
  static int ReadId(Module& m) {
    std::vector<std::uint16_t> v;
    return m.sim->Read(sim::reg::kHardwareId, 1, v) == sim::Exception::None ? v[0] : -1;
  }
  static bool Hears(const Module& m, const config::LineParams& line) {
    const sim::CommSettings& c = m.sim->ActiveComm();
    const line::Parity parity = c.parityCode == sim::kParityOdd    ? line::Parity::Odd
                                : c.parityCode == sim::kParityEven ? line::Parity::Even
                                                                   : line::Parity::None;
    const line::StopBits stop = c.stopCode == sim::kStop2 ? line::StopBits::Two : line::StopBits::One;
    return static_cast<std::int32_t>(c.Baud()) == line.baud && parity == line.parity && stop == line.stopBits;
  }

  template <typename Serve>
  config::AccessReply Answer(int station, const config::LineParams& line, Serve serve) {
    config::AccessReply r;
    for (auto& m : modules_) {
      if (m->silent || clock_.Now() < m->bootedAt || !Hears(*m, line)) continue;
      const int own = m->sim->ActiveComm().address;
      if (station != 0 && station != own) continue;
      r.outcome = config::Outcome::Answered;
      r.station = m->answerAs.value_or(own);
      serve(*m, r);
      return r;
    }
    return r;
  }

  VirtualClock& clock_;
  int latencyMs_;
  unsigned generation_ = 0;
  std::vector<std::unique_ptr<Module>> modules_;
};
