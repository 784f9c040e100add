/*
 * Draws the recent readings of several stations as lines on one shared time axis, with
 * temperatures scaled on the left and resistances on the right. AddRound stores readings in a
 * TrendHistory per station, and Redraw rebuilds the chart and the statistics text from those
 * histories. The check boxes are the only record of which quantities are shown; Series reads them
 * back wherever lines are drawn or named. lastMs_, the newest time taken from a chosen station,
 * ends the span for all lines. Rounds that arrive while the window is hidden are stored without a
 * redraw, and showEvent catches up.
 */
#include "app/trend/BusTrendWindow.h"

#include "platform/Platform.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<TrendSeries, kTrendSeriesCount> kAll = {TrendSeries::Temperature1, TrendSeries::Temperature2,
                                                            TrendSeries::Resistance1, TrendSeries::Resistance2};

bool IsTemperature(TrendSeries s) { return s == TrendSeries::Temperature1 || s == TrendSeries::Temperature2; }

// The trend window's own words, so that both windows read alike in every language.
QString TrendText(const char* text) { return QCoreApplication::translate("TrendWindow", text); }

QString QuantityName(TrendSeries s) {
  switch (s) {
    case TrendSeries::Temperature1:
      return TrendText("CH1 温度");
    case TrendSeries::Temperature2:
      return TrendText("CH2 温度");
    case TrendSeries::Resistance1:
      return TrendText("CH1 电阻");
    case TrendSeries::Resistance2:
      break;
  }
  return TrendText("CH2 电阻");
}

QString Fixed(double v, int decimals) {
  // A value that would print as zero loses its sign first: with 2 decimals the limit is 0.005, so
  // -0.004 gives 0.00 and not -0.00.
  if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
  return QString::number(v, 'f', decimals);
}

// Station after station in colours far apart; the quantity by its dash.
QColor StationColour(std::size_t i) {
  static const QColor kColours[] = {QColor(200, 0, 0),   QColor(0, 0, 220),   QColor(0, 140, 0),
                                    QColor(170, 0, 170), QColor(200, 120, 0), QColor(0, 150, 160)};
  // The six colours repeat: the seventh station, index 6, gets the colour of the first again.
  return kColours[i % std::size(kColours)];
}

}  // namespace

BusTrendWindow::BusTrendWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(tr("总线曲线 - ") + ApplicationTitle());
  auto* boxes = new QHBoxLayout;
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    boxes_[i] = new QCheckBox(QuantityName(kAll[i]));
    // Set before the connect below, so that the initial tick does not run Redraw while chart_ and
    // the axes are still null.
    boxes_[i]->setChecked(kAll[i] == TrendSeries::Temperature1);
    connect(boxes_[i], &QCheckBox::toggled, this, [this] { Redraw(); });
    boxes->addWidget(boxes_[i]);
  }
  boxes->addStretch();

  chart_ = new QChart;
  chart_->legend()->setAlignment(Qt::AlignBottom);
  time_ = new QDateTimeAxis;
  time_->setFormat(QStringLiteral("HH:mm:ss"));
  temperature_ = new QValueAxis;
  temperature_->setTitleText(TrendText("温度 (°C)"));
  resistance_ = new QValueAxis;
  resistance_->setTitleText(tr("电阻 (Ω)"));
  chart_->addAxis(time_, Qt::AlignBottom);
  chart_->addAxis(temperature_, Qt::AlignLeft);
  chart_->addAxis(resistance_, Qt::AlignRight);
  view_ = new QChartView(chart_);
  view_->setRenderHint(QPainter::Antialiasing);
  stats_ = new QLabel;
  stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addWidget(view_, 1);
  layout->addWidget(stats_);
  resize(760, 480);
}

BusTrendWindow::~BusTrendWindow() = default;

void BusTrendWindow::SetStations(const std::vector<int>& stations) {
  stations_ = stations;
  // Stations no longer chosen lose their history; one chosen again later starts empty. erase
  // returns the following entry, which keeps the loop valid while it removes.
  for (auto it = histories_.begin(); it != histories_.end();)
    it = std::find(stations.begin(), stations.end(), it->first) == stations.end() ? histories_.erase(it) : ++it;
  Redraw();
}

void BusTrendWindow::SetSeries(const std::vector<TrendSeries>& series) {
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    // Without the blocker a box that changes would call Redraw through its toggled signal; the
    // single call after the loop is enough.
    const QSignalBlocker quiet(boxes_[i]);
    boxes_[i]->setChecked(std::find(series.begin(), series.end(), kAll[i]) != series.end());
  }
  Redraw();
}

std::vector<TrendSeries> BusTrendWindow::Series() const {
  std::vector<TrendSeries> out;
  for (std::size_t i = 0; i < kAll.size(); ++i)
    if (boxes_[i]->isChecked()) out.push_back(kAll[i]);
  return out;
}

