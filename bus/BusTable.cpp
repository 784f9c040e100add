/*
 * Turns the rows that a scan of the bus fills in into what a view or a file shows of them: texts,
 * sort order, differences from a reference station, and tab-separated or CSV output. One table of
 * columns, indexed by the enum, drives all of it, so text, comparison and export walk the same
 * columns in the same order. Cells keep both the text as read and its value or list index; the
 * text is shown, while sorting and comparing go by the value. Stations are known by number, since
 * row indices change whenever the rows are sorted or replaced.
 */
#include "bus/BusTable.h"

#include "log/CsvLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>

namespace bus {

namespace {

using enum Column;

// clang-format off
const std::array<ColumnInfo, kColumnCount> kColumns = {{
//   column             header                                               csv                           quantity                     ch
    {Station,           QT_TRANSLATE_NOOP("bus", "站地址"),                  "station",                    device::Quantity::None,              -1},
    {Id,                QT_TRANSLATE_NOOP("bus", "硬件ID"),                  "hardware ID",                device::Quantity::HardwareId,        -1},
    {ModuleTemperature, QT_TRANSLATE_NOOP("bus", "模块温度 (℃)"),           "module temperature (°C)",    device::Quantity::ModuleTemperature, -1},
    {Address,           QT_TRANSLATE_NOOP("bus", "地址"),                    "address",                    device::Quantity::ModuleAddress,     -1},
    {Baud,              QT_TRANSLATE_NOOP("bus", "波特率"),                  "baud",                       device::Quantity::Baud,              -1},
    {Parity,            QT_TRANSLATE_NOOP("bus", "校验"),                    "parity",                     device::Quantity::Parity,            -1},
    {StopBits,          QT_TRANSLATE_NOOP("bus", "停止位"),                  "stop bits",                  device::Quantity::StopBits,          -1},
    {Ch1Enable,         QT_TRANSLATE_NOOP("bus", "CH1 使能"),                "CH1 enable",                 device::Quantity::ChannelEnable,      0},
    {Ch1SensorType,     QT_TRANSLATE_NOOP("bus", "CH1 传感器"),              "CH1 sensor type",            device::Quantity::SensorType,         0},
    {Ch1Range,          QT_TRANSLATE_NOOP("bus", "CH1 量程"),                "CH1 range",                  device::Quantity::MeasuringRange,     0},
    {Ch1BValue,         QT_TRANSLATE_NOOP("bus", "CH1 B值"),                 "CH1 B value",                device::Quantity::BValue,             0},
    {Ch1LineLoss,       QT_TRANSLATE_NOOP("bus", "CH1 线损 (Ω)"),           "CH1 line loss (ohm)",        device::Quantity::LineLoss,           0},
    {Ch1Temperature,    QT_TRANSLATE_NOOP("bus", "CH1 温度 (℃)"),           "CH1 temperature (°C)",       device::Quantity::Temperature,        0},
    {Ch1Resistance,     QT_TRANSLATE_NOOP("bus", "CH1 阻值 (Ω)"),           "CH1 resistance (ohm)",       device::Quantity::Resistance,         0},
    {Ch2Enable,         QT_TRANSLATE_NOOP("bus", "CH2 使能"),                "CH2 enable",                 device::Quantity::ChannelEnable,      1},
    {Ch2SensorType,     QT_TRANSLATE_NOOP("bus", "CH2 传感器"),              "CH2 sensor type",            device::Quantity::SensorType,         1},
    {Ch2Range,          QT_TRANSLATE_NOOP("bus", "CH2 量程"),                "CH2 range",                  device::Quantity::MeasuringRange,     1},
    {Ch2BValue,         QT_TRANSLATE_NOOP("bus", "CH2 B值"),                 "CH2 B value",                device::Quantity::BValue,             1},
    {Ch2LineLoss,       QT_TRANSLATE_NOOP("bus", "CH2 线损 (Ω)"),           "CH2 line loss (ohm)",        device::Quantity::LineLoss,           1},
    {Ch2Temperature,    QT_TRANSLATE_NOOP("bus", "CH2 温度 (℃)"),           "CH2 temperature (°C)",       device::Quantity::Temperature,        1},
    {Ch2Resistance,     QT_TRANSLATE_NOOP("bus", "CH2 阻值 (Ω)"),           "CH2 resistance (ohm)",       device::Quantity::Resistance,         1},
    {Status,            QT_TRANSLATE_NOOP("bus", "状态"),                    "status",                     device::Quantity::None,              -1},
    {LastRead,          QT_TRANSLATE_NOOP("bus", "读取时间"),                "read at",                    device::Quantity::None,              -1},
}};
// clang-format on

Column ColumnAt(int i) { return static_cast<Column>(i); }

// A cell's value as the module holds it (a list index, or the number at its
// setting's scale); none while it is not read.
std::optional<std::int32_t> HeldValue(const Cell& cell, const config::Key& key) {
  // Order matters here: an unread cell has no value at all, a choice is held as its list index,
  // and only then is a number scaled.
  if (!cell.Read()) return std::nullopt;
  if (cell.index >= 0) return cell.index;
  // Rounded, not cut off: with a scale of 100, 0.29 becomes 28.999999999999996 in floating point,
  // which a plain cast would turn into 28 instead of 29.
  if (cell.value) return static_cast<std::int32_t>(std::lround(*cell.value * config::Info(key.setting).scale));
  return std::nullopt;
}

}  // namespace

// The enum's number is the array index, with no search, so the entries of kColumns must stand in
// the enum's order; a column added to one has to be added at the same place in the other.
const ColumnInfo& InfoOf(Column column) { return kColumns[static_cast<std::size_t>(column)]; }

// Translated at each call, under the same "bus" context that the table's strings are marked with,
// so a header follows the translator installed at that moment.
QString HeaderText(Column column) { return QCoreApplication::translate("bus", InfoOf(column).header); }

// Ties a column to the module setting it shows. Columns without one, such as the readings, the
// hardware ID and the address, give nothing, which keeps them out of ConfigOf and Differs.
std::optional<config::Key> KeyOf(Column column) {
  using config::Setting;
  // Taken from the column table, so that both channels share a case: Ch2Range has channel 1 there
  // and gives the Range key for channel 1.
  const int ch = InfoOf(column).channel;
  switch (column) {
    case Baud:
      return config::Key{Setting::Baud};
    case Parity:
      return config::Key{Setting::Parity};
    case StopBits:
      return config::Key{Setting::StopBits};
    case Ch1Enable:
    case Ch2Enable:
      return config::Key{Setting::Enable, ch};
    case Ch1SensorType:
    case Ch2SensorType:
      return config::Key{Setting::SensorType, ch};
    case Ch1Range:
    case Ch2Range:
      return config::Key{Setting::Range, ch};
    case Ch1BValue:
    case Ch2BValue:
      return config::Key{Setting::BValue, ch};
    case Ch1LineLoss:
    case Ch2LineLoss:
      return config::Key{Setting::LineLoss, ch};
    default:
      return std::nullopt;
  }
}

QString StatusText(const Row& row) {
  switch (row.status) {
    case RowStatus::Unread:
      break;
    case RowStatus::Ok:
      return QCoreApplication::translate("bus", "正常");
    case RowStatus::NoAnswer:
      return QCoreApplication::translate("bus", "无应答");
    case RowStatus::Garbled:
      return QCoreApplication::translate("bus", "应答无法识别");
    case RowStatus::Exception:
      // Two hexadecimal digits, padded with zero: code 2 shows as 02, code 11 as 0B. The
      // upper-casing runs over the whole text, translated words included.
      return QCoreApplication::translate("bus", "异常 %1").arg(row.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
    case RowStatus::ErrorValue:
      return QCoreApplication::translate("bus", "错误值");
  }
  // An unread row has an empty status.
  return QString();
}

QString TimeText(const QDateTime& at) {
  if (!at.isValid()) return QString();
  // The offset written out even for local time, so that a file read elsewhere is unambiguous.
  return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

// Takes over a new station list in its order. Stations already present keep their readings, the
// others start as fresh rows, and those not listed are dropped: from 1, 2, 3 to 3, 5 leaves the
// old row 3 followed by a new row 5.
void BusTable::SetStations(const std::vector<int>& stations) {
  std::vector<Row> rows;
  rows.reserve(stations.size());
  for (int station : stations) {
    const int at = RowOf(station);
    if (at >= 0) {
      rows.push_back(std::move(rows_[static_cast<std::size_t>(at)]));
    } else {
      Row r;
      r.station = station;
      rows.push_back(std::move(r));
    }
  }
  rows_ = std::move(rows);
  // Looked up in the new rows, so after the assignment. Zero stands for no reference, and Differs
  // then finds nothing.
  if (RowOf(reference_) < 0) reference_ = 0;
}

std::vector<int> BusTable::Stations() const {
  std::vector<int> out;
  out.reserve(rows_.size());
  for (const Row& r : rows_) out.push_back(r.station);
  return out;
}

// The index holds only until the next Sort or SetStations; BusScheduler therefore looks its
// station up again for each reply, and skips the row when this gives -1.
int BusTable::RowOf(int station) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].station == station) return static_cast<int>(i);
  return -1;
}

