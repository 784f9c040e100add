#include "device/Decoding.h"

#include "device/Fields.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"
#include "platform/Rounding.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <cstring>

namespace {

using Q = device::Quantity;
using enum ReplyForm;

constexpr int kAny = kNoChannel;

// clang-format off
const std::array<DecodeRow, 20> kDecodeTable = {{
//   code  form         quantity             channel count divisor  error  colour
    {2,    Temperature, Q::Temperature,       0,       1,     1.0f,     false,  false},
    {3,    Temperature, Q::Temperature,       1,       1,     1.0f,     false,  false},
    // Only the two-channel reading in hundredths colours the fields.
    {6,    Temperature, Q::Temperature,       0,       2,     1.0f,     false,  true},
    {50,   Resistance,  Q::Resistance,        0,       1,     1.0f,     false,  false},
    {51,   Resistance,  Q::Resistance,        1,       1,     1.0f,     false,  false},
    {58,   Resistance,  Q::Resistance,        0,       2,     1.0f,     false,  false},
    {4,    ResetEcho,   Q::None,              kAny,    0,     1.0f,     false,  false},
    {5,    ListIndex,   Q::ChannelEnable,     kAny,    1,     1.0f,     false,  false},
    {7,    Unsigned16,  Q::HardwareId,        kAny,    1,     1.0f,     false,  false},
    {8,    Signed16,    Q::ModuleTemperature, kAny,    1,     10.0f,    true,   false},
    {9,    Unsigned16,  Q::ModuleAddress,     kAny,    1,     1.0f,     false,  false},
    {10,   ListIndex,   Q::Baud,              kAny,    1,     1.0f,     false,  false},
    {11,   ListIndex,   Q::MeasuringRange,    kAny,    1,     1.0f,     false,  false},
    {12,   ListIndex,   Q::SensorType,        kAny,    1,     1.0f,     false,  false},
    {13,   Signed16,    Q::BValue,            kAny,    1,     1.0f,     false,  false},
    // The K value register is signed: FF FF FF FF is -1.
    {14,   Signed32,    Q::KValue,            kAny,    1,     1.0f,     false,  false},
    {15,   Signed16,    Q::LineLoss,          kAny,    1,     100.0f,   false,  false},
    {40,   ListIndex,   Q::StopBits,          kAny,    1,     1.0f,     false,  false},
    {41,   ListIndex,   Q::Parity,            kAny,    1,     1.0f,     false,  false},
    // Code 52 is the error output value itself: -2048 shows -204.8, not "错误".
    {52,   Signed16,    Q::ErrorOutput,       kAny,    1,     10.0f,    false,  false},
}};
// clang-format on

// The error value -204.8 in each temperature form.
constexpr float kErrorTenths = -2048.0f;
constexpr float kErrorSingle = -204.8f;  // bytes CD CC 4C C3 as received

// The band in which the two-channel reading in hundredths shows normal: 24.95..25.05 degrees.
constexpr float kBandLow = 2495.0f;
constexpr float kBandHigh = 2505.0f;

std::uint16_t Be16(const ByteArray& b, std::size_t k) { return static_cast<std::uint16_t>(b[k] << 8 | b[k + 1]); }

std::uint32_t Be32(const ByteArray& b, std::size_t k) {
  return static_cast<std::uint32_t>(b[k]) << 24 | static_cast<std::uint32_t>(b[k + 1]) << 16 |
         static_cast<std::uint32_t>(b[k + 2]) << 8 | b[k + 3];
}

float Le32Single(const ByteArray& b, std::size_t k) { return SingleOfRegisters(Be16(b, k), Be16(b, k + 2)); }

float Int16Single(const ByteArray& b, std::size_t k) {
  return static_cast<float>(static_cast<std::int16_t>(Be16(b, k)));
}

// Which reading: its quantity and channel.
struct Place {
  device::Quantity quantity;
  int channel;
};

// The place of the row's `i`th reading.
Place PlaceOf(const DecodeRow& row, int i) {
  return {row.quantity, row.channel == kNoChannel ? kNoChannel : row.channel + i};
}

Reading Text(Place f, QString text, std::optional<double> value, Precision precision, bool errorValue = false) {
  Reading u;
  u.kind = Reading::Kind::Value;
  u.quantity = f.quantity;
  u.channel = f.channel;
  u.text = std::move(text);
  u.value = value;
  u.precision = precision;
  u.errorValue = errorValue;
  return u;
}

Reading Single(Place f, float v, Precision precision = Precision::Single) {
  return Text(f, SingleText(v), SingleValue(v), precision);
}

Reading Whole(Place f, std::int64_t v) { return Text(f, WholeText(v), static_cast<double>(v), Precision::Whole); }

Reading ErrorValue(Place f, float v, Precision precision) {
  return Text(f, ErrorValueText(), SingleValue(v), precision, true);
}

Reading Colour(Place f, TextColour c) {
  Reading u;
  u.kind = Reading::Kind::Colour;
  u.quantity = f.quantity;
  u.channel = f.channel;
  u.colour = c;
  return u;
}

// Data bytes (before the CRC) that the row's decoding reads.
std::size_t NeededBytes(const DecodeRow& row, const FormatSwitches& s) {
  const std::size_t n = static_cast<std::size_t>(row.count);
  switch (row.form) {
    case Temperature:
      return 3 + n * (TemperatureForm(s) == Form::Plain ? 2 : 4);
    case Resistance:
      return 3 + n * 4;
    case ResetEcho:
      return 6;
    case ListIndex:
    case Unsigned16:
    case Signed16:
      return 5;
    case Signed32:
      return 7;
  }
  return 0;
}

// The colour band of the two-channel reading, by its hundredths `v`.
Reading BandColour(Place f, float v) {
  return Colour(f, v > kBandHigh || v < kBandLow ? TextColour::Red : TextColour::ButtonText);
}

void DecodeTemperature(const ByteArray& b, std::size_t k, Place f, Form form, bool colourBand,
                       std::vector<Reading>& out) {
  switch (form) {
    case Form::Hundredths: {
      const std::int32_t hundredths = static_cast<std::int32_t>(Be32(b, k));
      const float v = static_cast<float>(hundredths);
      if (hundredths == kErrorHundredths) {
        out.push_back(ErrorValue(f, v / 100.0f, Precision::Hundredths));
        return;
      }
      out.push_back(Single(f, v / 100.0f, Precision::Hundredths));
      if (colourBand) out.push_back(BandColour(f, v));
      return;
    }
    case Form::Single: {
      const float v = Le32Single(b, k);
      out.push_back(v == kErrorSingle ? ErrorValue(f, v, Precision::Single) : Single(f, v));
      return;
    }
    case Form::Plain: {
      const float v = Int16Single(b, k);
      out.push_back(v == kErrorTenths ? ErrorValue(f, v / 10.0f, Precision::Tenths)
                                      : Single(f, v / 10.0f, Precision::Tenths));
      return;
    }
  }
}

// A round's single shown in the form `shown` as the module's own register of
// that form would read: the nearest tenth, hundredth or whole ohm, a half
// going to the even neighbour (the module's own rounding is not documented;
// this is the tool's one rule for whole numbers, and a measured single is
// hardly ever exactly half-way). Text and colour are then those of a reply
// in that form, the value the single's. One that no register of the other
// form could hold (signed 32 bits for temperatures, unsigned for ohms) is
// shown as the single.
float Nearest(float v, double scale) { return static_cast<float>(RoundHalfEven(static_cast<double>(v) * scale)); }

void ShowTemperature(float v, Place f, Form shown, bool colourBand, std::vector<Reading>& out) {
  // The error value is "错误" in every form.
  if (v == kErrorSingle) {
    out.push_back(ErrorValue(f, v, Precision::Single));
    return;
  }
  const float scale = shown == Form::Plain ? 10.0f : 100.0f;
  if (shown == Form::Single || !(std::fabs(v) * scale < 2147483648.0f)) {
    out.push_back(Single(f, v));
    return;
  }
  const float n = Nearest(v, scale);
  out.push_back(Text(f, SingleText(n / scale), SingleValue(v), Precision::Single));
  if (shown == Form::Hundredths && colourBand) out.push_back(BandColour(f, n));
}

Reading ShowResistance(float v, Place f, Form shown) {
  if (shown == Form::Single || !(std::fabs(v) < 4294967296.0f)) return Single(f, v);
  return Text(f, WholeText(static_cast<std::int64_t>(Nearest(v, 1.0))), SingleValue(v), Precision::Single);
}

}  // namespace

