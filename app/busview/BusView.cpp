/*
 * Shows the stations of a bus in a table window, with controls to read, compare, copy, export, log
 * and plot them. The scheduler drives it by signals: a changed row goes to the model, the end of a
 * round to the trend window and the log, the end of a pass to the column widths and the note.
 * Station lists arrive through SetStations or ApplyStationList, which reset the model before
 * refilling the reference list from it. Since the model sorts the table itself, row numbers from
 * the view's selection can be used on the table directly.
 */
#include "app/busview/BusView.h"

#include "app/look/Fonts.h"
#include "app/look/Placement.h"
#include "app/trend/BusTrendWindow.h"
#include "bus/StationList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

BusView::BusView(bus::BusTable& table, bus::BusScheduler& rounds, MessageBoxService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), rounds_(rounds), messages_(messages), model_(table) {
  setObjectName(QStringLiteral("BusView"));
  setWindowTitle(tr("总线视图"));
  setFont(SongTi(9));

  stations_ = new QLineEdit(this);
  stations_->setObjectName(QStringLiteral("txtStations"));
  stations_->setPlaceholderText(QStringLiteral("1-10,20"));
  stations_->setToolTip(tr("站地址列表, 例如 1-10,20 (1 到 247)"));
  apply_ = new QPushButton(tr("列出"), this);
  readAll_ = new QPushButton(tr("读取全部配置"), this);
  live_ = new QCheckBox(tr("实时读取"), this);
  live_->setToolTip(tr("轮流读取每个站的温度和阻值, 与主窗口共用串口"));
  reference_ = new QComboBox(this);
  reference_->setToolTip(tr("与参考行不同的设置以颜色标出"));
  reference_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  copy_ = new QPushButton(tr("复制"), this);
  copy_->setToolTip(tr("选中的行 (未选时为全部) 以制表符分隔复制"));
  export_ = new QPushButton(tr("导出CSV"), this);
  logButton_ = new QPushButton(tr("记录..."), this);
  logButton_->setToolTip(tr("实时读取的每一轮记录到 CSV 文件, 每站一行"));
  trendButton_ = new QPushButton(tr("曲线"), this);
  trendButton_->setToolTip(tr("选中的站 (未选时为全部) 的曲线"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(tr("站地址:"), this));
  bar->addWidget(stations_, 1);
  bar->addWidget(apply_);
  bar->addSpacing(12);
  bar->addWidget(readAll_);
  bar->addWidget(live_);
  bar->addSpacing(12);
  bar->addWidget(new QLabel(tr("参考行:"), this));
  bar->addWidget(reference_);
  bar->addSpacing(12);
  bar->addWidget(copy_);
  bar->addWidget(export_);

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("busTable"));
  view_->setModel(&model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSortingEnabled(true);
  view_->horizontalHeader()->setSortIndicatorShown(true);
  // Start unsorted: the stations in list order.
  view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  view_->verticalHeader()->setVisible(false);
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
  // The background colour already marks differences and the reference row, so striping would blur
  // its meaning.
  view_->setAlternatingRowColors(false);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("busNote"));

  auto* box = new QVBoxLayout(this);
  box->addLayout(bar);
  box->addWidget(view_, 1);
  // Below the table, so that the bar above is no wider for them.
  auto* foot = new QHBoxLayout;
  foot->addWidget(note_, 1);
  foot->addWidget(logButton_);
  foot->addWidget(trendButton_);
  box->addLayout(foot);

  connect(apply_, &QPushButton::clicked, this, &BusView::ApplyStationList);
  connect(stations_, &QLineEdit::returnPressed, this, &BusView::ApplyStationList);
  connect(readAll_, &QPushButton::clicked, this, [this] {
    rounds_.ReadAll();
    ShowState();
  });
  // Connected to toggled, not clicked, so that setChecked(false) in closeEvent and on a closed
  // line also reaches SetLive.
  connect(live_, &QCheckBox::toggled, this, [this](bool on) {
    rounds_.SetLive(on);
    ShowState();
  });
  // The activated signal comes from the user's choice alone, so setCurrentIndex in ChooseReference
  // does not call back into the model.
  connect(reference_, &QComboBox::activated, this,
          [this](int i) { model_.SetReference(reference_->itemData(i).toInt()); });
  connect(copy_, &QPushButton::clicked, this, &BusView::Copy);
  // Ctrl+C copies rows, as "复制" does, not the one cell the table would.
  view_->installEventFilter(this);
  connect(export_, &QPushButton::clicked, this, [this] {
    // Without a path chooser the button does nothing; an empty path means that no file was chosen.
    if (!choose_) return;
    const QString path = choose_(QStringLiteral("tavrin-bus.csv"));
    if (!path.isEmpty()) ExportCsv(path);
  });
  // The selection model exists only once setModel has run, and setting another model would replace
  // it and lose this connection.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) emit StationChosen(model_.Table().RowAt(current.row()).station);
  });

  connect(logButton_, &QPushButton::clicked, this, [this] {
    // One button both starts and stops the log, depending on whether one is running.
    if (Logging()) {
      StopLog();
      return;
    }
    if (!choose_) return;
    const QString path = choose_(QStringLiteral("tavrin-bus-log.csv"));
    if (!path.isEmpty()) StartLog(path, CsvLog::Mode::Truncate);
  });
  connect(trendButton_, &QPushButton::clicked, this, [this] { ShowTrend(); });
  connect(&rounds_, &bus::BusScheduler::RoundEnded, this, &BusView::OnRoundEnded);
  connect(&rounds_, &bus::BusScheduler::RowChanged, &model_, &BusModel::RowChanged);
  // Columns are fitted once per pass, not at each changed row, so the widths hold still while
  // stations answer.
  connect(&rounds_, &bus::BusScheduler::PassEnded, this, [this] {
    FitColumns();
    ShowState();
  });
  connect(&rounds_, &bus::BusScheduler::LineClosed, this, [this] {
    // Unchecking comes first: its toggled handler calls ShowState, which would overwrite the red
    // note if it came later.
    live_->setChecked(false);
    Say(tr("串口未打开!"), true);
  });

  FillReferenceList();
  resize(1180, 360);
  KeepOnScreen(*this);
  FitColumns();
  ShowState();
}

