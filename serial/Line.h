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
#include <functional>
#include <memory>
#include <optional>

namespace line {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, Hardware, Software };

struct Settings {
  std::int32_t baud = 9600;
  int dataBits = 8;  // 5 to 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  FlowControl flow = FlowControl::None;
  bool operator==(const Settings&) const = default;
};

// What a USB serial adapter may hold received bytes back before the host
// sees them: FTDI's latency timer (and most clones') defaults to 16 ms, the
// adapter sending a part-filled USB packet only when it runs out. A reply's
// first byte can reach the tool that much after it came off the line.
inline constexpr int kAdapterLatencyMs = 16;

enum class OpenFailure {
  None,
  NoSuchDevice,  // nothing at that path, or a host that does not exist
  AccessDenied,  // the device exists but this user may not open it
  Busy,          // in use by another program (or a lock file)
  Refused,       // a network peer refused or could not be reached in time
  StaleLock,     // a lock file left by a process that no longer runs, which this user cannot remove
  BadSettings,   // opened, but the device refuses the settings asked for (callers that open and configure at once)
  Other,
};

struct OpenResult {
  OpenFailure failure = OpenFailure::None;
  // The system's reason, for a message (empty on success).
  QString reason;
  bool ok() const { return failure == OpenFailure::None; }
};

// What a line holds in this process that nobody has read yet, at most: many
// times the longest frame, and more than a second at the fastest rate. Past
// it the system holds the rest (a pty's writer or a TCP peer then waits), so a
// flood cannot grow the tool's memory.
constexpr std::int64_t kReadBufferBytes = 64 * 1024;

// The command that gives a user the right to open serial devices: one
// definition for the window and the command line.
QString DialoutHint();
// The command line's words for a device this user may not open.
QString AccessDeniedText(const QString& device);
// The window's note under "no port" for devices found but refused (a list
// of their names, already joined).
QString DeniedDevicesNote(const QString& devices);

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
  // open (ErrorString then says why); a device that fails while being set
  // up is treated as hung up. A network line accepts every setting and
  // ignores it.
  virtual bool Configure(const Settings& settings) = 0;
  // The line's settings as they stand: after Open the device's own.
  virtual Settings CurrentSettings() const = 0;
  // Modem lines; a line given no value is left as it is. A device without
  // them (a pty, a network line) gives true.
  virtual bool SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) = 0;

  // What has arrived, without waiting: the number of bytes put in buf (at
  // most max), 0 when nothing is there, -1 when the line is not open, has
  // failed, or has hung up (the line is then closed).
  virtual std::int64_t Read(char* buf, std::int64_t max) = 0;
  // Writes len bytes; returns when they are out or timeoutMs has passed,
  // with the number of bytes written, or -1 on error or hang-up.
  virtual std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) = 0;
  // Waits at most timeoutMs for bytes to read; true when some are there.
  // Returns at once on a hung-up line (false, and HungUp() then says so).
  virtual bool WaitForBytes(int timeoutMs) = 0;
  // The device went away (unplugged, peer closed). Stays true until Open.
  virtual bool HungUp() const = 0;
  // Received bytes held for Read (and, on a Modbus TCP line, an answer not
  // yet whole): never much over kReadBufferBytes, whatever the peer sends.
  virtual std::int64_t Buffered() const = 0;

  // A network line ignores line settings; the window opens it as a port.
  virtual bool IsNetwork() const { return false; }
  // A network line's far serial line, when the user named its rate (a
  // "?baud=" in the URL): the master then keeps that rate's silences.
  virtual std::optional<std::int32_t> FarLineBaud() const { return std::nullopt; }
  // How long the device may hold received bytes back (see
  // kAdapterLatencyMs); 0 where nothing stands between the line and the
  // tool (a pty). Unknown devices and network lines count as an adapter.
  virtual int ReceiveLatencyMs() const { return kAdapterLatencyMs; }
  // The device path or URL, for tooltips and messages.
  virtual QString Name() const = 0;
  // The system's reason for the last call that failed.
  virtual QString ErrorString() const = 0;
  // Polled during a long wait inside Open (a network connect): when it says
  // so, Open gives up at once with OpenFailure::Other. Empty: never.
  virtual void SetInterrupt(std::function<bool()> interrupted) { (void)interrupted; }
  // Called from the thread's event loop when bytes have come, so that a
  // reader waiting for a reply need not wait for its next poll. It may be
  // called from within Read or WaitForBytes: post, never read, from there.
  // Empty: none. A line that cannot tell leaves its reader to poll.
  virtual void SetArrival(std::function<void()> arrived) { (void)arrived; }

  // Two-wire RS-485 direction by the driver (Linux TIOCSRS485): RTS at
  // `rtsHighWhileSending` while a frame goes out, back `delayAfterMs` after
  // its last bit. False where the driver or the device has no such mode.
  virtual bool SetDriverDirection(bool rtsHighWhileSending, int delayAfterMs) {
    (void)rtsHighWhileSending;
    (void)delayAfterMs;
    return false;
  }
  // Blocks until what was written has left the device; true at once where
  // nothing stands between (a pty, a network line).
  virtual bool Drain() { return true; }
  // True when SetArrival's callback comes for every arrival, so that a
  // reader may sleep until it (or its own time-out) instead of polling.
  virtual bool TellsArrival() const { return false; }
};

// The line for a device path or a URL: "tcp://HOST:PORT" (RTU over TCP),
// "modbus-tcp://HOST:PORT" (Modbus TCP), anything else a serial device.
std::unique_ptr<ByteLine> MakeLine(const QString& deviceOrUrl);
bool IsNetworkName(const QString& deviceOrUrl);

}  // namespace line
