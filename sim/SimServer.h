#pragma once

// The simulated module on a serial line, served on a thread of its own.
//
// Start() creates a pseudo-terminal and serves its master side; the tool opens
// the slave side, whose path Start() returns. The module answers only while
// that side is set to the module's rate, parity and stop bits (it reads them
// from the master side), as a wrong rate on a real line gives garbage. A
// request ends as soon as it is complete, anything else at a pause (see
// RtuFramer). A pty delivers a request at once, so the reply is held back
// until the request, the module's 3.5-character silence and the reply itself
// would have passed on a real line, plus the reply delay, and then written at
// once. StartOnDevice() serves a real serial device instead, set to the
// module's line settings; there the line itself takes its time. Paced
// delivery (SimOptions::delivery) writes the reply byte by byte instead, each
// when it would have passed. StartTcp()
// serves TCP clients, several at once, with RTU frames as they are or with
// Modbus TCP's framing; they share the one line, an exchange at a time.
//
// The line holds one module, several (each at its own station), or a bench of
// modules one after another (see ModuleBus).
//
// The thread sleeps in blocking waits: while nobody has the pty open it is
// woken by the open itself (inotify), with a bound.
//
// Everything here may be called from any thread; the listener runs on the
// server's thread.

#include "sim/Mbap.h"
#include "sim/ModuleBus.h"
#include "sim/RtuFramer.h"
#include "sim/RtuResponder.h"
#include "sim/SimulatedModule.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct SimOptions {
  ModuleOptions module;             // the module; the first of a bus; the pattern of a bench
  std::vector<ModuleOptions> more;  // further modules on the same line
  BenchOptions bench;
  int replyDelayMs = 0;
  // A two-wire line whose adapter hears itself: every byte received goes
  // straight back, ahead of any reply (pty and device lines, not TCP).
  bool echo = false;
  // Hold each reply back by the time its request, the module's silence and itself take on the line.
  bool emulateLineTime = true;
  // How a reply reaches the tool on a pty or a socket: whole when its last
  // byte would have passed (as through a USB adapter's latency timer), or
  // byte by byte at the line's pace (as a UART hands them over).
  enum class Delivery : std::uint8_t { AtEnd, Paced };
  Delivery delivery = Delivery::AtEnd;
  // After a restart (or a reset) a module answers nothing for this long, as a
  // real one boots.
  int restartMs = 0;
  // Replies sent with a spoilt CRC: with this probability, and/or every Nth (0 = never).
  double noiseProbability = 0.0;
  unsigned noiseEveryNth = 0;
  std::uint32_t noiseSeed = 1;
};

struct Exchange {
  enum class Kind {
    Request,  // a frame received
    Reply,    // a reply written (note: "spoilt CRC", "port closed, reply lost")
    Ignored,  // no reply, note says why
    Event,    // the module changed its line settings or address; a client came or went
  };
  std::chrono::system_clock::time_point at;
  Kind kind = Kind::Request;
  Bytes bytes;
  std::string note;
};

struct ServerStats {
  unsigned frames = 0;
  unsigned lineMismatches = 0;  // not answered: the other side's line settings differ
  unsigned notAnswered = 0;     // not answered: CRC, station, length
  unsigned replies = 0;
  unsigned spoilt = 0;
  unsigned garbageRuns = 0;  // runs longer than any request, dropped
  std::uint64_t garbageBytes = 0;
  unsigned clients = 0;  // TCP connections served
  unsigned dropped = 0;  // TCP clients dropped: flooding, not reading, not Modbus TCP
};

// TCP clients served at once; one more is refused.
inline constexpr std::size_t kMaxClients = 8;
// Requests a client may have waiting for the line: a master waits for its
// answer, so more than this is a flood, and the client is dropped.
inline constexpr std::size_t kMaxWaitingRequests = 16;
// Replies a client has not read: the most kept, and for how long.
inline constexpr std::size_t kMaxUnreadBytes = 16384;
inline constexpr std::chrono::milliseconds kMaxUnreadAge{1000};

