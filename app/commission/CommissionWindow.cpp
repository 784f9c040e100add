/*
 * Commissions a batch of modules one after another and records each in a report. Start checks the
 * inputs, rereads the profile, opens or continues the report, picks the first free address and
 * then opens the port on a worker; the open callback creates the run. From there the run's signals
 * drive the banner, the table, the report files and the next address. running_ spans the time from
 * an accepted Start to OnFinished or a failed opening, while run_ and access_ live slightly longer
 * and are dropped by a queued call, the run first.
 */
#include "app/commission/CommissionWindow.h"

#include "app/commission/CalibrationDialog.h"
#include "app/look/Fonts.h"
#include "app/look/Placement.h"
#include "commission/CertificatePdf.h"
#include "config/WorkerAccess.h"
#include "modbus/RtuMaster.h"
#include "platform/FileRead.h"
#include "platform/SettingsSchema.h"
#include "serial/PortTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

using commission::CommissionRun;
using commission::ModuleResult;
using commission::ReportPathBeside;

namespace {

// A module answers within milliseconds; the run asks often while it waits.
constexpr int kTimeoutMs = 300;

// The report's columns the table shows, of commission::ReportColumns().
const char* const kShownColumns[] = {
    "time",      "id",        "station",       "baud",      "CH1 temperature", "CH1 resistance",
    "CH1 lower", "CH1 upper", "CH1 deviation", "CH1 check", "CH2 temperature", "CH2 resistance",
    "CH2 lower", "CH2 upper", "CH2 deviation", "CH2 check", "result",          "reason"};

// The cases follow the order of kShownColumns by position: index 0 is "time" and index 17, the
// default, is "reason". A column added or moved there needs the same change here, or headings and
// cells no longer match.
QString Heading(int column) {
  switch (column) {
    case 0:
      return CommissionWindow::tr("时间");
    case 1:
      return CommissionWindow::tr("硬件ID");
    case 2:
      return CommissionWindow::tr("站地址");
    case 3:
      return CommissionWindow::tr("通信");
    case 4:
      return CommissionWindow::tr("CH1 温度");
    case 5:
      return CommissionWindow::tr("CH1 电阻");
    case 6:
      return CommissionWindow::tr("CH1 下限");
    case 7:
      return CommissionWindow::tr("CH1 上限");
    case 8:
      return CommissionWindow::tr("CH1 偏差");
    case 9:
      return CommissionWindow::tr("CH1 检查");
    case 10:
      return CommissionWindow::tr("CH2 温度");
    case 11:
      return CommissionWindow::tr("CH2 电阻");
    case 12:
      return CommissionWindow::tr("CH2 下限");
    case 13:
      return CommissionWindow::tr("CH2 上限");
    case 14:
      return CommissionWindow::tr("CH2 偏差");
    case 15:
      return CommissionWindow::tr("CH2 检查");
    case 16:
      return CommissionWindow::tr("结果");
    default:
      return CommissionWindow::tr("原因");
  }
}

}  // namespace

