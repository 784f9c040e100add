// The Modbus TCP line's framing: requests of any bytes to ADUs, and a stream
// of any bytes, in any pieces, with transactions awaited between them, back
// to RTU frames.

#include "fuzz/FuzzCheck.h"
#include "serial/Mbap.h"
#include "serial/RtuFrame.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

bool CrcOk(const std::uint8_t* frame, std::size_t n) {
  return n >= 4 && rtu::Crc16Modbus(frame, n - 2) == (frame[n - 2] | (frame[n - 1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace line::mbap;
  FuzzedDataProvider in(data, size);

  // A request: sent only as a well-formed ADU, and answered with its own PDU
  // it comes back as the very frame (a write's echo).
  {
    std::vector<std::uint8_t> frame = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
    if (in.ConsumeBool() && frame.size() >= 2) {
      const std::uint16_t crc = rtu::Crc16Modbus(frame.data(), frame.size() - 2);
      frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
      frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    const std::uint16_t transaction = in.ConsumeIntegral<std::uint16_t>();
    const std::optional<ByteArray> adu = RequestAdu(frame.data(), frame.size(), transaction);
    FUZZ_CHECK(adu.has_value() ==
               (frame.size() >= 4 && frame.size() - 2 <= kMaxLength && CrcOk(frame.data(), frame.size())));
    if (adu) {
      FUZZ_CHECK(adu->size() == frame.size() + 4);
      FUZZ_CHECK(((*adu)[0] << 8 | (*adu)[1]) == transaction && (*adu)[2] == 0 && (*adu)[3] == 0);
      FUZZ_CHECK(std::size_t((*adu)[4] << 8 | (*adu)[5]) == frame.size() - 2);
      AnswerReader echo;
      echo.Expect(transaction);
      echo.Feed(adu->data(), adu->size());
      const bool whole = PduComplete(frame.data() + 1, frame.size() - 3);
      FUZZ_CHECK(echo.Ready() == (whole ? frame.size() : 0));
      std::vector<std::uint8_t> back(echo.Ready());
      FUZZ_CHECK(echo.Take(back.data(), back.size()) == back.size());
      if (whole) FUZZ_CHECK(back == frame);
      FUZZ_CHECK(echo.Pending() == 0);
    }
  }

  // A stream in pieces: what comes out is whole RTU frames with a good CRC, at
  // most one per transaction awaited, and what waits is less than one ADU.
  AnswerReader reader;
  std::size_t expects = 0;
  std::size_t frames = 0;
  std::vector<std::uint8_t> out;
  while (in.remaining_bytes() > 0) {
    if (in.ConsumeBool()) {
      reader.Expect(in.ConsumeIntegralInRange<std::uint16_t>(0, 3));
      ++expects;
    }
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) reader.Clear();
    const std::vector<std::uint8_t> piece =
        in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 600));
    const std::size_t ready = reader.Feed(piece.data(), piece.size());
    FUZZ_CHECK(ready == reader.Ready());
    FUZZ_CHECK(reader.Pending() < 6u + kMaxLength);
    if (ready == 0) continue;
    FUZZ_CHECK(ready >= 4 && ready <= 3u + 253u);  // one frame: station, a PDU of 1 to 253 bytes, CRC
    out.assign(ready, 0);
    FUZZ_CHECK(reader.Take(out.data(), out.size()) == ready);
    FUZZ_CHECK(reader.Ready() == 0);
    FUZZ_CHECK(CrcOk(out.data(), out.size()));
    FUZZ_CHECK(PduComplete(out.data() + 1, out.size() - 3));
    ++frames;
    FUZZ_CHECK(frames <= expects);
  }
  return 0;
}
