#pragma once

// The bus view's table without widgets: one row per station, its
// configuration and live readings as typed cells, the cells that differ from
// a chosen reference row, sorting, and the table as text and as CSV.

#include "config/ModuleConfig.h"
#include "device/Quantity.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bus {

enum class Column : std::uint8_t {
  Station,
  Id,
  ModuleTemperature,
  // The line settings as the module reports them.
  Address,
  Baud,
  Parity,
  StopBits,
  Ch1Enable,
  Ch1SensorType,
  Ch1Range,
  Ch1BValue,
  Ch1LineLoss,
  Ch1Temperature,
  Ch1Resistance,
  Ch2Enable,
  Ch2SensorType,
  Ch2Range,
  Ch2BValue,
  Ch2LineLoss,
  Ch2Temperature,
  Ch2Resistance,
  Status,
  LastRead,
};
inline constexpr int kColumnCount = static_cast<int>(Column::LastRead) + 1;

struct ColumnInfo {
  Column column;
  const char* header;         // shown, through QCoreApplication::translate("bus", ...)
  const char* csv;            // the CSV header's cell, with its unit
  device::Quantity quantity;  // the reading it shows; device::Quantity::None for Station, Status, LastRead
  int channel;                // 0 CH1, 1 CH2, -1 none
};
// The setting a column shows, compared with the reference row's; nullopt
// for identity (station, ID, address) and readings.
std::optional<config::Key> KeyOf(Column column);
const ColumnInfo& InfoOf(Column column);
QString HeaderText(Column column);  // "CH1 温度 (℃)"

// A reading or a setting as the decoding gave it.
struct Cell {
  QString text;  // as shown; empty: not read
  std::optional<double> value;
  int index = -1;  // a list's entry
  bool errorValue = false;

  bool Read() const { return !text.isEmpty(); }
};

// Garbled: bytes came, but no reply that fits the request (noise, a wrong
// rate on the line); NoAnswer: silence, or a gateway's word for it.
enum class RowStatus : std::uint8_t { Unread, Ok, NoAnswer, Garbled, Exception, ErrorValue };

struct Row {
  int station = 0;
  std::array<Cell, kColumnCount> cells;  // Station, Status and LastRead unused
  RowStatus status = RowStatus::Unread;
  std::uint8_t exceptionCode = 0;  // RowStatus::Exception
  QDateTime lastRead;              // when its last request was answered or given up
};

// "正常", "无应答", "应答无法识别", "异常 02", "错误值"; empty for a row not read.
QString StatusText(const Row& row);
// ISO 8601 to the second with the UTC offset: 2026-12-31T08:00:01+08:00.
QString TimeText(const QDateTime& at);

class BusTable {
 public:
  // Rows for `stations` in this order; a station listed before keeps its row.
  void SetStations(const std::vector<int>& stations);
  std::vector<int> Stations() const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const Row& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  Row& RowAt(int row) { return rows_[static_cast<std::size_t>(row)]; }
  int RowOf(int station) const;  // -1 when not listed

  // The station whose settings the others are compared with; 0 for none.
  // A station not listed clears it.
  void SetReference(int station);
  int Reference() const { return reference_; }
  // The settings of a row as register values, those read.
  config::ModuleConfig ConfigOf(int row) const;
  // A setting of `row` read and different from the reference row's (read
  // too), as config::Differences tells them.
  bool Differs(int row, Column column) const;
  bool RowDiffers(int row) const;

  QString CellText(int row, Column column) const;
  // Numbers as numbers, a list by its entry, cells not read last.
  QVariant SortKey(int row, Column column) const;
  // Stable, so that a second sort keeps the first within ties.
  void Sort(Column column, bool ascending);

  // Tab-separated with the shown headers, one line per row (all when `rows` is empty), for the clipboard.
  QString ToText(const std::vector<int>& rows = {}) const;
  // A header with units, then every row, in UTF-8.
  QByteArray ToCsv() const;

 private:
  std::vector<Row> rows_;
  int reference_ = 0;
};

}  // namespace bus