CommissionWindow::CommissionWindow(Platform platform, PortTable& ports, std::function<bool()> mainPortOpen,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window),
      platform_(platform),
      ports_(ports),
      mainPortOpen_(std::move(mainPortOpen)) {
  setWindowTitle(tr("批量调试") + QStringLiteral(" - ") + ApplicationTitle());
  setFont(SongTi(10.5));
  auto* grid = new QGridLayout(this);

  int row = 0;
  grid->addWidget(new QLabel(tr("串口")), row, 0);
  port_ = new QComboBox;
  grid->addWidget(port_, row, 1);
  grid->addWidget(new QLabel(tr("方案文件")), row, 2);
  profileEdit_ = new QLineEdit;
  profileEdit_->setReadOnly(true);
  grid->addWidget(profileEdit_, row, 3);
  profileButton_ = new QPushButton(tr("选择..."));
  grid->addWidget(profileButton_, row, 4);

  ++row;
  grid->addWidget(new QLabel(tr("下一个站地址")), row, 0);
  nextAddress_ = new QSpinBox;
  nextAddress_->setRange(1, 247);
  grid->addWidget(nextAddress_, row, 1);
  grid->addWidget(new QLabel(tr("报告文件")), row, 2);
  reportEdit_ = new QLineEdit;
  reportEdit_->setPlaceholderText(tr("CSV 文件，已有的报告接着写"));
  grid->addWidget(reportEdit_, row, 3);
  reportButton_ = new QPushButton(tr("选择..."));
  grid->addWidget(reportButton_, row, 4);

  ++row;
  grid->addWidget(new QLabel(tr("批次")), row, 0);
  batchEdit_ = new QLineEdit;
  grid->addWidget(batchEdit_, row, 1);
  grid->addWidget(new QLabel(tr("打印报告")), row, 2);
  printable_ = new QLabel;
  printable_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(printable_, row, 3, 1, 2);

  // The fields and their "选择..." buttons in one height, the tallest's.
  const std::initializer_list<QWidget*> fields = {port_,       profileEdit_,  profileButton_, nextAddress_,
                                                  reportEdit_, reportButton_, batchEdit_};
  int fieldHeight = 0;
  for (QWidget* w : fields) fieldHeight = std::max(fieldHeight, w->sizeHint().height());
  for (QWidget* w : fields) w->setFixedHeight(fieldHeight);

  ++row;
  status_ = new QLabel;
  status_->setFont(SongTi(24, true));
  status_->setAlignment(Qt::AlignCenter);
  status_->setMinimumHeight(64);
  status_->setAutoFillBackground(true);
  grid->addWidget(status_, row, 0, 1, 5);

  ++row;
  detail_ = new QLabel;
  detail_->setFont(SongTi(14.25));
  detail_->setAlignment(Qt::AlignCenter);
  detail_->setWordWrap(true);
  grid->addWidget(detail_, row, 0, 1, 5);

  ++row;
  counts_ = new QLabel;
  grid->addWidget(counts_, row, 0, 1, 5);

  ++row;
  // The column count comes from kShownColumns, so the table grows with that list; AddRow fills the
  // cells by the same names.
  table_ = new QTableWidget(0, static_cast<int>(std::size(kShownColumns)));
  for (int c = 0; c < table_->columnCount(); ++c) table_->setHorizontalHeaderItem(c, new QTableWidgetItem(Heading(c)));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setFont(SongTi(9));
  grid->addWidget(table_, row, 0, 1, 5);
  grid->setRowStretch(row, 1);

  ++row;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  calibrate_ = new QPushButton(tr("线损校准..."));
  calibrate_->setMinimumWidth(97);
  // Inserted ahead of the stretch, so calibration sits at the left edge, apart from start and stop
  // at the right.
  buttons->insertWidget(0, calibrate_);
  start_ = new QPushButton(tr("开始"));
  stop_ = new QPushButton(tr("停止"));
  for (QPushButton* b : {start_, stop_}) {
    b->setMinimumWidth(97);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, row, 0, 1, 5);
  grid->setColumnStretch(3, 1);

  connect(profileButton_, &QPushButton::clicked, this, &CommissionWindow::ChooseProfile);
  connect(reportButton_, &QPushButton::clicked, this, &CommissionWindow::ChooseReport);
  // Before a report is chosen the label says where the certificate will go, so it never stands alone.
  const auto showPrintable = [this](const QString& csv) {
    printable_->setEnabled(!csv.isEmpty());
    printable_->setText(csv.isEmpty() ? tr("(选择报告后, 写在报告旁)")
                                      : QFileInfo(ReportPathBeside(csv, ".pdf")).fileName());
    printable_->setToolTip(
        csv.isEmpty() ? QString() : ReportPathBeside(csv, ".pdf") + QLatin1Char('\n') + ReportPathBeside(csv, ".html"));
  };
  // Called once by hand, because textChanged is emitted only on a change and the label would
  // otherwise start out blank.
  showPrintable(reportEdit_->text());
  connect(reportEdit_, &QLineEdit::textChanged, this, showPrintable);
  connect(start_, &QPushButton::clicked, this, &CommissionWindow::Start);
  connect(calibrate_, &QPushButton::clicked, this, &CommissionWindow::OpenCalibration);
  connect(stop_, &QPushButton::clicked, this, &CommissionWindow::Stop);

  RefreshPorts();
  SetEditable(true);
  Show(Look::Idle, tr("未开始"), tr("选择方案文件和报告文件，接上第一个模块，按“开始”"));
  counts_->setText(tr("已完成 %1 个，合格 %2 个，不合格 %3 个").arg(0).arg(0).arg(0));
  resize(960, 620);
  KeepOnScreen(*this);
}

