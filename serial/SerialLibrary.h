#pragma once

#include "serial/Line.h"
#include "serial/TwoWire.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Results of the serial library layer. 0 is success; callers that only need
// to know "did it work" test against Ok, and the window tells a permission
// refusal from a missing device by AccessDenied.
namespace sio {
enum Result : int {
  Ok = 0,
  NoSuchPort = -1,    // no device behind this port number
  AccessDenied = -2,  // the device exists but this user may not open it
  PortBusy = -3,      // the device is in use by another program
  BadParameter = -4,  // a setting the device refuses (rate, line settings, ...)
  NotOpen = -5,       // the port number is not open in this layer
  IoError = -6,       // any other failure of the device
};

// Rate codes of sio_ioctl: index into BaudTable (serial/Global.h).
// Line-settings word: parity | data bits | stop bits, as in the code tables.
}  // namespace sio

// The line-settings word of sio_ioctl: data bits in bits 0-1 (0 to 3 = 5 to
// 8), stop bits in bit 2 (0 = one, 4 = two), parity in bits 3-5 (0 none,
// 8 odd, 24 even, 40 mark, 56 space). Empty for any other word.
struct LineSettings {
  int dataBits;
  line::Parity parity;
  line::StopBits stopBits;
};
inline std::optional<LineSettings> DecodeLineSettings(int mode) {
  if ((mode & ~0x3F) != 0) return std::nullopt;
  LineSettings s{5 + (mode & 3), line::Parity::None, (mode & 4) ? line::StopBits::Two : line::StopBits::One};
  switch (mode & 0x38) {
    case 0:
      break;
    case 8:
      s.parity = line::Parity::Odd;
      break;
    case 24:
      s.parity = line::Parity::Even;
      break;
    case 40:
      s.parity = line::Parity::Mark;
      break;
    case 56:
      s.parity = line::Parity::Space;
      break;
    default:
      return std::nullopt;
  }
  return s;
}

// The serial library layer: the only way cComm reaches a port. A port is
// named by its number (1 = COM1); PortTable decides which device that is.
// Every operation is synchronous and runs on the caller's thread.
class SerialLibrary {
 public:
  virtual ~SerialLibrary() = default;

  // Opens the port with the device's current settings. Shall return Ok, or
  // NoSuchPort / AccessDenied / PortBusy / IoError; a port already open in
  // this layer gives PortBusy.
  virtual int sio_open(int port) = 0;
  // Closes the port; closing a port that is not open is harmless (NotOpen).
  virtual int sio_close(int port) = 0;
  // Sets the rate (a BaudTable code) and the line-settings word. Shall return
  // Ok, BadParameter for a code or word the device refuses, NotOpen.
  virtual int sio_ioctl(int port, int baudCode, int mode) = 0;
  // Flow-control mask: bits 0-1 hardware (CTS/RTS), bits 2-3 software (XON/XOFF).
  virtual int sio_flowctrl(int port, int mode) = 0;
  // Modem lines: 1 = on. A device without modem lines (a pty) gives Ok, and
  // a modem-line failure never closes the port.
  virtual int sio_DTR(int port, int mode) = 0;
  virtual int sio_RTS(int port, int mode) = 0;
  // The port's current rate in bits per second; 0 or less on error.
  virtual int sio_getbaud(int port) = 0;
  // Reads what has arrived, without waiting: returns the number of bytes put
  // at the start of buf (at most len), 0 when nothing is there, NotOpen for a
  // port not open here, IoError when the device failed or went away (the
  // port then stays failing until sio_close).
  virtual int sio_read(int port, char* buf, int len) = 0;
  // Writes len bytes; returns when they are written or the write time-out has
  // passed, with the number of bytes written or < 0 on error.
  virtual int sio_write(int port, const char* buf, int len) = 0;
  // Write time-out in ms, kept per port.
  virtual int sio_GetWriteTimeouts(int port, std::int32_t* ms) = 0;
  virtual int sio_SetWriteTimeouts(int port, std::int32_t ms) = 0;

  // For the window's port list: where the number leads (device path and,
  // where udev made one, its /dev/serial/by-id name). Empty when unknown.
  virtual QString PortDescription(int port) const = 0;
  // A number that leads to a network line (tcp://, modbus-tcp://). The port
  // list takes such an entry as the user pinned it, without connecting: a
  // host that is off or far away must not hold up the window's start.
  virtual bool IsNetworkPort(int) const { return false; }

  // What paces an open port's frames, from its line: a network line waits
  // no serial silence unless a rate was named for the line behind it, and a
  // reply's first byte may be held back by the device (an adapter's latency).
  struct Pace {
    bool network = false;
    std::optional<std::int32_t> farBaud;  // line::ByteLine::FarLineBaud
    int receiveLatencyMs = line::kAdapterLatencyMs;
    bool tellsArrival = false;  // line::ByteLine::TellsArrival: a reader may sleep until told
  };
  virtual Pace LinePace(int port) const { return {IsNetworkPort(port), std::nullopt, line::kAdapterLatencyMs}; }
  // A number pinned to a device (settings, command line, the demo): the
  // window lists it even while its device is away.
  virtual bool IsPinnedPort(int) const { return false; }
  // Called every 50 ms at most while sio_open waits (a network connect): the
  // window pumps its events there, so that it stays responsive, and true
  // gives the open up at once (IoError). Empty: the open waits out its time.
  virtual void SetOpenInterrupt(std::function<bool()> interrupted) { (void)interrupted; }
  // The open port's line::ByteLine::SetArrival; ignored for a port not open.
  virtual void SetArrival(int port, std::function<void()> arrived) {
    (void)port;
    (void)arrived;
  }
  // How the next sio_open of `port` treats a two-wire line (echo, RTS), and
  // whom it tells of an echo it sees (line::TwoWireLine). Ignored by a
  // library whose lines are no byte lines.
  virtual void SetTwoWire(int port, const line::TwoWire& options, std::function<void(line::EchoSeen)> noticed) {
    (void)port;
    (void)options;
    (void)noticed;
  }
};
