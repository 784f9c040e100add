#include "app/main/MainServices.h"

#include "app/busview/BusView.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowExchange.h"
#include "app/monitor/MonitorFeed.h"
#include "app/trend/TrendWindow.h"
#include "bus/BusScheduler.h"
#include "device/Readings.h"
#include "modbus/Codec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>

// Its texts are the main window's, as they were when it held these services.

namespace {

// What the trend draws of a reading: the error value is no temperature.
std::optional<double> Plotted(const RoundValue& v) { return v.errorValue ? std::nullopt : v.value; }

}  // namespace

MainServices::MainServices(Platform platform, QWidget& window) : platform_(platform), window_(window) {}

MainServices::~MainServices() {
  Close();
  Detach();
  log_.Close();
}

void MainServices::Attach(LiveScheduler& live, WindowExchange& exchange, MonitorFeed& feed, const void* configSender) {
  live_ = &live;
  feed_ = &feed;
  configSender_ = configSender;
  busLine_ = std::make_unique<WindowBusLine>(live, exchange);
  busRounds_ = std::make_unique<bus::BusScheduler>(busTable_, *busLine_, platform_.timers, platform_.ticks);
}

void MainServices::Close() {
  if (trend_) trend_->close();
  if (busView_) busView_->close();
  if (busRounds_) busRounds_->Stop();
}

void MainServices::Detach() {
  busView_.reset();
  busRounds_.reset();
  busLine_.reset();
  live_ = nullptr;
  feed_ = nullptr;
  configSender_ = nullptr;
}

bool MainServices::StartLog(const QString& path, CsvLog::Mode mode) {
  log_.Close();
  if (log_.Open(path, mode)) return true;
  // Not modal: a run started with --log reads on while the box is up.
  platform_.messages.Notify(QCoreApplication::translate("frmMain", "无法打开记录文件\n%1").arg(log_.Error()), QString(), false);
  return false;
}

TrendWindow& MainServices::TrendMade() {
  if (!trend_) trend_ = std::make_unique<TrendWindow>(platform_.messages);
  return *trend_;
}

void MainServices::ShowTrend() {
  TrendWindow& t = TrendMade();
  t.show();
  t.raise();
  t.activateWindow();
}

BusView& MainServices::BusViewMade() {
  if (!busView_) {
    busView_ = std::make_unique<BusView>(busTable_, *busRounds_, platform_.messages);
    busView_->SetFileChooser([this](const QString& suggested) {
      return QFileDialog::getSaveFileName(busView_.get(), QCoreApplication::translate("frmMain", "导出到文件"), suggested, QCoreApplication::translate("frmMain", "CSV 文件 (*.csv)"));
    });
    connect(busView_.get(), &BusView::StationChosen, this, &MainServices::StationChosen);
  }
  return *busView_;
}

void MainServices::ShowBusView() {
  if (!busRounds_) return;
  BusView& v = BusViewMade();
  v.show();
  v.raise();
  v.activateWindow();
}

void MainServices::TakeRound(const Round& round) {
  const auto& v = round.values;
  // An exception or a short reply carries no reading: drawn as a round without an answer.
  TrendMade().AddRound(round.at, Plotted(v[0]), Plotted(v[1]), Plotted(v[2]), Plotted(v[3]),
                       TrendAnswered{round.temperatures == Outcome::Answered, round.resistances == Outcome::Answered});
  if (!log_.IsOpen()) return;
  if (log_.Append(round)) return;
  const QString error = log_.Error();
  log_.Close();
  emit LogStopped();
  // Not modal: an unattended run goes on reading.
  platform_.messages.Notify(QCoreApplication::translate("frmMain", "记录文件写入失败，记录已停止\n%1").arg(error), QString(), false);
}

bool MainServices::TakeScan(int modules) {
  if (modules <= 0 || !busRounds_ || !live_) return false;
  // The IDs the scan read are the rows' own until a round reads them again.
  BusView& view = BusViewMade();
  view.SetStations(live_->FoundStations());
  for (int station : live_->FoundStations()) {
    const std::optional<int> id = live_->FoundId(station);
    const int row = busTable_.RowOf(station);
    if (!id || row < 0) continue;
    busTable_.RowAt(row).cells[static_cast<std::size_t>(bus::Column::Id)] =
        bus::Cell{QString::number(*id), double(*id), -1, false};
    view.Model().RowChanged(station);
  }
  return true;
}

void MainServices::ShowPrompt(const void* owner, const ByteArray& frame, const CommMaster::Result& r) {
  if (!feed_ || r.outcome == modbus::Outcome::NotOpen) return;
  const QString mark = owner == live_                              ? QCoreApplication::translate("frmMain", "[扫描]")
                       : owner == busLine_.get()                   ? QCoreApplication::translate("frmMain", "[总线]")
                       : configSender_ && owner == configSender_   ? QCoreApplication::translate("frmMain", "[配置]")
                                                                   : QCoreApplication::translate("frmMain", "[其他]");
  const QString lineBreak = QStringLiteral("\r\n");
  // Shown once the exchange has ended: the request stamped when it went out.
  const QDateTime sentAt =
      QDateTime::currentDateTime().addMSecs(-qint64(std::uint32_t(platform_.ticks.GetTickCount() - r.sentTick)));
  if (!frame.empty())
    feed_->AppendFrom(mark, QCoreApplication::translate("RequestCycle", "发送: ") + lineBreak + GetHEXString(frame),
                      sentAt);
  if (!r.reply.empty())  // a whole reply: answered, an exception, a gateway's word
    feed_->AppendFrom(mark, QCoreApplication::translate("RequestCycle", "接收: ") + lineBreak + GetHEXString(r.reply));
  else if (!r.during.empty())
    feed_->AppendFrom(mark, QCoreApplication::translate("frmMain", "无完整应答: ") + lineBreak + GetHEXString(r.during));
  else if (owner != live_)  // a scan's silent stations are most of them
    feed_->AppendFrom(mark, QCoreApplication::translate("frmMain", "无应答"));
}
