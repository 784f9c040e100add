#pragma once

// The trend of stations chosen in the bus view: a line per station and
// quantity (CH1 temperature unless more are ticked), the legend naming the
// station, over the last ten minutes of the bus view's live rounds, with the
// trend window's statistics for each line.

#include "app/trend/TrendData.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QValueAxis;
class QDateTimeAxis;

class BusTrendWindow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kSpanMs = 10 * 60 * 1000;

  explicit BusTrendWindow(QWidget* parent = nullptr);
  ~BusTrendWindow() override;

  // The stations drawn, in this order; their history is kept while chosen.
  void SetStations(const std::vector<int>& stations);
  const std::vector<int>& Stations() const { return stations_; }
  // The quantities drawn for every station.
  void SetSeries(const std::vector<TrendSeries>& series);
  std::vector<TrendSeries> Series() const;

  // One station's readings of a live round; ignored for a station not chosen.
  void AddRound(int station, const QDateTime& at, const std::array<std::optional<double>, kTrendSeriesCount>& values,
                TrendAnswered answered);

  // "站 2 CH1 温度", one per line drawn, in the legend's order.
  QStringList LineNames() const;
  // The span's statistics, one row per line, as the trend window words them.
  QString StatsText() const;
  const TrendHistory* History(int station) const;
  void Redraw();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString LineName(int station, TrendSeries s) const;

  std::vector<int> stations_;
  std::map<int, TrendHistory> histories_;
  std::array<QCheckBox*, kTrendSeriesCount> boxes_{};
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QDateTimeAxis* time_ = nullptr;
  QValueAxis* temperature_ = nullptr;
  QValueAxis* resistance_ = nullptr;
  QLabel* stats_ = nullptr;
  qint64 lastMs_ = 0;
};