CommissionWindow::~CommissionWindow() {
  // The run holds the access.
  run_.reset();
  access_.reset();
}

// The optional tells a cancelled dialog from an empty name that was confirmed: Start gives up on
// nullopt but goes on with an empty string. The parent is captured as a plain pointer and has to
// outlive the returned function.
CommissionWindow::OperatorAsker CommissionWindow::OperatorDialog(QWidget* parent) {
  return [parent](const QString& remembered) -> std::optional<QString> {
    bool ok = false;
    const QString name = QInputDialog::getText(parent, tr("操作员"), tr("本批次的操作员（写入调试证书）："),
                                               QLineEdit::Normal, remembered, &ok);
    if (!ok) return std::nullopt;
    return name;
  };
}

// The save dialog does not ask about overwriting, because choosing an existing report means
// continuing it, not replacing it.
CommissionWindow::FileChooser CommissionWindow::Dialogs(QWidget* parent) {
  return [parent](const QString& suggested, bool save) {
    return save ? QFileDialog::getSaveFileName(parent, tr("报告文件"), suggested, tr("CSV 文件 (*.csv)"), nullptr,
                                               QFileDialog::DontConfirmOverwrite)
                : QFileDialog::getOpenFileName(parent, tr("方案文件"), suggested, tr("方案文件 (*.json)"));
  };
}

// Rebuilds the list from the ports that have a device path. A positive `preferred` is looked up by
// port number, otherwise the former choice by its text. If neither is found, Qt's own choice
// stands: the first entry, or index -1 for an empty list, which Start and OpenCalibration refuse.
void CommissionWindow::RefreshPorts(int preferred) {
  const QString was = port_->currentText();
  port_->clear();
  for (int n = 1; n <= PortTable::MaxPort; ++n) {
    const QString device = ports_.DevicePath(n);
    if (device.isEmpty()) continue;
    // The port number travels as item data; Start and OpenCalibration read it back to find the
    // device path.
    port_->addItem(PortName(n), n);
    port_->setItemData(port_->count() - 1, device + QLatin1Char('\n') + ports_.Description(n), Qt::ToolTipRole);
  }
  const int at = preferred > 0 ? port_->findData(preferred) : port_->findText(was);
  if (at >= 0) port_->setCurrentIndex(at);
}

bool CommissionWindow::LoadProfile(const QString& path) { return ReadProfileFile(path, true); }

// The members change only after both the reading and the parsing have succeeded, so a bad file
// leaves the previously loaded profile in place. `fillFields` is true for a profile just chosen
// and false for the reread in Start, which must not undo what the operator has set in the fields.
bool CommissionWindow::ReadProfileFile(const QString& path, bool fillFields) {
  const platform::FileRead file = platform::ReadFileBounded(path);
  if (!file.Ok()) {
    platform_.messages.Show(tr("无法读取方案文件 %1：%2").arg(path, platform::FileReadError(file)), QString(), false);
    return false;
  }
  const QByteArray& bytes = file.bytes;
  const commission::ProfileRead read = commission::ReadProfile(bytes);
  if (!read.Ok()) {
    platform_.messages.Show(tr("方案文件 %1 有误：%2").arg(QFileInfo(path).fileName(), read.error), QString(), false);
    return false;
  }
  profile_ = read.profile;
  // The raw bytes are kept with the profile parsed from them, so that the batch info made in Start
  // describes the same read that the run works from.
  profileBytes_ = bytes;
  profilePath_ = path;
  profileEdit_->setText(QFileInfo(path).fileName());
  profileEdit_->setToolTip(path);
  if (!fillFields) return true;
  // A newly chosen profile replaces the next address with the first of its plan, if there is one,
  // but a batch name already typed is kept.
  if (const auto first = read.profile.addresses.At(0)) nextAddress_->setValue(*first);
  if (batchEdit_->text().isEmpty()) batchEdit_->setText(read.profile.batch);
  return true;
}

void CommissionWindow::SetReportPath(const QString& path) { reportEdit_->setText(path); }
int CommissionWindow::NextAddress() const { return nextAddress_->value(); }

