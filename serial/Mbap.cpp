/*
 * Translates between RTU frames and Modbus TCP ADUs in both directions. A request is checked and
 * rewrapped by RequestAdu; its transaction number goes to AnswerReader::Expect, Feed then cuts the
 * received stream and turns the matching answer into an RTU frame, and Take hands out the bytes.
 */
#include "serial/Mbap.h"

#include "serial/RtuFrame.h"

#include <algorithm>

namespace line::mbap {
namespace {

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

std::optional<ByteArray> RequestAdu(const std::uint8_t* rtu, std::size_t count, std::uint16_t transaction) {
  ByteArray adu;
  if (!RequestAdu(rtu, count, transaction, adu)) return std::nullopt;
  return adu;
}

bool RequestAdu(const std::uint8_t* rtu, std::size_t count, std::uint16_t transaction, ByteArray& adu) {
  // The test for 4 comes first, so that count - 2 cannot wrap below zero. A refused frame leaves
  // adu untouched.
  if (!rtu || count < 4 || count - 2 > kMaxLength) return false;
  if (!rtu::CrcOk(rtu, count)) return false;
  // An 8-byte RTU request gives length 6 and an ADU of 6 + 6 = 12 bytes.
  const std::size_t length = count - 2;  // unit id and PDU
  adu.clear();
  adu.reserve(6 + length);
  adu.push_back(static_cast<std::uint8_t>(transaction >> 8));
  adu.push_back(static_cast<std::uint8_t>(transaction & 0xFF));
  adu.push_back(0);
  adu.push_back(0);
  adu.push_back(static_cast<std::uint8_t>(length >> 8));
  adu.push_back(static_cast<std::uint8_t>(length & 0xFF));
  adu.insert(adu.end(), rtu, rtu + length);
  return true;
}

bool LooksLikeAdu(const std::uint8_t* bytes, std::size_t count) {
  // The size test must come first, as it covers the header bytes read after it. Bytes beyond the
  // ADU are allowed.
  if (count < kHeaderSize + 1 || bytes[2] != 0 || bytes[3] != 0) return false;
  const std::size_t length = std::size_t(bytes[4]) << 8 | bytes[5];
  return length >= kMinLength && length <= kMaxLength && count >= 6 + length;
}

bool PduComplete(const std::uint8_t* pdu, std::size_t count) {
  if (!pdu || count < 1) return false;
  const std::size_t whole = rtu::ReplyPduLength(pdu[0], count >= 2 ? pdu[1] : 0);
  // Equality refuses surplus bytes as well as missing ones.
  return whole == 0 || count == whole;  // an unknown function is taken as it comes
}

ByteArray RtuFrame(std::uint8_t unit, const std::uint8_t* pdu, std::size_t count) {
  ByteArray frame;
  frame.reserve(count + 3);
  frame.push_back(unit);
  frame.insert(frame.end(), pdu, pdu + count);
  // Taken before the CRC bytes are appended, so it covers just the unit id and the PDU.
  const std::uint16_t crc = rtu::Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

std::size_t AnswerReader::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (bytes && count > 0) buffer_.insert(buffer_.end(), bytes, bytes + count);
  // Counts the bytes dealt with; they are erased together after the loop, so h stays valid while
  // an ADU is handled.
  std::size_t used = 0;
  while (buffer_.size() - used >= kHeaderSize) {
    const std::uint8_t* h = buffer_.data() + used;
    const std::uint16_t length = Word(h + 4);
    // Checked before waiting for the body, or a false length would hold up the stream for bytes
    // that may not come.
    if (Word(h + 2) != 0 || length < kMinLength || length > kMaxLength) {
      ++droppedMalformed;
      used = buffer_.size();
      break;
    }
    // The length field starts counting at the unit id, byte 6: length 5 means 11 bytes in all and
    // a PDU of 4.
    const std::size_t whole = 6u + length;
    if (buffer_.size() - used < whole) break;
    const std::uint8_t* pdu = h + kHeaderSize;
    const std::size_t pduSize = length - 1u;
    if (!expected_ || Word(h) != *expected_) {
      ++droppedForeign;
    } else if (!PduComplete(pdu, pduSize)) {
      // The transaction stays awaited here, so a later whole answer with the same id is still
      // accepted.
      ++droppedMalformed;
    } else {
      const ByteArray frame = RtuFrame(h[6], pdu, pduSize);
      ready_.insert(ready_.end(), frame.begin(), frame.end());
      // One answer per request: a repeated one is not a reply to the next.
      expected_.reset();
    }
    used += whole;
  }
  // What remains is less than one ADU, at most 259 bytes.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used));
  return ready_.size();
}

std::size_t AnswerReader::Take(std::uint8_t* out, std::size_t max) {
  // May cut a frame: with 7 bytes ready and max 5, the last 2 wait for the next call.
  const std::size_t n = std::min(max, ready_.size());
  if (n == 0) return 0;
  std::copy_n(ready_.begin(), n, out);
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

void AnswerReader::Clear() {
  buffer_.clear();
  ready_.clear();
  // With nothing awaited, ADUs fed in before the next Expect count as foreign. The drop counters
  // keep their values.
  expected_.reset();
}

}  // namespace line::mbap
