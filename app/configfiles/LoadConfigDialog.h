#pragma once

// The review of "载入配置": each setting that would change (the module's
// value, the file's), the values that stop it, and whether the line settings
// are written too. Modal; the plan is ConfigFiles'.

#include "config/LoadPlan.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QPushButton;
class QTableWidget;

class LoadConfigDialog : public QDialog {
  Q_OBJECT
 public:
  LoadConfigDialog(const config::LoadPlan& plan, const QString& file, int station, QWidget* parent = nullptr);

  bool WithLine() const;
  // Shows it; nothing when cancelled, else whether the line settings go too.
  static std::optional<bool> Ask(const config::LoadPlan& plan, const QString& file, int station, QWidget* parent);

 private:
  void ShowLineRows();

  const config::LoadPlan& plan_;
  QTableWidget* table_ = nullptr;
  QCheckBox* withLine_ = nullptr;
  QPushButton* write_ = nullptr;
};