QString CommissionWindow::StatusText() const { return status_->text(); }
QString CommissionWindow::DetailText() const { return detail_->text(); }
QString CommissionWindow::CountText() const { return counts_->text(); }
QString CommissionWindow::PdfPath() const { return ReportPathBeside(reportEdit_->text(), ".pdf"); }
QString CommissionWindow::HtmlPath() const { return ReportPathBeside(reportEdit_->text(), ".html"); }

void CommissionWindow::ChooseProfile() {
  if (!choose_) return;
  const QString path = choose_(profilePath_, false);
  if (!path.isEmpty()) LoadProfile(path);
}

void CommissionWindow::ChooseReport() {
  if (!choose_) return;
  // The suggested name carries only the day, so choosing again on the same day offers the same
  // report, which is then continued.
  const QString suggested =
      reportEdit_->text().isEmpty()
          ? QStringLiteral("commission-%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd")))
          : reportEdit_->text();
  const QString path = choose_(suggested, true);
  if (!path.isEmpty()) reportEdit_->setText(path);
}

// Locks everything a run depends on, including the calibration button, since both want the same
// port. Stop is enabled exactly while the rest is locked.
void CommissionWindow::SetEditable(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{port_, profileButton_, nextAddress_, batchEdit_, reportEdit_,
                                                    reportButton_, start_, calibrate_})
    w->setEnabled(on);
  stop_->setEnabled(!on);
}

void CommissionWindow::Show(Look look, const QString& status, const QString& detail) {
  // The colours start from the window's palette and not from the label's own, which still holds
  // those of the previous look; Idle and Stopped therefore return to plain colours.
  QColor back = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);
  switch (look) {
    case Look::Pass:
      back = QColor(0, 160, 0);
      text = Qt::white;
      break;
    case Look::Fail:
      back = QColor(210, 0, 0);
      text = Qt::white;
      break;
    case Look::Working:
      back = QColor(255, 215, 0);
      text = Qt::black;
      break;
    case Look::Waiting:
      back = QColor(220, 220, 220);
      text = Qt::black;
      break;
    case Look::Idle:
    case Look::Stopped:
      break;
  }
  QPalette p = status_->palette();
  p.setColor(QPalette::Window, back);
  p.setColor(QPalette::WindowText, text);
  status_->setPalette(p);
  status_->setText(status);
  QPalette d = detail_->palette();
  // The detail line turns red only for a failure; for every other look it is reset to the normal
  // text colour.
  d.setColor(QPalette::WindowText, look == Look::Fail ? QColor(210, 0, 0) : palette().color(QPalette::WindowText));
  detail_->setPalette(d);
  detail_->setText(detail);
}

