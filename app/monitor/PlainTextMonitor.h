#pragma once

// The monitor over the window's txtMonitor. Entries go in at the end of the
// document, never by setting the whole text again, so an entry costs the same
// at ten lines or at the cap.

#include "modbus/MonitorSink.h"

class QPlainTextEdit;

class PlainTextMonitor final : public MonitorSink {
 public:
  // Lines kept before the oldest are dropped: 100,000 exchanges, far more than
  // a day's work by hand, at about 120 MB for the document, so that a
  // session left running does not eat the machine.
  static constexpr int DefaultMaxLines = 200000;

  // Does not take ownership of `edit`; the window keeps it.
  explicit PlainTextMonitor(QPlainTextEdit* edit, int maxLines = DefaultMaxLines);

  void Append(const QString& text) override;
  void SetText(const QString& text) override;
  QString Text() const override;

  int MaxLines() const { return maxLines_; }

 private:
  void CaretToEnd();

  QPlainTextEdit* edit_;
  int maxLines_;
};
