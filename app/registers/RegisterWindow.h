#pragma once

// The register view: a range of the module's registers by address, each
// with its name and decoded value from the register map (device/RegisterMap)
// where the map knows it, raw otherwise; read once or in rounds, and one
// register written after a confirmation that names it with its old and new
// value. It reaches the module through a config::ModuleAccess (the window's
// prompt exchanges), so it never waits on the line.

#include "config/ModuleAccess.h"
#include "platform/Platform.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class RegisterWindow final : public QWidget {
  Q_OBJECT
 public:
  // `access` outlives the window; `station` gives the station to ask (the
  // main window's "Slaveaddr"), -1 for none.
  RegisterWindow(config::ModuleAccess& access, std::function<int()> station, TimerFactory& timers,
                 QWidget* parent = nullptr);
  ~RegisterWindow() override;

  // The range asked; the boxes show it.
  void SetRange(std::uint16_t first, int count);
  std::uint16_t First() const { return first_; }
  int Count() const { return count_; }
  // Reads the range the boxes give: false, said below the table, for a text that is none.
  bool Read();
  // Reads the range again every `IntervalMs` while on.
  void SetRefreshing(bool on);
  bool Refreshing() const;
  int IntervalMs() const;

  // Writes `value` to `address` once the confirmation agrees; what the
  // confirmation is asked with: its text, true to write.
  using Confirm = std::function<bool(const QString& text)>;
  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  bool Write(std::uint16_t address, std::uint16_t value);
  // What "写入..." asks the new value with; empty: cancelled.
  using ValueChooser = std::function<QString(const QString& registerText, const QString& oldValue)>;
  void SetValueChooser(ValueChooser chooser) { chooseValue_ = std::move(chooser); }

  QTableWidget* Table() const { return table_; }
  QLabel* Note() const { return note_; }
  QPushButton* ReadButton() const { return read_; }
  QPushButton* WriteButton() const { return write_; }
  QLineEdit* FirstBox() const { return firstBox_; }
  QSpinBox* CountBox() const { return countBox_; }
  QCheckBox* RefreshBox() const { return refresh_; }
  // The value last read at `address`, if the table holds it.
  std::optional<std::uint16_t> ValueAt(std::uint16_t address) const;
  // A read or write is under way.
  bool Busy() const { return busy_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Ask();
  void Show(std::uint16_t first, const std::vector<std::uint16_t>& words);
  void Say(const QString& text, bool problem);
  QString OutcomeText(const config::AccessReply& reply) const;
  void WriteSelected();
  QString RegisterText(std::uint16_t address) const;

  config::ModuleAccess& access_;
  std::function<int()> station_;
  std::unique_ptr<WindowTimer> timer_;
  Confirm confirm_;
  ValueChooser chooseValue_;
  std::uint16_t first_ = 0x02F8;
  int count_ = 2;
  std::uint16_t shownFirst_ = 0;
  std::vector<std::uint16_t> shown_;
  bool busy_ = false;
  QLineEdit* firstBox_ = nullptr;
  QSpinBox* countBox_ = nullptr;
  QPushButton* read_ = nullptr;
  QCheckBox* refresh_ = nullptr;
  QSpinBox* interval_ = nullptr;
  QPushButton* write_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* note_ = nullptr;
};
