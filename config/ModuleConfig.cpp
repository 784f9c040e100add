/*
 * Holds the table of a module's settings and the rules that turn their values into registers,
 * texts and checks. A setting is looked up through Info() for its range, scale and list, while its
 * register address comes from the catalogue by name. Keys() fixes the order in which Validate,
 * Differences and WriteOrder walk a configuration. Values stay raw register numbers throughout;
 * the scale is applied only when a text is made.
 */
#include "config/ModuleConfig.h"

#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>

#include <limits>

namespace config {

namespace {

using enum Setting;
constexpr std::int64_t kInt16Min = -32768;
constexpr std::int64_t kInt16Max = 32767;

// clang-format off
constexpr std::array<SettingInfo, kSettingCount> kSettings = {{
//   setting            name                  per ch  write  line   list               scale min        max          group
    {Id,                "id",                 false,  false, false, Field::None,       1,    0,         65535,       captions::Id},
    {ModuleTemperature, "module-temperature", false,  false, false, Field::None,       10,   kInt16Min, kInt16Max,   captions::ModuleTemperature},
    {Address,           "address",            false,  true,  true,  Field::None,       1,    modbus::kFirstStation, modbus::kLastStation,       captions::Station},
    {Baud,              "baud",               false,  true,  true,  Field::bt,         1,    2,         11,          captions::Baud},
    {Parity,            "parity",             false,  true,  true,  Field::usart_PS,   1,    0,         2,           captions::Parity},
    {StopBits,          "stop-bits",          false,  true,  true,  Field::usart_stop, 1,    0,         2,           captions::StopBits},
    {Enable,            "enable",             true,   true,  false, Field::CH_Enable,  1,    0,         1,           captions::Enable},
    {Range,             "range",              true,   true,  false, Field::Meas_Range, 1,    0,         6,           captions::Range},
    {SensorType,        "sensor-type",        true,   true,  false, Field::Array_type, 1,    0,         2,           captions::SensorType},
    // The module divides by B and K: zero and below are refused.
    {BValue,            "b-value",            true,   true,  false, Field::None,       1,    1,         kInt16Max,   captions::BValue},
    {KValue,            "k-value",            true,   true,  false, Field::None,       1,    1,         std::numeric_limits<std::int32_t>::max(), captions::KValue},
    // The window's advice, which the module enforces: -100.00 to +100.00 ohm.
    {LineLoss,          "line-loss",          true,   true,  false, Field::None,       100,  -10000,    10000,       captions::LineLoss},
    {ErrorOutput,       "error-output",       true,   true,  false, Field::None,       10,   kInt16Min, kInt16Max,   captions::ErrorOutput},
}};
// clang-format on

constexpr bool InOrder() {
  // Info() indexes the table by enumerator without a search, so a row added or moved out of enum
  // order has to stop the build.
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (static_cast<std::size_t>(kSettings[i].setting) != i) return false;
  return true;
}
static_assert(InOrder(), "kSettings is indexed by Setting");

// At the temperature's scale of 10 this is -204.8, which marks an error and is no reading;
// ValueText tests for it before scaling.
constexpr std::int32_t kErrorTenths = -2048;

// clang-format off
// In list order, as device/Fields holds the Chinese; the English is the
// translation's (a test holds the two together).
constexpr std::array<ListEntry, 12> kRates = {{
    {"不支持", "n/a"}, {"不支持", "n/a"}, {"1200", "1200"}, {"2400", "2400"}, {"4800", "4800"}, {"9600", "9600"},
    {"19200", "19200"}, {"38400", "38400"}, {"43000", "43000"}, {"56000", "56000"}, {"57600", "57600"},
    {"115200", "115200"}}};
// In these arrays the position is the value in the register: index 2 is EVEN here and "2.0" in the
// next list. Reordering or dropping an entry would change the meaning of stored values.
constexpr std::array<ListEntry, 3> kParities = {{{"NONE", "NONE"}, {"ODD", "ODD"}, {"EVEN", "EVEN"}}};
constexpr std::array<ListEntry, 3> kStopBits = {{{"1.0", "1.0"}, {"1.5", "1.5"}, {"2.0", "2.0"}}};
constexpr std::array<ListEntry, 2> kEnables = {{{"关闭", "Off"}, {"使能", "On"}}};
constexpr std::array<ListEntry, 7> kRanges = {{
    {"自动", "Auto"}, {"1K", "1K"}, {"10K", "10K"}, {"100K", "100K"}, {"1M", "1M"}, {"大于1K", ">1K"},
    {"大于10K", ">10K"}}};
constexpr std::array<ListEntry, 3> kSensorTypes = {{{"NTC负温系数", "NTC"}, {"PT100", "PT100"}, {"PT1000", "PT1000"}}};
constexpr std::array<ListEntry, 2> kChannels = {{{"CH1", "CH1"}, {"CH2", "CH2"}}};
// clang-format on

std::span<const ListEntry> EntriesOf(Field list) {
  switch (list) {
    case Field::bt:
      return kRates;
    case Field::usart_PS:
      return kParities;
    case Field::usart_stop:
      return kStopBits;
    case Field::CH_Enable:
      return kEnables;
    case Field::Meas_Range:
      return kRanges;
    case Field::Array_type:
      return kSensorTypes;
    case Field::CHx:
      return kChannels;
    default:
      // The empty span makes ListEntryOf give nullptr and ListIndexOfText give -1, so number
      // settings need no test of their own there.
      return {};
  }
}

const CommandRow& ReadRowOf(Setting s, int channel) {
  const SettingInfo& i = Info(s);
  // The module's own settings are looked up with channel -1, whatever the caller passed. Every
  // name in kSettings needs a Read row in the catalogue; the assertion checks this in debug builds
  // only.
  const CommandRow* row =
      FindCommand(QString::fromLatin1(i.name), Access::Read, i.perChannel ? (channel == 1 ? 1 : 0) : -1);
  Q_ASSERT(row);
  return *row;
}

// B and K are named because their minimum of 1 hides that the register is signed: a B register of
// 0xFFFF must read as -1, not 65535, to be shown and judged as out of range.
bool Signed(Setting s) { return Info(s).min < 0 || s == BValue || s == KValue; }

// Twelve significant digits keep the largest K value, 2147483647, whole; the default six would
// print it with an exponent.
QString Number(double v) { return QString::number(v, 'g', 12); }

}  // namespace

std::span<const SettingInfo> Settings() { return kSettings; }

const SettingInfo& Info(Setting s) { return kSettings[static_cast<std::size_t>(s)]; }

// The match is exact, case included; an unknown name gives nullptr.
const SettingInfo* FindSetting(const QString& name) {
  for (const SettingInfo& i : kSettings)
    if (name == QLatin1String(i.name)) return &i;
  return nullptr;
}

std::uint16_t RegisterOf(Setting s, int channel) {
  const CommandRow& row = ReadRowOf(s, channel);
  const Register& r = row.registers[0];
  const int ch = Info(s).perChannel && channel == 1 ? 1 : 0;
  // The step is added for CH2 only. With high 0x01, low 0x20 and a step of 0x10, CH1 is at 0x0120
  // and CH2 at 0x0130.
  return static_cast<std::uint16_t>((r.high << 8 | r.low) + row.channelStep * ch);
}

// The count is taken from channel 0's row and used for both channels.
std::uint16_t RegisterCount(Setting s) { return ReadRowOf(s, 0).registers[0].count; }

std::vector<std::uint16_t> RegisterWords(Setting s, std::int32_t value) {
  // Going through unsigned keeps the two's complement bits: a K value of 100000 becomes 0x0001,
  // 0x86A0, and a line loss of -250 the single word 0xFF06. A one-register value loses its upper
  // half, so it should have passed ValueProblem first.
  const auto u = static_cast<std::uint32_t>(value);
  if (RegisterCount(s) == 2) return {static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u & 0xFFFF)};
  return {static_cast<std::uint16_t>(u & 0xFFFF)};
}

