#pragma once

// The module's registers by address: what each holds, how it is encoded and
// whether the tool may write it. One table, for the register view of the
// window and `tavrin-cli regs` alike; a register it does not know is shown
// raw, and writing one takes the user's explicit word.

#include "device/Fields.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace regs {

enum class Encoding : std::uint8_t {
  Unsigned16,
  Signed16,
  List,      // a list index (the window's list `list`)
  Guard,     // a fixed data word that triggers an action (restart, reset); never read
  Signed32,  // two registers, high word first
  Single,    // two registers, IEEE-754 single, the data bytes least significant first
};

struct Register {
  std::uint16_t address = 0;
  int channel = -1;  // 0 CH1, 1 CH2, -1 the module's
  const char* name = "";   // English, lower case ("line-loss compensation"): the command line's
  const char* label = "";  // the window's ("线损补偿"), translated under "Registers"
  Encoding encoding = Encoding::Unsigned16;
  int divisor = 1;       // the raw number over this is the value (100: hundredths)
  const char* unit = "";  // "ohm", "°C", or none
  Field list = Field::None;
  bool writable = false;
  bool temperature = false;  // -204.8 is the module's error value here
  int Words() const { return encoding == Encoding::Signed32 || encoding == Encoding::Single ? 2 : 1; }
};

// Every register of the map, ascending by address.
std::span<const Register> Map();
// The register that holds `address` (the second word of a pair too); null when the map does not know it.
const Register* Find(std::uint16_t address);

// "CH1 line-loss compensation", "hardware ID"; `translated` for the window.
QString RegisterName(const Register& r, bool translated);

// The value a register's words stand for, with its unit: "1.50 ohm",
// "PT100", "25.0 °C (error value)"; empty for a guard. `words` holds
// r.Words() registers, the first at r.address.
QString DecodedText(const Register& r, std::span<const std::uint16_t> words);

// One register of a range as a person reads it.
struct Row {
  std::uint16_t address = 0;
  std::uint16_t raw = 0;
  const Register* known = nullptr;  // null: unknown to the map
  bool secondWord = false;          // the low half of a two-register value
  QString name;                     // empty when unknown; "(2nd word)" noted for the low half
  QString decoded;                  // on the first word of a value whose words are all in the range
};
// The rows of `words` read from `first` on.
std::vector<Row> Describe(std::uint16_t first, std::span<const std::uint16_t> words, bool translated);

// "0x02F8".
QString AddressText(std::uint16_t address);
// A register address or a raw value as typed: decimal or 0x hex, within lo..hi.
std::optional<std::int64_t> ParseWord(const QString& text, std::int64_t lo, std::int64_t hi);
// A raw value to write: 0 to 65535, or -32768 to -1 for its two's complement.
std::optional<std::uint16_t> ParseRawValue(const QString& text);

// Why writing `count` registers from `first` needs the user's explicit word
// (an address the map does not know, one it knows as read-only, half of a
// two-register value); empty when the map allows the write.
QString WriteConcern(std::uint16_t first, std::size_t count);

// Registers one read may ask for (function 03's limit).
inline constexpr int kMaxReadCount = 125;
// Registers one write may carry (function 16's limit).
inline constexpr int kMaxWriteCount = 123;

}  // namespace regs