std::span<const DecodeRow> DecodeTable() { return kDecodeTable; }

const DecodeRow* FindDecodeRow(std::int32_t code) {
  for (const DecodeRow& row : kDecodeTable)
    if (row.code == code) return &row;
  return nullptr;
}

QString ErrorValueText() { return QCoreApplication::translate("Decoding", "错误"); }

std::optional<QString> ExceptionLine(const ByteArray& reply) {
  if (reply.size() < modbus::kExceptionReplyLength || !modbus::IsExceptionReply(reply)) return std::nullopt;
  return QCoreApplication::translate("Decoding", "异常响应: 功能码 %1, 异常码 %2 (%3)")
      .arg(TwoDigitHex(reply[1] & ~modbus::kExceptionBit & 0xFF), TwoDigitHex(reply[2]),
           modbus::ExceptionMeaning(reply[2]));
}

Decoded DecodeReply(const ByteArray& reply, std::int32_t code, const FormatSwitches& switches, std::uint16_t resetGuard,
                    const std::optional<FormatSwitches>& shown) {
  Decoded out;
  const std::size_t data = reply.size() >= 2 ? reply.size() - 2 : 0;
  // An exception reply holds no data of the request: offsets read into it
  // would show its exception code and CRC as values.
  if (data >= 2 && modbus::IsExceptionReply(reply)) {
    out.outcome = modbus::OutcomeOfReply(reply);
    if (const auto line = ExceptionLine(reply)) {
      out.monitorLine = *line;
      out.exceptionCode = reply[2];
    }
    return out;
  }
  const DecodeRow* row = FindDecodeRow(code);
  if (!row) return out;
  if (data < NeededBytes(*row, switches)) {
    out.outcome = Outcome::Garbled;
    return out;
  }

  std::vector<Reading>& u = out.readings;
  switch (row->form) {
    case Temperature: {
      const Form form = TemperatureForm(switches);
      for (int i = 0; i < row->count; ++i) {
        const std::size_t k = i == 0 ? 3 : form == Form::Plain ? 5 : 7;
        if (form == Form::Single && shown)
          ShowTemperature(Le32Single(reply, k), PlaceOf(*row, i), TemperatureForm(*shown), row->colourBand, u);
        else
          DecodeTemperature(reply, k, PlaceOf(*row, i), form, row->colourBand, u);
      }
      break;
    }
    case Resistance: {
      const bool single = ResistanceForm(switches) == Form::Single;
      for (int i = 0; i < row->count; ++i) {
        const std::size_t k = 3 + 4 * static_cast<std::size_t>(i);
        const Place f = PlaceOf(*row, i);
        // Resistances are never negative: the whole-number form is unsigned.
        u.push_back(!single ? Whole(f, Be32(reply, k))
                    : shown ? ShowResistance(Le32Single(reply, k), f, ResistanceForm(*shown))
                            : Single(f, Le32Single(reply, k)));
      }
      break;
    }
    case ResetEcho:
      if (reply[4] == (resetGuard >> 8) && reply[5] == (resetGuard & 0xFF)) {
        Reading m;
        m.kind = Reading::Kind::Message;
        m.text = QCoreApplication::translate("Decoding", "复位成功");
        u.push_back(m);
      }
      break;
    case ListIndex:
      // An entry the list does not have is no reading: a field keeps its choice.
      if (std::size_t{reply[4]} < ChoiceItems(row->quantity).size()) {
        Reading s;
        s.kind = Reading::Kind::Choice;
        s.quantity = row->quantity;
        s.channel = row->channel;
        s.index = reply[4];
        s.text = ChoiceText(row->quantity, s.index);
        u.push_back(s);
      }
      break;
    case Unsigned16:
      u.push_back(Whole(PlaceOf(*row, 0), Be16(reply, 3)));
      break;
    case Signed16: {
      const float v = Int16Single(reply, 3);
      const Precision p = row->divisor == 10.0f    ? Precision::Tenths
                          : row->divisor == 100.0f ? Precision::Hundredths
                                                   : Precision::Whole;
      u.push_back(row->errorValue && v == kErrorTenths ? ErrorValue(PlaceOf(*row, 0), v / row->divisor, p)
                                                       : Single(PlaceOf(*row, 0), v / row->divisor, p));
      break;
    }
    case Signed32:
      u.push_back(Whole(PlaceOf(*row, 0), static_cast<std::int32_t>(Be32(reply, 3))));
      break;
  }
  return out;
}