class SimServer {
 public:
  explicit SimServer(SimOptions options = {}, Clock clock = SteadyClock());
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Creates the pseudo-terminal (its slave side set to the module's line
  // settings, raw) and starts serving. Returns the slave side's path, or "" when
  // it failed (Error() says why). Starting counts as the module's power-up.
  std::string Start();
  // Serves a real serial device instead; false when it cannot be opened or set.
  bool StartOnDevice(const std::string& path);
  // Listens on host:port (port 0: any free one) and serves up to kMaxClients
  // clients at once; one more is closed at once. A client with more than
  // kMaxWaitingRequests requests waiting, or replies unread for
  // kMaxUnreadAge or beyond kMaxUnreadBytes, is dropped. False when the address cannot be had. Path() is then the URL
  // the tool opens: tcp://HOST:PORT, or modbus-tcp://HOST:PORT with `modbusTcp`.
  bool StartTcp(const std::string& host, std::uint16_t port, bool modbusTcp);
  // Ends the thread and closes the line; returns at once when not running.
  void Stop();

  bool Running() const { return thread_.joinable(); }
  // What the tool opens: the pty's slave side, the device, or the URL.
  std::string Path() const;
  std::string Error() const;

  // Set before Start().
  void SetListener(std::function<void(const Exchange&)> listener) { listener_ = std::move(listener); }

  // These views show the first module of a bus, the present one of a bench.
  CommSettings ActiveComm() const;
  CommSettings ConfiguredComm() const;
  // What the register holds now; nothing when the module does not hold it.
  std::optional<std::uint16_t> Register(std::uint16_t address) const;
  void SetTemperature(int ch, double celsius);
  ServerStats Stats() const;

  // Runs f on the module under the server's lock; f must not block.
  template <class F>
  auto WithModule(F&& f) {
    std::lock_guard lock(mutex_);
    return f(bus_.Front());
  }
  // The same on module `index` of the bus or bench (0 .. ModuleCount() - 1).
  template <class F>
  auto WithModule(std::size_t index, F&& f) {
    std::lock_guard lock(mutex_);
    return f(bus_.At(index));
  }
  std::size_t ModuleCount() const;

 private:
  enum class LineKind { Pty, Device, RtuTcp, ModbusTcp };

  // The other side: the pty or device, or one TCP client.
  struct Peer {
    explicit Peer(int descriptor, Duration silence) : fd(descriptor), framer(silence) {}
    int fd = -1;
    std::string who;  // TCP: the client's address
    RtuFramer framer;
    MbapReader mbap;
    Bytes unread;  // TCP: replies the client has not taken yet
    SteadyTime unreadSince{};
    std::string drop;  // TCP: why it is to be dropped
  };

  bool Begin(int fd, LineKind kind, const std::string& path);
  void Run();
  bool Tcp() const { return kind_ == LineKind::RtuTcp || kind_ == LineKind::ModbusTcp; }
  bool ServeOne(Peer& peer);
  bool ReadSome(Peer& peer);
  void Accept();
  void DropClients();
  void BenchEvents();
  std::optional<SteadyTime> BenchDeadline();
  void Serve(Peer& peer, const Received& received);
  void HandleFrame(Peer& peer, const Bytes& logged, const Bytes& frame, const Received& timing,
                   std::optional<std::uint16_t> transaction);
  bool Spoil();
  // Waits until `until`, unless Stop() comes first; false when stopping.
  bool PauseUntil(SteadyTime until);
  bool PeerClosed(const Peer& peer) const;
  bool WriteAll(Peer& peer, const Bytes& bytes);
  // Byte by byte, the first at `first`, each next a byte's time later.
  bool WritePaced(Peer& peer, const Bytes& bytes, SteadyTime first, Duration byte);
  void Flush(Peer& peer);
  void Notify(Exchange::Kind kind, Bytes bytes, std::string note);
  void Fail(std::string error);
  void Count(unsigned ServerStats::*field);

  SimOptions options_;
  mutable std::mutex mutex_;
  ModuleBus bus_;
  RtuResponder responder_;
  ServerStats stats_;
  std::mt19937 noise_;
  std::function<void(const Exchange&)> listener_;
  std::string path_;
  std::string error_;
  LineKind kind_ = LineKind::Pty;
  std::vector<std::unique_ptr<Peer>> peers_;  // the line, or the TCP clients
  // By hardware ID: restarted, silent until then.
  std::map<std::uint16_t, SteadyTime> booting_;
  int listen_ = -1;     // TCP: the listening socket
  int openWatch_ = -1;  // pty: inotify on the slave side's opening
  bool peerAway_ = false;  // pty, device: nobody there
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
