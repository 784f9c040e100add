#pragma once

// Lines to the process's standard output: each goes out whole or, on a plain
// file, not at all (a line that fails half-way is cut off again), and the
// first failure is kept with the system's reason, so that output lost to a
// full disk or a closed stream ends the program with exit 1 instead of 0.
//
// Into a pipe or a file, lines are held for a few milliseconds and written
// together: a list of 247 stations is then a few writes, not two a station,
// and a reader is not woken for every row. A terminal gets each line at once.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

class LineOutput {
 public:
  // How long a line may wait for others before it is written.
  static constexpr qint64 kHoldMs = 20;

  // A file descriptor open for writing (1: standard output); hold: whether
  // lines may wait (false: each is written at once).
  LineOutput(int fd, bool hold) : fd_(fd), hold_(hold) {}
  // Holds lines unless fd is a terminal.
  explicit LineOutput(int fd);

  // Takes `line` and a "\n"; false, and every later call too, once a write
  // has failed.
  bool Write(const QString& line);
  // Writes what has waited kHoldMs (called while the program waits, so that
  // a row is not held back past the hold however long the wait).
  bool Tick();
  // Writes everything held.
  bool Flush();
  bool Failed() const { return !error_.isEmpty(); }
  // The system's reason for the first failure; empty before one.
  QString Error() const { return error_; }

 private:
  int fd_;
  bool hold_;
  int regular_ = -1;  // a plain file: 1, not: 0, not looked at yet: -1 (a descriptor keeps its kind)
  QByteArray held_;
  QElapsedTimer heldSince_;
  QString error_;
};
