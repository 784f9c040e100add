#pragma once

// ModuleAccess over a blocking RTU master: each request is one frame out and
// its reply (or none) back, before Read or Write returns. The command line
// hands it its master's exchange; the frames and their replies are checked here.

#include "config/ModuleAccess.h"
#include "modbus/Outcome.h"
#include "platform/Bytes.h"

#include <functional>

namespace config {

// What a master made of one exchange.
using FrameReply = modbus::Reply;

// Function 03 and 06 / 0x10 request frames, CRC appended.
ByteArray ReadFrame(int station, std::uint16_t reg, std::uint16_t count);
ByteArray WriteFrame(int station, std::uint16_t reg, const std::vector<std::uint16_t>& words);

// What a reply to `request` says: a read's words when its byte count fits,
// a write's echo as modbus::WriteEchoMatches takes it; any other reply is
// Garbled, a gateway's 0A / 0B Gateway, and a reply the master did not get
// keeps the master's outcome; when its bytes hold a whole reply to the request
// from another station, that station is named (`otherStation`).
AccessReply ReplyOf(const ByteArray& request, const FrameReply& reply);

class FrameAccess final : public ModuleAccess {
 public:
  // Sends `frame` at `line` and returns its reply; `expectedLength` is the
  // length of a normal reply.
  using Transact = std::function<FrameReply(const LineParams& line, const ByteArray& frame, int expectedLength)>;
  // The same with a wait of its own for the reply to begin (0: the master's).
  using TimedTransact =
      std::function<FrameReply(const LineParams& line, const ByteArray& frame, int expectedLength, int waitMs)>;
  explicit FrameAccess(Transact transact)
      : transact_(
            [t = std::move(transact)](const LineParams& l, const ByteArray& f, int n, int) { return t(l, f, n); }) {}
  explicit FrameAccess(TimedTransact transact) : transact_(std::move(transact)) {}

  void Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override;
  void Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
            Done done) override;
  void Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override;

 private:
  TimedTransact transact_;
};

}  // namespace config