void BusTrendWindow::AddRound(int station, const QDateTime& at,
                              const std::array<std::optional<double>, kTrendSeriesCount>& values,
                              TrendAnswered answered) {
  if (std::find(stations_.begin(), stations_.end(), station) == stations_.end()) return;
  const qint64 ms = at.toMSecsSinceEpoch();
  TrendHistory& h = histories_[station];
  // Rounds come in time order; one out of it (a clock set back) starts afresh.
  if (!h.Empty() && ms < h.Times().back()) h.Clear();
  h.Add(ms, values, answered);
  lastMs_ = std::max(lastMs_, ms);
  if (isVisible()) Redraw();
}

QString BusTrendWindow::LineName(int station, TrendSeries s) const {
  return tr("站 %1 %2").arg(station).arg(QuantityName(s));
}

QStringList BusTrendWindow::LineNames() const {
  QStringList names;
  for (const int station : stations_)
    for (const TrendSeries s : Series()) names << LineName(station, s);
  return names;
}

// Null until the first round of that station arrives. The pointer goes into histories_ and stays
// good until SetStations drops the station.
const TrendHistory* BusTrendWindow::History(int station) const {
  const auto it = histories_.find(station);
  return it == histories_.end() ? nullptr : &it->second;
}

QString BusTrendWindow::StatsText() const {
  QStringList rows;
  const qint64 from = lastMs_ - kSpanMs, to = lastMs_;
  for (const int station : stations_) {
    for (const TrendSeries s : Series()) {
      const TrendHistory* h = History(station);
      // A station without rounds yet uses default statistics and still gets its row, so the rows
      // match LineNames one to one.
      const TrendStats st = h ? h->Stats(s, from, to) : TrendStats{};
      QString row = LineName(station, s) + QStringLiteral(": ");
      const int d = IsTemperature(s) ? 2 : 1;
      if (st.count == 0)
        row += TrendText("无数据");
      else
        row += TrendText("最小 %1  最大 %2  平均 %3 %4")
                   .arg(Fixed(st.min, d), Fixed(st.max, d), Fixed(st.mean, d),
                        IsTemperature(s) ? QStringLiteral("°C") : QStringLiteral("Ω"));
      if (st.gaps > 0) row += TrendText("  (缺 %1 点)").arg(st.gaps);
      rows << row;
    }
  }
  return rows.join(QLatin1Char('\n'));
}

void BusTrendWindow::Redraw() {
  chart_->removeAllSeries();
  const qint64 from = lastMs_ - kSpanMs, to = std::max(lastMs_, from + 1000);
  const int columns = std::max(100, view_->width());
  // The 0 to 1 ranges stand only while a quantity has no point: the first point replaces both ends
  // and later ones widen them, so that 0 is not forced into the scale.
  double tLow = 0, tHigh = 1, rLow = 0, rHigh = 1;
  bool anyT = false, anyR = false;
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const TrendHistory* h = History(stations_[i]);
    for (const TrendSeries s : Series()) {
      const QColor colour = StationColour(i);
      const bool temperature = IsTemperature(s);
      QPen pen(colour, 1.5);
      if (s == TrendSeries::Temperature2 || s == TrendSeries::Resistance2) pen.setStyle(Qt::DashLine);
      const TrendDecimation drawn = h ? h->Decimate(s, from, to, columns) : TrendDecimation{};
      // A gap ends a segment; the legend names the line once.
      const std::size_t segments = std::max<std::size_t>(1, drawn.segments.size());
      // At least one pass runs even with nothing to draw: an empty series still puts the station's
      // line into the legend, as LineNames lists it.
      for (std::size_t k = 0; k < segments; ++k) {
        auto* line = new QLineSeries;
        line->setName(LineName(stations_[i], s));
        line->setPen(pen);
        if (k < drawn.segments.size()) {
          for (const QPointF& p : drawn.segments[k]) {
            line->append(p);
            double& low = temperature ? tLow : rLow;
            double& high = temperature ? tHigh : rHigh;
            bool& any = temperature ? anyT : anyR;
            low = any ? std::min(low, p.y()) : p.y();
            high = any ? std::max(high, p.y()) : p.y();
            any = true;
          }
        }
        // The series has to be in the chart before axes can be attached to it or its legend
        // markers found.
        chart_->addSeries(line);
        line->attachAxis(time_);
        line->attachAxis(temperature ? temperature_ : resistance_);
        if (k > 0)
          for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(false);
      }
    }
  }
  const auto pad = [](double& low, double& high) {
    // Room is 5% of the range but at least 0.5 on either side: 20 to 40 becomes 19 to 41, and a
    // flat line at 25 gets 24.5 to 25.5 instead of a range of no height.
    const double room = std::max(0.5, (high - low) * 0.05);
    low -= room;
    high += room;
  };
  pad(tLow, tHigh);
  pad(rLow, rHigh);
  temperature_->setRange(tLow, tHigh);
  resistance_->setRange(rLow, rHigh);
  // Ticks on round values, as in the main window's trend.
  temperature_->applyNiceNumbers();
  resistance_->applyNiceNumbers();
  // With no points at all the temperature axis stays, so that the chart is not left without a
  // value scale.
  temperature_->setVisible(anyT || !anyR);
  resistance_->setVisible(anyR);
  time_->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
  stats_->setText(StatsText());
}

void BusTrendWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Redraw();
}
