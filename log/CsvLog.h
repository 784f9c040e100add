#pragma once

// The CSV log of readings that the window and `tavrin-cli watch --csv` share:
// one header, one row per round of reading, in UTF-8. Every row reaches the
// file before Append returns, so an interrupted run loses at most the row
// being written.

#include "device/Readings.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The header's cells: time, the four readings with their units, status;
// `withStation` adds a "station" column after the time, for rounds over
// several stations.
QStringList LogColumns(bool withStation = false);

// "ok" when the round holds four readings; else what went wrong, in this
// order and separated by spaces: "no-answer", "exception", "error-value"
// (the module's error value in a temperature). The same in every language.
QString RoundStatus(const Round& round);

// ISO 8601 to the millisecond with the offset from UTC of `at`'s own time:
// 2026-12-31T08:00:01.250+01:00.
QString LogTime(const QDateTime& at);

// A row's cells: the time, the round's station where it names one, the four
// readings as numbers to the resolution they were read in (a single to seven
// significant digits: 25.03125, 109.7312, 10000.40; tenths 25.3, whole ohms
// 110), empty for none and for the error value, and the status.
QStringList LogCells(const Round& round);

// One CSV line with its "\n"; a cell holding a comma, a quote or a line break
// is quoted, its quotes doubled.
QByteArray CsvLine(const QStringList& cells);

class CsvLog {
 public:
  enum class Mode : std::uint8_t {
    Truncate,  // a fresh file with its header
    Append,    // rows added to what is there; the header only into an empty file
  };

  CsvLog() = default;
  CsvLog(const CsvLog&) = delete;
  CsvLog& operator=(const CsvLog&) = delete;
  ~CsvLog() { Close(); }

  // False, with Error() set, when the file cannot be opened or its header not written.
  bool Open(const QString& path, Mode mode, bool withStation = false);
  // The same with a header of the caller's (another log's columns, the bus view's).
  bool Open(const QString& path, Mode mode, const QStringList& header);
  // False, with Error() set and the file closed, when the row cannot be
  // written (the file is then cut back to its last whole row), or when the
  // path no longer names the file that was opened (removed, or replaced by
  // another file): rows would go on into a file nobody can find.
  bool Append(const Round& round);
  // A row of the caller's cells, under the same rules.
  bool AppendCells(const QStringList& cells);
  void Close();

  bool IsOpen() const { return file_.isOpen(); }
  QString Path() const { return file_.fileName(); }
  // "FILE: the system's reason" of the last failure; empty before one.
  QString Error() const { return error_; }

 private:
  bool Write(const QByteArray& bytes);
  bool Fail(const QString& reason);
  // Empty while the path names the open file; else why not.
  QString Moved() const;

  QFile file_;
  QString error_;
  // The open file's identity, for a plain file; 0 and 0: not checked.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};
