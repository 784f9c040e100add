/*
 * Derives the command line's items from the command catalogue and translates between typed text,
 * list indexes, snapshot fields and decoded readings. The item table is built once and points into
 * the catalogue, from which the row for a given channel is looked up by name. For a write,
 * SetWriteValue puts the typed value into the snapshot field the row names as its source; for a
 * reply, ValuesOf ties each reading to a channel.
 */
#include "cli/Items.h"

#include "cli/CliText.h"
#include "config/ConfigJson.h"
#include "device/Fields.h"
#include "device/Numbers.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

using cli::Tr;

namespace {

// A row for both channels does not mark an item by itself; one single-channel row among those of
// its name is enough.
bool PerChannel(ChannelUse use) {
  return use == ChannelUse::Chosen || use == ChannelUse::Ch1 || use == ChannelUse::Ch2;
}

bool IsModuleCommand(const CommandRow& row) {
  return row.payload == Payload::RestartGuard || row.payload == Payload::ResetGuard;
}

// Rows of one name merge into one item. The first read row and the first write row are kept, later
// ones can only add perChannel. The pointers refer to the catalogue's own rows, so these must
// outlive the table.
std::vector<CliItem> BuildItems() {
  std::vector<CliItem> items;
  for (const CommandRow& row : Commands()) {
    if (IsModuleCommand(row)) continue;
    const QString name = QString::fromUtf8(row.quantity);
    auto it = std::find_if(items.begin(), items.end(), [&](const CliItem& i) { return i.name == name; });
    if (it == items.end()) {
      items.push_back(CliItem{name});
      // Taken anew, since push_back may have moved the items.
      it = items.end() - 1;
    }
    if (row.access == Access::Read && !it->read) it->read = &row;
    if (row.access == Access::Write && !it->write) it->write = &row;
    if (PerChannel(row.channel)) it->perChannel = true;
  }
  // A second pass, because the flags depend on all rows of a name.
  for (CliItem& item : items) {
    item.setting = item.read && item.write;
    // Rate, parity, stop bits and address are the module's line: the rows
    // that act on no channel and are both read and written.
    item.comm = item.setting && !item.perChannel;
  }
  return items;
}

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Fields without a case are silently ignored: a new text field needs one here, or its value never
// reaches the snapshot while SetWriteValue still reports success.
void SetText(InputSnapshot& in, Field f, const QString& v) {
  switch (f) {
    case Field::fhGPRSaddr:
      in.fhGPRSaddr = v;
      break;
    case Field::Array_Bx:
      in.Array_Bx = v;
      break;
    case Field::just1:
      in.just1 = v;
      break;
    case Field::ERRoutdata:
      in.ERRoutdata = v;
      break;
    case Field::Array_Rp:
      in.Array_Rp = v;
      break;
    default:
      break;
  }
}

void SetIndex(InputSnapshot& in, Field f, int v) {
  switch (f) {
    case Field::bt:
      in.bt = v;
      break;
    case Field::usart_PS:
      in.usart_PS = v;
      break;
    case Field::usart_stop:
      in.usart_stop = v;
      break;
    case Field::CH_Enable:
      in.CH_Enable = v;
      break;
    case Field::Meas_Range:
      in.Meas_Range = v;
      break;
    case Field::Array_type:
      in.Array_type = v;
      break;
    default:
      break;
  }
}

// The entries in the sources' language, whatever language is shown.
QStringList EntryTexts(Field list) {
  QStringList out;
  for (const char* item : ListItems(list)) out << Utf8(item);
  return out;
}

}  // namespace

const std::vector<CliItem>& CliItems() {
  // Built at the first call and unchanged after, so pointers from FindCliItem stay valid.
  static const std::vector<CliItem> items = BuildItems();
  return items;
}

const CliItem* FindCliItem(const QString& name) {
  for (const CliItem& item : CliItems())
    if (item.name == name) return &item;
  return nullptr;
}