// False means that nothing was started. True means only that the opening of the port is under way:
// a failure there comes later, through OnOpened and RunEnded.
bool CommissionWindow::Start() {
  if (running_) return false;
  const auto refuse = [this](const QString& text) {
    platform_.messages.Show(text, QString(), false);
    return false;
  };
  if (mainPortOpen_ && mainPortOpen_())
    return refuse(tr("请先关闭主窗口的串口：批量调试自己打开所选的串口，按方案逐个改变波特率。"));
  if (port_->currentIndex() < 0) return refuse(tr("没有可用的串口"));
  if (findChild<CalibrationDialog*>()) return refuse(tr("请先关闭线损校准：它用着所选的串口。"));
  if (!profile_) return refuse(tr("请选择方案文件"));
  const QString csv = reportEdit_->text().trimmed();
  if (csv.isEmpty()) return refuse(tr("请选择报告文件"));
  // The profile as it is now on disk is the one the report names.
  if (!ReadProfileFile(profilePath_, false)) return false;
  // Finds the position of the chosen address in the plan, relying on At giving nothing past the
  // end. With a plan of 10, 11, 12, the address 11 gives index 1, while 20 runs on to index 3,
  // finds nothing there and is refused.
  int index = 0;
  while (profile_->addresses.At(index) && *profile_->addresses.At(index) != nextAddress_->value()) ++index;
  if (!profile_->addresses.At(index)) return refuse(tr("站地址 %1 不在方案的站地址计划中").arg(nextAddress_->value()));

  info_ = commission::MakeBatchInfo(batchEdit_->text().trimmed(), profilePath_, profileBytes_);
  commission::TakeProfileFields(info_, *profile_);
  // Asked at a batch's first run, and remembered for the next batch; a
  // continued batch keeps the name last given.
  const QString remembered =
      platform_.settings.Read(settings_schema::kConfig, settings_schema::kOperator, info_.operatorName);
  // A file that is missing or empty counts as the batch's first run; one with content is a report
  // being continued.
  const bool firstRun = !QFileInfo(csv).isFile() || QFileInfo(csv).size() == 0;
  if (firstRun && askOperator_) {
    const std::optional<QString> name = askOperator_(remembered);
    // Cancelling the name gives up before the report is opened, so the report is left untouched.
    if (!name) return false;
    info_.operatorName = name->trimmed();
    platform_.settings.Write(settings_schema::kConfig, settings_schema::kOperator, info_.operatorName);
  } else if (!remembered.isEmpty()) {
    info_.operatorName = remembered;
  }
  if (!report_.Open(csv, HtmlPath(), info_)) return refuse(tr("报告文件无法使用：%1").arg(report_.Error()));
  // The table and both counters start from nothing because AddRow counts every row again; without
  // the reset, restarting on the same report would count its modules twice.
  table_->setRowCount(0);
  passed_ = failed_ = 0;
  for (const QStringList& cells : report_.Rows()) AddRow(cells);
  // A continued report: no address of a module that passed in it is given again.
  index = commission::NextFreeAddress(profile_->addresses, index, report_.PassedStations());
  if (!profile_->addresses.At(index)) return refuse(tr("方案的站地址计划已用完"));
  // The box then shows the address the run will really start with, which may lie further along the
  // plan than the one entered.
  nextAddress_->setValue(*profile_->addresses.At(index));
  // The certificate is written once before the port is opened, so a path that cannot be written
  // stops the batch before any module is touched.
  if (!WritePdf()) return false;

  RtuMaster::Settings s;
  s.device = ports_.DevicePath(port_->currentData().toInt());
  // The line opens at the first of the profile's search rates, with the profile's parity and stop
  // bits.
  s.baud = profile_->search.rates.front();
  s.parity = profile_->search.parity;
  s.stopBits = profile_->search.stopBits;
  s.timeoutMs = kTimeoutMs;
  // The last run, if it has not gone yet, before the access it holds.
  run_.reset();
  // The run's own line, with the port's two-wire handling; told of nothing, from its worker thread.
  const line::TwoWire twoWire = twoWire_ ? twoWire_(port_->currentData().toInt()) : line::TwoWire{};
  // The line maker holds its own copy of the two-wire settings and nothing of the window, as it is
  // called on the worker thread.
  access_ = std::make_unique<config::WorkerAccess>(s, [twoWire](const QString& device) -> std::unique_ptr<line::ByteLine> {
    return std::make_unique<line::TwoWireLine>(line::MakeLine(device), twoWire);
  });
  connect(access_.get(), &config::WorkerAccess::LineState, this, [this, device = s.device](bool open) {
    detail_->setText(open ? tr("串口已恢复：%1").arg(device) : tr("串口已断开，查找时重新打开：%1").arg(device));
  });
  // Set before Open, because the callback below returns at once when running_ is false.
  running_ = true;
  showingResult_ = false;
  SetEditable(false);
  stop_->setFocus();
  Show(Look::Waiting, tr("打开串口"), s.device);
  const int startIndex = index;
  access_->Open([this, startIndex, device = s.device](const line::OpenResult& r) {
    // Stop during the opening has already cleaned up through OnOpened and cleared running_; a late
    // answer must not create a run after that.
    if (!running_) return;
    if (!r.ok()) {
      OnOpened(false, tr("无法打开 %1：%2").arg(device, r.reason));
      return;
    }
    commission::RunOptions options;
    run_ = std::make_unique<CommissionRun>(*profile_, *access_, platform_.timers, platform_.ticks, options);
    // The modules that passed in a continued report are made known before the run starts, along
    // with the place in the address plan.
    run_->SetDoneIds(report_.PassedIds());
    run_->SetNextAddressIndex(startIndex);
    // All connections are made before run_->Start(), so that nothing the run emits while starting
    // is lost.
    connect(run_.get(), &CommissionRun::StateChanged, this, &CommissionWindow::OnStateChanged);
    connect(run_.get(), &CommissionRun::ModuleFinished, this, &CommissionWindow::OnModuleFinished);
    connect(run_.get(), &CommissionRun::Notice, this, [this](const QString& text) { detail_->setText(text); });
    connect(run_.get(), &CommissionRun::Finished, this, &CommissionWindow::OnFinished);
    OnOpened(true, QString());
    run_->Start();
  });
  return true;
}

