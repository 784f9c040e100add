#pragma once

// Lines that misbehave, on the virtual clock, behind the fake serial library.

#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QObject>

#include <cstdint>

// A line that never falls silent: one byte every `everyMs` ms on `port`,
// from construction for as long as it lives, whatever is asked.
class BabblingLine {
 public:
  BabblingLine(VirtualClock& clock, FakeSerialLibrary& serial, int port, int everyMs = 4) : timer_(clock) {
    timer_.SetInterval(everyMs);
    QObject::connect(&timer_, &WindowTimer::Tick, [&serial, port, this] {
      serial.ArriveIn(port, 0, ByteArray{static_cast<std::uint8_t>(0x55 + sent_++ % 3)});
    });
    timer_.SetEnabled(true);
  }
  int Sent() const { return sent_; }

 private:
  FakeTimer timer_;
  int sent_ = 0;
};
