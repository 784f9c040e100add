/*
 * Edits a port's echo and RTS settings as a plain value. Ask() fills the controls from the current
 * settings, runs the dialog modally and, when it is accepted, reads them back through Value().
 * Each RTS entry carries its mode as item data, so Value() does not depend on the order of the
 * entries.
 */
#include "app/main/LineOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

LineOptionsDialog::LineOptionsDialog(const QString& portName, const line::TwoWire& current, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("线路选项 - %1").arg(portName));
  echo_ = new QCheckBox(tr("回显抑制"));
  echo_->setToolTip(tr("两线制适配器收到自己发出的帧时, 在应答之前将其去掉"));
  echo_->setChecked(current.echo);
  rts_ = new QComboBox;
  rts_->addItem(tr("不控制"), int(line::RtsControl::Off));
  rts_->addItem(tr("发送时为高"), int(line::RtsControl::Up));
  rts_->addItem(tr("发送时为低"), int(line::RtsControl::Down));
  // findData gives -1 for a mode not in the list; the first entry, Off, is taken then.
  rts_->setCurrentIndex(std::max(0, rts_->findData(int(current.rts))));
  rts_->setToolTip(tr("无自动收发切换的 RS-485 适配器: 发送时切换 RTS (驱动支持时由驱动切换)"));
  delay_ = new QSpinBox;
  delay_->setRange(0, line::kMaxRtsDelayMs);
  delay_->setSuffix(QStringLiteral(" ms"));
  // Set after the range, because a spin box cuts a value to its range, 0 to 99 by default.
  delay_->setValue(current.rtsDelayMs);
  delay_->setToolTip(tr("最后一个字节发出后 RTS 保持的时间"));
  delay_->setEnabled(current.rts != line::RtsControl::Off);
  // Off has to stay the first entry: an index above 0 stands for RTS control in use.
  connect(rts_, &QComboBox::currentIndexChanged, this, [this] { delay_->setEnabled(rts_->currentIndex() > 0); });

  auto* form = new QFormLayout;
  form->addRow(echo_);
  form->addRow(tr("RTS方向控制"), rts_);
  form->addRow(tr("RTS延时"), delay_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* note = new QLabel(tr("打开串口时生效"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(buttons);
}

// The delay is returned even while its box is disabled, so it survives a switch to Off.
line::TwoWire LineOptionsDialog::Value() const {
  return line::TwoWire{echo_->isChecked(), line::RtsControl(rts_->currentData().toInt()), delay_->value()};
}

std::optional<line::TwoWire> LineOptionsDialog::Ask(const QString& portName, const line::TwoWire& current,
                                                    QWidget* parent) {
  LineOptionsDialog d(portName, current, parent);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return d.Value();
}