// At most one dialog exists, found as a child of this window; a second call brings it to the front
// and returns it. Otherwise the same port conditions hold as for Start, but no profile is needed.
CalibrationDialog* CommissionWindow::OpenCalibration() {
  if (auto* open = findChild<CalibrationDialog*>()) {
    open->show();
    open->raise();
    return open;
  }
  const auto refuse = [this](const QString& text) -> CalibrationDialog* {
    platform_.messages.Show(text, QString(), false);
    return nullptr;
  };
  if (running_) return refuse(tr("批量调试进行中：请先停止"));
  if (mainPortOpen_ && mainPortOpen_()) return refuse(tr("请先关闭主窗口的串口：线损校准自己打开所选的串口。"));
  if (port_->currentIndex() < 0) return refuse(tr("没有可用的串口"));
  // The module on the bench where the profile looks for one, else a factory-fresh one.
  int station = 1;
  config::LineParams line;
  commission::CalibrationTarget target;
  if (profile_) {
    // A search station of 0 in the profile leaves the fallback of 1, as the dialog accepts only 1
    // to 247.
    if (profile_->search.station != 0) station = profile_->search.station;
    line = {profile_->search.rates.front(), profile_->search.parity, profile_->search.stopBits};
    // The first channel with a calibration target supplies the dialog's start values; if the first
    // entry is empty and the second is set, the second is used. With none, the target's defaults
    // stand.
    for (const auto& t : profile_->calibrate)
      if (t) {
        target = *t;
        break;
      }
  }
  auto* dialog =
      new CalibrationDialog(platform_, ports_.DevicePath(port_->currentData().toInt()), station, line, target, this);
  // A closed dialog would otherwise only be hidden and still be found as a child, and Start would
  // go on refusing the port because of it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

// On success there is nothing to do, as the run takes over. On failure it undoes what Start set up
// and emits RunEnded itself, since no run exists whose Finished would lead there. Stop uses it in
// the same way for an opening it breaks off.
void CommissionWindow::OnOpened(bool ok, const QString& reason) {
  if (ok) return;
  running_ = false;
  access_.reset();
  SetEditable(true);
  Show(Look::Stopped, tr("已停止"), reason);
  platform_.messages.Show(reason, QString(), false);
  emit RunEnded();
}

// With a run, this only asks it to end, and the window is unlocked later in OnFinished. Without
// one, running_ means that the port is still opening, and the end is handled here at once. When
// idle it does nothing.
void CommissionWindow::Stop() {
  if (run_)
    run_->Cancel();
  else if (running_)
    OnOpened(false, tr("已中止"));
}

void CommissionWindow::OnStateChanged() {
  const ModuleResult& m = run_->Current();
  switch (run_->CurrentState()) {
    case CommissionRun::State::Working:
      // Work on the next module is the moment the previous result may leave the banner; the
      // waiting states below check this flag.
      showingResult_ = false;
      Show(Look::Working, tr("正在调试  ID %1 → 站地址 %2").arg(m.id).arg(m.station), run_->StepText());
      break;
    case CommissionRun::State::Searching:
    case CommissionRun::State::WaitingGone:
      // The last module's result stays up until the next one is worked on.
      if (showingResult_) break;
      Show(Look::Waiting, tr("等待模块"), run_->StepText());
      break;
    case CommissionRun::State::Idle:
    case CommissionRun::State::Finished:
      break;
  }
}

// The order matters: the banner first, so the operator sees the verdict even if a file fails, then
// the report, the table, the certificate and the next address. ModuleDone is emitted only when
// both writes have succeeded.
void CommissionWindow::OnModuleFinished(const ModuleResult& r) {
  showingResult_ = true;
  const QString where = r.restarted ? tr(" → 站地址 %1").arg(r.station) : QString();
  if (r.pass)
    Show(Look::Pass, tr("合格  ID %1").arg(r.id) + where, tr("可以取下模块，接上下一个"));
  else
    Show(Look::Fail, tr("不合格  ID %1").arg(r.id) + where, r.reason);
  if (!report_.Add(r)) {
    platform_.messages.Show(tr("报告文件无法写入：%1").arg(report_.Error()), QString(), false);
    // The run is cancelled at the first module that cannot be recorded, so that the batch does not
    // carry on without its report.
    run_->Cancel();
    return;
  }
  // The row is taken back from the report and not built from the result, so new rows look the same
  // as those of a continued report.
  AddRow(report_.Rows().back());
  if (!WritePdf()) {
    run_->Cancel();
    return;
  }
  // Once the plan has no further address, the box keeps the last one.
  if (const auto next = run_->NextAddress()) nextAddress_->setValue(*next);
  emit ModuleDone();
}

void CommissionWindow::OnFinished() {
  running_ = false;
  const CommissionRun::End end = run_->EndKind();
  const QString reason = run_->EndReason();
  SetEditable(true);
  // A run that stopped by itself is shown in red. A cancel while a module's result is up changes
  // only the detail line, so a green or red verdict stays readable; every other end gets the
  // neutral look.
  if (end == CommissionRun::End::Stopped) {
    Show(Look::Fail, tr("已停止"), reason);
  } else if (!showingResult_ || end != CommissionRun::End::Cancelled) {
    Show(Look::Stopped, tr("已停止"), reason);
  } else {
    detail_->setText(reason);
  }
  // The run is still in its own call: both go once it has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Start is enabled again before this call is delivered. If a new run has begun by then,
        // run_ and access_ belong to it and must stay; Start has already let go of the old ones.
        if (running_) return;
        run_.reset();
        access_.reset();
      },
      Qt::QueuedConnection);
  emit RunEnded();
}

