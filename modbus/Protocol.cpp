#include "modbus/Protocol.h"

#include <QCoreApplication>

#include <algorithm>

namespace modbus {

int ExpectedReplyLength(const ByteArray& request) {
  if (request.size() < 2) return -1;
  std::size_t byteCount = 0;
  if (request[1] == kReadHolding || request[1] == kReadInput) {
    if (request.size() < 6) return -1;
    byteCount = 2 * std::size_t((request[4] << 8) | request[5]);  // two bytes per register
  } else if (rtu::IsException(request[1])) {
    return -1;
  }
  const std::size_t pdu = rtu::ReplyPduLength(request[1], byteCount);
  return pdu == 0 ? -1 : static_cast<int>(rtu::kFrameOverhead + pdu);
}

bool WriteEchoMatches(const ByteArray& request, const ByteArray& reply) {
  if (request.size() < 6 || reply.size() < 6) return false;
  if (request[0] != kBroadcastStation && reply[0] != request[0]) return false;
  return std::equal(reply.begin() + 1, reply.begin() + 6, request.begin() + 1);
}

ReplyCompletion::ReplyCompletion(const ByteArray& request, int expectedLength)
    : station_(request.empty() ? 0 : request[0]),
      function_(request.size() < 2 ? 0 : request[1]),
      normal_(std::max(static_cast<std::size_t>(std::max(expectedLength, 0)), kExceptionReplyLength)) {}

std::optional<ReplyCompletion::Span> ReplyCompletion::Find(const std::uint8_t* bytes, std::size_t n) {
  for (;;) {
    // Station 0 is answered with the module's own address, so any station goes then.
    while (start_ < n && station_ != 0 && bytes[start_] != station_) ++start_;
    const std::size_t have = n - start_;
    const bool exception = have >= 2 && rtu::IsException(bytes[start_ + 1]);
    const std::size_t want = exception ? kExceptionReplyLength : normal_;
    if (have < want) return std::nullopt;
    const std::uint8_t* candidate = bytes + start_;
    if (rtu::CrcOk(candidate, want) && (candidate[1] & ~kExceptionBit) == function_)
      return Span{start_, want, exception};
    // Noise or a damaged frame: drop a byte and look for a reply behind it.
    ++start_;
  }
}

std::optional<ReplyCompletion::Span> ReplyCompletion::AtStart(const ByteArray& bytes, int expectedLength) {
  if (bytes.size() < 2) return std::nullopt;
  // Station 0 takes any station; the function is the reception's own.
  ReplyCompletion rule(ByteArray{0, static_cast<std::uint8_t>(bytes[1] & ~kExceptionBit)}, expectedLength);
  const std::optional<Span> span = rule.Find(bytes.data(), bytes.size());
  if (span && span->start == 0) return span;
  return std::nullopt;
}

QString ExceptionMeaning(std::uint8_t exceptionCode) {
  // Under "Decoding", where the translations were first made.
  switch (exceptionCode) {
    case 0x01:
      return QCoreApplication::translate("Decoding", "非法功能");
    case 0x02:
      return QCoreApplication::translate("Decoding", "非法数据地址");
    case 0x03:
      return QCoreApplication::translate("Decoding", "非法数据值");
    case 0x04:
      return QCoreApplication::translate("Decoding", "从站设备故障");
    case 0x05:
      return QCoreApplication::translate("Decoding", "确认");
    case 0x06:
      return QCoreApplication::translate("Decoding", "从站设备忙");
    case 0x08:
      return QCoreApplication::translate("Decoding", "存储奇偶性差错");
    case kGatewayNoPath:
      return QCoreApplication::translate("Decoding", "不可用网关路径");
    case kGatewayNoResponse:
      return QCoreApplication::translate("Decoding", "网关目标设备响应失败");
    default:
      return QCoreApplication::translate("Decoding", "未知异常");
  }
}

Outcome OutcomeOfReply(const ByteArray& reply) {
  if (!IsExceptionReply(reply)) return Outcome::Answered;
  return reply.size() >= 3 && IsGatewaySilence(reply[2]) ? Outcome::Gateway : Outcome::Exception;
}

ScanVerdict ClassifyScanReply(int askedStation, const ByteArray& bytes) {
  if (bytes.empty()) return {Outcome::Silent, 0};
  if (!FrameCrcOk(bytes) || bytes[0] != askedStation) {
    // Noise before the station's whole reply: the reply, as the masters'
    // completion rule takes it.
    const ByteArray request{static_cast<std::uint8_t>(askedStation), kReadHolding};
    ReplyCompletion completion(request, static_cast<int>(kScanReplyLength));
    const std::optional<ReplyCompletion::Span> span = completion.Find(bytes.data(), bytes.size());
    if (!span || askedStation == kBroadcastStation || (span->start == 0 && span->length == bytes.size()))
      return {Outcome::Garbled, 0};
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(span->start);
    return ClassifyScanReply(askedStation, ByteArray(from, from + static_cast<std::ptrdiff_t>(span->length)));
  }
  if (bytes.size() == kExceptionReplyLength && bytes[1] == (kReadHolding | kExceptionBit)) {
    if (IsGatewaySilence(bytes[2])) return {Outcome::Gateway, 0};
    return {Outcome::Exception, bytes[2]};
  }
  if (bytes.size() == kScanReplyLength && bytes[1] == kReadHolding && bytes[2] == 2)
    return {Outcome::Answered, (bytes[3] << 8) | bytes[4]};
  return {Outcome::Garbled, 0};
}

}  // namespace modbus
