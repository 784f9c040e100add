#include "config/FrameAccess.h"

#include "modbus/Codec.h"

namespace config {

namespace {

void Put16(ByteArray& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

}  // namespace

ByteArray ReadFrame(int station, std::uint16_t reg, std::uint16_t count) {
  ByteArray f{static_cast<std::uint8_t>(station), 0x03};
  Put16(f, reg);
  Put16(f, count);
  AppendCrc(f);
  return f;
}

ByteArray WriteFrame(int station, std::uint16_t reg, const std::vector<std::uint16_t>& words) {
  ByteArray f{static_cast<std::uint8_t>(station), static_cast<std::uint8_t>(words.size() == 1 ? 0x06 : 0x10)};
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
  if (reply.status == FrameReply::Status::NoAnswer || b.size() < 5 || request.size() < 6 || !CheckCRC(b, int(b.size())))
    return r;
  if (reply.status == FrameReply::Status::Exception) {
    r.outcome = Outcome::Exception;
    r.station = b[0];
    r.exceptionCode = b[2];
    return r;
  }
  if (b[1] != request[1]) return r;
  if (request[1] == 0x03) {
    const std::size_t count = std::size_t(request[4]) << 8 | request[5];
    if (b[2] != 2 * count || b.size() != 5 + 2 * count) return r;
    for (std::size_t i = 0; i < count; ++i)
      r.words.push_back(static_cast<std::uint16_t>(b[3 + 2 * i] << 8 | b[4 + 2 * i]));
  } else if (b.size() != 8 || !std::equal(b.begin() + 2, b.begin() + 6, request.begin() + 2)) {
    return r;
  }
  r.outcome = Outcome::Answered;
  r.station = b[0];
  return r;
}

void FrameAccess::Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) {
  const ByteArray frame = ReadFrame(station, reg, count);
  done(ReplyOf(frame, transact_(line, frame, 5 + 2 * count)));
}

void FrameAccess::Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
                        Done done) {
  const ByteArray frame = WriteFrame(station, reg, words);
  done(ReplyOf(frame, transact_(line, frame, 8)));
}

}  // namespace config
