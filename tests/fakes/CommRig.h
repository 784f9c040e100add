#pragma once

// A port's surroundings as the window has them, on the virtual clock: the
// fake serial library, a real cComm polling on a 50 ms fake timer, the shared
// Timer1, and modules behind the ports that answer any write at their rate.

#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/Global.h"
#include "serial/cComm.h"
#include "tests/fakes/HexBytes.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

// The module's answer to the query: 15 bytes, station 0, five registers.
inline ByteArray Answer15() { return Bytes("00030a00fa00fb2710000000011088"); }

struct CommRig {
  // timer1First: at equal virtual times Timer1 ticks before the poll timer
  // (the clock runs timers made earlier first); real timers keep no such order.
  explicit CommRig(bool timer1First = false) {
    if (timer1First) {
      timer1 = std::make_unique<FakeTimer>(clock);
      poll = std::make_unique<FakeTimer>(clock);
    } else {
      poll = std::make_unique<FakeTimer>(clock);
      timer1 = std::make_unique<FakeTimer>(clock);
    }
    comm = std::make_unique<cComm>(lib, platform.ticks);
    comm->InitObject(poll.get());
    lib.onWrite = [this](int port, const ByteArray&) {
      for (const Module& m : modules)
        if (m.port == port && lib.BaudCode(port) == BaudToCode(m.rate)) lib.ArriveIn(port, m.delayMs, m.reply);
    };
  }

  // A module on `port` that answers every write made at `rate`, `delayMs` later.
  void AnswerAt(int port, int rate, std::uint64_t delayMs = 20, ByteArray reply = Answer15()) {
    lib.AddPort(port);
    modules.push_back(Module{port, rate, delayMs, std::move(reply)});
  }

  // Virtual time passing as under a running event loop: posted events are
  // delivered after every millisecond's ticks.
  void RunWithEventLoop(std::uint64_t ms) {
    for (std::uint64_t i = 0; i < ms; ++i) {
      clock.Advance(1);
      QCoreApplication::sendPostedEvents();
    }
  }

  FakePlatform platform;
  VirtualClock& clock = platform.clock;
  FakeSerialLibrary lib{platform.clock};
  std::unique_ptr<FakeTimer> poll;    // the window's timerPCComm
  std::unique_ptr<FakeTimer> timer1;  // the window's Timer1
  std::unique_ptr<cComm> comm;

 private:
  struct Module {
    int port;
    int rate;
    std::uint64_t delayMs;
    ByteArray reply;
  };
  std::vector<Module> modules;
};
