#pragma once

// The command line's ITEM names over the command catalogue: each name is a
// catalogue row's `quantity`, so that the command line and the window send the
// same requests and show the same texts. Nothing here holds a register.

#include "device/Catalogue.h"
#include "device/Decoding.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct CliItem {
  QString name;                       // "temperature", "sensor-type", ...
  const CommandRow* read = nullptr;   // a read row of it, nullptr when it cannot be read
  const CommandRow* write = nullptr;  // a write row of it, nullptr when it cannot be written
  bool perChannel = false;            // it has a value per channel
  bool setting = false;               // read and written: what dump shows and apply writes
  bool comm = false;                  // a communication setting: takes effect at restart
};

// Every name that read or write takes, in catalogue order; restart and
// reset-comm are commands of their own and not listed.
const std::vector<CliItem>& CliItems();
const CliItem* FindCliItem(const QString& name);

// The row that reads `item` on `channel` (0, 1, or -1 for no channel / both), or nullptr.
const CommandRow* ReadRow(const CliItem& item, int channel);
const CommandRow* WriteRow(const CliItem& item, int channel);

// A list entry named by its text (either case, in Chinese or English), by a
// number equal to a numeric entry ("1" is "1.0", "9600" is "9600"), or else
// by its index, as the window's list index. -1 when none fits.
int ListIndexFor(Field list, const QString& value);

// Puts the written value into the snapshot where `row` takes it from. An error
// text when a list value names no entry or an entry the module cannot use.
std::optional<QString> SetWriteValue(InputSnapshot& in, const CommandRow& row, const QString& value);

// One value a reply read.
struct ItemValue {
  device::Quantity quantity = device::Quantity::None;
  int channel = -1;                         // 0, 1, or -1 for a value of the module
  QString text;                             // as the window shows it: "25.3", "错误", "PT100"
  int index = -1;                           // list entries: the list index
  std::optional<double> value;              // the number behind `text`, as the decoding gave it
  bool errorValue = false;                  // the module's error value ("错误")
  Precision precision = Precision::Single;  // of `value`
};

// The channel each of `row`'s fills belongs to.
int FillChannel(const CommandRow& row, int fill, int chosenChannel);

// The values and choices among the decoded readings of `row`'s reply, in
// their order, each on its channel. A list value the list does not hold
// gives no value.
std::vector<ItemValue> ValuesOf(const CommandRow& row, int chosenChannel, const Decoded& decoded);

// A value typed for `writeRow` as a whole number at the row's scale (an
// error output value of -204.8 is -2048), so that two texts of it compare
// as the register holds them.
std::optional<std::int64_t> ScaledValue(const CommandRow& writeRow, const QString& text);
