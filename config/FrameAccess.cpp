/*
 * Carries out register reads and writes as single Modbus exchanges. Read, Look and Write each
 * build a frame, pass it to transact_ with the reply length to expect, and hand ReplyOf's verdict
 * to `done` before they return. ReplyOf takes words or an echo only from bytes that pass its
 * checks. Where the master got no reply, it has OtherStation search the bytes, and that in turn
 * puts each candidate through ReplyOf.
 */
#include "config/FrameAccess.h"

#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "modbus/Request.h"

#include <algorithm>

namespace config {

namespace {

// The station of a whole reply to `request` among `bytes` that came from
// another station than the one asked; -1 when there is none.
int OtherStation(const ByteArray& request, const ByteArray& bytes) {
  ByteArray anyStation = request;
  anyStation[0] = modbus::kBroadcastStation;
  for (std::size_t from = 0; from < bytes.size();) {
    modbus::ReplyCompletion completion(anyStation, modbus::ExpectedReplyLength(request));
    const auto span = completion.Find(bytes.data() + from, bytes.size() - from);
    if (!span) return -1;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from + span->start);
    const ByteArray one(begin, begin + static_cast<std::ptrdiff_t>(span->length));
    // The candidate is judged as if its own station had been asked, so it must fit the request in
    // everything but the address.
    ByteArray asked = request;
    asked[0] = one[0];
    const FrameReply as{modbus::OutcomeOfReply(one), one};
    if (one[0] != request[0] && modbus::IsStation(one[0]) && modbus::Replied(ReplyOf(asked, as).outcome))
      return one[0];
    // Moves one byte past the candidate's start, not past its end, since a chance match may
    // overlap the real reply: a start of 2 and a length of 7 resume at 3, not 9.
    from += span->start + 1;
  }
  return -1;
}

}  // namespace

// The station must fit a byte: the cast would turn 300 into 44.
ByteArray ReadFrame(int station, std::uint16_t reg, std::uint16_t count) {
  return modbus::Frame(modbus::ReadRequest(static_cast<std::uint8_t>(station), reg, count));
}

ByteArray WriteFrame(int station, std::uint16_t reg, const std::vector<std::uint16_t>& words) {
  return modbus::Frame(modbus::WriteRequest(static_cast<std::uint8_t>(station), reg, words));
}

AccessReply ReplyOf(const ByteArray& request, const FrameReply& reply) {
  AccessReply r;
  const ByteArray& b = reply.bytes;
  r.outcome = reply.outcome;
  // A Gateway outcome goes on to the checks below, because its bytes hold an exception reply to
  // decode.
  if (!modbus::Replied(reply.outcome) && reply.outcome != Outcome::Gateway) {
    // No reply of the station asked; what came may be another station's whole one.
    if (!b.empty() && request.size() >= 6 && request[0] != modbus::kBroadcastStation)
      r.otherStation = OtherStation(request, b);
    return r;
  }
  if (b.empty()) {
    // Bytes the master took for a reply are the one sign there was one.
    r.outcome = Outcome::Silent;
    return r;
  }
  // Garbled stands until a check below replaces it, so each early return reports it. Six request
  // bytes are needed because the count is read from bytes 4 and 5.
  r.outcome = Outcome::Garbled;
  if (request.size() < 6 || !modbus::FrameCrcOk(b)) return r;
  if (modbus::IsExceptionReply(b)) {
    if (b.size() != modbus::kExceptionReplyLength) return r;
    // A gateway's word that nothing answered behind it is silence.
    r.outcome = modbus::OutcomeOfReply(b);
    r.exceptionCode = b[2];
    // A gateway's exception leaves the station unset, as the module itself did not speak.
    if (r.outcome == Outcome::Exception) r.station = b[0];
    return r;
  }
  if (b[1] != request[1] || static_cast<int>(b.size()) != modbus::ExpectedReplyLength(request)) return r;
  if (request[1] == modbus::kReadHolding) {
    // Registers travel high byte first: bytes 00 02 ask for two, so b[2] must be 4 and the data
    // fill b[3] to b[6].
    const std::size_t count = std::size_t(request[4]) << 8 | request[5];
    if (b[2] != 2 * count) return r;
    for (std::size_t i = 0; i < count; ++i)
      r.words.push_back(static_cast<std::uint16_t>(b[3 + 2 * i] << 8 | b[4 + 2 * i]));
  } else if (!modbus::WriteEchoMatches(request, b)) {
    return r;
  }
  r.outcome = Outcome::Answered;
  r.station = b[0];
  return r;
}

void FrameAccess::Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) {
  const ByteArray frame = ReadFrame(station, reg, count);
  // The last argument, 0, leaves the wait to the master.
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), 0)));
}

void FrameAccess::Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
                       Done done) {
  const ByteArray frame = ReadFrame(station, reg, count);
  // At least 1 ms, since 0 would select the master's own wait. A FrameAccess built from a plain
  // Transact ignores this value.
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), std::max(1, waitMs))));
}

void FrameAccess::Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
                        Done done) {
  const ByteArray frame = WriteFrame(station, reg, words);
  // Answered here means that the echo matched this frame; the reply's words stay empty.
  done(ReplyOf(frame, transact_(line, frame, modbus::ExpectedReplyLength(frame), 0)));
}

}  // namespace config
