/*
 * Drives one line-loss calibration of one channel. Measure opens the port through a worker access,
 * and the open callback builds the calibration, wires its signals and starts it. When the
 * calibration wants to write, it hands over a continuation that waits in proceed_ until Write
 * answers yes or Cancel answers no; a filled proceed_ is what marks a question as open. OnFinished
 * shows the outcome and then drops the calibration before the access it uses.
 */
#include "app/commission/CalibrationDialog.h"

#include "app/look/Fonts.h"
#include "modbus/RtuMaster.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A module answers within milliseconds; as the commissioning run asks.
constexpr int kTimeoutMs = 300;

}  // namespace

// Ranges are set before values because the spin boxes clamp: with Qt's default upper limit of
// 99.99, a reference of 120 Ω would become 99.99. The target's channel is zero-based and doubles
// as the index in the channel box, so 0 selects CH1.
CalibrationDialog::CalibrationDialog(Platform platform, QString device, int station, config::LineParams line,
                                     commission::CalibrationTarget target, QWidget* parent)
    : QDialog(parent), platform_(platform), device_(std::move(device)), line_(line) {
  setWindowTitle(tr("线损校准") + QStringLiteral(" - ") + ApplicationTitle());
  setFont(SongTi(10.5));
  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(new QLabel(tr("串口")), row, 0);
  grid->addWidget(new QLabel(QStringLiteral("%1  %2").arg(device_, config::LineText(line_))), row, 1, 1, 3);
  ++row;
  grid->addWidget(new QLabel(tr("站地址")), row, 0);
  station_ = new QSpinBox;
  station_->setRange(1, 247);
  station_->setValue(station);
  grid->addWidget(station_, row, 1);
  grid->addWidget(new QLabel(tr("通道")), row, 2);
  channel_ = new QComboBox;
  channel_->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
  channel_->setCurrentIndex(target.channel);
  grid->addWidget(channel_, row, 3);
  ++row;
  grid->addWidget(new QLabel(tr("参考电阻 (Ω)")), row, 0);
  reference_ = new QDoubleSpinBox;
  reference_->setRange(0.01, 100000);
  reference_->setDecimals(2);
  reference_->setValue(target.referenceOhm);
  grid->addWidget(reference_, row, 1);
  grid->addWidget(new QLabel(tr("允许误差 (Ω)")), row, 2);
  tolerance_ = new QDoubleSpinBox;
  tolerance_->setRange(0.01, 100);
  tolerance_->setDecimals(2);
  tolerance_->setValue(target.toleranceOhm);
  grid->addWidget(tolerance_, row, 3);
  ++row;
  auto* hint =
      new QLabel(tr("通道输入端接已知电阻（参考电阻，或已知温度下的传感器）。先测量，确认后才写入线损补偿；"
                    "失败时恢复原来的补偿。"));
  hint->setWordWrap(true);
  grid->addWidget(hint, row, 0, 1, 4);
  ++row;
  steps_ = new QListWidget;
  steps_->setMinimumHeight(160);
  grid->addWidget(steps_, row, 0, 1, 4);
  grid->setRowStretch(row, 1);
  ++row;
  status_ = new QLabel(tr("未开始"));
  status_->setWordWrap(true);
  grid->addWidget(status_, row, 0, 1, 4);
  ++row;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  measure_ = new QPushButton(tr("测量"));
  write_ = new QPushButton(tr("写入"));
  cancel_ = new QPushButton(tr("取消"));
  auto* close = new QPushButton(tr("关闭"));
  for (QPushButton* b : {measure_, write_, cancel_, close}) {
    b->setMinimumWidth(80);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, row, 0, 1, 4);
  measure_->setDefault(true);
  connect(measure_, &QPushButton::clicked, this, &CalibrationDialog::Measure);
  connect(write_, &QPushButton::clicked, this, &CalibrationDialog::Write);
  connect(cancel_, &QPushButton::clicked, this, &CalibrationDialog::Cancel);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  SetEditable(true);
  resize(520, 420);
}

CalibrationDialog::~CalibrationDialog() {
  // The calibration holds the access.
  calibration_.reset();
  access_.reset();
}

// The write button follows proceed_ and not `on`, so proceed_ has to be set or cleared before this
// is called. Cancel is the opposite of the fields: enabled exactly while they are locked.
void CalibrationDialog::SetEditable(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{station_, channel_, reference_, tolerance_, measure_})
    w->setEnabled(on);
  write_->setEnabled(static_cast<bool>(proceed_));
  cancel_->setEnabled(!on);
}

