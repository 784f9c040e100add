#pragma once

// The serial library layer on byte lines. Port numbers lead to devices
// through a PortTable, which the owner fills (Refresh, pins) before use, and
// each device to its line through MakeLine (or the factory given).
// Single-threaded: every call runs on the caller's thread and returns within
// the write time-out at most; nothing here needs the event loop to run.
// A device that goes away (its line hangs up) is closed when a read or write
// meets it; its number then gives IoError until sio_close.

#include "serial/Line.h"
#include "serial/PortTable.h"
#include "serial/SerialLibrary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QtSerialLibrary final : public SerialLibrary {
 public:
  using LineFactory = std::function<std::unique_ptr<line::ByteLine>(const QString& deviceOrUrl)>;

  // What sio_write waits for a port whose time-out nobody has set.
  static constexpr std::int32_t DefaultWriteTimeoutMs = 1000;

  explicit QtSerialLibrary(PortTable& ports, LineFactory makeLine = line::MakeLine);
  ~QtSerialLibrary() override;  // closes every port still open
  QtSerialLibrary(const QtSerialLibrary&) = delete;
  QtSerialLibrary& operator=(const QtSerialLibrary&) = delete;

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
  bool IsPinnedPort(int port) const override { return ports_.IsPinned(port); }
  void SetOpenInterrupt(std::function<bool()> interrupted) override { openInterrupt_ = std::move(interrupted); }
  void SetArrival(int port, std::function<void()> arrived) override;
  void SetTwoWire(int port, const line::TwoWire& options, std::function<void(line::EchoSeen)> noticed) override;

  bool IsOpen(int port) const { return open_.count(port) != 0; }

 private:
  // The open line of a number, or the result that the call gives instead.
  line::ByteLine* Find(int port, int* result) const;
  int Configure(line::ByteLine& l, const line::Settings& s) const;
  int ModemLine(int port, int mode, bool dtr);

  PortTable& ports_;
  LineFactory makeLine_;
  std::function<bool()> openInterrupt_;
  std::map<int, std::unique_ptr<line::ByteLine>> open_;
  struct TwoWireChoice {
    line::TwoWire options;
    std::function<void(line::EchoSeen)> noticed;
  };
  std::map<int, TwoWireChoice> twoWire_;
  std::array<std::int32_t, PortTable::MaxPort + 1> writeTimeouts_;
};