// Searches the catalogue again, because item.read is just the first read row and may belong to
// another channel.
const CommandRow* ReadRow(const CliItem& item, int channel) { return FindCommand(item.name, Access::Read, channel); }

const CommandRow* WriteRow(const CliItem& item, int channel) { return FindCommand(item.name, Access::Write, channel); }

int ListIndexFor(Field list, const QString& value) {
  // The configuration files' rule, so that a value typed and a value in a file name the same entry.
  return config::ListIndexOf(list, QJsonValue(value), config::ListNumbers::IndexToo);
}

std::optional<QString> SetWriteValue(InputSnapshot& in, const CommandRow& row, const QString& value) {
  // A row without a source takes nothing from the user; the value is ignored and counts as
  // success.
  if (row.source == Field::None) return std::nullopt;
  if (!IsList(row.source)) {
    SetText(in, row.source, value);
    return std::nullopt;
  }
  const int index = ListIndexFor(row.source, value);
  const QStringList entries = EntryTexts(row.source);
  // Has to precede the lookup in entries, which a negative index would overrun.
  if (index < 0)
    return Tr("cli", "%1: \"%2\" is none of %3")
        .arg(Utf8(row.quantity), value, ListItemTexts(row.source).join(QStringLiteral(", ")));
  if (row.source == Field::bt) {
    // The window never sends these codes: its list marks 0 and 1 as
    // unsupported and moves "43000", which the PC side cannot use, to "9600".
    // Sending it instead of what was asked would report a false success.
    const QString entry = entries[index];
    // Compared in the sources' language, so the refusal works whichever language is shown.
    if (entry == QStringLiteral("不支持"))
      return Tr("cli", "%1: code %2 is %3").arg(Utf8(row.quantity)).arg(index).arg(ListItemText(row.source, index));
    if (entry == QStringLiteral("43000")) return QCoreApplication::translate("Items", "PC端不支持43000");
  }
  SetIndex(in, row.source, index);
  return std::nullopt;
}

int FillChannel(const CommandRow& row, int fill, int chosenChannel) {
  switch (row.channel) {
    case ChannelUse::None:
      return -1;
    case ChannelUse::Chosen:
      return chosenChannel;
    case ChannelUse::Ch1:
      return 0;
    case ChannelUse::Ch2:
      return 1;
    case ChannelUse::Both:
      // The first value belongs to channel 0, the second to channel 1.
      return fill;
  }
  return -1;
}

std::vector<ItemValue> ValuesOf(const CommandRow& row, int chosenChannel, const Decoded& decoded) {
  std::vector<ItemValue> out;
  for (const Reading& r : decoded.readings) {
    if (r.kind != Reading::Kind::Value && r.kind != Reading::Kind::Choice) continue;
    // Counts the values kept so far, so skipped readings do not shift the channels: on a row for
    // both, a skipped reading followed by two values still gives channels 0 and 1. A channel named
    // by the reading itself goes first.
    const int fill = static_cast<int>(out.size());
    const int channel = r.channel != kNoChannel ? r.channel : FillChannel(row, fill, chosenChannel);
    if (r.kind == Reading::Kind::Value)
      out.push_back({r.quantity, channel, r.text, -1, r.value, r.errorValue, r.precision});
    else
      out.push_back({r.quantity, channel, r.text, r.index, r.index, false});
  }
  return out;
}

std::optional<std::int64_t> ScaledValue(const CommandRow& writeRow, const QString& text) {
  if (IsList(writeRow.source)) {
    const int i = ListIndexFor(writeRow.source, text);
    if (i < 0) return std::nullopt;
    // List values compare by index, so different spellings of one entry are equal.
    return i;
  }
  // The row's scale applies to Value16 payloads alone; others are read at 1.
  const double scale = writeRow.payload == Payload::Value16 ? writeRow.scale : 1;
  return WholeFromText(text, scale, std::numeric_limits<std::int64_t>::min() / 2,
                       std::numeric_limits<std::int64_t>::max() / 2);
}
