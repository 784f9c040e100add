// The simulator's Modbus TCP reader: a stream of any bytes, pushed in pieces
// of any size, against a plain reading of the same stream in one go. Every
// ADU it hands out must be one the stream holds, in order, whole; it breaks
// exactly where the first bad header lies; it never holds more than one ADU.

#include "fuzz/FuzzCheck.h"
#include "sim/Mbap.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

struct Expected {
  std::vector<sim::Bytes> adus;
  bool broken = false;
};

Expected ReadWhole(const sim::Bytes& stream) {
  Expected e;
  std::size_t at = 0;
  while (stream.size() - at >= sim::kMbapHeader) {
    const unsigned protocol = stream[at + 2] << 8 | stream[at + 3];
    const unsigned length = stream[at + 4] << 8 | stream[at + 5];
    if (protocol != 0 || length < sim::kMbapMinLength || length > sim::kMbapMaxLength) {
      e.broken = true;
      break;
    }
    if (stream.size() - at < 6 + length) break;
    e.adus.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + 6 + length));
    at += 6 + length;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The first bytes cut the stream into pieces; the rest is the stream.
  std::vector<std::size_t> pieces;
  for (int i = in.ConsumeIntegralInRange<int>(0, 8); i > 0; --i)
    pieces.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 300));
  const sim::Bytes stream = in.ConsumeRemainingBytes<std::uint8_t>();
  const Expected expected = ReadWhole(stream);

  sim::MbapReader reader;
  std::vector<sim::Bytes> got;
  std::size_t at = 0;
  for (std::size_t i = 0; at < stream.size(); ++i) {
    const std::size_t piece = pieces.empty() ? stream.size() : std::min(pieces[i % pieces.size()], stream.size() - at);
    reader.Push(stream.data() + at, piece);
    at += piece;
    FUZZ_CHECK(reader.Pending() <= 6 + sim::kMbapMaxLength);
    for (sim::Adu adu; reader.Next(adu);) {
      FUZZ_CHECK(adu.bytes.size() >= 6 + sim::kMbapMinLength);
      FUZZ_CHECK(adu.transaction == (adu.bytes[0] << 8 | adu.bytes[1]));
      const sim::Bytes rtu = sim::RtuOfAdu(adu);
      FUZZ_CHECK(rtu.size() == adu.bytes.size() - 4 && sim::CrcOk(rtu) && rtu[0] == adu.bytes[6]);
      FUZZ_CHECK(sim::AduOfRtu(adu.transaction, rtu) == adu.bytes);
      got.push_back(std::move(adu.bytes));
    }
  }
  FUZZ_CHECK(got == expected.adus);
  FUZZ_CHECK(reader.Broken().empty() != expected.broken);
  reader.Reset();
  FUZZ_CHECK(reader.Broken().empty() && reader.Pending() == 0);
  return 0;
}
