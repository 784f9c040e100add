#pragma once

// The communication monitor as the request cycle and the detector see it: a
// text of lines ending in CR LF that only ever grows at its end, until it is
// replaced as a whole ("CLR").

#include <QString>

class MonitorSink {
 public:
  virtual ~MonitorSink() = default;
  // Appends `text` and CR LF at the very end, after whatever the user has
  // typed, and puts the caret there so the view shows the last line. `text`
  // may itself hold CR LF line breaks. Must cost the same however long the
  // text already is.
  virtual void Append(const QString& text) = 0;
  // Replaces the whole text.
  virtual void SetText(const QString& text) = 0;
  // The whole text, every line break as CR LF.
  virtual QString Text() const = 0;
};

// Keeps the text in memory; for tests and for runs without a window.
class MemoryMonitor final : public MonitorSink {
 public:
  void Append(const QString& text) override { text_ += text + QStringLiteral("\r\n"); }
  void SetText(const QString& text) override { text_ = text; }
  QString Text() const override { return text_; }

 private:
  QString text_;
};
