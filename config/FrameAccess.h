#pragma once

// ModuleAccess over a blocking RTU master: each request is one frame out and
// its reply (or none) back, before Read or Write returns. The command line
// hands it its master's exchange; the frames and their replies are checked here.

#include "config/ModuleAccess.h"
#include "platform/Bytes.h"

#include <functional>

namespace config {

struct FrameReply {
  enum class Status : std::uint8_t { Ok, Exception, NoAnswer };
  Status status = Status::NoAnswer;
  ByteArray bytes;  // the whole reply, CRC included (Ok, Exception)
};

// Function 03 and 06 / 0x10 request frames, CRC appended.
ByteArray ReadFrame(int station, std::uint16_t reg, std::uint16_t count);
ByteArray WriteFrame(int station, std::uint16_t reg, const std::vector<std::uint16_t>& words);

// What a reply to `request` says: a read's words when its byte count fits,
// a write's echo when it repeats the request's register and value (06) or
// register and count (0x10); any other reply is no valid answer.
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
