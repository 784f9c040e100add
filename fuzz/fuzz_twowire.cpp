// The two-wire line between a frame sent and any bytes that come back, in
// any pieces: with suppression, the echo and nothing else is cut out of a
// stream that begins with it, and a stream that does not is passed on or
// dropped whole; without, at most one copy of the frame is cut out, and only
// from the front of what is not a whole frame; nothing is ever made up.

#include "fuzz/FuzzCheck.h"
#include "serial/FakeLine.h"
#include "serial/TwoWire.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool echo = in.ConsumeBool();
  const bool startWithEcho = in.ConsumeBool();
  std::vector<std::uint8_t> frame = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(2, 40));
  if (frame.size() < 2) return 0;
  std::vector<std::uint8_t> rest = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
  std::vector<std::uint8_t> stream = rest;
  if (startWithEcho) stream.insert(stream.begin(), frame.begin(), frame.end());

  auto fake = std::make_unique<line::FakeLine>();
  line::FakeLine& l = *fake;
  line::TwoWireLine two(std::move(fake), line::TwoWire{echo, line::RtsControl::Off, 0});
  FUZZ_CHECK(two.Open().ok());
  FUZZ_CHECK(two.Write(reinterpret_cast<const char*>(frame.data()), std::int64_t(frame.size()), 100) ==
             std::int64_t(frame.size()));
  // The stream in pieces, read in pieces of other sizes.
  std::size_t at = 0;
  std::vector<std::uint8_t> out;
  char buf[64];
  for (;;) {
    if (at < stream.size()) {
      const std::size_t n = std::min(stream.size() - at, in.ConsumeIntegralInRange<std::size_t>(1, 20));
      l.ArriveIn(0, ByteArray(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at + n)));
      at += n;
    }
    const std::int64_t got = two.Read(buf, in.ConsumeIntegralInRange<std::int64_t>(1, sizeof buf));
    FUZZ_CHECK(got >= 0);
    out.insert(out.end(), buf, buf + got);
    // Held bytes wait for more; at the end of the stream they stay held.
    if (got == 0 && at >= stream.size() && l.Pending() == 0) break;
  }
  // Nothing made up: what came out is the stream with at most one copy of the
  // frame cut out of it, and cut short where the line holds or drops the rest.
  const auto cutOnce = [&](std::size_t cut) {
    for (std::size_t i = 0; i <= out.size() && i + cut <= stream.size(); ++i) {
      if (!std::equal(out.begin(), out.begin() + std::ptrdiff_t(i), stream.begin())) return false;
      if (cut > 0 && !std::equal(frame.begin(), frame.end(), stream.begin() + std::ptrdiff_t(i))) continue;
      const std::size_t after = out.size() - i;
      if (i + cut + after <= stream.size() &&
          std::equal(out.begin() + std::ptrdiff_t(i), out.end(), stream.begin() + std::ptrdiff_t(i + cut)))
        return true;
      if (cut == 0) return false;
    }
    return false;
  };
  FUZZ_CHECK(cutOnce(0) || cutOnce(frame.size()));
  if (echo && startWithEcho) {
    FUZZ_CHECK(two.LastEcho() == line::EchoSeen::None);
    FUZZ_CHECK(out == rest);
  }
  if (!echo) {
    FUZZ_CHECK(two.LastEcho() != line::EchoSeen::WrongEcho);
    // A single write's bytes pass as they are.
    if (frame[1] == 0x06) FUZZ_CHECK(out == stream);
  }
  return 0;
}
