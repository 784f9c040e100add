#pragma once

// The bus view's table as a Qt model over bus::BusTable: the cells' texts,
// the differences from the reference row as a background colour and a
// tooltip, and sorting by column.

#include "bus/BusTable.h"

#include <QAbstractTableModel>
#include <QColor>

class BusModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  // A setting that differs from the reference row's, and the reference row itself.
  static inline const QColor kDiffers{255, 199, 199};
  static inline const QColor kReference{214, 230, 255};

  // `table` outlives the model.
  explicit BusModel(bus::BusTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  bus::BusTable& Table() { return table_; }
  const bus::BusTable& Table() const { return table_; }
  // After the table's stations changed.
  void Reset(const std::vector<int>& stations);
  void SetReference(int station);
  // A row's cells, status or time changed; when the reference row changed, every row's differences may have.
  void RowChanged(int station);

 private:
  bus::BusTable& table_;
};
