#pragma once

// The port's two-wire settings: "回显抑制" and RTS direction control with its
// delay, for an RS-485 adapter without automatic direction control. A plain
// value in, a plain value out; the window remembers it with the port.

#include "serial/TwoWire.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;

class LineOptionsDialog final : public QDialog {
  Q_OBJECT
 public:
  LineOptionsDialog(const QString& portName, const line::TwoWire& current, QWidget* parent = nullptr);

  line::TwoWire Value() const;
  QCheckBox* EchoBox() const { return echo_; }
  QComboBox* RtsList() const { return rts_; }
  QSpinBox* DelayBox() const { return delay_; }

  // Shows the dialog; the settings chosen, nothing when cancelled.
  static std::optional<line::TwoWire> Ask(const QString& portName, const line::TwoWire& current, QWidget* parent);

 private:
  QCheckBox* echo_ = nullptr;
  QComboBox* rts_ = nullptr;
  QSpinBox* delay_ = nullptr;
};