// Cells are found by column name, so the table does not depend on the report's column order. A
// name the report lacks gives index -1, for which value() returns an empty text, as it does for a
// row that is too short.
void CommissionWindow::AddRow(const QStringList& cells) {
  const QStringList columns = commission::ReportColumns();
  const int row = table_->rowCount();
  table_->insertRow(row);
  // Anything other than exactly PASS, an empty cell included, counts and is coloured as failed.
  const bool pass = cells.value(static_cast<int>(columns.indexOf(QStringLiteral("result")))) == QLatin1String("PASS");
  (pass ? passed_ : failed_) += 1;
  for (int c = 0; c < table_->columnCount(); ++c) {
    const QString name = QString::fromLatin1(kShownColumns[c]);
    QString text = cells.value(static_cast<int>(columns.indexOf(name)));
    // The communication column joins three report cells: 9600, a parity and 1 appear as one text
    // with the parity in the middle. The strings go to arg() in a single call, so a percent sign
    // in one of them is not taken for a placeholder.
    if (name == QLatin1String("baud"))
      text = QStringLiteral("%1 %2 %3")
                 .arg(text, cells.value(static_cast<int>(columns.indexOf(QStringLiteral("parity")))),
                      cells.value(static_cast<int>(columns.indexOf(QStringLiteral("stop-bits")))));
    text = commission::ShownCell(name, text);
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    item->setBackground(pass ? QColor(220, 255, 220) : QColor(255, 225, 225));
    table_->setItem(row, c, item);
  }
  table_->resizeColumnsToContents();
  table_->scrollToBottom();
  counts_->setText(tr("已完成 %1 个，合格 %2 个，不合格 %3 个").arg(passed_ + failed_).arg(passed_).arg(failed_));
}

// Writes the certificate from all rows of the report, at the start of a batch and again after each
// module. It reports a failure in a box itself; the callers only have to end what they are doing.
bool CommissionWindow::WritePdf() {
  QString why;
  if (commission::WriteCertificatePdf(PdfPath(), info_, report_.Rows(), &why)) return true;
  platform_.messages.Show(tr("打印报告无法写入：%1").arg(PdfPath() + QStringLiteral(": ") + why), QString(), false);
  return false;
}

// Unlike the calibration dialog, this window does not wait for the run to end: it asks for the
// stop and closes. If the port is still opening, Stop puts up its message before the close is
// accepted.
void CommissionWindow::closeEvent(QCloseEvent* event) {
  Stop();
  event->accept();
}
