#pragma once

// cComm as the window holds it, for its tests: a virtual clock, the scripted
// serial library, and the window's poll timer lent to cComm, with the times
// OnComm was raised.

#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

using Ints = QList<int>;
using Times = QList<qulonglong>;

inline QByteArray Q(const ByteArray& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The window's side: a clock, the library, the poll timer lent to cComm.
struct Rig {
  FakePlatform platform;
  FakeSerialLibrary lib{platform.clock};
  std::unique_ptr<WindowTimer> timerOwner = platform.timers.CreateTimer();
  FakeTimer* timer = static_cast<FakeTimer*>(timerOwner.get());
  std::unique_ptr<cComm> comm = std::make_unique<cComm>(lib, platform.ticks);
  Times onCommAt;

  Rig() {
    comm->InitObject(timer);
    QObject::connect(comm.get(), &cComm::OnComm, [this] { onCommAt << platform.clock.Now(); });
  }
  VirtualClock& clock() { return platform.clock; }
};
