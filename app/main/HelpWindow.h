#pragma once

#include <QDialog>
#include <QString>

// F1 and "?": the keys, the window's command-line options and the version.
// Not modal: readings and scans go on while it is open.
class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // The text shown, rich text in the language installed.
  static QString Text();
};