void BusView::FitColumns() {
  view_->resizeColumnsToContents();
  // As wide as the table, where the screen has room: every column in sight.
  int wanted = view_->frameWidth() * 2 + view_->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < bus::kColumnCount; ++c) wanted += view_->columnWidth(c);
  wanted += layout()->contentsMargins().left() + layout()->contentsMargins().right();
  // The window grows but never shrinks here. At a width of 1180, a wanted 1500 with room for 1400
  // gives 1400, while a wanted 900 changes nothing.
  const int w = std::min(wanted, ClientRoom(*this).width());
  if (w > width()) resize(w, height());
}

// Defined here, where BusTrendWindow is a complete type, as deleting it through trend_ requires.
BusView::~BusView() = default;

bool BusView::StartLog(const QString& path, CsvLog::Mode mode) {
  // A running log ends before the new file is opened, so if opening fails no log is running and
  // the button offers to start one.
  StopLog();
  if (!log_.Open(path, mode)) {
    messages_.Notify(tr("无法打开记录文件\n%1").arg(log_.Error()), QString(), false);
    return false;
  }
  logButton_->setText(tr("停止记录"));
  logButton_->setToolTip(QDir::toNativeSeparators(path));
  return true;
}

void BusView::StopLog() {
  // StartLog comes here even when no log is open, so Close must accept that.
  log_.Close();
  logButton_->setText(tr("记录..."));
  logButton_->setToolTip(tr("实时读取的每一轮记录到 CSV 文件, 每站一行"));
}

std::vector<int> BusView::SelectedStations() const {
  std::vector<int> rows;
  for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(i.row());
  // The selection may list rows in another order than the table; sorting gives the stations from
  // top to bottom, so rows 4 and 1 become 1 and 4.
  std::sort(rows.begin(), rows.end());
  std::vector<int> stations;
  for (const int r : rows) stations.push_back(model_.Table().RowAt(r).station);
  return stations;
}

// The stations given come first, then the selected ones, then the whole table.
void BusView::ShowTrend(const std::vector<int>& stations) {
  std::vector<int> chosen = stations.empty() ? SelectedStations() : stations;
  if (chosen.empty()) chosen = model_.Table().Stations();
  // Made at first use and kept from then on. OnRoundEnded feeds it as long as trend_ is set,
  // whether it is showing or not.
  if (!trend_) trend_ = std::make_unique<BusTrendWindow>();
  trend_->SetStations(chosen);
  trend_->show();
  trend_->raise();
}

std::vector<int> BusView::TrendStations() const { return trend_ ? trend_->Stations() : std::vector<int>{}; }

