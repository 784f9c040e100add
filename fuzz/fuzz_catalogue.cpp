// Number parsing and the request building of every catalogue row, from any
// typed texts, list choices and check boxes.

#include "device/Catalogue.h"
#include "device/Numbers.h"
#include "fuzz/FuzzCheck.h"
#include "modbus/Codec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

namespace {

// Up to 40 arbitrary bytes. The size is passed along so that a zero byte does not end the text,
// and invalid UTF-8 turns into replacement characters.
QString Text(FuzzedDataProvider& in) {
  const std::string s = in.ConsumeRandomLengthString(40);
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void CheckNumbers(FuzzedDataProvider& in, const QString& text) {
  if (const auto v = ParseNumber(text)) FUZZ_CHECK(std::isfinite(*v));
  const int scale = in.PickValueInArray({1, 10, 100, 1000});
  const auto lo = in.ConsumeIntegral<std::int64_t>();
  const auto hi = in.ConsumeIntegral<std::int64_t>();
  // lo and hi are drawn independently, so lo may be above hi. No number can then meet the check,
  // which means WholeFromText has to refuse.
  if (const auto w = WholeFromText(text, scale, lo, hi)) FUZZ_CHECK(*w >= lo && *w <= hi);

  const auto n = in.ConsumeIntegral<std::int64_t>();
  const QString two = TwoDigitHex(n);
  // The mask gives the expected byte for negative n too: -1 must show as FF, which is 255.
  FUZZ_CHECK(two.size() == 2 && two == two.toUpper() && two.toInt(nullptr, 16) == (n & 0xFF));
  const HexParse b16 = GetByteArrForHexString(Value16Bytes(n));
  FUZZ_CHECK(b16.ok() && b16.bytes.size() == 2 && ((b16.bytes[0] << 8) | b16.bytes[1]) == (n & 0xFFFF));
  const HexParse b32 = GetByteArrForHexString(Value32Bytes(n));
  FUZZ_CHECK(b32.ok() && b32.bytes.size() == 4);
  std::uint32_t v32 = 0;
  for (const std::uint8_t b : b32.bytes) v32 = (v32 << 8) | b;
  FUZZ_CHECK(v32 == static_cast<std::uint32_t>(n & 0xFFFFFFFF));
  FUZZ_CHECK(GetByteArrForHexString(StationAddressBytes(n)).ok());
  // Outside this range the two forms may differ: -1 is "00 FF" as a station address but "FF FF" as
  // a 16-bit value.
  if (n >= 0 && n <= 65535) FUZZ_CHECK(StationAddressBytes(n) == Value16Bytes(n));
  FUZZ_CHECK(WholeText(n).toLongLong() == n);

  // What the window shows reads back as nearly the same number (seven digits).
  const float f = in.ConsumeFloatingPoint<float>();
  const QString shown = SingleText(f);
  // ParseNumber refuses the texts shown for not-a-number and the infinities, so only finite values
  // can make the round trip.
  if (std::isfinite(f)) {
    const auto back = ParseNumber(shown);
    FUZZ_CHECK(back.has_value());
    // Rounding to seven digits is off by at most 5e-7 of the value, worst just above a power of
    // ten; 6e-7 leaves a little room.
    FUZZ_CHECK(std::fabs(*back - f) <= 6e-7 * std::fabs(f) + std::numeric_limits<float>::denorm_min());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto rows = Commands();
  // The upper bound needs a table with at least one row, since size() - 1 would wrap on an empty
  // one.
  const CommandRow& row = rows[in.ConsumeIntegralInRange<std::size_t>(0, rows.size() - 1)];

  InputSnapshot s;
  s.Slaveaddr = Text(in);
  s.fhGPRSaddr = Text(in);
  s.Array_Bx = Text(in);
  s.just1 = Text(in);
  s.ERRoutdata = Text(in);
  s.Array_Rp = Text(in);
  // The range starts below zero, so indexes that name no list entry are tried as well;
  // BuildRequest must cope with them or refuse with a message.
  for (int* list : {&s.CHx, &s.bt, &s.usart_PS, &s.usart_stop, &s.CH_Enable, &s.Meas_Range, &s.Array_type})
    *list = in.ConsumeIntegralInRange<int>(-2, 12);
  s.temp_High = in.ConsumeBool();
  s.temp_float = in.ConsumeBool();
  s.float_R = in.ConsumeBool();
  s.restartGuard = in.ConsumeIntegral<std::uint16_t>();
  s.resetGuard = in.ConsumeIntegral<std::uint16_t>();

  const BuildResult b = BuildRequest(row, s);
  if (b.Accepted()) {
    const HexParse bytes = GetByteArrForHexString(b.request.text);
    // Six bytes are the station, the function, a two-byte address and a two-byte count or value.
    FUZZ_CHECK(bytes.ok() && bytes.bytes.size() >= 6);
    // Two upper-case digits per byte and single blanks, as SendCommand expects.
    FUZZ_CHECK(GetHEXString(bytes.bytes) == b.request.text);
    FUZZ_CHECK(bytes.bytes[1] == row.function && b.request.code == row.code);
    const auto station = WholeFromText(s.Slaveaddr, 1, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
    // The station may be any 32-bit number, but only its low byte is sent: 257 goes out as station
    // 1.
    FUZZ_CHECK(station.has_value() && bytes.bytes[0] == (*station & 0xFF));
  } else {
    FUZZ_CHECK(!b.refusal->message.isEmpty());
  }
  // Finding the row by its button name must lead to the same verdict and text as passing the row
  // itself.
  const auto byName = BuildRequest(QString::fromLatin1(row.button), s);
  FUZZ_CHECK(byName.has_value() && byName->Accepted() == b.Accepted() && byName->request.text == b.request.text);

  CheckNumbers(in, s.ERRoutdata);
  return 0;
}
