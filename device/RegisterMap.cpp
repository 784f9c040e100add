/*
 * Spreads a fixed table of register kinds into one sorted list, built on first use and shared by
 * the lookups, and answers from it what an address holds. A range that was read goes through
 * Describe word by word: Find gives the register, and Decode makes the text once the whole value
 * lies in the range. A planned write goes through WriteConcern, which uses the same Find and
 * returns the first objection it meets. Parsing typed addresses and raw values does not touch the
 * list.
 */
#include "device/RegisterMap.h"

#include "device/Numbers.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace regs {
namespace {

// A register of the module, or of each channel: `step` apart for CH2 (0:
// the module's own).
struct Entry {
  std::uint16_t address;
  int step;
  const char* name;   // English: the command line's and JSON's
  const char* label;  // the window's, translated under "Registers"
  Encoding encoding;
  int divisor;
  const char* unit;
  Field list;
  bool writable;
  bool temperature;
};

constexpr const char* kOhm = "ohm";
constexpr const char* kDegrees = "°C";

// The module's register table, as the window's buttons use it.
constexpr std::array<Entry, 20> kEntries{{
    {0x001E, 0, "station address", QT_TRANSLATE_NOOP("Registers", "站地址"), Encoding::Unsigned16, 1, "", Field::None, true,
     false},
    {0x001F, 0, "baud-rate code", QT_TRANSLATE_NOOP("Registers", "波特率代码"), Encoding::List, 1, "", Field::bt, true, false},
    {0x0020, 0, "module temperature", QT_TRANSLATE_NOOP("Registers", "模块温度"), Encoding::Signed16, 10, kDegrees, Field::None,
     false, false},
    {0x0021, 0, "hardware ID", QT_TRANSLATE_NOOP("Registers", "硬件ID"), Encoding::Unsigned16, 1, "", Field::None, false, false},
    {0x0022, 0, "stop-bits code", QT_TRANSLATE_NOOP("Registers", "停止位代码"), Encoding::List, 1, "", Field::usart_stop, true,
     false},
    {0x0023, 0, "parity code", QT_TRANSLATE_NOOP("Registers", "校验位代码"), Encoding::List, 1, "", Field::usart_PS, true, false},
    {0x0025, 0, "restart", QT_TRANSLATE_NOOP("Registers", "重启"), Encoding::Guard, 1, "", Field::None, true, false},
    {0x0028, 1, "temperature (tenths)", QT_TRANSLATE_NOOP("Registers", "温度 (0.1)"), Encoding::Signed16, 10, kDegrees, Field::None,
     false, true},
    {0x00DC, 1, "sensor type", QT_TRANSLATE_NOOP("Registers", "传感器类型"), Encoding::List, 1, "", Field::Array_type, true, false},
    {0x0109, 0, "reset of the communication parameters", QT_TRANSLATE_NOOP("Registers", "通讯参数复位"), Encoding::Guard, 1, "",
     Field::None, true, false},
    {0x0258, 1, "channel enable", QT_TRANSLATE_NOOP("Registers", "通道使能"), Encoding::List, 1, "", Field::CH_Enable, true,
     false},
    {0x02A8, 2, "temperature (hundredths)", QT_TRANSLATE_NOOP("Registers", "温度 (0.01)"), Encoding::Signed32, 100, kDegrees,
     Field::None, false, true},
    {0x02F8, 1, "line-loss compensation", QT_TRANSLATE_NOOP("Registers", "线损补偿"), Encoding::Signed16, 100, kOhm, Field::None,
     true, false},
    {0x05DC, 1, "error output value", QT_TRANSLATE_NOOP("Registers", "错误输出值"), Encoding::Signed16, 10, "", Field::None, true,
     false},
    {0x05F0, 1, "NTC B value", QT_TRANSLATE_NOOP("Registers", "NTC B值"), Encoding::Signed16, 1, "", Field::None, true, false},
    {0x0604, 2, "sensor K value", QT_TRANSLATE_NOOP("Registers", "传感器K值"), Encoding::Signed32, 1, kOhm, Field::None, true,
     false},
    {0x062C, 1, "measuring range", QT_TRANSLATE_NOOP("Registers", "量程"), Encoding::List, 1, "", Field::Meas_Range, true,
     false},
    {0x067C, 2, "sensor resistance", QT_TRANSLATE_NOOP("Registers", "传感器电阻"), Encoding::Signed32, 1, kOhm, Field::None, false,
     false},
    {0x06A4, 2, "sensor resistance (float)", QT_TRANSLATE_NOOP("Registers", "传感器电阻 (浮点)"), Encoding::Single, 1, kOhm, Field::None,
     false, false},
    {0x06B8, 2, "temperature (float)", QT_TRANSLATE_NOOP("Registers", "温度 (浮点)"), Encoding::Single, 1, kDegrees, Field::None,
     false, true},
}};

// An entry with step 0 gives one register with channel -1, any other gives two, for channels 0 and
// 1. The entry at 0x02A8 with step 2 becomes CH1 at 0x02A8 and CH2 at 0x02AA, so a two-register
// value needs a step of at least 2 or the channels would overlap.
std::vector<Register> Build() {
  std::vector<Register> out;
  for (const Entry& e : kEntries) {
    for (int channel = e.step == 0 ? -1 : 0; channel <= (e.step == 0 ? -1 : 1); ++channel) {
      Register r;
      r.address = static_cast<std::uint16_t>(e.address + (channel > 0 ? e.step : 0));
      r.channel = channel;
      r.name = e.name;
      r.label = e.label;
      r.encoding = e.encoding;
      r.divisor = e.divisor;
      r.unit = e.unit;
      r.list = e.list;
      r.writable = e.writable;
      r.temperature = e.temperature;
      out.push_back(r);
    }
  }
  // Map promises ascending addresses, and sorting here keeps that true wherever a new row is put
  // in kEntries.
  std::sort(out.begin(), out.end(), [](const Register& a, const Register& b) { return a.address < b.address; });
  return out;
}

// Built at the first call and constant afterwards. The pointers that Find returns and Row::known
// keeps point into this vector, so it must not grow or be rebuilt later.
const std::vector<Register>& Table() {
  static const std::vector<Register> table = Build();
  return table;
}

// The command line's English word, or the window's text in its language.
QString Word(const char* english, const char* window, bool translated) {
  // The lookup runs at each call, so the text follows the translator installed at that moment. The
  // context must stay "Registers", the one the table's texts are marked with.
  return translated ? QCoreApplication::translate("Registers", window) : QString::fromUtf8(english);
}

QString WithUnit(const QString& number, const Register& r, bool translated) {
  if (!*r.unit) return number;
  // string_view compares the characters, not the pointers, so the test does not depend on the
  // entry using kOhm itself.
  const bool ohm = std::string_view(r.unit) == kOhm;
  return number + QLatin1Char(' ') + (ohm && translated ? QStringLiteral("Ω") : QString::fromUtf8(r.unit));
}

// The divisor also sets the decimals, and trailing zeros stay to show the resolution: 150 over 100
// gives "1.50", 250 over 10 gives "25.0".
QString Scaled(std::int64_t n, int divisor) {
  if (divisor <= 1) return QString::number(n);
  const int decimals = divisor >= 100 ? 2 : 1;
  return QString::number(double(n) / divisor, 'f', decimals);
}

QString Decode(const Register& r, std::span<const std::uint16_t> w, bool translated) {
  // The cases below read w[1] for two-register encodings without asking again, so too few words
  // must end here, with an empty text.
  if (w.size() < static_cast<std::size_t>(r.Words())) return {};
  QString text;
  bool error = false;
  switch (r.encoding) {
    case Encoding::Guard:
      return {};
    case Encoding::Unsigned16:
      text = WithUnit(Scaled(w[0], r.divisor), r, translated);
      break;
    case Encoding::Signed16: {
      // The sign has to be restored before the comparison: the word 0xF800 is 63488 unsigned but
      // -2048 here, which over 10 is -204.8.
      const std::int16_t n = static_cast<std::int16_t>(w[0]);
      error = r.temperature && n == -2048;
      text = WithUnit(Scaled(n, r.divisor), r, translated);
      break;
    }
    case Encoding::List: {
      // The size is tested first so that ListItemText is asked only for an index inside the list.
      // An entry with an empty text is reported like an index outside it.
      const QString item = w[0] < ListSize(r.list) ? ListItemText(r.list, w[0]) : QString();
      if (item.isEmpty()) return Word("not in the list", QT_TRANSLATE_NOOP("Registers", "不在列表中"), translated);
      return item;
    }
    case Encoding::Signed32: {
      // The high word is widened to unsigned before the shift, so its top bit moves without signed
      // overflow. 0xFFFF and 0xB000 join to 0xFFFFB000, which is -20480, the error value in
      // hundredths.
      const std::int32_t n = static_cast<std::int32_t>((std::uint32_t(w[0]) << 16) | w[1]);
      error = r.temperature && n == kErrorHundredths;
      text = WithUnit(Scaled(n, r.divisor), r, translated);
      break;
    }
    case Encoding::Single: {
      const float f = SingleOfRegisters(w[0], w[1]);
      // A single cannot hold -204.8 exactly, so comparing f itself with the double would fail.
      // SingleValue rounds to seven digits first, which makes the two equal.
      error = r.temperature && SingleValue(f) == -204.8;
      text = WithUnit(SingleText(f), r, translated);
      break;
    }
  }
  // The mark is added after the number and unit, so the reading itself stays visible beside it.
  if (error) text += QLatin1Char(' ') + Word("(error value)", QT_TRANSLATE_NOOP("Registers", "(错误值)"), translated);
  return text;
}

}  // namespace