// Feeds the trend before the log, because the function returns early when no log is open or the
// round was written.
void BusView::OnRoundEnded() {
  const bus::BusTable& table = model_.Table();
  if (trend_) {
    for (int i = 0; i < table.RowCount(); ++i) {
      const bus::Row& row = table.RowAt(i);
      // A station with an error value did reply, so it counts as answered; just the affected cells
      // are left out below.
      const bool answered = row.status == bus::RowStatus::Ok || row.status == bus::RowStatus::ErrorValue;
      std::array<std::optional<double>, kTrendSeriesCount> values;
      // The position in this array is the series number, so the order must match the trend
      // window's and the length must be kTrendSeriesCount.
      const bus::Column columns[] = {bus::Column::Ch1Temperature, bus::Column::Ch2Temperature,
                                     bus::Column::Ch1Resistance, bus::Column::Ch2Resistance};
      for (std::size_t k = 0; k < values.size(); ++k) {
        const bus::Cell& c = row.cells[static_cast<std::size_t>(columns[k])];
        if (answered && !c.errorValue) values[k] = c.value;
      }
      // A station that did not answer is added too, with its values unset, so the round is still
      // recorded for it.
      trend_->AddRound(row.station, row.lastRead, values, TrendAnswered{answered, answered});
    }
  }
  if (!log_.IsOpen() || log_.AppendRound(table)) return;
  // Fetched before StopLog, since closing the log may reset its error text.
  const QString error = log_.Error();
  StopLog();
  // Not modal: the rounds go on.
  messages_.Notify(tr("记录文件写入失败，记录已停止\n%1").arg(error), QString(), false);
}

bool BusView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    Copy();
    // Returning true keeps the table from handling the key as well, which would replace the copied
    // rows on the clipboard.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void BusView::closeEvent(QCloseEvent* event) {
  live_->setChecked(false);
  // Unchecking the box ends live reading, but a reading of the full settings can be under way with
  // the box unchecked, and Stop covers that too.
  rounds_.Stop();
  ShowState();
  QWidget::closeEvent(event);
}

void BusView::SetStations(const std::vector<int>& stations) {
  // The model comes first, because FillReferenceList and FitColumns read the stations and cells
  // from it.
  model_.Reset(stations);
  stations_->setText(bus::StationListText(stations));
  FillReferenceList();
  FitColumns();
  ShowState();
}

bool BusView::ApplyStationList() {
  const bus::StationList list = bus::ParseStationList(stations_->text());
  if (!list.Ok()) {
    // On a faulty list the table keeps its stations and the typed text stays in place to be
    // corrected.
    Say(list.error, true);
    return false;
  }
  model_.Reset(list.stations);
  FillReferenceList();
  FitColumns();
  ShowState();
  return true;
}

void BusView::ChooseReference(int station) {
  model_.SetReference(station);
  // The entry is looked up by the reference the table now holds, not by the argument, so list and
  // table agree. If it is not found, findData gives -1 and max turns that into entry 0, "无".
  const int at = reference_->findData(model_.Table().Reference());
  reference_->setCurrentIndex(std::max(0, at));
}

void BusView::FillReferenceList() {
  reference_->clear();
  reference_->addItem(tr("无"), 0);
  for (int station : model_.Table().Stations()) reference_->addItem(tr("站 %1").arg(station), station);
  // The first station by default: one module is set up, the others are checked against it.
  const int keep = model_.Table().Reference();
  const std::vector<int> stations = model_.Table().Stations();
  // Station 0 stands for no reference. With stations 3 and 7 and none set, 3 is chosen; with an
  // empty list, 0.
  ChooseReference(keep != 0 ? keep : (stations.empty() ? 0 : stations.front()));
}

void BusView::Copy() {
  std::vector<int> rows;
  for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  QApplication::clipboard()->setText(model_.Table().ToText(rows));
  // An empty selection copies the whole table, so the note then gives the table's row count.
  Say(tr("已复制 %1 行").arg(rows.empty() ? model_.Table().RowCount() : static_cast<int>(rows.size())), false);
}

bool BusView::ExportCsv(const QString& path) {
  QFile f(path);
  // The flush is tested as well, because QFile buffers writes and a full disk may show up only
  // then.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(model_.Table().ToCsv()) < 0 || !f.flush()) {
    messages_.Show(tr("无法写入 %1: %2").arg(path, f.errorString()), QString(), false);
    return false;
  }
  Say(tr("已导出 %1").arg(path), false);
  return true;
}

// Replaces whatever the note says, so a message meant to stay must be set after this call.
void BusView::ShowState() {
  switch (rounds_.CurrentState()) {
    case bus::BusScheduler::State::Reading:
      Say(tr("正在读取全部配置..."), false);
      return;
    case bus::BusScheduler::State::Live:
    case bus::BusScheduler::State::Waiting:
      Say(tr("实时读取中"), false);
      return;
    case bus::BusScheduler::State::Idle:
      break;
  }
  Say(tr("%1 个站").arg(model_.Table().RowCount()), false);
}

void BusView::Say(const QString& text, bool problem) {
  note_->setText(text);
  // An empty style sheet removes the red left by an earlier problem.
  note_->setStyleSheet(problem ? QStringLiteral("color: red") : QString());
}
