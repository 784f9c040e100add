#pragma once

// What stands between the window's senders and the monitor's text: the
// marks of the senders other than the main window, time stamps on request,
// a pause that holds the lines back, and a filter by sender. With none of
// them asked for, every entry reaches the text as it always has. No widgets.

#include "modbus/MonitorSink.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class MonitorFeed final : public MonitorSink {
 public:
  enum class Senders { All, MainWindowOnly };

  // `shown` is the monitor's text and outlives the feed; `now` gives the
  // time of a stamp (the system's clock when empty); at most `maxHeld`
  // lines are held while paused, the oldest dropped first.
  explicit MonitorFeed(MonitorSink& shown, std::function<QDateTime()> now = {}, int maxHeld = 200000);

  // The main window's own entries (the request cycle, the detector, the scan's lines).
  void Append(const QString& text) override;
  // "CLR": the text replaced, and what is held dropped.
  void SetText(const QString& text) override;
  QString Text() const override { return shown_.Text(); }

  // An entry of another sender, each of its lines after `mark` ("[总线]");
  // stamped with `at` where given (a request's own moment, before its reply).
  void AppendFrom(const QString& mark, const QString& text, const QDateTime& at = {});

  // Every line entered from now on begins with its time, "08:15:02.123 ".
  void SetTimeStamps(bool on) { stamps_ = on; }
  bool TimeStamps() const { return stamps_; }

  // While paused the lines are held; when it ends they follow a line that
  // says how many were held (and how many of the oldest were dropped).
  void SetPaused(bool on);
  bool Paused() const { return paused_; }
  int HeldLines() const { return held_ + dropped_; }

  // The other senders' entries from now on shown or left out.
  void SetSenders(Senders s) { senders_ = s; }
  Senders ShownSenders() const { return senders_; }

  // Writes the whole text as shown (UTF-8, lines ending in CR LF); an empty
  // result, else the reason it could not.
  QString Save(const QString& path) const;

  // The line that ends a pause: "(暂停期间保留 12 行)".
  static QString HeldText(int held, int dropped);

 private:
  void Enter(const QString& mark, const QString& text, const QDateTime& at = {});

  MonitorSink& shown_;
  std::function<QDateTime()> now_;
  int maxHeld_;
  bool stamps_ = false;
  bool paused_ = false;
  Senders senders_ = Senders::All;
  std::deque<QString> heldEntries_;  // each an entry of one or more lines
  std::deque<int> heldCounts_;       // lines of each held entry
  int held_ = 0;                     // lines in heldEntries_
  int dropped_ = 0;                  // lines dropped from the front while paused
};
