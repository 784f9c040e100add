#pragma once

// A module's configuration as a value: the settings `tavrin-cli dump` shows
// and `apply` writes, by setting and channel, each value as the module holds it
// (a list index, or the register's whole number: hundredths of an ohm for the
// line loss, tenths for the error output). Registers and list texts come from
// the catalogue, so the window, the command line and the commissioning run
// read and write the same registers. The command line's dump --json prints
// what it read through one of these, and apply reads a bus file into them.

#include "device/Fields.h"
#include "serial/Line.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace config {

// In the catalogue's order, which is dump's.
enum class Setting : std::uint8_t {
  Id,                 // read-only
  ModuleTemperature,  // read-only, tenths of a degree
  Address,
  Baud,
  Parity,
  StopBits,
  Enable,
  Range,
  SensorType,
  BValue,
  KValue,
  LineLoss,
  ErrorOutput,
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::ErrorOutput) + 1;

struct SettingInfo {
  Setting setting;
  const char* name;  // the command line's item name: "baud", "b-value"
  bool perChannel;
  bool writable;
  bool line;         // the module's line: takes effect at restart, written last
  Field list;        // Field::None for a number
  int scale;         // register value = typed value x scale
  std::int64_t min;  // register values the module takes
  std::int64_t max;
  const char* group;  // the window's group caption (catalogue), for messages
};

std::span<const SettingInfo> Settings();
const SettingInfo& Info(Setting s);
const SettingInfo* FindSetting(const QString& name);

// The catalogue's read of a setting on a channel (0, 1; ignored for the
// module's own): its first register and how many it reads (2 for the K value).
std::uint16_t RegisterOf(Setting s, int channel);
std::uint16_t RegisterCount(Setting s);
// The registers' words of a value (the K value high word first) and back:
// signed settings from their two's complement, the ID and lists unsigned.
std::vector<std::uint16_t> RegisterWords(Setting s, std::int32_t value);
std::int32_t ValueOfWords(Setting s, std::span<const std::uint16_t> words);

// Rate codes the tool can follow: the module's list but "不支持" and 43000,
// which the PC side cannot use.
bool UsableBaudCode(int code);
// bt's rate for a code (1200 for 2), 0 for none.
std::int32_t BaudOfCode(int code);
int CodeOfBaud(std::int32_t baud);
// The parity of a usart_PS index (0 NONE, 1 ODD, 2 EVEN) and back; the PC
// side's mark and space, which the module has not, give NONE.
line::Parity ParityOfCode(int code);
int CodeOfParity(line::Parity parity);
// The stop bits of a usart_stop index: 2 ("2.0") is two, any other one, since
// the PC side cannot use 1.5.
line::StopBits StopBitsOfCode(int code);

// A list entry in both languages the tool speaks, whichever is shown: the
// Chinese of the window ("使能", "NTC负温系数") and the English of its
// translation ("On", "NTC"). Files, profiles, the command line and the window
// take either, so that a file saved in one language loads in the other.
struct ListEntry {
  const char* chinese;  // the sources' text (device/Fields)
  const char* english;
};
// The entry at `index` of `list`; nullptr beyond the list or for a text box.
const ListEntry* ListEntryOf(Field list, int index);
// The index of the entry `text` names in either language, any case; -1 for none.
int ListIndexOfText(Field list, const QString& text);
// Lists whose entries are numbers (the rate, the stop bits): a number names
// the entry of that value, never an index ("baud": 11 is no rate).
bool NumericList(Field list);

struct Key {
  Setting setting;
  int channel = -1;  // 0, 1; -1 for the module's own
  bool operator==(const Key&) const = default;
};

class ModuleConfig {
 public:
  std::optional<std::int32_t> Get(Setting s, int channel = -1) const { return values_[Index(s, channel)]; }
  void Set(Setting s, int channel, std::int32_t value) { values_[Index(s, channel)] = value; }
  void Set(Setting s, std::int32_t value) { Set(s, -1, value); }
  void Clear(Setting s, int channel = -1) { values_[Index(s, channel)].reset(); }
  bool Has(Setting s, int channel = -1) const { return Get(s, channel).has_value(); }

  // Every key that holds a value, in dump's order: the module's, then CH1's, then CH2's.
  std::vector<Key> Keys() const;
  bool Empty() const { return Keys().empty(); }

  bool operator==(const ModuleConfig&) const = default;

 private:
  static std::size_t Index(Setting s, int channel) {
    const bool ch = Info(s).perChannel;
    return static_cast<std::size_t>(s) * 2 + (ch && channel == 1 ? 1 : 0);
  }
  std::array<std::optional<std::int32_t>, kSettingCount * 2> values_{};
};

// "CH1 b-value", "baud".
QString KeyName(const Key& key);
// The window's caption in the installed language: "CH1 传感器B值设置", "波特率".
QString KeyCaption(const Key& key);

// A value as the window shows it: list entries by their text in the installed
// language ("PT100", "使能", "9600"), numbers at their scale ("-2.5", "-204.8"),
// the module temperature's error value as "错误".
QString ValueText(Setting s, std::int32_t value);

// Every setting of a module, in dump's order: what a dump reads.
std::vector<Key> AllKeys();

// The order `file`'s writable values go to a module: the channel settings,
// CH1's then CH2's, then (only with `withLine`) the address and the line
// settings, which change nothing before the module's restart and may cut the
// tool off from it after.
std::vector<Key> WriteOrder(const ModuleConfig& file, bool withLine);

struct Problem {
  Key key;
  QString message;  // "CH1 line-loss: 线损补偿设置（欧）: 请输入 -100 到 100 之间的数值"
};

// Every value of `c` checked against what the module takes (the station
// 1..247, a rate the tool can follow, 1 or 2 stop bits, a positive B and K
// value, a line loss within +-100 ohm, ...). Read-only values are not checked.
// Empty: every value may be written. The one judge of a value: the window,
// the command line, profiles and bus files all show these messages.
std::vector<Problem> Validate(const ModuleConfig& c);
// The message for one value, empty when the module takes it.
QString ValueProblem(const Key& key, std::int32_t value);
// A list value that names no entry: `CH1 sensor-type: "PT500" is none of NTC负温系数, PT100, PT1000`.
QString ListProblem(const Key& key, const QString& value);

struct Difference {
  Key key;
  std::optional<std::int32_t> module;  // what the module holds; nullopt: not read
  std::int32_t file;                   // what the file says
};

// The writable settings of `file` whose value `module` does not hold, in dump's order.
std::vector<Difference> Differences(const ModuleConfig& module, const ModuleConfig& file);

// One line per difference: "CH1 sensor-type: PT100 -> PT1000".
QStringList DifferenceLines(const std::vector<Difference>& differences);

}  // namespace config
