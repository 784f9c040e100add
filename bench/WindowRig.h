#pragma once

// The window's exchange as the tool wires it, for benchmarks: Qt timers and
// tick counter, a pty through the PortTable and QtSerialLibrary, cComm
// polling, the one queue over it; the window itself a fake.

#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowExchange.h"
#include "modbus/MonitorSink.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/fakes/FakeExchangeWindow.h"

#include <memory>
#include <string>

struct WindowRig {
  QtTimerFactory timers;
  QtTickCounter ticks;
  FakeMessageBox messages;
  FakeSettingsStore settings;
  QtEventPump pump;
  FakeShellOpen shell;
  const Platform platform{timers, ticks, messages, settings, shell, pump};
  PortTable ports;
  QtSerialLibrary lib{ports};
  cComm comm{lib, ticks};
  const std::unique_ptr<WindowTimer> poll = timers.CreateTimer();
  const std::unique_ptr<WindowTimer> timer1 = timers.CreateTimer();
  FakeExchangeWindow window;
  MemoryMonitor monitor;
  WindowExchange exchange{window, monitor, *timer1, platform, comm};
  LiveScheduler live{exchange, platform};

  // The device at `path` as port 1.
  explicit WindowRig(const std::string& path) {
    ports.Pin(1, QString::fromStdString(path));
    comm.InitObject(poll.get());
  }
  ~WindowRig() { comm.CloseComm(); }
  bool Open(int baud) { return comm.OpenComm(1, baud, 0, 0) == 0; }
};
