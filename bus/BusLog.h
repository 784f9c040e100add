#pragma once

// The bus view's CSV log: one row per station per live round (time with its
// UTC offset, station, hardware ID, the four readings with their units,
// status), written by log/CsvLog's rules, so that every row is whole and a
// failed write closes the log with its reason. No widgets.

#include "bus/BusTable.h"
#include "log/CsvLog.h"

#include <QString>
#include <QStringList>

namespace bus {

// The header: LogColumns(true) with "hardware ID" after the station.
QStringList BusLogColumns();
// A row's cells as a round left it; readings only from a row that answered.
QStringList BusLogCells(const Row& row);

class BusLog {
 public:
  bool Open(const QString& path, CsvLog::Mode mode) { return log_.Open(path, mode, BusLogColumns()); }
  // Every row of `table`, in its order; false (Error() says why, the log
  // closed) at the first that cannot be written.
  bool AppendRound(const BusTable& table);
  void Close() { log_.Close(); }
  bool IsOpen() const { return log_.IsOpen(); }
  QString Path() const { return log_.Path(); }
  QString Error() const { return log_.Error(); }

 private:
  CsvLog log_;
};

}  // namespace bus