bool CalibrationDialog::Measure() {
  // Running() alone is not enough: while the port is still opening, and between the end of a
  // calibration and its queued cleanup, no calibration runs but access_ is still held.
  if (Running() || access_) return false;
  steps_->clear();
  RtuMaster::Settings s;
  s.device = device_;
  s.baud = line_.baud;
  s.parity = line_.parity;
  s.stopBits = line_.stopBits;
  s.timeoutMs = kTimeoutMs;
  access_ = std::make_unique<config::WorkerAccess>(s, makeLine_);
  SetEditable(false);
  status_->setText(tr("打开串口"));
  access_->Open([this](const line::OpenResult& r) {
    // Cancel drops access_ while the port is opening; an answer that still arrives finds none and
    // ends here.
    if (!access_) return;
    if (!r.ok()) {
      const QString why = tr("无法打开 %1：%2").arg(device_, r.reason);
      access_.reset();
      SetEditable(true);
      status_->setText(why);
      platform_.messages.Show(why, QString(), false);
      return;
    }
    // The fields have been locked since the click, so reading them only now still gives the values
    // the user started with.
    const commission::CalibrationTarget target{channel_->currentIndex(), reference_->value(), tolerance_->value()};
    calibration_ =
        std::make_unique<commission::Calibration>(*access_, platform_.timers, station_->value(), line_, target);
    calibration_->confirm = [this](const commission::CalibrationResult& sofar, std::function<void(bool)> proceed) {
      // The question is not answered here: the continuation is kept, and the SetEditable(false)
      // below enables the write button because proceed_ is now filled.
      proceed_ = std::move(proceed);
      // The compensation is counted in hundredths of an ohm while the reading is in ohms: a found
      // value of 125 shows as 1.25 Ω. Channel 0 shows as CH1, and a missing value as 0.00.
      status_->setText(tr("CH%1 读数 %2 Ω，线损补偿 %3 Ω。按“写入”写入试验补偿和算出的补偿。")
                           .arg(sofar.target.channel + 1)
                           .arg(QString::number(sofar.before.value_or(0), 'f', 2),
                                QString::number(sofar.found.value_or(0) / 100.0, 'f', 2)));
      SetEditable(false);
      write_->setDefault(true);
      write_->setFocus();
    };
    connect(calibration_.get(), &commission::Calibration::StepAdded, this, [this](const QString& line) {
      steps_->addItem(line);
      steps_->scrollToBottom();
    });
    connect(calibration_.get(), &commission::Calibration::StateChanged, this, [this] {
      // While a question is open its text stays up; a step text would overwrite the request to
      // press the write button.
      if (!proceed_ && calibration_) status_->setText(calibration_->StepText());
    });
    connect(calibration_.get(), &commission::Calibration::Finished, this, &CalibrationDialog::OnFinished);
    calibration_->Start();
  });
  return true;
}

void CalibrationDialog::Write() {
  if (!proceed_) return;
  // The continuation is taken out and the member cleared before the call, so a second click finds
  // no question and SetEditable disables the button. The explicit nullptr is needed because a
  // moved-from std::function is left in an unspecified state.
  auto proceed = std::move(proceed_);
  proceed_ = nullptr;
  SetEditable(false);
  proceed(true);
}

// What cancelling means depends on how far things are: an open question is answered with no, a
// calibration at work is aborted, and a port still opening just loses its access. Only the last
// case unlocks the fields here, since no calibration exists yet whose Finished would do it.
void CalibrationDialog::Cancel() {
  if (proceed_) {
    auto proceed = std::move(proceed_);
    proceed_ = nullptr;
    proceed(false);
    return;
  }
  if (calibration_) {
    calibration_->Abort();
  } else if (access_) {
    access_.reset();
    SetEditable(true);
    status_->setText(tr("已中止"));
  }
}

void CalibrationDialog::OnFinished(const commission::CalibrationResult& r) {
  // A calibration may end while its question is still open; an old continuation must not be left
  // for the buttons to call.
  proceed_ = nullptr;
  status_->setText(r.passed ? tr("合格：CH%1 线损补偿 %2 Ω，读数 %3 Ω")
                                  .arg(r.target.channel + 1)
                                  .arg(QString::number(r.written.value_or(0) / 100.0, 'f', 2),
                                       QString::number(r.after.value_or(0), 'f', 2))
                            : tr("不合格：%1").arg(r.reason));
  emit Ended(r);
  // The calibration is still in its own call: both go once it has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The fields unlock only after both objects are gone, so the next Measure is not turned
        // away by a leftover access_. With the dialog as context, Qt discards this call if the
        // dialog is destroyed first.
        calibration_.reset();
        access_.reset();
        SetEditable(true);
        measure_->setDefault(true);
      },
      Qt::QueuedConnection);
}

QString CalibrationDialog::StatusText() const { return status_->text(); }

QStringList CalibrationDialog::Steps() const {
  QStringList out;
  for (int i = 0; i < steps_->count(); ++i) out << steps_->item(i)->text();
  return out;
}

// A close during a calibration acts as Cancel and leaves the dialog open; the user closes it again
// once the calibration is done. While the port is only opening Running() is false, and the dialog
// closes at once.
void CalibrationDialog::closeEvent(QCloseEvent* event) {
  // Not while the module may hold a trial value: it is put back first.
  if (Running()) {
    Cancel();
    event->ignore();
    return;
  }
  event->accept();
}
