#pragma once

// The main window wired as the tool wires it (Qt timers, tick counter and
// event pump, QSerialPort through the PortTable), on the pseudo-terminal of a
// simulated module that runs in this process. The message box and the
// settings store are the fakes, so that no modal box blocks a test and no run
// leaves settings behind.
//
// The system's own serial devices are not listed: COM1 is the module's pty
// (plus any port a test pins), so that the port list and a detection see only
// what the test put there.

#include "app/exchange/WindowExchange.h"
#include "app/main/frmMain.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "sim/SimServer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;

namespace e2e {

// The port number the module's pty is pinned to.
inline constexpr int kModulePort = 1;

// From a click to its reply's log line (a reply is logged about 450 ms after
// its last byte: 50 ms poll, more than 100 ms of silence, 300 ms settle), or
// to its no-answer notice, with room for a loaded machine's timer jitter.
inline constexpr int kAnswerWithinMs = 3000;

// A module clock the test moves by hand, for the reset's 2 s window.
class ManualClock {
 public:
  sim::Clock Clock() {
    return [this] { return now_.load(); };
  }
  void Set(std::int64_t ms) { now_.store(ms); }
  std::int64_t Now() const { return now_.load(); }

 private:
  std::atomic<std::int64_t> now_{0};
};

// A pty nobody answers on, for a second entry in the port list.
class SilentPty {
 public:
  SilentPty();
  ~SilentPty();
  SilentPty(const SilentPty&) = delete;
  SilentPty& operator=(const SilentPty&) = delete;
  const QString& Path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
};

class WindowRig {
 public:
  explicit WindowRig(sim::SimOptions options = {}, sim::Clock clock = sim::SteadyClock());
  ~WindowRig();
  WindowRig(const WindowRig&) = delete;
  WindowRig& operator=(const WindowRig&) = delete;

  // Pins another device before Start(), as --port N=PATH would.
  void PinBeforeStart(int number, const QString& path);
  // Starts the module, pins its pty to COM1, makes and loads the window.
  // False (Error() says why) when the module did not start or COM1 is not listed.
  bool Start();
  QString Error() const { return error_; }
  // The module's line goes away (its pty's master closes, as pulling out an
  // adapter hangs its line up), then comes back on a fresh pty pinned to COM1.
  void UnplugModule() { module_.Stop(); }
  bool ReplugModule();

  // Chooses COM1 and the rate entry, one stop bit and no parity, and clicks
  // "打开"; true when the port is open.
  bool Open(const QString& rate);
  void Close();

  // Clicks a request button and waits for the window to log an accepted reply.
  bool Request(const QString& button, int timeoutMs = kAnswerWithinMs);
  // Clicks a request button; true when the module received the request, wrote
  // no reply, and the window logged none within its decode time.
  bool Unanswered(const QString& button);

  // Occurrences of `text` in the monitor.
  int Count(const QString& text) const;
  QString Monitor() const;
  // The line after the last line that reads `heading` (trailing blank aside),
  // trimmed; "" when there is none.
  QString LineAfter(const QString& heading) const;
  // The hex dump of the last accepted reply.
  QString LastReply() const { return LineAfter(QStringLiteral("接收: ")); }

  QString Text(const QString& textBox) const;
  void SetText(const QString& textBox, const QString& text);
  void Tick(const QString& checkBox, bool on);
  void Choose(const QString& list, int index);
  bool Click(const QString& button);

  frmMain& Window() { return *window_; }
  sim::SimServer& Module() { return module_; }
  FakeMessageBox& Messages() { return messages_; }
  FakeSettingsStore& Settings() { return settings_; }
  QStringList Shown() const;

 private:
  QtTimerFactory timers_;
  QtTickCounter ticks_;
  QtEventPump pump_;
  FakeMessageBox messages_;
  FakeSettingsStore settings_;
  FakeShellOpen shell_;
  // Declared in this order so that the window goes first, then the serial
  // layer, and the module last.
  sim::SimServer module_;
  PortTable ports_;
  std::unique_ptr<QtSerialLibrary> serial_;
  std::unique_ptr<frmMain> window_;
  QString error_;
};

}  // namespace e2e
