#include "config/FrameAccess.h"

#include "modbus/Codec.h"
#include "modbus/Protocol.h"

#include <algorithm>

namespace config {

namespace {

void Put16(ByteArray& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

}  // namespace

ByteArray ReadFrame(int station, std::uint16_t reg, std::uint16_t count) {
  ByteArray f{static_cast<std::uint8_t>(station), modbus::kReadHolding};
  Put16(f, reg);
  Put16(f, count);
  AppendCrc(f);
  return f;
}

ByteArray WriteFrame(int station, std::uint16_t reg, const std::vector<std::uint16_t>& words) {
  ByteArray f{static_cast<std::uint8_t>(station), words.size() == 1 ? modbus::kWriteSingle : modbus::kWriteMultiple};
  Put16(f, reg);
  if (words.size() != 1) {
    Put16(f, static_cast<std::uint16_t>(words.size()));
    f.push_back(static_cast<std::uint8_t>(2 * words.size()));
  }
  for (const std::uint16_t w : words) Put16(f, w);
  AppendCrc(f);
  return f;
}

AccessReply ReplyOf(const ByteArray& request, const FrameReply& reply) {
  AccessReply r;
  const ByteArray& b = reply.bytes;
  if (reply.status == FrameReply::Status::NoAnswer || request.size() < 6 || !modbus::FrameCrcOk(b)) return r;
  if (modbus::IsExceptionReply(b)) {
    // A gateway's word that nothing answered behind it is silence.
    if (b.size() != modbus::kExceptionReplyLength || modbus::IsGatewaySilence(b[2])) return r;
    r.outcome = Outcome::Exception;
    r.station = b[0];
    r.exceptionCode = b[2];
    return r;
  }
  if (b[1] != request[1] || static_cast<int>(b.size()) != modbus::ExpectedReplyLength(request)) return r;
  if (request[1] == modbus::kReadHolding) {
    const std::size_t count = std::size_t(request[4]) << 8 | request[5];
    if (b[2] != 2 * count) return r;
    for (std::size_t i = 0; i < count; ++i)
      r.words.push_back(static_cast<std::uint16_t>(b[3 + 2 * i] << 8 | b[4 + 2 * i]));
  } else if (!std::equal(b.begin() + 2, b.begin() + 6, request.begin() + 2)) {
    return r;
  }
  r.outcome = Outcome::Answered;
  r.station = b[0];
  return r;
}

void FrameAccess::Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) {
  const ByteArray frame = ReadFrame(station, reg, count);
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), 0)));
}

void FrameAccess::Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
                       Done done) {
  const ByteArray frame = ReadFrame(station, reg, count);
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), std::max(1, waitMs))));
}

void FrameAccess::Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
                        Done done) {
  const ByteArray frame = WriteFrame(station, reg, words);
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), 0)));
}

}  // namespace config
