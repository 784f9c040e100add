#pragma once

// One byte line, whatever carries it: a serial device, RTU over TCP, a
// Modbus TCP gateway, or the test fake. The sio_* facade under cComm and the
// command line's RTU link both sit on this, so a fix to opening, hang-up
// detection or the permission text reaches every user at once.
//
// Every call runs on the caller's thread and never needs the event loop;
// the only calls that block are Write (bounded by its time-out) and
// WaitForBytes (bounded by its argument).

#include <QString>

#include <cstdint>
#include <memory>

namespace line {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct Settings {
  std::int32_t baud = 9600;
  int dataBits = 8;  // 5 to 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool operator==(const Settings&) const = default;
};

enum class OpenFailure {
  None,
  NoSuchDevice,  // nothing at that path, or a host that does not exist
  AccessDenied,  // the device exists but this user may not open it
  Busy,          // in use by another program (or a lock file)
  Refused,       // a network peer refused or could not be reached in time
  Other,
};

struct OpenResult {
  OpenFailure failure = OpenFailure::None;
  // The system's reason, for a message (empty on success).
  QString reason;
  bool ok() const { return failure == OpenFailure::None; }
};

// The text that tells a user refused by a serial device how to get the
// right: one definition for the window and the command line.
QString DialoutHint();

class ByteLine {
 public:
  virtual ~ByteLine() = default;

  // Opens the line with the device's present settings. A line already open
  // is closed first.
  virtual OpenResult Open() = 0;
  // Harmless on a closed line.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Shall return false for a setting the device refuses and leave the line
  // open. A network line accepts every setting and ignores it.
  virtual bool Configure(const Settings& settings) = 0;
  // Modem lines: a device without them (a pty, a network line) gives true.
  virtual bool SetModemLines(bool dtr, bool rts) = 0;

  // What has arrived, without waiting: the number of bytes put in buf (at
  // most max), 0 when nothing is there, -1 when the line is not open or has
  // hung up (the line is then closed).
  virtual std::int64_t Read(char* buf, std::int64_t max) = 0;
  // Writes len bytes; returns when they are out or timeoutMs has passed,
  // with the number of bytes written, or -1 on error or hang-up.
  virtual std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) = 0;
  // Waits at most timeoutMs for bytes to read; true when some are there.
  // Returns at once on a hung-up line (false, and HungUp() then says so).
  virtual bool WaitForBytes(int timeoutMs) = 0;
  // The device went away (unplugged, peer closed). Stays true until Open.
  virtual bool HungUp() const = 0;

  // A network line ignores line settings; the window opens it as a port.
  virtual bool IsNetwork() const { return false; }
  // The device path or URL, for tooltips and messages.
  virtual QString Name() const = 0;
};

// The line for a device path or a URL: "tcp://HOST:PORT" (RTU over TCP),
// "modbus-tcp://HOST:PORT" (Modbus TCP), anything else a serial device.
std::unique_ptr<ByteLine> MakeLine(const QString& deviceOrUrl);
bool IsNetworkName(const QString& deviceOrUrl);

}  // namespace line
