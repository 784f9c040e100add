/*
 * Shows a range of a module's registers in a table, reads it once or in a cycle, and writes single
 * registers. Read checks the typed range and stores it, Ask sends the request and Show fills the
 * table from the answer; a timer repeats Ask. Writing asks for a value and a confirmation, then
 * reads the register back. The flag busy_ spans each exchange up to its last reply, and
 * shownFirst_ with shown_ keeps the last reading, from which rows are turned into addresses.
 */
#include "app/registers/RegisterWindow.h"

#include "device/RegisterMap.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order is that of the header labels and of the cells in Show; kColumns, last, is the number
// of columns.
enum Column { kAddress, kName, kHex, kDecimal, kDecoded, kColumns };

QString ValueText(std::uint16_t v) { return QStringLiteral("%1 (%2)").arg(regs::AddressText(v)).arg(v); }

}  // namespace

RegisterWindow::RegisterWindow(config::ModuleAccess& access, std::function<int()> station, TimerFactory& timers,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), access_(access), station_(std::move(station)), timer_(timers.CreateTimer()) {
  setWindowTitle(tr("寄存器表"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("起始地址")));
  firstBox_ = new QLineEdit(regs::AddressText(first_));
  firstBox_->setToolTip(tr("十进制或 0x 十六进制"));
  firstBox_->setMaximumWidth(90);
  top->addWidget(firstBox_);
  top->addWidget(new QLabel(tr("数量")));
  countBox_ = new QSpinBox;
  countBox_->setRange(1, regs::kMaxReadCount);
  countBox_->setValue(count_);
  top->addWidget(countBox_);
  read_ = new QPushButton(tr("读取"));
  top->addWidget(read_);
  refresh_ = new QCheckBox(tr("循环刷新"));
  top->addWidget(refresh_);
  interval_ = new QSpinBox;
  interval_->setRange(200, 60000);
  interval_->setSingleStep(100);
  interval_->setValue(1000);
  interval_->setSuffix(QStringLiteral(" ms"));
  top->addWidget(interval_);
  top->addStretch();
  write_ = new QPushButton(tr("写入..."));
  write_->setToolTip(tr("写入选中的寄存器"));
  top->addWidget(write_);

  table_ = new QTableWidget(0, kColumns);
  table_->setHorizontalHeaderLabels({tr("地址"), tr("名称"), tr("原始值"), tr("十进制"), tr("解码值")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
  table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  note_ = new QLabel;
  note_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  resize(640, 360);

  timer_->SetInterval(interval_->value());
  // Calls Ask and not Read, so the cycle repeats the last accepted range and ignores an address
  // still being typed. A tick during a request is skipped, not queued, so a slow module does not
  // pile requests up.
  connect(timer_.get(), &WindowTimer::Tick, this, [this] {
    if (!busy_) Ask();
  });
  connect(read_, &QPushButton::clicked, this, [this] { Read(); });
  connect(refresh_, &QCheckBox::toggled, this, [this](bool on) { SetRefreshing(on); });
  connect(interval_, &QSpinBox::valueChanged, this, [this](int ms) {
    // The timer is stopped for the change and put back as it was, so turning the interval box does
    // not start a cycle that was off.
    const bool on = timer_->Enabled();
    timer_->SetEnabled(false);
    timer_->SetInterval(ms);
    timer_->SetEnabled(on);
  });
  connect(write_, &QPushButton::clicked, this, &RegisterWindow::WriteSelected);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { WriteSelected(); });

  // Write goes ahead only if this returns true.
  confirm_ = [this](const QString& text) {
    return QMessageBox::question(this, tr("写入寄存器"), text) == QMessageBox::Yes;
  };
  chooseValue_ = [this](const QString& registerText, const QString& oldValue) {
    bool ok = false;
    const QString v = QInputDialog::getText(this, tr("写入寄存器"), tr("%1\n当前值: %2\n新值 (十进制或 0x 十六进制):")
                                                                     .arg(registerText, oldValue),
                                            QLineEdit::Normal, QString(), &ok);
    // Cancelling gives an empty text, and so does confirming an empty box; WriteSelected takes
    // both as no write.
    return ok ? v : QString();
  };
}

// The reply callbacks hold a pointer to this window, so the access is told to abandon its requests
// before the window is gone.
RegisterWindow::~RegisterWindow() { access_.Abandon(); }

// Sets the range and both boxes but reads nothing; a count outside 1 to kMaxReadCount is brought
// to the nearer end.
void RegisterWindow::SetRange(std::uint16_t first, int count) {
  first_ = first;
  count_ = std::clamp(count, 1, regs::kMaxReadCount);
  firstBox_->setText(regs::AddressText(first_));
  countBox_->setValue(count_);
}

// True means the range was accepted, not that an answer came: Ask may still send nothing, for want
// of a valid station or because a request is running.
bool RegisterWindow::Read() {
  const auto first = regs::ParseWord(firstBox_->text(), 0, 0xFFFF);
  if (!first) {
    Say(tr("起始地址应为 0 至 65535 (十进制或 0x 十六进制)"), true);
    return false;
  }
  // The sum is the address after the last one. Start 65535 with count 1 gives 65536, which is
  // 0x10000 and allowed; count 2 would run past the end.
  if (*first + countBox_->value() > 0x10000) {
    Say(tr("读取范围超出 0xFFFF"), true);
    return false;
  }
  // Stored only after both checks, so a mistyped range leaves the last good one for the timer.
  first_ = static_cast<std::uint16_t>(*first);
  count_ = countBox_->value();
  Ask();
  return true;
}

void RegisterWindow::SetRefreshing(bool on) {
  // setChecked sends toggled, which calls this method again; the box then agrees and it goes no
  // deeper. If that inner call has a read under way, busy_ keeps the outer one from sending a
  // second.
  if (refresh_->isChecked() != on) refresh_->setChecked(on);
  timer_->SetEnabled(on);
  if (on && !busy_) Read();
}

bool RegisterWindow::Refreshing() const { return timer_->Enabled(); }
int RegisterWindow::IntervalMs() const { return interval_->value(); }

void RegisterWindow::Ask() {
  const int station = station_ ? station_() : -1;
  if (station < 0) {
    Say(tr("站号无效"), true);
    return;
  }
  if (busy_) return;
  // Set before the request, so a reply delivered from within the call would still clear it last.
  busy_ = true;
  // The start is captured with the request, since first_ can change before the reply; the words
  // must be shown under the addresses they were read from.
  const std::uint16_t first = first_;
  access_.Read(station, {}, first, static_cast<std::uint16_t>(count_), [this, first](const config::AccessReply& r) {
    busy_ = false;
    if (r.outcome != config::Outcome::Answered) {
      Say(OutcomeText(r), true);
      return;
    }
    Show(first, r.words);
    Say(tr("已读取 %1 个寄存器").arg(r.words.size()), false);
  });
}

// WriteSelected takes row n as address shownFirst_ + n, so the rows have to stay one per word, in
// address order.
void RegisterWindow::Show(std::uint16_t first, const std::vector<std::uint16_t>& words) {
  shownFirst_ = first;
  shown_ = words;
  const std::vector<regs::Row> rows = regs::Describe(first, words, true);
  // Adjusting the count in place of clearing the table keeps the user's selected row through a
  // cyclic refresh.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const regs::Row& r = rows[static_cast<std::size_t>(i)];
    const QStringList cells{regs::AddressText(r.address), r.known ? r.name : tr("(未知)"), regs::AddressText(r.raw),
                            QString::number(r.raw), r.decoded};
    for (int c = 0; c < kColumns; ++c) {
      QTableWidgetItem* item = table_->item(i, c);
      if (!item) {
        item = new QTableWidgetItem;
        table_->setItem(i, c, item);
      }
      item->setText(cells[c]);
      if (!r.known) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
  }
  table_->resizeColumnToContents(kAddress);
  table_->resizeColumnToContents(kHex);
}

std::optional<std::uint16_t> RegisterWindow::ValueAt(std::uint16_t address) const {
  // With a reading of 4 words from 0x0010, addresses 0x0010 to 0x0013 have a value and 0x0014 has
  // none. Before the first reading shown_ is empty, so no address passes.
  if (address < shownFirst_ || address >= shownFirst_ + shown_.size()) return std::nullopt;
  return shown_[address - shownFirst_];
}

QString RegisterWindow::RegisterText(std::uint16_t address) const {
  const regs::Register* r = regs::Find(address);
  return r ? QStringLiteral("%1 %2").arg(regs::AddressText(address), regs::RegisterName(*r, true))
           : regs::AddressText(address);
}

void RegisterWindow::WriteSelected() {
  const int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(shown_.size())) {
    Say(tr("请先读取并选中一个寄存器"), true);
    return;
  }
  // Fixed before the dialog opens: a cyclic refresh can go on while it is up, and the write must
  // still reach the register that was picked.
  const auto address = static_cast<std::uint16_t>(shownFirst_ + row);
  if (!chooseValue_) return;
  const QString text = chooseValue_(RegisterText(address), ValueText(shown_[static_cast<std::size_t>(row)]));
  if (text.isEmpty()) return;
  const auto value = regs::ParseRawValue(text);
  if (!value) {
    Say(tr("新值应为 0 至 65535 或 -32768 至 -1 (十进制或 0x 十六进制): %1").arg(text), true);
    return;
  }
  Write(address, *value);
}

