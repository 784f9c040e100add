#pragma once

// The monitor's own menu (its right click), after the text box's: time
// stamps, pause, saving to a file, clearing, and which senders are shown.
// While paused the monitor's background turns pale, so that a still monitor
// does not pass for a quiet line.

#include "app/monitor/MonitorFeed.h"

#include <QObject>

#include <functional>

class MessageBoxService;
class QMenu;
class QPlainTextEdit;

class MonitorMenu : public QObject {
  Q_OBJECT
 public:
  // What "保存到文件..." asks for the file with: the suggested name in, the
  // chosen path out, empty when the user cancels.
  using FileChooser = std::function<QString(const QString& suggested)>;

  // All outlive the menu; `clear` is "CLR"'s.
  MonitorMenu(QPlainTextEdit& edit, MonitorFeed& feed, std::function<void()> clear, FileChooser choose,
              MessageBoxService& messages);

  // The menu at a right click, made afresh each time (the held count in its text).
  QMenu* Build(QWidget* parent);
  void SetPaused(bool on);
  // Writes the monitor to the file the chooser gives; a failure named in a box.
  void Save();

 private:
  QPlainTextEdit& edit_;
  MonitorFeed& feed_;
  std::function<void()> clear_;
  FileChooser choose_;
  MessageBoxService& messages_;
};
