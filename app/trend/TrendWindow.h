#pragma once

// The trend window: both channels' temperatures against time on one chart,
// their resistances below on an axis each, CH2 dashed; the span grows with
// the rounds up to the last 10 minutes by default; zoom and scroll over
// everything read, pause, a cursor readout, the span's statistics and
// "保存图片". A missing value is a gap with a marker: one kind for a round
// without an answer, another for the error value.

#include "app/trend/TrendData.h"

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class MessageBoxService;
class QChart;
class QCategoryAxis;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QScrollBar;
class QValueAxis;

class TrendWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultSpanMs = 10 * 60 * 1000;
  static constexpr qint64 kMinSpanMs = 10 * 1000;

  explicit TrendWindow(MessageBoxService& messages, QWidget* parent = nullptr);
  ~TrendWindow() override;

  // One round of reading; nullopt where there is no value (the error value, no
  // answer). Without `answered`, a request of which neither value came is
  // taken as unanswered.
  void AddRound(const QDateTime& at, std::optional<double> t1, std::optional<double> t2, std::optional<double> r1,
                std::optional<double> r2, std::optional<TrendAnswered> answered = std::nullopt);
  void Clear();

  // The span shown, in ms since the epoch.
  qint64 ViewStart() const { return viewStart_; }
  qint64 ViewEnd() const { return viewEnd_; }
  qint64 SpanMs() const { return viewEnd_ - viewStart_; }
  // Following the newest round (not paused, not scrolled back).
  bool Following() const { return !paused_; }

  void SetPaused(bool paused);
  // Shows [start, start + span], clamped to what was read; stops following.
  void ShowSpan(qint64 start, qint64 span);
  // Factor < 1 zooms in, around `anchorMs`.
  void Zoom(double factor, qint64 anchorMs);
  void ShowLatest();
  void ShowEverything();

  // The readout for the round nearest `ms`, as shown under the charts.
  QString ReadoutAt(qint64 ms) const;
  // The visible span's statistics, one line per channel, as shown.
  QString StatsText() const;
  // The same as the label shows it: a table, each figure in its column.
  QString StatsTable() const;
  const TrendHistory& History() const { return history_; }

  // Draws the charts for the span shown; queued after new rounds while visible
  // that the span shown can show.
  void Redraw();
  std::size_t Redraws() const { return redraws_; }
  // The time axis's ticks as last drawn.
  TrendTicks Ticks() const { return drawnTicks_; }
  bool SaveImage(const QString& path, QString* error);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Line {
    TrendSeries series;
    QString name;
    QChart* chart = nullptr;
    QValueAxis* axis = nullptr;
    QColor colour;
    std::vector<QLineSeries*> segments;  // reused from one redraw to the next
    QScatterSeries* errorValues = nullptr;
  };
  struct Chart {
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QCategoryAxis* time = nullptr;
    QScatterSeries* unanswered = nullptr;  // its request's rounds without an answer
    int extraLeft = 0, extraRight = 0;     // margins that align its plot area with the other chart's
  };

  // A line's statistics over the visible span, in the pieces the text joins
  // and the table sets in columns.
  struct StatsRow {
    QString name;
    QStringList figures;  // minimum, maximum, mean; empty: no data
    QString unit;
    int gaps = 0;
  };
  std::vector<StatsRow> StatsRows() const;

  void AddLine(TrendSeries series, const QString& name, Chart& chart, QValueAxis* axis, const QColor& colour);
  void DrawLine(Line& line, const TrendDecimation& drawn);
  void DrawTimeAxis();
  bool ShowsRoundAt(qint64 ms) const;
  void FitAxis(QValueAxis* axis, std::initializer_list<TrendSeries> series);
  void AlignPlotAreas();
  void UpdateScrollBar();
  void UpdatePauseButton();
  void FollowNewest();
  void SaveImageAsked();
  qint64 TimeAt(QChartView* view, QPoint pos) const;

  MessageBoxService& messages_;
  TrendHistory history_;
  qint64 spanMs_ = kDefaultSpanMs;  // chosen; while following, shown once the rounds fill it
  qint64 viewStart_ = 0, viewEnd_ = 0;
  TrendTicks drawnTicks_;
  qint64 drawnTickCount_ = -1, drawnTimeStart_ = 0;
  QString drawnTickFormat_;
  std::size_t redraws_ = 0;
  bool paused_ = false;
  bool dirty_ = true;
  bool redrawQueued_ = false;

  Chart temperatures_, resistances_;
  QValueAxis* temperatureAxis_ = nullptr;
  QValueAxis* resistance1Axis_ = nullptr;
  QValueAxis* resistance2Axis_ = nullptr;
  std::vector<Line> lines_;
  QPushButton* pause_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* stats_ = nullptr;
  QWidget* charts_ = nullptr;
  std::optional<QPoint> dragFrom_;
  qint64 dragViewStart_ = 0;
};
