#pragma once

// The commissioning window's "线损校准": commission/Calibration of the chosen
// channel of the module on the bench, on the commissioning window's port. It
// measures first and shows what it found; it writes only after "写入".
// Its requests wait on a worker thread (config::WorkerAccess).

#include "commission/Calibration.h"
#include "config/WorkerAccess.h"
#include "platform/Platform.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class CalibrationDialog : public QDialog {
  Q_OBJECT
 public:
  // `device` the port's device; the module at `station` and `line`.
  CalibrationDialog(Platform platform, QString device, int station, config::LineParams line,
                    commission::CalibrationTarget target, QWidget* parent = nullptr);
  ~CalibrationDialog() override;

  // Tests give a line of their own; empty: the device's.
  void SetLineMaker(config::WorkerAccess::LineMaker maker) { makeLine_ = std::move(maker); }

  // "测量": opens the port and measures; false when one runs already.
  bool Measure();
  // "写入": the answer to the question the calibration asks before its first write.
  void Write();
  // "取消": no write, or the calibration ended where it is.
  void Cancel();

  bool Running() const { return calibration_ && calibration_->CurrentState() != commission::Calibration::State::Done; }
  bool Asking() const { return static_cast<bool>(proceed_); }
  QString StatusText() const;
  QStringList Steps() const;
  const commission::Calibration* Current() const { return calibration_.get(); }

 signals:
  void Ended(const commission::CalibrationResult& result);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetEditable(bool on);
  void OnFinished(const commission::CalibrationResult& r);

  Platform platform_;
  QString device_;
  config::LineParams line_;
  config::WorkerAccess::LineMaker makeLine_;

  QComboBox* channel_ = nullptr;
  QSpinBox* station_ = nullptr;
  QDoubleSpinBox* reference_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QListWidget* steps_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* measure_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* cancel_ = nullptr;

  std::unique_ptr<config::WorkerAccess> access_;
  std::unique_ptr<commission::Calibration> calibration_;
  std::function<void(bool)> proceed_;
};
