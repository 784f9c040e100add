#pragma once

// A blocking Modbus RTU master on a byte line, for every user outside the
// window's cycle (the command line first). Unlike the cycle, which waits for
// 100 ms of silence and a 300 ms settle, it knows how long each reply is and
// returns as soon as the reply (or a 5-byte exception reply) is in with a
// correct CRC; the time-out only ends a silence. Line and clock are injected,
// so it runs on the fake line's virtual clock as well.

#include "modbus/Outcome.h"
#include "platform/Bytes.h"
#include "serial/ExchangeTiming.h"
#include "serial/Line.h"
#include "serial/LineClock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RtuMaster {
 public:
  struct Settings {
    QString device;
    std::int32_t baud = 9600;
    line::Parity parity = line::Parity::None;
    line::StopBits stopBits = line::StopBits::One;
    int timeoutMs = timing::kReplyTimeoutMs;  // silence after the request has left the line, or within a reply
    int retries = 0;                          // further tries after no (valid) reply; never after an exception
    // The user named the rate: on a network line, whose frames the network
    // paces, the silences of this rate are kept all the same (a serial line
    // behind the server). A "?baud=" in the URL does the same.
    bool baudNamed = false;
    // 8 data bits, no flow control: the module's line.
    line::Settings Line() const { return {baud, 8, parity, stopBits, line::FlowControl::None}; }
  };

  // Answered, Exception or Gateway with the whole reply; Garbled or Silent
  // when no complete reply with a correct CRC came; NotOpen without an open
  // line; Interrupted when `interrupted` said so before a reply came.
  struct Reply {
    modbus::Outcome outcome = modbus::Outcome::Silent;
    ByteArray bytes;         // the whole reply, CRC included
    int exceptionCode = 0;   // Exception, Gateway
    ByteArray garbledBytes;  // Garbled: bytes that came but made no valid reply
    // Answered, Exception, Gateway: bytes that came after the request but
    // before its reply (another station's late answer, noise), skipped to find it.
    ByteArray skipped;
    // Bytes that were waiting before the request went out, dropped as no
    // part of its reply (a late answer to an earlier request, say).
    ByteArray stale;
    std::int64_t sentNs = 0;  // on the link's clock, when the request was written
    // When the first byte of `stale` (or else of the reply or garbledBytes)
    // was read; -1: none came.
    std::int64_t firstByteNs = -1;
    // Garbled: bytes came, but no valid reply among them.
    bool Garbled() const { return !garbledBytes.empty(); }
  };

  // The line is made from the device name at the first Open unless given;
  // the clock paces the frames.
  explicit RtuMaster(Settings settings, std::unique_ptr<line::ByteLine> byteLine = nullptr,
                     line::LineClock& clock = line::SteadyClock());
  ~RtuMaster();
  RtuMaster(const RtuMaster&) = delete;
  RtuMaster& operator=(const RtuMaster&) = delete;

  // Opens the line and sets it to the settings; BadSettings when the device
  // refuses them. The reason says why for any failure.
  line::OpenResult Open();
  bool IsOpen() const;
  void Close();

  // Changes the line of an open port (the detector's scan); false when the port refuses.
  bool SetLine(std::int32_t baud, line::Parity parity, line::StopBits stopBits);
  const Settings& CurrentSettings() const { return settings_; }
  line::LineClock& Clock() const { return clock_; }
  // What the open line's device may hold received bytes back (an adapter's latency).
  int ReceiveLatencyMs() const { return line_ ? line_->ReceiveLatencyMs() : line::kAdapterLatencyMs; }

  // Sends `frame` (CRC included) and waits for its reply. The time-out is
  // the wait for its first byte after the request has left the line; once
  // bytes have come, the wait is the time-out after the last one plus the
  // line time of those the reply still lacks, so that a reply begun in time
  // is taken whole. `expectedLength` is
  // the length of a normal reply (modbus::ExpectedReplyLength); bytes before
  // the request's station (noise, another station's frame) are skipped. A
  // request to station 0 takes a reply from any station: the module answers
  // it with its own address, which the reply's first byte tells. The reply
  // stays valid until the next call.
  const Reply& Transact(const ByteArray& frame, int expectedLength);
  // The same with a time-out of its own instead of the settings' one.
  const Reply& Transact(const ByteArray& frame, int expectedLength, int timeoutMs);
  // Sends nothing and takes what comes until `timeoutMs` of silence (at
  // once when nothing is there within it): Silent, or Garbled with the bytes
  // as garbledBytes.
  const Reply& Listen(int timeoutMs);
  // The silence kept before each request: 0 on a network line unless a
  // rate was named for the line behind it.
  std::int64_t GapNanos() const { return gapNs_; }

  // Polled while a reply is awaited, at least every InterruptPollMs; true
  // ends the exchange (Ctrl-C). Empty: never.
  std::function<bool()> interrupted;
  static constexpr int InterruptPollMs = 50;

  // Each frame with a millisecond timestamp and its direction: "TX", "RX", or
  // "RX?" for bytes that made no valid reply.
  std::function<void(const QString& line)> trace;

 private:
  void TransactOnce(const ByteArray& frame, int expectedLength, int timeoutMs);
  void Trace(const char* direction, const std::uint8_t* bytes, std::size_t n);
  void WaitGap();
  void DiscardInput(ByteArray* kept = nullptr);
  void LineChanged();

  Settings settings_;
  std::unique_ptr<line::ByteLine> line_;
  line::LineClock& clock_;
  std::int64_t startNs_ = 0;
  std::int64_t gapNs_ = 0;
  std::int64_t lastFrameEndNs_ = -1;
  // Reused by every exchange, so that polling allocates nothing.
  std::vector<std::uint8_t> rx_;
  Reply reply_;
};
