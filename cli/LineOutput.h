#pragma once

// Lines to the process's standard output: each goes out whole or, on a plain
// file, not at all (a line that fails half-way is cut off again), and the
// first failure is kept with the system's reason, so that output lost to a
// full disk or a closed stream ends the program with exit 1 instead of 0.

#include <QByteArray>
#include <QString>

class LineOutput {
 public:
  // A file descriptor open for writing (1: standard output).
  explicit LineOutput(int fd) : fd_(fd) {}

  // Writes `line` and a "\n"; false, and every later call too, once a write
  // has failed.
  bool Write(const QString& line);
  bool Failed() const { return !error_.isEmpty(); }
  // The system's reason for the first failure; empty before one.
  QString Error() const { return error_; }

 private:
  int fd_;
  int regular_ = -1;  // a plain file: 1, not: 0, not looked at yet: -1 (a descriptor keeps its kind)
  QString error_;
};
