// Hex text parsing, framing and the CRC helpers, on any text and any bytes.

#include "fuzz/FuzzCheck.h"
#include "modbus/Codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const kDelimiters[] = {" ", ",", "-", "  ", ""};
  const QString delimiter = QString::fromLatin1(in.PickValueInArray(kDelimiters));
  const int nums = in.ConsumeIntegralInRange<int>(-4, 300);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const QString text = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));

  const HexParse parsed = GetByteArrForHexString(text, delimiter);
  FUZZ_CHECK(parsed.ok() || parsed.bytes.empty());
  if (parsed.ok()) {
    // What the monitor prints reads back as the same bytes.
    const HexParse again = GetByteArrForHexString(GetHEXString(parsed.bytes));
    FUZZ_CHECK(again.ok() && again.bytes == parsed.bytes);
  }

  const HexParse framed = FrameRequest(text);
  FUZZ_CHECK(framed.ok() || framed.bytes.empty());
  if (framed.ok()) {
    FUZZ_CHECK(framed.bytes.size() >= 3);
    FUZZ_CHECK(CheckCRC(framed.bytes, static_cast<int>(framed.bytes.size())));
  }

  // The raw bytes as a frame: the CRC helpers never read past the end.
  ByteArray raw(rest.begin(), rest.end());
  std::uint8_t lo = 0, hi = 0;
  GetCRC(raw, nums, lo, hi);
  const bool claimed = CheckCRC(raw, nums);
  FUZZ_CHECK(!claimed || (nums >= 3 && static_cast<std::size_t>(nums) <= raw.size()));
  const std::size_t counted = nums <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(nums), raw.size());
  const std::uint16_t crc = Crc16Modbus(raw.data(), counted);
  FUZZ_CHECK(lo == (crc & 0xFF) && hi == (crc >> 8));
  if (!raw.empty()) {
    AppendCrc(raw);
    FUZZ_CHECK(CheckCRC(raw, static_cast<int>(raw.size())));
  }
  return 0;
}
