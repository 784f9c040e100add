/*
 * Shows a load plan as a table of setting, module value and file value, and asks whether to write
 * it. The constructor fills the table once, row r from plan.rows[r]; ShowLineRows relies on that
 * order when it greys rows and switches the write button. The plan is held by reference and must
 * outlive the dialog. Ask runs the dialog modally and returns the choice.
 */
#include "app/configfiles/LoadConfigDialog.h"

#include "app/look/Fonts.h"
#include "app/look/Placement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

LoadConfigDialog::LoadConfigDialog(const config::LoadPlan& plan, const QString& file, int station, QWidget* parent)
    : QDialog(parent), plan_(plan) {
  setWindowTitle(tr("载入配置"));
  // The main window's face, for the Latin names and values too.
  setFont(SongTi(10.5));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(tr("%1 写入站地址 %2 时将改变:").arg(file).arg(station), this);
  layout->addWidget(heading);

  table_ = new QTableWidget(static_cast<int>(plan.rows.size()), 3, this);
  table_->setObjectName(QStringLiteral("differences"));
  table_->setHorizontalHeaderLabels({tr("设置"), tr("模块的值"), tr("文件的值")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  for (int r = 0; r < table_->rowCount(); ++r) {
    const config::LoadRow& row = plan.rows[static_cast<std::size_t>(r)];
    // The window's own caption; the file's key, which the command line prints, as its tooltip.
    auto* setting = new QTableWidgetItem(config::KeyCaption(row.key));
    setting->setToolTip(row.setting);
    table_->setItem(r, 0, setting);
    table_->setItem(r, 1, new QTableWidgetItem(row.module));
    // A value the module holds outside what may be set stays as it is.
    table_->setItem(r, 2, new QTableWidgetItem(row.Writes() ? row.file : config::KeptText()));
    // Column 0 keeps the file's key as its tooltip.
    if (!row.Writes())
      for (int c = 1; c < 3; ++c) table_->item(r, c)->setToolTip(config::KeptText());
  }
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumWidth(420);
  // Every row in view up to a dozen (a whole module's settings are 20),
  // and no fewer than three where the screen is low: the table scrolls.
  const auto rowsHigh = [this](int rows) {
    return table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth() +
           rows * table_->verticalHeader()->defaultSectionSize();
  };
  // The minimum covers three rows, moreRows the rest up to twelve: 20 rows give 3 and 9 more, 2
  // rows give 2 and none. The extra goes into the opening size alone, so the dialog can still be
  // made smaller.
  table_->setMinimumHeight(rowsHigh(std::min(table_->rowCount(), 3)));
  const int moreRows = rowsHigh(std::min(table_->rowCount(), 12)) - table_->minimumHeight();
  layout->addWidget(table_);
  const bool writes =
      std::any_of(plan.rows.begin(), plan.rows.end(), [](const config::LoadRow& r) { return r.Writes(); });
  // Rows can be listed with none to write, when each holds a value that is kept, so the heading
  // goes by `writes` and not by an empty table.
  if (plan.Writable() && !writes) heading->setText(tr("站地址 %1 的配置与 %2 相同, 无需写入").arg(station).arg(file));
  if (plan.rows.empty()) table_->hide();

  withLine_ = new QCheckBox(tr("同时写入通信参数 (站地址、波特率、校验位、停止位; 最后写入, 模块重启后生效)"), this);
  withLine_->setObjectName(QStringLiteral("withLine"));
  // A hidden box stays unchecked, so WithLine is false for a plan without line settings.
  withLine_->setVisible(plan.HasLine());
  layout->addWidget(withLine_);

  if (!plan.Writable()) {
    QStringList lines;
    // The messages go into a rich-text label, where an unescaped < would be read as the start of a
    // tag.
    for (const config::Problem& p : plan.problems) lines << p.message.toHtmlEscaped();
    // Both texts go in with one arg call, so a %1 or %2 inside a message is not replaced in its
    // turn.
    auto* problems = new QLabel(QStringLiteral("<span style=\"color:#ff0000\">%1<br>%2</span>")
                                    .arg(tr("文件中的值有误, 不写入任何设置:"), lines.join(QStringLiteral("<br>"))),
                                this);
    problems->setObjectName(QStringLiteral("problems"));
    problems->setWordWrap(true);
    layout->addWidget(problems);
  }

  auto* buttons = new QDialogButtonBox(this);
  write_ = buttons->addButton(tr("写入"), QDialogButtonBox::AcceptRole);
  write_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(withLine_, &QCheckBox::toggled, this, &LoadConfigDialog::ShowLineRows);
  // toggled comes only on a change, so the opening state is set by hand. write_ must exist by now.
  ShowLineRows();
  if (!plan.rows.empty()) resize(sizeHint() + QSize(0, moreRows));
  KeepOnScreen(*this);
}

bool LoadConfigDialog::WithLine() const { return withLine_->isChecked(); }

void LoadConfigDialog::ShowLineRows() {
  // The line settings are listed but greyed while they are not to be written.
  bool anything = false;
  for (int r = 0; r < table_->rowCount(); ++r) {
    const config::LoadRow& row = plan_.rows[static_cast<std::size_t>(r)];
    // A plan with line changes alone therefore opens with every row grey and the write button off,
    // until the box is ticked.
    const bool goes = row.Writes() && (!row.line || WithLine());
    anything = anything || goes;
    for (int c = 0; c < 3; ++c)
      if (QTableWidgetItem* item = table_->item(r, c))
        item->setForeground(goes ? palette().text() : palette().placeholderText());
  }
  write_->setEnabled(plan_.Writable() && anything);
}

std::optional<bool> LoadConfigDialog::Ask(const config::LoadPlan& plan, const QString& file, int station,
                                          QWidget* parent) {
  LoadConfigDialog d(plan, file, station, parent);
  // False is an answer too: write, but leave the line settings alone. Only nullopt means write
  // nothing.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return d.WithLine();
}