std::span<const Register> Map() { return Table(); }

// A pair is found by either of its addresses: 0x02A9 returns the register at 0x02A8. The sum is
// computed as int, so it does not wrap at the top of the address range.
const Register* Find(std::uint16_t address) {
  for (const Register& r : Table())
    if (address >= r.address && address < r.address + r.Words()) return &r;
  return nullptr;
}

QString RegisterName(const Register& r, bool translated) {
  const QString name = Word(r.name, r.label, translated);
  // The name goes in last, so a percent sign in a translation would not be taken for a
  // placeholder. Channel 0 shows as CH1.
  return r.channel < 0 ? name : QStringLiteral("CH%1 %2").arg(r.channel + 1).arg(name);
}

QString DecodedText(const Register& r, std::span<const std::uint16_t> words) { return Decode(r, words, false); }

std::vector<Row> Describe(std::uint16_t first, std::span<const std::uint16_t> words, bool translated) {
  std::vector<Row> rows;
  rows.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    Row row;
    row.address = static_cast<std::uint16_t>(first + i);
    row.raw = words[i];
    row.known = Find(row.address);
    if (row.known) {
      // Told by address, not by position in the range: a read that starts at 0x02A9 has a second
      // word as its first row, and that row gets no decoded text.
      row.secondWord = row.address != row.known->address;
      row.name = RegisterName(*row.known, translated);
      if (row.secondWord) {
        row.name += QLatin1Char(' ') + Word("(2nd word)", QT_TRANSLATE_NOOP("Registers", "(第2字)"), translated);
      } else if (i + static_cast<std::size_t>(row.known->Words()) <= words.size()) {
        row.decoded = Decode(*row.known, words.subspan(i, static_cast<std::size_t>(row.known->Words())), translated);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

QString AddressText(std::uint16_t address) {
  // Only the digits are put in upper case; the prefix is joined afterwards so that its x stays
  // small.
  return QStringLiteral("0x") + QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

std::optional<std::int64_t> ParseWord(const QString& text, std::int64_t lo, std::int64_t hi) {
  QString t = text.trimmed();
  bool negative = false;
  // The sign is taken off before the prefix is looked for, so "-0x10" is read as -16.
  if (t.startsWith(QLatin1Char('-'))) {
    negative = true;
    t = t.mid(1);
  }
  bool ok = false;
  std::int64_t v = 0;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = t.mid(2).toLongLong(&ok, 16);
  else if (!t.isEmpty() && t.front().isDigit())
    v = t.toLongLong(&ok, 10);
  // Empty text, "+5" and "--5" reach neither branch above and leave ok false. The limit of 12
  // characters counts the 0x but not the minus, and leading zeros count too.
  if (!ok || t.size() > 12) return std::nullopt;
  if (negative) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<std::uint16_t> ParseRawValue(const QString& text) {
  const auto v = ParseWord(text, -32768, 65535);
  if (!v) return std::nullopt;
  // The mask gives negative input its two's complement: -1 becomes 65535 and -2048 becomes 0xF800.
  return static_cast<std::uint16_t>(*v & 0xFFFF);
}

// Addresses are checked in ascending order and the first objection is returned, in English. A
// count of 0 raises none.
QString WriteConcern(std::uint16_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t a = static_cast<std::uint16_t>(first + i);
    const Register* r = Find(a);
    if (!r) return QStringLiteral("%1 is not in the module's register map").arg(AddressText(a));
    if (!r->writable) return QStringLiteral("%1 (%2) is read-only").arg(AddressText(a), RegisterName(*r, false));
    // Both ends matter: a write starting at 0x0605 misses the first word of the pair at 0x0604,
    // and one register written at 0x0604 misses the second.
    const bool whole = r->address >= first && std::size_t(r->address) + std::size_t(r->Words()) <= first + count;
    if (!whole)
      return QStringLiteral("%1 (%2) is one word of a two-register value")
          .arg(AddressText(a), RegisterName(*r, false));
  }
  return {};
}

}  // namespace regs
