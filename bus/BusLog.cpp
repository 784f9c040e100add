#include "bus/BusLog.h"

#include "device/Numbers.h"

namespace bus {
namespace {

constexpr Column kReadings[] = {Column::Ch1Temperature, Column::Ch2Temperature, Column::Ch1Resistance,
                                Column::Ch2Resistance};

// The words of the window's log (RoundStatus), so that one script reads both.
QString StatusWord(const Row& row) {
  switch (row.status) {
    case RowStatus::Ok:
      return QStringLiteral("ok");
    case RowStatus::Exception:
      return QStringLiteral("exception");
    case RowStatus::ErrorValue:
      return QStringLiteral("error-value");
    case RowStatus::NoAnswer:
    case RowStatus::Garbled:  // as the window's log words it
    case RowStatus::Unread:
      break;
  }
  return QStringLiteral("no-answer");
}

}  // namespace

QStringList BusLogColumns() {
  QStringList columns = LogColumns(true);
  columns.insert(2, QStringLiteral("hardware ID"));
  return columns;
}

QStringList BusLogCells(const Row& row) {
  QStringList cells;
  cells << LogTime(row.lastRead) << QString::number(row.station);
  const Cell& id = row.cells[static_cast<std::size_t>(Column::Id)];
  cells << (id.Read() ? id.text : QString());
  // A silent or refusing station's last readings are not this round's.
  const bool answered = row.status == RowStatus::Ok || row.status == RowStatus::ErrorValue;
  for (const Column c : kReadings) {
    const Cell& cell = row.cells[static_cast<std::size_t>(c)];
    // The text as read, in the precision it was read in; the error value is no reading.
    const bool number = answered && cell.Read() && !cell.errorValue && ParseNumber(cell.text);
    cells << (number ? cell.text : QString());
  }
  cells << StatusWord(row);
  return cells;
}

bool BusLog::AppendRound(const BusTable& table) {
  for (int i = 0; i < table.RowCount(); ++i)
    if (!log_.AppendCells(BusLogCells(table.RowAt(i)))) return false;
  return true;
}

}  // namespace bus
