/*
 * Presents the bus table to Qt views without keeping a copy: data() asks the table anew each time.
 * A change in the table therefore shows reliably only when the matching signal is sent, which is
 * the work of Reset, SetReference, RowChanged and sort. Sorting reorders the table itself, so a
 * model row and a table row have the same number.
 */
#include "app/busview/BusModel.h"

BusModel::BusModel(bus::BusTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

// Cells have no children, so a valid parent has no rows; Qt expects this of a table model.
int BusModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : table_.RowCount(); }

int BusModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : bus::kColumnCount; }

QVariant BusModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<bus::Column>(index.column());
  const int row = index.row();
  const bool reference = table_.RowAt(row).station == table_.Reference();
  switch (role) {
    case Qt::DisplayRole:
      return table_.CellText(row, column);
    case Qt::BackgroundRole:
      // Tested before the reference row, so a difference takes precedence over the reference
      // colour.
      if (table_.Differs(row, column)) return kDiffers;
      if (reference) return kReference;
      return {};
    case Qt::ToolTipRole:
      if (table_.Differs(row, column))
        return tr("与参考行 (站地址 %1) 不同: %2")
            .arg(table_.Reference())
            .arg(table_.CellText(table_.RowOf(table_.Reference()), column));
      if (reference) return tr("参考行");
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
      return {};
  }
}

QVariant BusModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= bus::kColumnCount)
    return {};
  return bus::HeaderText(static_cast<bus::Column>(section));
}

void BusModel::sort(int column, Qt::SortOrder order) {
  // Column -1 stands for no sorting in Qt; the rows then keep their present order.
  if (column < 0 || column >= bus::kColumnCount) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selection follows its stations, not the row numbers.
  const QModelIndexList before = persistentIndexList();
  // Persistent indexes hold row numbers, which the sort makes stale. The station is noted for each
  // before sorting and its row looked up again after: if station 5 moves from row 0 to row 3, its
  // index moves along.
  std::vector<int> stations;
  stations.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& i : before) stations.push_back(table_.RowAt(i.row()).station);
  table_.Sort(static_cast<bus::Column>(column), order == Qt::AscendingOrder);
  QModelIndexList after;
  for (qsizetype k = 0; k < before.size(); ++k)
    after << index(table_.RowOf(stations[static_cast<std::size_t>(k)]), before[k].column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void BusModel::Reset(const std::vector<int>& stations) {
  beginResetModel();
  table_.SetStations(stations);
  endResetModel();
}

void BusModel::SetReference(int station) {
  table_.SetReference(station);
  // A new reference can change the colour and tooltip of any cell, so the whole table is
  // announced. An empty table has no last row to name.
  if (table_.RowCount() > 0) emit dataChanged(index(0, 0), index(table_.RowCount() - 1, bus::kColumnCount - 1));
}

void BusModel::RowChanged(int station) {
  const int row = table_.RowOf(station);
  // A station that is not in the table is ignored.
  if (row < 0) return;
  if (station == table_.Reference())
    emit dataChanged(index(0, 0), index(table_.RowCount() - 1, bus::kColumnCount - 1));
  else
    emit dataChanged(index(row, 0), index(row, bus::kColumnCount - 1));
}
