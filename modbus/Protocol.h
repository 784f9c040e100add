#pragma once

// The Modbus RTU facts the tool relies on, each once: function codes, the
// exception bit, the stations, the length of the reply a request asks for,
// the CRC check, the exception codes' meanings, and what a scan makes of a
// reply. Pure functions. The frame facts the line layer needs too live in
// serial/RtuFrame.h and are taken from there.

#include "modbus/Outcome.h"
#include "platform/Bytes.h"
#include "serial/RtuFrame.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace modbus {

using rtu::kExceptionBit;
using rtu::kReadHolding;
using rtu::kReadInput;
using rtu::kWriteMultiple;
using rtu::kWriteSingle;

// Station 0 is the broadcast address: a TAVRIN answers it with its own.
inline constexpr int kBroadcastStation = 0;
inline constexpr int kFirstStation = 1;
inline constexpr int kLastStation = 247;
inline constexpr bool IsStation(int n) { return n >= kFirstStation && n <= kLastStation; }

// An exception reply: station, function with the exception bit, code, CRC.
inline constexpr std::size_t kExceptionReplyLength = 5;

// Exception codes a gateway gives for a station behind it that did not
// answer (0A: no path, 0B: the target did not respond): silence, not a module.
inline constexpr std::uint8_t kGatewayNoPath = 0x0A;
inline constexpr std::uint8_t kGatewayNoResponse = 0x0B;
inline constexpr bool IsGatewaySilence(std::uint8_t code) {
  return code == kGatewayNoPath || code == kGatewayNoResponse;
}

// Length of the normal reply to a request frame (functions 03, 04, 06, 10),
// CRC included; -1 when the request is none of those or too short to say.
int ExpectedReplyLength(const ByteArray& request);

// A write's echo (06 repeats the request's register and value, 10 its
// register and count): the same function and bytes 2 to 5, and the same
// station unless the request went to station 0, which the module answers
// from its own address. The CRC is the caller's to have checked.
bool WriteEchoMatches(const ByteArray& request, const ByteArray& reply);

// True when all bytes of `frame` end in the CRC of the bytes before it.
inline bool FrameCrcOk(const ByteArray& frame) { return rtu::CrcOk(frame.data(), frame.size()); }

// The rule that ends every exchange the tool runs on its own (the RTU
// master, the window's prompt exchanges): the reply to a request is complete
// as soon as its expected length (5 bytes after an exception bit) has come
// with a correct CRC and the request's function. Bytes before the request's
// station are skipped (noise, another station's frame), and so is a damaged
// frame, byte by byte; a request to station 0 takes a reply from any station.
class ReplyCompletion {
 public:
  struct Span {
    std::size_t start = 0;
    std::size_t length = 0;
    bool exception = false;
  };
  // `expectedLength`: ExpectedReplyLength of the request, or the caller's.
  ReplyCompletion(const ByteArray& request, int expectedLength);
  // `bytes`: all that came since the request, the same buffer growing from
  // one call to the next. The complete reply, once it is in.
  std::optional<Span> Find(const std::uint8_t* bytes, std::size_t n);
  // The longest reply it waits for.
  std::size_t NormalLength() const { return normal_; }
  // The same rule at the start of a reception that takes a reply of any
  // station and function (the buttons' cycle, whose settled reply is any
  // frame with a correct CRC): a whole reply of `expectedLength`, or 5 bytes
  // after an exception bit, right at the start; none elsewhere.
  static std::optional<Span> AtStart(const ByteArray& bytes, int expectedLength);

 private:
  std::uint8_t station_ = 0;
  std::uint8_t function_ = 0;
  std::size_t normal_ = kExceptionReplyLength;
  std::size_t start_ = 0;
};

inline bool IsExceptionReply(const ByteArray& reply) { return reply.size() >= 2 && rtu::IsException(reply[1]); }

// A whole exception reply, CRC correct, whose code is a gateway's silence.
inline bool IsGatewaySilenceReply(const ByteArray& reply) {
  return reply.size() == kExceptionReplyLength && IsExceptionReply(reply) && IsGatewaySilence(reply[2]) &&
         FrameCrcOk(reply);
}

// Standard meaning of a Modbus exception code; "未知异常" for others.
QString ExceptionMeaning(std::uint8_t exceptionCode);

// The bytes of the ID reply to a bus scan's request: station, 03, byte
// count 2, the ID, CRC.
inline constexpr std::size_t kScanReplyLength = 7;

// What a bus scan's identity request (function 03, one register) got back:
// Answered (the asked station's hardware ID in `value`), Exception (`value`:
// the code), Gateway (a gateway's 0A / 0B, silence like Silent), Garbled
// (bytes, but no reply of the asked station to this request) or Silent.
struct ScanVerdict {
  Outcome kind = Outcome::Silent;
  int value = 0;
  friend bool operator==(const ScanVerdict&, const ScanVerdict&) = default;
};

// `bytes`: what came after the request to `askedStation`, CRC included;
// empty for silence. A reply from another station (a late one, say) is not
// the asked station's; noise before the station's whole reply is skipped,
// as ReplyCompletion skips it.
ScanVerdict ClassifyScanReply(int askedStation, const ByteArray& bytes);

}  // namespace modbus
