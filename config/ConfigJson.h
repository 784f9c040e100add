#pragma once

// The configuration file: `tavrin-cli dump --json`'s object, one a module,
//   {"module": {"id": 48879, "module-temperature": 25.3, "address": 1,
//               "baud": 9600, "parity": "NONE", "stop-bits": 1},
//    "CH1": {"enable": "使能", "range": "自动", "sensor-type": "PT100",
//            "b-value": 3950, "k-value": 10000, "line-loss": 0, "error-output": -204.8},
//    "CH2": {...}}
// and the bus file, an array of them, each with its station and hardware ID
// in its "module" section. List entries are written by their text in the
// installed language and read in either language (ListEntryOf); the rate and the stop bits
// are numbers (older files hold them as text, "9600" and "1.0", and are read
// as well).

#include "config/ModuleConfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace config {

enum class NumberTyping : std::uint8_t {
  Numbers,   // "baud": 9600, "stop-bits": 1
  ListText,  // "baud": "9600", "stop-bits": "1.0": the first dump files' form
};

struct WriteOptions {
  NumberTyping typing = NumberTyping::Numbers;
  // Every item dump reads, null where `c` holds nothing (a read that failed);
  // false: only the values held.
  bool allItems = true;
};

// The dump object of `c`.
QJsonObject ToJson(const ModuleConfig& c, const WriteOptions& options = {});
// Indented, as dump prints it (keys in name order, UTF-8).
QByteArray ToJsonText(const ModuleConfig& c, const WriteOptions& options = {});

struct ReadOptions {
  // Keys of the root object besides module, CH1 and CH2 that are left alone
  // (a commissioning profile's own sections).
  QStringList otherSections;
};

struct ReadResult {
  ModuleConfig config;
  QString error;  // empty: read; else why not ("CH1 holds no item colour")
  bool Ok() const { return error.isEmpty(); }
};

// A dump object. Null values are left out; the module temperature is read
// where it is a number and otherwise skipped; an `id` must be a hardware ID
// (HardwareIdOf). Values are not validated here (see Validate): a number is
// taken at its setting's scale to the nearest whole register value, a list
// value by its text in either language, by a number equal to a numeric entry
// ("1" is "1.0"), or, in the lists of texts, by its index.
ReadResult FromJson(const QJsonObject& root, const ReadOptions& options = {});

enum class ListNumbers : std::uint8_t {
  ValuesOnly,  // files: a number in the rate or stop-bit list is its value, never an index
  IndexToo,    // a value typed for `write`, as the window's list index: "5" is 9600
};
// The list index a value names, -1 for none.
int ListIndexOf(Field list, const QJsonValue& value, ListNumbers numbers = ListNumbers::ValuesOnly);
// A hardware ID as a file holds it: 0 to 65535, a number, its decimal text or
// "0x" and hex digits ("0x1234"); nothing for anything else (70000, "abc").
std::optional<int> HardwareIdOf(const QJsonValue& value);
// The index of the list entry that is the number `value` (1.5 names "1.5"), -1 for none.
int NumericEntryOf(Field list, double value);
// A value as the text it is read as: a number to 15 significant digits, else its string.
QString JsonText(const QJsonValue& v);

// One module of a bus file.
struct BusEntry {
  int station = 0;  // the module's "address"
  int id = -1;      // its hardware ID, -1 when not known
  ModuleConfig config;
};

// A bus file's array: each element a dump object of its module, ordered by station.
QJsonArray ToBusJson(const std::vector<BusEntry>& modules, const WriteOptions& options = {});

struct BusReadResult {
  std::vector<BusEntry> modules;
  // Stations whose element says they could not be read (a dump of a list
  // whose station was silent: {"station": 4, "error": "no-answer"}); they hold
  // nothing to write.
  std::vector<int> unread;
  QString error;
  bool Ok() const { return error.isEmpty(); }
};

// A bus file: an array whose elements each name their station ("address",
// 1 to 247); two elements of one station are refused. A single dump object is read as a
// bus of one module.
BusReadResult FromBusJson(const QJsonValue& root, const ReadOptions& options = {});

// A file's text: a dump object or a bus array; the error names the file's fault.
BusReadResult ReadConfigurationText(const QByteArray& text, const ReadOptions& options = {});

}  // namespace config