// Returns true once the write is sent; its result comes later through the note. False means no
// station, a request running, or no confirmation.
bool RegisterWindow::Write(std::uint16_t address, std::uint16_t value) {
  const int station = station_ ? station_() : -1;
  if (station < 0 || busy_) return false;
  const regs::Register* r = regs::Find(address);
  const std::optional<std::uint16_t> old = ValueAt(address);
  QString text = tr("写入寄存器 %1?\n原值: %2\n新值: %3")
                     .arg(RegisterText(address), old ? ValueText(*old) : tr("未读取"), ValueText(value));
  // The notes warn but do not prevent the write, and only the first that fits is added.
  if (!r)
    text += QLatin1Char('\n') + tr("注意: 此寄存器不在模块的寄存器表中");
  else if (!r->writable)
    text += QLatin1Char('\n') + tr("注意: 此寄存器为只读");
  else if (r->Words() == 2)
    text += QLatin1Char('\n') + tr("注意: 这是一个双寄存器数值的一半");
  if (!confirm_ || !confirm_(text)) return false;
  busy_ = true;
  // The station is captured so that the read-back asks the same module even if the station box has
  // been changed meanwhile.
  access_.Write(station, {}, address, {value}, [this, station, address](const config::AccessReply& w) {
    if (w.outcome != config::Outcome::Answered) {
      // Cleared here only on failure. After a good write busy_ stays set until the read-back ends,
      // so no timer tick gets in between the two.
      busy_ = false;
      Say(OutcomeText(w), true);
      return;
    }
    // Read back, as the module now holds it.
    access_.Read(station, {}, address, 1, [this, address](const config::AccessReply& r) {
      busy_ = false;
      if (r.outcome != config::Outcome::Answered || r.words.empty()) {
        Say(tr("已写入, 读回失败: %1").arg(OutcomeText(r)), true);
        return;
      }
      if (address >= shownFirst_ && address < shownFirst_ + shown_.size()) {
        // A copy is changed and handed to Show, which then replaces shown_ with it. With a reading
        // from 0x0100, address 0x0102 is element 2.
        std::vector<std::uint16_t> words = shown_;
        words[address - shownFirst_] = r.words[0];
        Show(shownFirst_, words);
      }
      // Reports the word read back, not the one sent, so a value the module changed on its own
      // shows up.
      Say(tr("已写入 %1, 读回 %2").arg(RegisterText(address), ValueText(r.words[0])), false);
    });
  });
  return true;
}

QString RegisterWindow::OutcomeText(const config::AccessReply& reply) const {
  switch (reply.outcome) {
    case modbus::Outcome::Exception:
      return tr("异常响应: %1").arg(modbus::ExceptionMeaning(static_cast<std::uint8_t>(reply.exceptionCode)));
    case modbus::Outcome::Garbled:
      return QCoreApplication::translate("bus", "应答无法识别");
    case modbus::Outcome::Silent:
    // To the user these four mean the same, that no usable reply arrived, so they share one text.
    case modbus::Outcome::Gateway:  // nothing answered behind it
    case modbus::Outcome::NotOpen:
    case modbus::Outcome::Interrupted:
      return tr("无应答");
    case modbus::Outcome::Answered:
      break;
  }
  return QString();
}

void RegisterWindow::Say(const QString& text, bool problem) {
  note_->setText(text);
  // An empty style sheet returns the label to its normal colour after a problem.
  note_->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
  // Closed, it reads no more.
  SetRefreshing(false);
  // Comes after the cycle is stopped, so no tick sends a new request. busy_ is cleared by hand
  // because the window can be shown again, and a flag left set would block its reads and writes.
  access_.Abandon();
  busy_ = false;
  QWidget::closeEvent(event);
}
