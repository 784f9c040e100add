#pragma once

// The simulated module on a serial line, served on a thread of its own.
//
// Start() creates a pseudo-terminal and serves its master side; the tool opens
// the slave side, whose path Start() returns. The module answers only while
// that side is set to the module's rate, parity and stop bits (it reads them
// from the master side), as a wrong rate on a real line gives garbage. Frames
// are told apart by silence; a reply is held back by the request's and its own
// transmission time at the line's rate plus the reply delay, then written at
// once. StartOnDevice() serves a real serial device instead, set to the
// module's line settings.
//
// Everything here may be called from any thread; the listener runs on the
// server's thread.

#include "sim/RtuResponder.h"
#include "sim/SimulatedModule.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace sim {

struct SimOptions {
  ModuleOptions module;
  int replyDelayMs = 0;
  // Hold each reply back by the time its request and itself take on the line.
  bool emulateLineTime = true;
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
    Event,    // the module changed its line settings or address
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
};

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
  // Ends the thread and closes the line; returns at once when not running.
  void Stop();

  bool Running() const { return thread_.joinable(); }
  // The path the tool opens: the pty's slave side, or the device.
  std::string Path() const;
  std::string Error() const;

  // Set before Start().
  void SetListener(std::function<void(const Exchange&)> listener) { listener_ = std::move(listener); }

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
    return f(module_);
  }

 private:
  bool Begin(int fd, bool pty, const std::string& path);
  void Run();
  void HandleFrame(const Bytes& frame);
  bool Spoil();
  // Waits, unless Stop() comes first; false when stopping.
  bool Pause(int ms);
  bool PeerClosed() const;
  void WriteAll(const Bytes& bytes);
  void Notify(Exchange::Kind kind, Bytes bytes, std::string note);
  void Fail(std::string error);

  SimOptions options_;
  mutable std::mutex mutex_;
  SimulatedModule module_;
  RtuResponder responder_;
  ServerStats stats_;
  std::mt19937 noise_;
  std::function<void(const Exchange&)> listener_;
  std::string path_;
  std::string error_;
  bool pty_ = false;
  int fd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
