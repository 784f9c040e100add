#pragma once

// What an exchange read, as values: the field updates the decoding makes
// (each with the text the field shows and the number behind it), how the
// exchange ended, and one round of continuous reading as the log, the trend
// and the scheduler take it. The text shown is made once, by the decoding.

#include "device/Fields.h"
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

struct FieldUpdate {
  enum class Kind : std::uint8_t {
    SetText,      // `field` shows `text`
    SelectIndex,  // list `field` selects `index` (always within the list)
    SetColour,    // `field`'s text colour becomes `colour`
    ShowMessage,  // message box with `text` alone (no last-error text), no icon, the application's title
  };
  Kind kind = Kind::SetText;
  Field field = Field::None;
  QString text;
  int index = -1;
  TextColour colour = TextColour::ButtonText;
  // SetText: the number read (to its seven significant digits for a single);
  // none for a text that is no number. A round reads the singles and shows
  // them in the check boxes' forms: its text is then coarser than its value.
  std::optional<double> value;
  Precision precision = Precision::Single;  // of `value`
  // SetText: the module's error value (-204.8), shown as "错误".
  bool errorValue = false;

  bool operator==(const FieldUpdate&) const = default;
};

// How an exchange ended: the one type of every master. A reply with a valid
// CRC that ends before the last data byte its code reads is Garbled.
using Outcome = modbus::Outcome;

// A field whose reading is an old one: greyed, `note` its tooltip.
struct StaleMark {
  Field field = Field::None;
  QString note;  // "无应答, 上次读取 12:03:15"

  bool operator==(const StaleMark&) const = default;
};

// One request and what became of it, as the exchange reports it to everyone.
struct ExchangeResult {
  std::int32_t code = 0;  // the catalogue code the request left; 0: nothing decoded
  QString button;         // "Command12"; empty for a request made elsewhere (a scan)
  int station = 0;
  Outcome outcome = Outcome::Silent;
  std::uint8_t exceptionCode = 0;    // Exception, Gateway
  std::vector<FieldUpdate> updates;  // as the fields received them
  // A round's request: the fields it fills that it read nothing into and
  // that hold an earlier reading.
  std::vector<StaleMark> stale;
  ByteArray reply;  // the accepted reply, CRC included; empty without one
  // Garbled without a reply: the bytes that came but made no valid reply; empty for silence.
  ByteArray received;
  // The tick counter (ms) when the request went out and when its verdict came.
  std::uint32_t sentMs = 0;
  std::uint32_t answeredMs = 0;

  // The text update of `field`, or null.
  const FieldUpdate* TextOf(Field field) const {
    for (const FieldUpdate& u : updates)
      if (u.kind == FieldUpdate::Kind::SetText && u.field == field) return &u;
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
