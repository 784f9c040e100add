// The simulator's handling of received frames: a run of frames of any length
// and content (most with a correct CRC, so that they reach the registers) into
// one powered-up module, with the clock moving between them.

#include "fuzz/FuzzCheck.h"
#include "sim/Frames.h"
#include "sim/RtuResponder.h"
#include "sim/SimulatedModule.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sim::RtuResponder responder;
  FUZZ_CHECK(responder.Ok());
  FuzzedDataProvider in(data, size);
  std::int64_t now = 0;
  sim::ModuleOptions options;
  options.driftAmplitude = in.ConsumeBool() ? 1.5 : 0.0;
  sim::SimulatedModule module(options, [&now] { return now; });

  while (in.remaining_bytes() > 0) {
    now += in.ConsumeIntegralInRange<int>(0, 3000);
    const std::uint16_t own = module.ActiveComm().address;
    const int station = in.ConsumeIntegralInRange<int>(0, 3);
    const bool goodCrc = in.ConsumeIntegralInRange<int>(0, 7) != 0;
    sim::Bytes frame = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
    if (!frame.empty() && station < 3) frame[0] = static_cast<std::uint8_t>(station == 0 ? 0 : own);
    if (goodCrc) sim::AppendCrc(frame);

    FUZZ_CHECK(sim::HexText(frame).size() == (frame.empty() ? 0 : frame.size() * 3 - 1));
    const sim::Response r = responder.Respond(module, frame);
    if (!r.answered) {
      FUZZ_CHECK(r.effect == sim::Effect::None);
      continue;
    }
    FUZZ_CHECK(frame.size() >= 4 && sim::CrcOk(frame) && (frame[0] == own || frame[0] == 0));
    FUZZ_CHECK(r.reply.size() >= 5 && sim::CrcOk(r.reply));
    FUZZ_CHECK(r.reply[0] == (own & 0xFF) && (r.reply[1] & 0x7F) == frame[1]);
    module.Apply(r.effect);
  }
  return 0;
}