void BusTable::SetReference(int station) { reference_ = RowOf(station) >= 0 ? station : 0; }

config::ModuleConfig BusTable::ConfigOf(int row) const {
  config::ModuleConfig c;
  const Row& r = RowAt(row);
  for (int i = 0; i < kColumnCount; ++i) {
    const std::optional<config::Key> key = KeyOf(ColumnAt(i));
    if (!key) continue;
    // Cells without a held value are left out of the configuration, not entered as zero.
    if (const auto v = HeldValue(r.cells[static_cast<std::size_t>(i)], *key)) c.Set(key->setting, key->channel, *v);
  }
  return c;
}

bool BusTable::Differs(int row, Column column) const {
  const std::optional<config::Key> key = KeyOf(column);
  const int ref = RowOf(reference_);
  // The reference row is never marked against itself.
  if (!key || ref < 0 || ref == row) return false;
  // What config::Differences says of this one key, each column having a key
  // of its own and only writable ones: both cells read, the values unequal.
  const auto i = static_cast<std::size_t>(column);
  const std::optional<std::int32_t> mine = HeldValue(RowAt(row).cells[i], *key);
  const std::optional<std::int32_t> theirs = HeldValue(RowAt(ref).cells[i], *key);
  return mine && theirs && *mine != *theirs;
}

