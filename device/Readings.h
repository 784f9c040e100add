#pragma once

// What an exchange read, as values: the readings the decoding makes, named
// by quantity and channel (each with the text a field shows and the number
// behind it), how the exchange ended, and one round of continuous reading as
// the log, the trend and the scheduler take it. The text shown is made once,
// by the decoding; where it is shown is for each front end to say.

#include "device/Quantity.h"
#include "modbus/Outcome.h"
#include "platform/Bytes.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

enum class TextColour : std::uint8_t { Red, ButtonText };  // red is RGB 255, 0, 0

// The resolution of the register form a value was read in: what the log
// writes it to. A single holds about seven significant digits.
enum class Precision : std::uint8_t { Single, Whole, Tenths, Hundredths };

struct Reading {
  enum class Kind : std::uint8_t {
    Value,    // a number (or the error value) and its text
    Choice,   // entry `index` of the quantity's list (always within the list), `text` its text
    Colour,   // the text colour of the reading before it becomes `colour`
    Message,  // a message for a box: `text` alone (no last-error text), no icon, the application's title
  };
  Kind kind = Kind::Value;
  device::Quantity quantity = device::Quantity::None;
  int channel = kNoChannel;  // 0 CH1, 1 CH2
  QString text;
  int index = -1;
  TextColour colour = TextColour::ButtonText;
  // Value: the number read (to its seven significant digits for a single).
  // A round reads the singles and shows them in the check boxes' forms: its
  // text is then coarser than its value.
  std::optional<double> value;
  Precision precision = Precision::Single;  // of `value`
  // Value: the module's error value (-204.8), shown as "错误".
  bool errorValue = false;

  bool operator==(const Reading&) const = default;
};

// How an exchange ended: the one type of every master. A reply with a valid
// CRC that ends before the last data byte its code reads is Garbled.
using Outcome = modbus::Outcome;

// A reading shown earlier that a round did not read again: shown as an old
// one, `note` saying why and since when.
struct StaleMark {
  device::Quantity quantity = device::Quantity::None;
  int channel = kNoChannel;
  QString note;  // "无应答, 上次读取 12:03:15"

  bool operator==(const StaleMark&) const = default;
};

// One request and what became of it, as the exchange reports it to everyone.
struct ExchangeResult {
  std::int32_t code = 0;  // the catalogue code the request left; 0: nothing decoded
  QString button;         // "Command12"; empty for a request made elsewhere (a scan)
  int station = 0;
  Outcome outcome = Outcome::Silent;
  std::uint8_t exceptionCode = 0;  // Exception, Gateway
  std::vector<Reading> readings;   // in the order of the reply
  // A round's request: the readings it asks for that it did not get and
  // that were read before.
  std::vector<StaleMark> stale;
  ByteArray reply;  // the accepted reply, CRC included; empty without one
  // Garbled without a reply: the bytes that came but made no valid reply; empty for silence.
  ByteArray received;
  // The tick counter (ms) when the request went out and when its verdict came.
  std::uint32_t sentMs = 0;
  std::uint32_t answeredMs = 0;

  // The value read of `quantity` on `channel`, or null.
  const Reading* ValueOf(device::Quantity quantity, int channel = kNoChannel) const {
    for (const Reading& r : readings)
      if (r.kind == Reading::Kind::Value && r.quantity == quantity && r.channel == channel) return &r;
    return nullptr;
  }
};

// One reading of a round.
struct RoundValue {
  QString text;  // as the field shows it, trimmed ("25", "错误"); empty where nothing was read
  std::optional<double> value;
  bool errorValue = false;
  Precision precision = Precision::Single;  // of `value`

  bool operator==(const RoundValue&) const = default;
};

// One round of continuous reading, once both its requests have ended.
struct Round {
  QDateTime at;  // when its first request went out
  // CH1 and CH2 temperature, CH1 and CH2 resistance.
  std::array<RoundValue, 4> values;
  Outcome temperatures = Outcome::Silent;
  Outcome resistances = Outcome::Silent;
  int station = -1;  // watch over several stations: the one asked; -1 for one station
};
