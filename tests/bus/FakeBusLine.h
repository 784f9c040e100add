#pragma once

// A bus of TAVRIN modules behind bus::BusLine on the virtual clock: each
// request is answered from a module's registers `replyMs` after it goes out,
// or given up `timeoutMs` after it when no module answers (or only noise, or
// a gateway's 0B). A click of the main window holds the line for its time and
// goes before any request that waits. Records every exchange, and any that
// began while another ran.

#include "bus/BusLine.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "platform/FakePlatform.h"

#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <set>

struct FakeBusModule {
  std::map<int, std::uint16_t> registers;                          // by address; others read 0
  std::array<float, 4> readings{25.0f, 21.5f, 109.73f, 10000.0f};  // CH1, CH2 temperature, resistances
  std::set<int> refuses;                                           // registers answered with exception 02
  bool noisy = false;    // its replies come damaged: garbled, after the time-out
  bool gateway = false;  // behind a gateway that cannot reach it: exception 0B at once

  static FakeBusModule Make(int id) {
    FakeBusModule m;
    m.registers = {{0x21, std::uint16_t(id)},
                   {0x20, 312},
                   {0x1F, 5},
                   {0x23, 0},
                   {0x22, 0},
                   {0x258, 1},
                   {0x259, 1},
                   {0xDC, 1},
                   {0xDD, 0},
                   {0x62C, 2},
                   {0x62D, 3},
                   {0x5F0, 3950},
                   {0x5F1, 3435},
                   {0x2F8, 12},
                   {0x2F9, 0}};
    return m;
  }
};

class FakeBusLine final : public bus::BusLine {
 public:
  struct Exchanged {
    int station;
    int reg;
    std::uint64_t sent;
    std::uint64_t ended;
    bool click;
  };

  explicit FakeBusLine(VirtualClock& clock) : clock_(clock) {}

  std::map<int, FakeBusModule> modules;
  int replyMs = 20;
  bool open = true;
  std::vector<Exchanged> log;
  int overlaps = 0;
  int cancels = 0;

  bool LineOpen() const override { return open; }

  void Exchange(const modbus::Request& request, int timeoutMs,
                std::function<void(const modbus::Reply&)> done) override {
    waiting_.push_back({modbus::Frame(request), timeoutMs, std::move(done), 0});
    Next();
  }
  void Cancel() override {
    ++cancels;
    std::erase_if(waiting_, [](const Waiting& w) { return w.clickMs == 0; });
  }

  // A click of the main window: it goes before every request that waits.
  void Click(int ms) {
    waiting_.push_front({{}, 0, {}, ms});
    Next();
  }

  std::vector<int> Stations() const {
    std::vector<int> out;
    for (const Exchanged& e : log)
      if (!e.click) out.push_back(e.station);
    return out;
  }

 private:
  struct Waiting {
    ByteArray frame;
    int timeoutMs;
    std::function<void(const modbus::Reply&)> done;
    int clickMs;  // a click, not a request of the bus
  };

  void Next() {
    if (busy_ || waiting_.empty()) return;
    Waiting w = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    const std::uint64_t now = clock_.Now();
    if (w.clickMs > 0) {
      log.push_back({0, 0, now, now + std::uint64_t(w.clickMs), true});
      clock_.At(now + std::uint64_t(w.clickMs), [this] { End(); });
      return;
    }
    if (!log.empty() && log.back().ended > now) ++overlaps;
    const int station = w.frame[0];
    const int reg = w.frame[2] << 8 | w.frame[3];
    const modbus::Reply reply = Answer(w.frame);
    const std::uint64_t ended = now + std::uint64_t(reply.bytes.empty() ? w.timeoutMs : replyMs);
    log.push_back({station, reg, now, ended, false});
    clock_.At(ended, [this, reply, done = std::move(w.done)] {
      End();
      done(reply);
    });
  }

  void End() {
    busy_ = false;
    // After the callback has had its chance to queue the next request.
    clock_.At(clock_.Now(), [this] { Next(); });
  }

  modbus::Reply Answer(const ByteArray& req) const {
    const auto m = modules.find(req[0]);
    if (m == modules.end()) return {};
    if (m->second.noisy) return {modbus::Outcome::Garbled, {}};
    const int reg = req[2] << 8 | req[3];
    const int count = req[5];
    ByteArray out{req[0], req[1]};
    if (m->second.gateway) {
      out[1] |= 0x80;
      out.push_back(0x0B);
    } else if (m->second.refuses.count(reg)) {
      out[1] |= 0x80;
      out.push_back(0x02);
    } else {
      out.push_back(std::uint8_t(2 * count));
      if (reg == 0x06B8 || reg == 0x06A4) {
        // Singles, least significant byte first, CH1 then CH2.
        const int first = reg == 0x06B8 ? 0 : 2;
        for (int i = 0; i < 2; ++i) {
          const auto bits = std::bit_cast<std::uint32_t>(m->second.readings[std::size_t(first + i)]);
          for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(bits >> (8 * k)));
        }
      } else {
        for (int i = 0; i < count; ++i) {
          const auto r = m->second.registers.find(reg + i);
          const std::uint16_t v = r == m->second.registers.end() ? 0 : r->second;
          out.push_back(std::uint8_t(v >> 8));
          out.push_back(std::uint8_t(v & 0xFF));
        }
      }
    }
    AppendCrc(out);
    return {modbus::OutcomeOfReply(out), out};
  }

  VirtualClock& clock_;
  std::deque<Waiting> waiting_;
  bool busy_ = false;
};