std::int32_t ValueOfWords(Setting s, std::span<const std::uint16_t> words) {
  // This 0 looks the same as a held 0, so a caller that must tell them apart has to check the
  // number of words itself.
  if (words.empty()) return 0;
  if (words.size() >= 2 && RegisterCount(s) == 2)
    return static_cast<std::int32_t>(std::uint32_t{words[0]} << 16 | words[1]);
  // The word 0xFFFF gives -1 for a signed setting and 65535 for the ID.
  return Signed(s) ? std::int32_t{static_cast<std::int16_t>(words[0])} : std::int32_t{words[0]};
}

bool UsableBaudCode(int code) { return code >= 2 && code <= 11 && code != kUnsupportedRateIndex; }

std::int32_t BaudOfCode(int code) {
  // Codes 0 and 1 are entries without a rate, so they are stopped before their text is parsed.
  if (code < 2 || code >= ListSize(Field::bt)) return 0;
  return QString::fromUtf8(ListItems(Field::bt)[static_cast<std::size_t>(code)]).toInt();
}

int CodeOfBaud(std::int32_t baud) {
  // Starting at 2 keeps a baud of 0 from matching the 0 that BaudOfCode gives for no rate. 9600
  // gives 5; 43000 is found too, so the result still has to pass UsableBaudCode.
  for (int code = 2; code < ListSize(Field::bt); ++code)
    if (BaudOfCode(code) == baud) return code;
  return -1;
}

