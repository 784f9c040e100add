// Reply decoding with every PendingCmd code of the table (and codes outside
// it), on replies of any length and content, as a click reads them and as a
// round does (singles shown in the boxes' forms).

#include "device/Decoding.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

// Draws a command code, switches, a guard value and a mode from the input; the remaining bytes
// become the reply. The decoded result is then held against the table row for that code, which
// bounds the quantity and channel a reading may carry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto table = DecodeTable();
  const bool inTable = in.ConsumeBool();
  // A random 32-bit number would rarely hit a table code, so one branch picks a row's code
  // directly.
  const std::int32_t code = inTable ? table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)].code
                                    : in.ConsumeIntegral<std::int32_t>();
  FormatSwitches switches;
  switches.temp_High = in.ConsumeBool();
  switches.temp_float = in.ConsumeBool();
  switches.float_R = in.ConsumeBool();
  const auto resetGuard = in.ConsumeIntegral<std::uint16_t>();
  const bool round = in.ConsumeBool();
  const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  const ByteArray reply(bytes.begin(), bytes.end());

  const Decoded d = round ? DecodeReply(reply, code, PreciseSwitches(), resetGuard, switches)
                          : DecodeReply(reply, code, switches, resetGuard);
  const DecodeRow* row = FindDecodeRow(code);
  const bool exception = reply.size() >= 4 && (reply[1] & 0x80) != 0;
  // Without a row there must be no readings, which is what lets the loop below use row without a
  // null test.
  if (!row || exception) FUZZ_CHECK(d.readings.empty());
  if (!exception) FUZZ_CHECK(d.monitorLine.isEmpty());
  for (const Reading& u : d.readings) {
    if (u.kind == Reading::Kind::Message) {
      FUZZ_CHECK(!u.text.isEmpty());
      continue;
    }
    FUZZ_CHECK(u.quantity != device::Quantity::None && u.quantity == row->quantity);
    // The range is half-open: a row with channel 0 and count 2 admits channels 0 and 1.
    if (row->channel != kNoChannel) FUZZ_CHECK(u.channel >= row->channel && u.channel < row->channel + row->count);
    if (u.kind == Reading::Kind::Choice)
      FUZZ_CHECK(u.index >= 0 && static_cast<std::size_t>(u.index) < ChoiceItems(u.quantity).size());
  }
  if (const auto line = ExceptionLine(reply)) FUZZ_CHECK(!line->isEmpty());
  return 0;
}
