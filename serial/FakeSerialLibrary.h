#pragma once

// Scriptable serial library for tests: which ports open, which settings they
// refuse, what sio_getbaud reports, when which bytes arrive; records calls.

#include "platform/Bytes.h"
#include "platform/FakePlatform.h"
#include "serial/SerialLibrary.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <map>

class FakeSerialLibrary final : public SerialLibrary {
 public:
  struct PortScript {
    int openResult = sio::NoSuchPort;
    int ioctlResult = sio::Ok;
    int flowctrlResult = sio::Ok;
    int dtrResult = sio::Ok;
    int rtsResult = sio::Ok;
    int baudReport = 0;  // 0: the rate of the last sio_ioctl code
    QString description;
    bool network = false;  // IsNetworkPort
    std::optional<std::int32_t> farBaud;
    int receiveLatencyMs = line::kAdapterLatencyMs;
    // Arrive tells a reader that asked (SetArrival) either way; false: the
    // reader is to poll all the same, as on a line that cannot tell.
    bool tellsArrival = false;
    bool pinned = false;  // IsPinnedPort
    // Slices of 50 ms that sio_open waits (a connect under way), asking the
    // open interrupt at each; given up when it says so (IoError).
    int connectSlices = 0;
  };

  explicit FakeSerialLibrary(VirtualClock& clock) : clock_(clock) {}

  // Makes a port exist with the given open result (Ok = openable).
  PortScript& AddPort(int port, int openResult = sio::Ok);
  PortScript& Script(int port) { return ports_[port]; }

  // Bytes that reach the port's input at virtual time `at` (dropped when the
  // port is closed then, as a driver does).
  void Arrive(int port, std::uint64_t at, ByteArray bytes);
  void ArriveIn(int port, std::uint64_t delayMs, ByteArray bytes) {
    Arrive(port, clock_.Now() + delayMs, std::move(bytes));
  }
  // The device goes away at `at`: an open port then fails its reads and
  // writes (IoError) until sio_close, and the number does not open (NoSuchPort).
  void Unplug(int port, std::uint64_t at);
  // The device is back at `at`: the number opens again.
  void Plug(int port, std::uint64_t at);
  // Runs after every sio_write, e.g. to script a reply.
  std::function<void(int port, const ByteArray& bytes)> onWrite;

  bool IsOpen(int port) const;
  // Bytes waiting to be read on a port.
  std::size_t Pending(int port) const;
  // Each call as "name(arg,...)=result", in order.
  QStringList calls;
  // Calls whose name starts with `prefix`.
  QStringList CallsOf(const QString& prefix) const;
  struct Write {
    int port;
    ByteArray bytes;
    std::int32_t timeoutMs;
  };
  std::vector<Write> writes;
  // Every value passed to sio_SetWriteTimeouts, in order.
  std::vector<std::int32_t> timeoutsSet;

  int sio_open(int port) override;
  int sio_close(int port) override;
  int sio_ioctl(int port, int baudCode, int mode) override;
  int sio_flowctrl(int port, int mode) override;
  int sio_DTR(int port, int mode) override;
  int sio_RTS(int port, int mode) override;
  int sio_getbaud(int port) override;
  int sio_read(int port, char* buf, int len) override;
  int sio_write(int port, const char* buf, int len) override;
  int sio_GetWriteTimeouts(int port, std::int32_t* ms) override;
  int sio_SetWriteTimeouts(int port, std::int32_t ms) override;
  QString PortDescription(int port) const override;
  bool IsNetworkPort(int port) const override;
  Pace LinePace(int port) const override;
  bool IsPinnedPort(int port) const override;
  void SetOpenInterrupt(std::function<bool()> interrupted) override { openInterrupt_ = std::move(interrupted); }
  // Whether an open interrupt is set now (it is lent for one open at a time).
  bool OpenInterruptSet() const { return static_cast<bool>(openInterrupt_); }
  // Told as bytes arrive (Arrive), as a line on the event loop tells.
  void SetArrival(int port, std::function<void()> arrived) override;
  bool TellsArrival(int port) const;

  // The line settings of an open port, for tests that check what was set.
  int BaudCode(int port) const;
  int Mode(int port) const;

 private:
  struct PortState {
    bool open = false;
    bool hungUp = false;
    int baudCode = 12;
    int mode = 3;
    std::int32_t writeTimeout = 0;
    std::deque<std::uint8_t> input;
    std::function<void()> arrived;
  };
  int Record(const QString& call, int result);
  VirtualClock& clock_;
  std::map<int, PortScript> ports_;
  std::map<int, PortState> state_;
  std::function<bool()> openInterrupt_;
};
