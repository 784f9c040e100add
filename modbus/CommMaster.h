#pragma once

// The window's RTU master for the exchanges it runs on its own (the bus
// scan, the bus view's rounds, the commissioning run): one request at a time
// on oComm, ended by the shared completion rule (modbus::ReplyCompletion) as
// soon as its reply is whole, or by its time-out, instead of by the 100 ms
// silence and the 300 ms settle of the buttons' cycle. While an exchange is
// under way it reads the port every kPromptPollMs on a timer of its own, and
// at once when the line tells of bytes (cComm::SetArrival), and takes the
// bytes from oComm's reception (cComm::SetSink), so the cycle sees none of
// them; between exchanges the timer stands still, and the window's 50 ms
// poll is all that wakes.
//
// Its caller makes sure the line is free (LiveScheduler: never two exchanges
// at once, a click first).

#include "modbus/Protocol.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/cComm.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CommMaster : public QObject {
  Q_OBJECT
 public:
  // On a line that cannot tell of arrivals, a reply's bytes are seen within
  // this of their coming: 1 ms wake-ups only while an exchange is under way.
  // A line that tells (SerialLibrary::Pace::tellsArrival) wakes the master
  // itself, whose timer then rings only at the exchange's deadline.
  static constexpr int kPromptPollMs = 1;
  // Two tick counts a millisecond apart may lie nearly two apart or hardly
  // any: a wait counted in ticks takes one more, so that it is never short.
  static constexpr int kTickSlackMs = 1;

  // Answered, Exception or Gateway with the whole reply; Garbled or Silent
  // when none came in time; NotOpen when the port was closed before or
  // during the exchange.
  struct Result {
    modbus::Outcome outcome = modbus::Outcome::Silent;
    std::uint8_t exceptionCode = 0;  // Exception, Gateway
    ByteArray reply;                 // Answered, Exception, Gateway: the whole reply, CRC included
    ByteArray before;                // came before the request went out (a late answer to an earlier one)
    ByteArray during;                // all that came after it, until the end
    std::uint32_t sentTick = 0;
    std::uint32_t endTick = 0;
    // When the first byte of `before` (or else of `during`) was seen.
    std::optional<std::uint32_t> firstByteTick;
  };
  using Done = std::function<void(const Result&)>;

  CommMaster(cComm& oComm, TimerFactory& timers, TickCounter& ticks, QObject* parent = nullptr);
  ~CommMaster() override;

  // Sends `frame` (CRC included) once the 3.5-character silence since the
  // last frame has passed (none on a network line unless a rate was named
  // for the line behind it), and calls `done` once, when the reply is
  // complete or `timeoutMs` of silence have followed the request's wire time
  // or the last byte, and at the latest once a reply begun within that wait
  // would have been whole: its line time and `timeoutMs` more. An exchange
  // already under way is abandoned.
  void Transact(const ByteArray& frame, int expectedLength, int timeoutMs, Done done);
  // Sends nothing; takes what comes until `timeoutMs` of silence (Silent, or Garbled
  // with what came in `during`).
  void Listen(int timeoutMs, Done done);
  bool Busy() const { return state_ != State::Idle; }
  // The port it runs on (its settings and pace, for the waits).
  const cComm& Comm() const { return oComm_; }
  // Ends the exchange under way without calling its `done`.
  void Abandon();

  // The ticks that must lie between the line's last frame and a request on
  // the open port: the 3.5-character silence rounded up, and the slack. A
  // request made from the `done` of a reply waits the silence alone.
  int GapMs() const;

 private:
  enum class State : std::uint8_t { Idle, Gap, Awaiting };
  void Begin(int timeoutMs, Done done);
  void Send();
  void Tick();
  void Arrived();
  void Finish(modbus::Outcome outcome);
  // Sets the timer of an exchange under way: its next poll, or its deadline
  // on a line that tells of arrivals.
  void ArmAwait();
  // What Finish and Abandon share: the port's polling and reception go back
  // to the window's cycle.
  void Release();
  std::uint32_t Now() const { return ticks_.GetTickCount(); }

  cComm& oComm_;
  TickCounter& ticks_;
  std::unique_ptr<WindowTimer> timer_;
  State state_ = State::Idle;
  ByteArray frame_;
  std::optional<modbus::ReplyCompletion> completion_;
  int timeoutMs_ = 0;
  std::uint32_t deadline_ = 0;      // a tick count; compared by differences
  std::uint32_t lastDeadline_ = 0;  // however long bytes keep coming
  std::uint32_t lastFrameEnd_ = 0;
  std::uint32_t lastByte_ = 0;  // of the exchange under way: its last byte, or its request's end
  std::size_t seen_ = 0;        // of result_.during, at the last tick
  bool lastFrameKnown_ = false;
  bool endingNow_ = false;   // within the `done` of a reply seen this moment
  bool lookPosted_ = false;  // a look at the port, asked for by the line's news of bytes
  bool told_ = false;        // the line tells of arrivals: no polling
  Result result_;
  Done done_;
};