line::Parity ParityOfCode(int code) {
  // Any code other than 0 and 1 comes out as even, so the range has to be checked beforehand.
  return code == 0 ? line::Parity::None : code == 1 ? line::Parity::Odd : line::Parity::Even;
}

int CodeOfParity(line::Parity parity) { return parity == line::Parity::Odd ? 1 : parity == line::Parity::Even ? 2 : 0; }

line::StopBits StopBitsOfCode(int code) { return code == 2 ? line::StopBits::Two : line::StopBits::One; }

const ListEntry* ListEntryOf(Field list, int index) {
  const std::span<const ListEntry> entries = EntriesOf(list);
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

int ListIndexOfText(Field list, const QString& text) {
  const QString t = text.trimmed();
  const std::span<const ListEntry> entries = EntriesOf(list);
  // The first match wins: "n/a" stands twice among the rates and gives 0. For CH_Enable, " on "
  // gives 1.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (t.compare(QString::fromUtf8(entries[i].chinese), Qt::CaseInsensitive) == 0 ||
        t.compare(QString::fromUtf8(entries[i].english), Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

bool NumericList(Field list) { return list == Field::bt || list == Field::usart_stop; }

std::vector<Key> ModuleConfig::Keys() const {
  std::vector<Key> keys;
  // Pass -1 takes the module's own settings, passes 0 and 1 the channels'. The perChannel test
  // lets a setting into its own passes only; without it the module's settings would appear three
  // times, since Index() ignores their channel.
  for (int ch = -1; ch < 2; ++ch)
    for (const SettingInfo& i : kSettings)
      if (i.perChannel == (ch >= 0) && Has(i.setting, ch)) keys.push_back({i.setting, ch});
  return keys;
}

std::vector<Key> AllKeys() {
  std::vector<Key> keys;
  for (int ch = -1; ch < 2; ++ch)
    for (const SettingInfo& i : kSettings)
      if (i.perChannel == (ch >= 0)) keys.push_back({i.setting, ch});
  return keys;
}

std::vector<Key> WriteOrder(const ModuleConfig& file, bool withLine) {
  // Two lists keep the order within each group: address, CH1 range and CH2 range come out as CH1
  // range, CH2 range, address.
  std::vector<Key> channels, line;
  for (const Key& key : file.Keys()) {
    const SettingInfo& i = Info(key.setting);
    if (!i.writable) continue;
    (i.line ? line : channels).push_back(key);
  }
  if (withLine) channels.insert(channels.end(), line.begin(), line.end());
  return channels;
}

QString KeyName(const Key& key) {
  const QString name = QString::fromUtf8(Info(key.setting).name);
  if (key.channel < 0 || !Info(key.setting).perChannel) return name;
  return QStringLiteral("CH%1 ").arg(key.channel + 1) + name;
}

QString KeyCaption(const Key& key) {
  const QString caption = QCoreApplication::translate("Catalogue", Info(key.setting).group);
  if (key.channel < 0 || !Info(key.setting).perChannel) return caption;
  return QStringLiteral("CH%1 ").arg(key.channel + 1) + caption;
}

QString ValueText(Setting s, std::int32_t value) {
  const SettingInfo& i = Info(s);
  if (i.list != Field::None) {
    const QString t = ListItemText(i.list, value);
    // An index without an entry is shown as its number, so that an odd value in the module stays
    // visible.
    return t.isEmpty() ? WholeText(value) : t;
  }
  if (s == ModuleTemperature && value == kErrorTenths) return ErrorValueText();
  if (i.scale == 1) return WholeText(value);
  // As the window shows it: a single-precision quotient.
  return SingleText(static_cast<float>(value) / static_cast<float>(i.scale));
}

QString ValueProblem(const Key& key, std::int32_t v) {
  const SettingInfo& i = Info(key.setting);
  if (!i.writable) return {};
  const QString where = KeyName(key) + QStringLiteral(": ");
  // The module holds the code of 43000 and 1.5 stop bits, but the PC side
  // could not follow it there.
  if (key.setting == Baud && v == kUnsupportedRateIndex)
    return where + QCoreApplication::translate("Items", "PC端不支持43000");
  // Both special cases must come before the range test, which would accept them: 43000 is entry 8
  // within 2 to 11, and 1.5 is entry 1 within 0 to 2.
  if (key.setting == StopBits && v == 1)
    return where + QCoreApplication::translate("Commands", "PC端不支持1.5，可使用2.0停止位测试");
  if (v >= i.min && v <= i.max) return {};
  // Sensor type 7 has no entry and gets the list of choices. Rate code 0 has one, though out of
  // range, and falls through to the message with the limits 2 and 11.
  if (i.list != Field::None && !ListEntryOf(i.list, v)) return ListProblem(key, WholeText(v));
  return where +
         NumberRangeText(CatalogueText(i.group), Number(double(i.min) / i.scale), Number(double(i.max) / i.scale));
}

QString ListProblem(const Key& key, const QString& value) {
  return QStringLiteral("%1: \"%2\" is none of %3")
      .arg(KeyName(key), value, ListItemTexts(Info(key.setting).list).join(QStringLiteral(", ")));
}

std::vector<Problem> Validate(const ModuleConfig& c) {
  std::vector<Problem> problems;
  // Keys() gives only settings that hold a value, so the dereference is valid and an empty
  // configuration has no problems.
  for (const Key& key : c.Keys())
    if (QString m = ValueProblem(key, *c.Get(key.setting, key.channel)); !m.isEmpty())
      problems.push_back({key, std::move(m)});
  return problems;
}

std::vector<Difference> Differences(const ModuleConfig& module, const ModuleConfig& file) {
  std::vector<Difference> out;
  for (const Key& key : file.Keys()) {
    if (!Info(key.setting).writable) continue;
    const std::optional<std::int32_t> held = module.Get(key.setting, key.channel);
    const std::int32_t wanted = *file.Get(key.setting, key.channel);
    // A value not read is nullopt and differs from any wanted one. The values are not checked
    // here, as PlanLoad does.
    if (held != wanted) out.push_back({key, held, wanted});
  }
  return out;
}

QStringList DifferenceLines(const std::vector<Difference>& differences) {
  QStringList lines;
  for (const Difference& d : differences)
    lines << QStringLiteral("%1: %2 -> %3")
                 .arg(KeyName(d.key), d.module ? ValueText(d.key.setting, *d.module) : QStringLiteral("-"),
                      ValueText(d.key.setting, d.file));
  return lines;
}

}  // namespace config
