#pragma once

// A two-wire RS-485 line as the tool sees it through a plain adapter: one
// pair carries both directions, so an adapter without automatic direction
// control either hears every byte it sends (the echo) or needs RTS to turn
// its driver on while it sends. Wrapped around any ByteLine, below the sio_*
// facade and the command line's master alike, so that every exchange path
// gets the same handling.

#include "serial/Line.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace line {

enum class RtsControl {
  Off,   // RTS left to the caller (cComm raises it, as for any line)
  Up,    // RTS high while a frame goes out, low otherwise
  Down,  // RTS low while a frame goes out, high otherwise
};

struct TwoWire {
  // Drop the frame just sent when it comes back ahead of the reply.
  bool echo = false;
  RtsControl rts = RtsControl::Off;
  // How long RTS stays at its sending level after the last bit.
  int rtsDelayMs = 0;
  bool operator==(const TwoWire&) const = default;
};
inline constexpr int kMaxRtsDelayMs = 1000;

// What the line saw of the frame it sent last.
enum class EchoSeen {
  None,       // nothing to say
  Echoed,     // without echo suppression: the frame came back ahead of the reply
  WrongEcho,  // with echo suppression: what came back first was not the frame sent
};

// "up", "down", "off" (either case); nothing for any other word.
std::optional<RtsControl> ParseRtsControl(const QString& word);
QString RtsControlWord(RtsControl rts);
// "echo=1,rts=up,delay=5", as the settings store keeps it, and back; what
// the text does not say, or says wrongly, is off.
QString TwoWireText(const TwoWire& t);
TwoWire TwoWireFromText(const QString& text);

// A line that echoes or steers RTS as `options` say, on `inner`. With echo
// off it still watches for an echo, so that a user can be told; the echo of a
// read, which no reply can be mistaken for, is cut out then too. `noticed` is called from Read whenever a frame is judged
// Echoed or WrongEcho (empty: nobody is told).
class TwoWireLine final : public ByteLine {
 public:
  TwoWireLine(std::unique_ptr<ByteLine> inner, TwoWire options, std::function<void(EchoSeen)> noticed = {});

  OpenResult Open() override;
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool Configure(const Settings& settings) override { return inner_->Configure(settings); }
  Settings CurrentSettings() const override { return inner_->CurrentSettings(); }
  // Under RTS control RTS is this line's: only DTR goes through.
  bool SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) override;
  std::int64_t Read(char* buf, std::int64_t max) override;
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override;
  bool WaitForBytes(int timeoutMs) override { return !out_.empty() || inner_->WaitForBytes(timeoutMs); }
  bool HungUp() const override { return inner_->HungUp(); }
  std::int64_t Buffered() const override {
    // Held while the echo is looked for; a watched copy is no extra.
    const bool held = phase_ == Phase::Echo || phase_ == Phase::Hold;
    return inner_->Buffered() + static_cast<std::int64_t>(out_.size() + (held ? pending_.size() : 0));
  }
  bool IsNetwork() const override { return inner_->IsNetwork(); }
  std::optional<std::int32_t> FarLineBaud() const override { return inner_->FarLineBaud(); }
  int ReceiveLatencyMs() const override { return inner_->ReceiveLatencyMs(); }
  QString Name() const override { return inner_->Name(); }
  QString ErrorString() const override { return inner_->ErrorString(); }
  void SetInterrupt(std::function<bool()> interrupted) override { inner_->SetInterrupt(std::move(interrupted)); }
  void SetArrival(std::function<void()> arrived) override { inner_->SetArrival(std::move(arrived)); }
  bool TellsArrival() const override { return inner_->TellsArrival(); }
  bool SetDriverDirection(bool rtsHighWhileSending, int delayAfterMs) override {
    return inner_->SetDriverDirection(rtsHighWhileSending, delayAfterMs);
  }
  bool Drain() override { return inner_->Drain(); }

  const TwoWire& Options() const { return options_; }
  // The verdict on the frame sent last; None again at the next write.
  EchoSeen LastEcho() const { return seen_; }
  // True when the driver steers RTS (TIOCSRS485), false when this line does.
  bool DriverDirection() const { return driverDirection_; }

 private:
  enum class Phase {
    Idle,     // nothing sent yet
    Echo,     // suppressing: matching the echo of `sent_`
    Reply,    // suppressing: echo gone, the reply passes
    Fault,    // suppressing: a wrong echo, everything dropped until the next write
    Hold,     // not suppressing, a read or multiple write: a whole echo is cut out, told
    Watch,    // not suppressing, a single write: comparing what comes with `sent_`
    Watched,  // not suppressing: judged, bytes pass
  };
  void Judge(EchoSeen seen);
  void Watch(const char* buf, std::int64_t n);
  void Suppress();
  void Hold();
  bool ManualRts() const { return options_.rts != RtsControl::Off && !driverDirection_; }

  std::unique_ptr<ByteLine> inner_;
  TwoWire options_;
  std::function<void(EchoSeen)> noticed_;
  Phase phase_ = Phase::Idle;
  EchoSeen seen_ = EchoSeen::None;
  bool driverDirection_ = false;
  std::uint8_t sent_[260] = {};
  std::size_t sentLength_ = 0;
  std::size_t matched_ = 0;          // watching: bytes compared
  std::vector<std::uint8_t> pending_;  // suppressing: received, not yet judged
  std::vector<std::uint8_t> out_;      // judged, for Read
};

}  // namespace line
