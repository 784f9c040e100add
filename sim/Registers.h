#pragma once

// The simulated module's register map, guard values and setting codes.
// These are the module's side of the line; the tool keeps its own copies.

#include <cstdint>
#include <string>

namespace sim {

// Data of the restart and reset writes; anything else is refused.
inline constexpr std::uint16_t kRestartGuard = 0x55AA;
inline constexpr std::uint16_t kResetGuard = 0x5AA5;

// The reset of the communication parameters is honoured only this long after
// power-up or restart, so that a module in the field cannot be reset by a stray write.
inline constexpr std::int64_t kResetWindowMs = 2000;

namespace reg {
// Identification block (model name in ASCII, firmware version, channel count):
// what the detector's query of five registers from 0x0000 reads.
inline constexpr std::uint16_t kIdentification = 0x0000;
inline constexpr std::uint16_t kIdentificationCount = 5;

inline constexpr std::uint16_t kStationAddress = 0x001E;
inline constexpr std::uint16_t kBaudCode = 0x001F;
inline constexpr std::uint16_t kModuleTemperature = 0x0020;
inline constexpr std::uint16_t kHardwareId = 0x0021;
inline constexpr std::uint16_t kStopBits = 0x0022;
inline constexpr std::uint16_t kParity = 0x0023;
inline constexpr std::uint16_t kRestart = 0x0025;
inline constexpr std::uint16_t kResetComm = 0x0109;

// Per channel: base + ch (one register each) or base + 2ch (two registers, high word first).
inline constexpr std::uint16_t kTemperatureTenths = 0x0028;
inline constexpr std::uint16_t kSensorType = 0x00DC;
inline constexpr std::uint16_t kChannelEnable = 0x0258;
inline constexpr std::uint16_t kTemperatureHundredths = 0x02A8;  // + 2ch
inline constexpr std::uint16_t kLineCompensation = 0x02F8;
inline constexpr std::uint16_t kErrorValue = 0x05DC;
inline constexpr std::uint16_t kNtcB = 0x05F0;
inline constexpr std::uint16_t kKValue = 0x0604;  // + 2ch
inline constexpr std::uint16_t kRange = 0x062C;
inline constexpr std::uint16_t kResistanceWhole = 0x067C;    // + 2ch
inline constexpr std::uint16_t kResistanceSingle = 0x06A4;   // + 2ch
inline constexpr std::uint16_t kTemperatureSingle = 0x06B8;  // + 2ch

// One past the highest register held.
inline constexpr std::uint16_t kEnd = kTemperatureSingle + 4;
}  // namespace reg

inline constexpr int kChannels = 2;

// Modbus exception codes the module answers with.
enum class Exception : std::uint8_t {
  None = 0,
  IllegalFunction = 1,
  IllegalDataAddress = 2,
  IllegalDataValue = 3,
};

enum class SensorType : std::uint16_t { Ntc = 0, Pt100 = 1, Pt1000 = 2 };

// Codes as the module holds them: the list indices the tool exchanges.
inline constexpr std::uint16_t kBaudCodeFirst = 2;  // codes 0 and 1 are "unsupported"
inline constexpr std::uint16_t kBaudCodeLast = 11;
inline constexpr std::uint16_t kParityNone = 0, kParityOdd = 1, kParityEven = 2;
inline constexpr std::uint16_t kStop1 = 0, kStop1_5 = 1, kStop2 = 2;

// The rate of a baud-rate code, 0 for a code the module does not support.
unsigned BaudOfCode(std::uint16_t code);
// The code of a rate, -1 when the module has no such rate.
int CodeOfBaud(unsigned baud);

// Station address and line settings; always 8 data bits.
struct CommSettings {
  std::uint16_t address = 1;
  std::uint16_t baudCode = 5;  // 9600
  std::uint16_t parityCode = kParityNone;
  std::uint16_t stopCode = kStop1;

  unsigned Baud() const { return BaudOfCode(baudCode); }
  // Bits on the line per byte: start, 8 data, parity, stop.
  int BitsPerByte() const;
  // "9600 8N1"
  std::string LineText() const;
  bool operator==(const CommSettings&) const = default;
};

// What the reset of the communication parameters returns to: 9600 8N1, address 1.
inline constexpr CommSettings kFactoryComm{};

}  // namespace sim