bool BusTable::RowDiffers(int row) const {
  for (int c = 0; c < kColumnCount; ++c)
    if (Differs(row, ColumnAt(c))) return true;
  return false;
}

// Station, status and time are formed from the row's own fields; the other columns give the cell's
// text as stored.
QString BusTable::CellText(int row, Column column) const {
  const Row& r = RowAt(row);
  switch (column) {
    case Station:
      return QString::number(r.station);
    case Status:
      return StatusText(r);
    case LastRead:
      return TimeText(r.lastRead);
    default:
      return r.cells[static_cast<std::size_t>(column)].text;
  }
}

// Values instead of texts, so that 9 sorts before 10 and choices follow their list order. An
// invalid QVariant marks a cell with nothing to sort by.
QVariant BusTable::SortKey(int row, Column column) const {
  const Row& r = RowAt(row);
  switch (column) {
    case Station:
      return r.station;
    case Status:
      return static_cast<int>(r.status);
    case LastRead:
      return r.lastRead.isValid() ? QVariant(r.lastRead.toMSecsSinceEpoch()) : QVariant();
    default:
      break;
  }
  const Cell& c = r.cells[static_cast<std::size_t>(column)];
  if (!c.Read()) return QVariant();
  if (c.index >= 0) return c.index;
  if (c.value) return *c.value;
  return c.text;
}

void BusTable::Sort(Column column, bool ascending) {
  // Each key is made once, before its row is moved out, as SortKey reads the row in place.
  std::vector<std::pair<QVariant, Row>> keyed;
  keyed.reserve(rows_.size());
  for (int i = 0; i < RowCount(); ++i)
    keyed.emplace_back(SortKey(i, column), std::move(rows_[static_cast<std::size_t>(i)]));
  // Cells not read go last either way; numbers before texts (the error value's "错误").
  const auto less = [ascending](const QVariant& a, const QVariant& b) {
    // Tested before the direction is considered, which keeps unread cells at the end in descending
    // order too; two of them count as equal.
    if (!a.isValid() || !b.isValid()) return a.isValid() && !b.isValid();
    const bool an = a.typeId() != QMetaType::QString, bn = b.typeId() != QMetaType::QString;
    if (an != bn) return an;
    const QPartialOrdering o = QVariant::compare(a, b);
    return ascending ? o == QPartialOrdering::Less : o == QPartialOrdering::Greater;
  };
  // Stable, so rows with equal keys keep their present order: sorting by station and then by
  // status leaves the stations ordered within each status.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) { return less(x.first, y.first); });
  for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = std::move(keyed[i].second);
}

// The rows are written in the order given, under a translated header; an empty list means the
// whole table.
QString BusTable::ToText(const std::vector<int>& rows) const {
  QStringList lines;
  QStringList header;
  for (int c = 0; c < kColumnCount; ++c) header << HeaderText(ColumnAt(c));
  lines << header.join(u'\t');
  const auto add = [&](int row) {
    QStringList cells;
    for (int c = 0; c < kColumnCount; ++c) cells << CellText(row, ColumnAt(c));
    lines << cells.join(u'\t');
  };
  if (rows.empty())
    for (int i = 0; i < RowCount(); ++i) add(i);
  else
    for (int i : rows) add(i);
  return lines.join(u'\n') + u'\n';
}

QByteArray BusTable::ToCsv() const {
  QStringList header;
  // The CSV names are fixed and untranslated, unlike the status words in the cells below them.
  // They hold a degree sign, hence the UTF-8 decoding.
  for (const ColumnInfo& c : kColumns) header << QString::fromUtf8(c.csv);
  QByteArray out = CsvLine(header);
  for (int i = 0; i < RowCount(); ++i) {
    QStringList cells;
    for (int c = 0; c < kColumnCount; ++c) cells << CellText(i, ColumnAt(c));
    out += CsvLine(cells);
  }
  return out;
}

}  // namespace bus
