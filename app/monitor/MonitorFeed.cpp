/*
 * Passes the monitor's entries on to the text behind it, adding marks and time stamps to each line
 * on the way. Append and AppendFrom both end in Enter, which either writes the finished entry at
 * once or, while paused, queues it; SetPaused(false) writes the queue out in order.
 */
#include "app/monitor/MonitorFeed.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

MonitorFeed::MonitorFeed(MonitorSink& shown, std::function<QDateTime()> now, int maxHeld)
    : shown_(shown), now_(std::move(now)), maxHeld_(maxHeld) {
  if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
}

void MonitorFeed::Append(const QString& text) { Enter(QString(), text); }

void MonitorFeed::AppendFrom(const QString& mark, const QString& text, const QDateTime& at) {
  // Left out for good, not hidden: switching the filter back does not bring these entries back.
  if (senders_ == Senders::MainWindowOnly) return;
  Enter(mark, text, at);
}

void MonitorFeed::Enter(const QString& mark, const QString& text, const QDateTime& at) {
  // Fast path: the entry as it always was.
  if (mark.isEmpty() && !stamps_ && !paused_) {
    shown_.Append(text);
    return;
  }
  QString entry = text;
  int lines = 1;
  if (!mark.isEmpty() || stamps_) {
    // A held entry is stamped here, when it arrives, so the pause does not shift its time.
    QString lead = stamps_ ? (at.isValid() ? at : now_()).toString(QStringLiteral("HH:mm:ss.zzz ")) : QString();
    if (!mark.isEmpty()) lead += mark + QLatin1Char(' ');
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList parts = text.split(breaks);
    for (QString& p : parts) p.prepend(lead);
    lines = int(parts.size());
    entry = parts.join(QStringLiteral("\r\n"));
  } else {
    lines = int(text.count(QLatin1Char('\n'))) + 1;
  }
  if (!paused_) {
    shown_.Append(entry);
    return;
  }
  heldEntries_.push_back(entry);
  heldCounts_.push_back(lines);
  held_ += lines;
  // Whole entries are dropped, and the newest always stays, even if it alone exceeds the limit.
  // With a limit of 5 and entries of 3, 2 and 4 lines, the first two go: 4 lines held, 5 dropped.
  while (held_ > maxHeld_ && heldEntries_.size() > 1) {
    held_ -= heldCounts_.front();
    dropped_ += heldCounts_.front();
    heldEntries_.pop_front();
    heldCounts_.pop_front();
  }
}

void MonitorFeed::SetPaused(bool on) {
  if (on == paused_) return;
  paused_ = on;
  if (on) return;
  // The first number counts the dropped lines too; in that example it is 9, of which 5 were
  // dropped.
  if (held_ + dropped_ > 0) shown_.Append(HeldText(held_ + dropped_, dropped_));
  for (const QString& e : heldEntries_) shown_.Append(e);
  heldEntries_.clear();
  heldCounts_.clear();
  held_ = dropped_ = 0;
}

void MonitorFeed::SetText(const QString& text) {
  heldEntries_.clear();
  heldCounts_.clear();
  held_ = dropped_ = 0;
  shown_.SetText(text);
}

QString MonitorFeed::HeldText(int held, int dropped) {
  const QString text = QCoreApplication::translate("MonitorFeed", "(暂停期间保留 %1 行)").arg(held);
  return dropped > 0 ? text + QCoreApplication::translate("MonitorFeed", " (最早的 %1 行已丢弃)").arg(dropped) : text;
}

QString MonitorFeed::Save(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = Text().toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
  return QString();
}
