/*
 * Translates between the module's setting codes and baud rates, and derives the bits per byte and
 * the text of a line setting.
 */
#include "sim/Registers.h"

#include <array>

namespace sim {

namespace {
// Index = code; 0 and 1 are listed by the module as unsupported.
constexpr std::array<unsigned, 12> kBaudOfCode{0, 0, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
}  // namespace

unsigned BaudOfCode(std::uint16_t code) { return code < kBaudOfCode.size() ? kBaudOfCode[code] : 0; }

int CodeOfBaud(unsigned baud) {
  // The search skips codes 0 and 1, whose table entry is 0, so that a baud of 0 gives -1.
  for (std::uint16_t code = kBaudCodeFirst; code <= kBaudCodeLast; ++code) {
    if (kBaudOfCode[code] == baud) return code;
  }
  return -1;
}

int CommSettings::BitsPerByte() const {
  const int parity = parityCode == kParityNone ? 0 : 1;
  const int stop = stopCode == kStop2 ? 2 : 1;
  // The leading 1 is the start bit: 8N1 makes 10 bits, 8E2 makes 12.
  return 1 + 8 + parity + stop;
}

std::string CommSettings::LineText() const {
  static constexpr char kParityLetter[] = {'N', 'O', 'E'};
  std::string text = std::to_string(Baud()) + " 8";
  // The test keeps an unknown parity code from indexing past the three letters.
  text += parityCode < 3 ? kParityLetter[parityCode] : '?';
  text += stopCode == kStop2 ? "2" : stopCode == kStop1_5 ? "1.5" : "1";
  return text;
}

}  // namespace sim
