// The command line's words: options, port pins, and the item values that
// write takes, from any argument list (one argument per line of the input).

#include "cli/CliOptions.h"
#include "cli/Items.h"
#include "fuzz/FuzzCheck.h"
#include "serial/PortTable.h"

#include <cstdint>

// Feeds one argument list through two independent paths. The first parses a whole command line and
// follows an accepted write through item lookup and value setting to the built request. The second
// applies the collected port pins to a PortTable, then parses each argument alone as a pin.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QStringList args =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(QLatin1Char('\n'));

  const CliParse p = ParseCliArguments(args);
  // Exactly one side may be filled: options with an empty error, or no options and an error text.
  FUZZ_CHECK(p.options.has_value() != !p.error.isEmpty());
  if (p.options) {
    const CliOptions& o = *p.options;
    FUZZ_CHECK(!o.command.isEmpty());
    FUZZ_CHECK(o.station >= 0 && o.station <= 255 && o.timeoutMs >= 1 && o.retries >= 0 && o.retries <= 100);
    FUZZ_CHECK(o.firstPort >= 1 && o.firstPort <= o.lastPort && o.lastPort <= PortTable::MaxPort);
    FUZZ_CHECK(o.channel >= 0 && o.channel <= 2 && o.baud > 0 && o.intervalMs > 0 && o.count >= 0);
    for (const qint32 rate : o.rates) FUZZ_CHECK(rate > 0);
    if (o.command == QLatin1String("write")) {
      const CliItem* item = FindCliItem(o.args[0]);
      FUZZ_CHECK(item && item->write);
      // The row lookup takes one less than the option's channel: 0 becomes -1, 1 becomes 0 and 2
      // becomes 1.
      if (const CommandRow* row = WriteRow(*item, o.channel - 1)) {
        InputSnapshot in;
        in.CHx = o.channel - 1;
        if (!SetWriteValue(in, *row, o.args[1])) (void)BuildRequest(*row, in);
      }
    }
  }

  PortTable table(PortTable::Naming::ComNames);
  const PortPinArguments pins = ParsePortArguments(args);
  for (const PortPinArgument& pin : pins.pins) {
    FUZZ_CHECK(pin.ok && pin.number >= 1 && pin.number <= PortTable::MaxPort && !pin.path.isEmpty());
    FUZZ_CHECK(table.Pin(pin.number, pin.path));
    // Later pins win.
    FUZZ_CHECK(table.DevicePath(pin.number) == pin.path);
  }
  // Arguments that are no pin are tried too, so a refusal must carry an error text.
  for (const QString& arg : args) {
    const PortPinArgument pin = ParsePortPin(arg);
    FUZZ_CHECK(pin.ok == pin.error.isEmpty());
    if (pin.ok) FUZZ_CHECK(pin.number >= 1 && pin.number <= PortTable::MaxPort && !pin.path.isEmpty());
  }
  return 0;
}
