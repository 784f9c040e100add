/*
 * Draws rounds of readings as two charts, temperatures above resistances, over one shared span of
 * time, with statistics, a scroll bar and a readout at the cursor. AddRound puts each round into
 * history_ and, unless the view is paused, moves the view along; buttons, scroll bar, wheel and
 * dragging change viewStart_, viewEnd_, spanMs_ and paused_. Those paths set dirty_ and redraw
 * only while the window is visible, and showEvent or SaveImage makes up a redraw still owed.
 * Redraw decimates each series to the plot's pixel columns, sets the axes, and then fills lines
 * and markers, because marker heights are computed from the fitted axes.
 */
#include "app/trend/TrendWindow.h"
#include "app/look/Placement.h"

#include "app/look/Fonts.h"
#include "platform/Platform.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to `decimals` places and drops trailing zeros: with 4 decimals, 25.5 is first "25.5000"
// and then "25.5", and 30 ends as "30".
QString Number(double v, int decimals) {
  QString s = QString::number(v, 'f', decimals);
  // Zeros are cut only behind a decimal point; with 0 decimals "100" would otherwise shrink to
  // "1".
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  // A tiny negative such as -0.00001 is "-0.0000" at 4 decimals, which the loop above reduces to
  // "-0".
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// In the quantity's own precision, zeros kept, so that a column of figures lines up.
QString Fixed(double v, int decimals) {
  // With 2 decimals the bound is 0.005: -0.004 becomes 0 and prints "0.00", while -0.006 stays and
  // prints "-0.01".
  if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // no "-0.00"
  return QString::number(v, 'f', decimals);
}

// Tells the CH2 series apart; this decides the dashed pen, the higher marker row, and that only
// the CH1 line of a chart draws the unanswered marks.
bool IsSecond(TrendSeries s) { return s == TrendSeries::Temperature2 || s == TrendSeries::Resistance2; }

QString Unit(TrendSeries s) {
  return s == TrendSeries::Temperature1 || s == TrendSeries::Temperature2 ? QStringLiteral("°C") : QStringLiteral("Ω");
}

// The base margin of both charts. AlignPlotAreas adds its extras to this same value and later
// subtracts only the extras, so both places must use one constant.
constexpr int kMargin = 4;

// Module readings carry at most four decimals.
constexpr int kDecimals = 4;

// Markers along the foot of the chart, where they hide no reading: a round
// without an answer and CH1's error value share the lowest row (they never
// meet in one round), CH2's error value a row higher, so both channels show.
constexpr double kLowRow = 0.03, kHighRow = 0.09;
constexpr qreal kMarkerSize = 7;

// Room per time label: its own width and most of it again between labels.
constexpr double kTickRoom = 1.8;

}  // namespace

// The order of construction matters: axes are added to a chart before series attach to them, the
// lines exist before the markers that loop over lines_, and UpdateScrollBar runs once scroll_
// exists.
TrendWindow::TrendWindow(MessageBoxService& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), messages_(messages) {
  setWindowTitle(tr("曲线 - ") + ApplicationTitle());
  setObjectName(QStringLiteral("TrendWindow"));
  resize(960, 680);
  KeepOnScreen(*this);
  // The main window's faces; the chart's texts (units, Latin) drawn in full.
  const QFont face =
      WithVisibleGlyphs(SongTi(9), tr("温度 (°C)") + tr("CH1 电阻 (Ω)") + QStringLiteral("0123456789:-."));
  setFont(face);

  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  pause_ = button("pause", tr("暂停"));
  pause_->setCheckable(true);
  // toggled fires for setChecked as well as for clicks, so code that changes paused_ itself
  // updates the button through UpdatePauseButton, which blocks the signal.
  connect(pause_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
  connect(button("latest", tr("最新")), &QPushButton::clicked, this, [this] { ShowLatest(); });
  // Halves the span about the middle of the view. While following, Zoom ignores this anchor and
  // keeps the newest round at the right edge.
  connect(button("zoomIn", tr("放大")), &QPushButton::clicked, this, [this] { Zoom(0.5, ViewStart() + SpanMs() / 2); });
  connect(button("zoomOut", tr("缩小")), &QPushButton::clicked, this,
          [this] { Zoom(2.0, ViewStart() + SpanMs() / 2); });
  connect(button("everything", tr("全部")), &QPushButton::clicked, this, [this] { ShowEverything(); });
  buttons->addStretch(1);
  connect(button("saveImage", tr("保存图片")), &QPushButton::clicked, this, [this] { SaveImageAsked(); });

  charts_ = new QWidget(this);
  auto* chartLayout = new QVBoxLayout(charts_);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->setSpacing(0);
  for (Chart* c : {&temperatures_, &resistances_}) {
    c->chart = new QChart;
    c->chart->setMargins(QMargins(kMargin, kMargin, kMargin, kMargin));
    // Margins set by AlignPlotAreas change the plot area and bring the call back here; it settles
    // once the extra margins come out unchanged.
    connect(c->chart, &QChart::plotAreaChanged, this, [this] { AlignPlotAreas(); });
    c->chart->legend()->setAlignment(Qt::AlignTop);
    c->chart->legend()->setFont(face);
    c->chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);  // a triangle shows as one
    // Category bounds placed on whole seconds, minutes or hours: a date-time
    // axis only divides its span evenly.
    c->time = new QCategoryAxis;
    c->time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->time->setLabelsFont(face);
    c->chart->addAxis(c->time, Qt::AlignBottom);
    c->view = new QChartView(c->chart, charts_);
    c->view->setRenderHint(QPainter::Antialiasing, false);  // sharp lines, and fast with long histories
    // Mouse and wheel events of a scroll area arrive at its viewport, so the filter sits there and
    // not on the view. Mouse tracking delivers moves without a pressed button, which the readout
    // depends on.
    c->view->viewport()->installEventFilter(this);
    c->view->viewport()->setMouseTracking(true);
  }
  temperatures_.view->setObjectName(QStringLiteral("temperatureChart"));
  resistances_.view->setObjectName(QStringLiteral("resistanceChart"));

  // Both temperatures share one axis, while each resistance has its own, left and right, so that
  // fitting one resistance's range leaves the other's scale alone.
  temperatureAxis_ = new QValueAxis;
  temperatureAxis_->setTitleText(tr("温度 (°C)"));
  temperatures_.chart->addAxis(temperatureAxis_, Qt::AlignLeft);
  resistance1Axis_ = new QValueAxis;
  resistance1Axis_->setTitleText(tr("CH1 电阻 (Ω)"));
  resistances_.chart->addAxis(resistance1Axis_, Qt::AlignLeft);
  resistance2Axis_ = new QValueAxis;
  resistance2Axis_->setTitleText(tr("CH2 电阻 (Ω)"));
  resistances_.chart->addAxis(resistance2Axis_, Qt::AlignRight);
  for (QValueAxis* a : {temperatureAxis_, resistance1Axis_, resistance2Axis_}) {
    a->setLabelsFont(face);
    a->setTitleFont(face);
  }

  const QColor ch1(0, 90, 200), ch2(210, 70, 0);
  lines_.reserve(kTrendSeriesCount);
  AddLine(TrendSeries::Temperature1, tr("CH1 温度"), temperatures_, temperatureAxis_, ch1);
  AddLine(TrendSeries::Temperature2, tr("CH2 温度"), temperatures_, temperatureAxis_, ch2);
  AddLine(TrendSeries::Resistance1, tr("CH1 电阻"), resistances_, resistance1Axis_, ch1);
  AddLine(TrendSeries::Resistance2, tr("CH2 电阻"), resistances_, resistance2Axis_, ch2);
  for (Chart* c : {&temperatures_, &resistances_}) {
    // After the lines, so that the legend names the lines first.
    const auto marks = [&](const QString& name, QScatterSeries::MarkerShape shape, const QColor& colour) {
      auto* m = new QScatterSeries;
      m->setName(name);
      m->setMarkerShape(shape);
      m->setMarkerSize(kMarkerSize);
      m->setColor(colour);
      m->setBorderColor(colour);
      c->chart->addSeries(m);
      return m;
    };
    // One series per chart holds the unanswered marks, since both channels of a chart come from
    // the same request.
    c->unanswered = marks(tr("无应答"), QScatterSeries::MarkerShapeRectangle, QColor(110, 110, 110));
    for (Line& line : lines_) {
      if (line.chart != c->chart) continue;
      // The first three characters of the line's name are its channel: "CH1 温度" gives "CH1 错误值".
      line.errorValues =
          marks(tr("%1 错误值").arg(line.name.left(3)), QScatterSeries::MarkerShapeTriangle, line.colour);
      for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(c->time), static_cast<QAbstractAxis*>(line.axis)})
        line.errorValues->attachAxis(a);
      // Attached once, to the CH1 line's axis. DrawLine computes the marks' heights from that same
      // axis, so the two choices must stay together.
      if (!IsSecond(line.series))
        for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(c->time), static_cast<QAbstractAxis*>(line.axis)})
          c->unanswered->attachAxis(a);
    }
  }
  resistance1Axis_->setLinePenColor(ch1);
  resistance2Axis_->setLinePenColor(ch2);

  chartLayout->addWidget(temperatures_.view, 3);
  chartLayout->addWidget(resistances_.view, 2);
  // A child of charts_, not of the window, so that the image grabbed in SaveImage includes the
  // statistics.
  stats_ = new QLabel(charts_);
  stats_->setObjectName(QStringLiteral("stats"));
  stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  chartLayout->addWidget(stats_);

  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName(QStringLiteral("scroll"));
  // The bar's value is whole seconds after the oldest round. Moving it goes through ShowSpan and
  // so pauses the view; UpdateScrollBar blocks this signal when it sets the value itself.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int seconds) {
    if (!history_.Empty()) ShowSpan(history_.Times().front() + qint64(seconds) * 1000, SpanMs());
  });
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  readout_->setText(tr("光标: -"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(charts_, 1);
  layout->addWidget(scroll_);
  layout->addWidget(readout_);
  UpdateScrollBar();
}

TrendWindow::~TrendWindow() = default;

// Needs chart.time and `axis` to be on the chart already, as a series can attach only to axes its
// chart has. The first series made here is the model for further segments: DrawLine copies its
// name, pen and axes, and it alone stands for the line in the legend.
void TrendWindow::AddLine(TrendSeries series, const QString& name, Chart& chart, QValueAxis* axis,
                          const QColor& colour) {
  Line line;
  line.series = series;
  line.name = name;
  line.chart = chart.chart;
  line.axis = axis;
  line.colour = colour;
  auto* first = new QLineSeries;
  first->setName(name);
  // CH2 dashed as well as in another colour: where both read alike, both show.
  QPen pen(colour, 1.5);
  // Dash lengths count in pen widths: at 1.5 wide, {5, 3} is a dash of 7.5 and a gap of 4.5.
  if (IsSecond(series)) pen.setDashPattern({5, 3});
  first->setPen(pen);
  chart.chart->addSeries(first);
  first->attachAxis(chart.time);
  first->attachAxis(axis);
  line.segments.push_back(first);
  lines_.push_back(std::move(line));
}

// Stores a round and decides what it costs: following moves the view and redraws, a paused view
// redraws only if the round shows in it, and otherwise just the scroll bar grows.
void TrendWindow::AddRound(const QDateTime& at, std::optional<double> t1, std::optional<double> t2,
                           std::optional<double> r1, std::optional<double> r2, std::optional<TrendAnswered> answered) {
  const qint64 ms = at.toMSecsSinceEpoch();
  // Must come before Add, because ShowsRoundAt compares the view with the last round already
  // stored.
  const bool shown = ShowsRoundAt(ms);
  history_.Add(ms, {t1, t2, r1, r2}, answered);
  if (!paused_) {
    FollowNewest();
  } else if (!shown) {
    UpdateScrollBar();  // the scroll bar alone spans the new round
    return;
  }
  // Set even while the window is hidden, so that showEvent knows a redraw is owed.
  dirty_ = true;
  // Rounds that arrive together (a replayed log, a burst after a stall) cost one redraw.
  if (isVisible() && !redrawQueued_) {
    // Stays set until the queued call runs from the event loop; rounds added until then find it
    // set and queue nothing more. The call checks dirty_ again because another path may have
    // redrawn in between.
    redrawQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          redrawQueued_ = false;
          if (dirty_ && isVisible()) Redraw();
        },
        Qt::QueuedConnection);
  }
}

bool TrendWindow::ShowsRoundAt(qint64 ms) const {
  // A held view changes only for a round inside it, or for the first beyond
  // its right edge, to which its lines reach.
  if (!paused_ || history_.Empty() || ms <= viewEnd_) return true;
  // With the view ending at 100 s and the last round at 100 s, a round at 101 s is the first
  // beyond the edge and is drawn to. For one at 102 s the last round is already 101 s, past the
  // edge, so nothing changes.
  return history_.Times().back() <= viewEnd_;
}

// Returns to following with no view set; spanMs_ keeps the chosen span. A zero viewEnd_ is what
// Redraw takes as "not placed yet".
void TrendWindow::Clear() {
  history_.Clear();
  viewStart_ = viewEnd_ = 0;
  paused_ = false;
  UpdatePauseButton();
  dirty_ = true;
  if (isVisible()) Redraw();
}

void TrendWindow::FollowNewest() {
  if (history_.Empty()) return;
  // The span grows with the rounds until it is the one chosen, then scrolls.
  const qint64 first = history_.Times().front();
  // The end lies at least kMinSpanMs after the first round, so that a single round still gives a
  // view with some width.
  viewEnd_ = std::max(history_.Times().back(), first + kMinSpanMs);
  // For a first round at 0 s and spanMs_ of 600 s, a view ending at 400 s starts at 0 s and one
  // ending at 900 s starts at 300 s.
  viewStart_ = std::max(first, viewEnd_ - spanMs_);
}

// Pausing leaves the view where it is; resuming jumps to the newest round. A call that changes
// nothing returns early, which ShowLatest has to get round.
void TrendWindow::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  if (!paused_) FollowNewest();
  UpdatePauseButton();
  dirty_ = true;
  if (isVisible()) Redraw();
}

void TrendWindow::UpdatePauseButton() {
  // Without the blocker, setChecked would emit toggled and call SetPaused from within the change
  // of state being shown.
  const QSignalBlocker quiet(pause_);
  pause_->setChecked(paused_);
  pause_->setText(paused_ ? tr("继续") : tr("暂停"));
}

// Places the view and holds it there: every call pauses. `span` becomes the chosen span, and the
// view is then shifted, not shortened, to stay within the history.
void TrendWindow::ShowSpan(qint64 start, qint64 span) {
  spanMs_ = std::max(kMinSpanMs, span);
  qint64 end = start + spanMs_;
  if (!history_.Empty()) {
    const qint64 first = history_.Times().front();
    // With rounds from 0 to 1000 s and a span of 100 s, a start of 950 s is moved back to 900 s
    // and one of -50 s to 0 s. The inner max keeps the upper bound from falling below the lower,
    // as std::clamp requires, when the history is shorter than the span; the view then starts at
    // the first round.
    end = std::clamp(end, first + spanMs_, std::max(history_.Times().back(), first + spanMs_));
  }
  viewEnd_ = end;
  viewStart_ = end - spanMs_;
  paused_ = true;
  UpdatePauseButton();
  dirty_ = true;
  if (isVisible()) Redraw();
}

// Scales the span and, when paused, keeps the anchor at the same fraction of the width. Limits
// aside, a view of 0 to 1000 s zoomed by 0.5 at 250 s has the anchor at 0.25, a new span of 500 s
// and a new start of 250 - 0.25 * 500 = 125 s.
void TrendWindow::Zoom(double factor, qint64 anchorMs) {
  const qint64 start = ViewStart(), shown = SpanMs();
  const double at = shown > 0 ? static_cast<double>(anchorMs - start) / static_cast<double>(shown) : 1.0;
  qint64 span = std::max(kMinSpanMs, static_cast<qint64>(std::llround(static_cast<double>(shown) * factor)));
  // Zooming out ends at the whole history, or at the default span while the history is shorter
  // than that.
  if (!history_.Empty())
    span = std::min(span, std::max(kDefaultSpanMs, history_.Times().back() - history_.Times().front()));
  if (!paused_) {
    // While following, the newest round stays at the right edge.
    spanMs_ = span;
    FollowNewest();
    dirty_ = true;
    if (isVisible()) Redraw();
    return;
  }
  ShowSpan(anchorMs - static_cast<qint64>(std::llround(at * static_cast<double>(span))), span);
}

void TrendWindow::ShowLatest() {
  spanMs_ = kDefaultSpanMs;
  paused_ = true;  // so that SetPaused(false) below takes effect
  SetPaused(false);
}

// Pauses through ShowSpan, so rounds that come later do not widen or move this view.
void TrendWindow::ShowEverything() {
  if (history_.Empty()) return;
  const qint64 first = history_.Times().front();
  ShowSpan(first, std::max(kMinSpanMs, history_.Times().back() - first));
}

// Gives the values of the stored round nearest to `ms`, never an interpolated one. Its time is
// printed from the round, so it can differ from the cursor's.
QString TrendWindow::ReadoutAt(qint64 ms) const {
  const auto k = NearestRound(history_.Times(), ms);
  if (!k) return tr("光标: -");
  QStringList parts = {
      tr("光标: ") +
      QDateTime::fromMSecsSinceEpoch(history_.Times()[*k]).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
  for (const Line& line : lines_) {
    const double v = history_.Values(line.series)[*k];
    // Chosen for each line but used only where the value is NaN, which alone does not tell an
    // error value from a missing answer.
    const QString missing = history_.Unanswered(line.series, *k) ? tr("无应答") : tr("错误值");
    parts << QStringLiteral("%1 %2").arg(
        line.name, std::isnan(v) ? missing : Number(v, kDecimals) + QLatin1Char(' ') + Unit(line.series));
  }
  return parts.join(QStringLiteral("   "));
}

QString TrendWindow::StatsText() const {
  QStringList rows;
  for (const StatsRow& r : StatsRows()) {
    QString row = r.name + QStringLiteral(": ");
    // An empty `figures` means that the span holds no value of this series; otherwise it has
    // exactly lowest, highest and mean, in that order.
    if (r.figures.isEmpty())
      row += tr("无数据");
    else
      row += tr("最小 %1  最大 %2  平均 %3 %4").arg(r.figures[0], r.figures[1], r.figures[2], r.unit);
    if (r.gaps > 0) row += tr("  (缺 %1 点)").arg(r.gaps);
    rows << row;
  }
  return rows.join(QLatin1Char('\n'));
}

QString TrendWindow::StatsTable() const {
  // The words of the text's row, each before its figure, the figures right-aligned.
  const QString words = tr("最小 %1  最大 %2  平均 %3 %4");
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
  const auto cell = [](const QString& text, bool right) {
    return QStringLiteral("<td%1>%2&nbsp;&nbsp;</td>")
        .arg(right ? QStringLiteral(" align=\"right\"") : QString(), text.toHtmlEscaped());
  };
  // "最小 %1  最大 %2  平均 %3 %4" split at its figures: the words between them.
  QStringList labels;
  {
    // Cuts the translated row at its placeholders into "最小", "最大" and "平均"; mid(at + 2) skips the
    // two characters of the mark. A translation must therefore keep %1, %2 and %3 in this order.
    // What follows %3 is dropped, as the unit gets its own cell.
    QString rest = words;
    for (const char* mark : {"%1", "%2", "%3"}) {
      const int at = int(rest.indexOf(QLatin1String(mark)));
      labels << rest.left(at).trimmed();
      rest = rest.mid(at + 2);
    }
  }
  for (const StatsRow& r : StatsRows()) {
    html += QStringLiteral("<tr>") + cell(r.name + QLatin1Char(':'), false);
    if (r.figures.isEmpty()) {
      // Spans the three pairs of word and figure that a row with values has here.
      html += QStringLiteral("<td colspan=\"6\">%1</td>").arg(tr("无数据").toHtmlEscaped());
    } else {
      for (int k = 0; k < 3; ++k) html += cell(labels[k], false) + cell(r.figures[k], true);
      html += cell(r.unit, false);
    }
    html += cell(r.gaps > 0 ? tr("  (缺 %1 点)").arg(r.gaps).trimmed() : QString(), false) + QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

// The common source of StatsText and StatsTable: one row per line over the visible span, in the
// order of lines_.
std::vector<TrendWindow::StatsRow> TrendWindow::StatsRows() const {
  std::vector<StatsRow> rows;
  for (const Line& line : lines_) {
    const TrendStats s = history_.Stats(line.series, ViewStart(), ViewEnd());
    StatsRow row;
    row.name = line.name;
    row.unit = Unit(line.series);
    row.gaps = s.gaps;
    // One precision per row, that of its largest figure.
    const int d = DecimalsOf(line.series, std::max(std::abs(s.min), std::abs(s.max)));
    // With no value the figures stay empty, so the zeros that TrendStats starts with are never
    // shown as readings.
    if (s.count > 0) row.figures = {Fixed(s.min, d), Fixed(s.max, d), Fixed(s.mean, d)};
    rows.push_back(row);
  }
  return rows;
}

// Fits the axis to the joint range of the given series in the visible span. `any` marks the first
// series with values, so that the initial zeros of low and high do not enter the range.
void TrendWindow::FitAxis(QValueAxis* axis, std::initializer_list<TrendSeries> series) {
  bool any = false;
  double low = 0, high = 0;
  for (TrendSeries s : series) {
    const TrendStats st = history_.Stats(s, ViewStart(), ViewEnd());
    if (st.count == 0) continue;
    low = any ? std::min(low, st.min) : st.min;
    high = any ? std::max(high, st.max) : st.max;
    any = true;
  }
  if (!any) {
    axis->setRange(0, 1);
    return;
  }
  // A flat line sits mid-chart rather than on an edge.
  const double margin = std::max((high - low) * 0.08, std::max(std::abs(high), 1.0) * 1e-3);
  // Values from 20 to 30 get a margin of 10 * 0.08 = 0.8 and a range of 19.2 to 30.8. A flat line
  // at 25 gets 25 * 0.001 = 0.025, and one at 0 gets 0.001, so the range is never empty.
  // applyNiceNumbers then moves the ends to round figures.
  axis->setRange(low - margin, high + margin);
  axis->applyNiceNumbers();
}

// Fills one series per unbroken segment. Series are made when a view needs more than before and
// are kept for reuse; those beyond d.segments stay empty because Redraw has cleared them. The axes
// must be fitted before this is called.
void TrendWindow::DrawLine(Line& line, const TrendDecimation& d) {
  for (std::size_t i = 0; i < d.segments.size(); ++i) {
    if (i >= line.segments.size()) {
      auto* s = new QLineSeries;
      s->setName(line.name);
      s->setPen(line.segments.front()->pen());
      line.chart->addSeries(s);
      for (QAbstractAxis* a : line.segments.front()->attachedAxes()) s->attachAxis(a);
      // Only the first series of a line keeps its legend entry; otherwise each gap would add the
      // same name again.
      for (QLegendMarker* m : line.chart->legend()->markers(s)) m->setVisible(false);
      line.segments.push_back(s);
    }
    line.segments[i]->replace(QList<QPointF>(d.segments[i].begin(), d.segments[i].end()));
  }
  const auto row = [&](const std::vector<qint64>& times, double height) {
    // Heights are fractions of the axis range: on an axis from 20 to 30, kLowRow of 0.03 gives
    // 20.3. The marks thus stay at the foot whatever the values are.
    const double y = line.axis->min() + (line.axis->max() - line.axis->min()) * height;
    QList<QPointF> marks;
    marks.reserve(static_cast<qsizetype>(times.size()));
    for (qint64 t : times) marks.append(QPointF(static_cast<double>(t), y));
    return marks;
  };
  line.errorValues->replace(row(d.errorValues, IsSecond(line.series) ? kHighRow : kLowRow));
  // Both channels of a request miss its answer alike: CH1's line marks it.
  if (!IsSecond(line.series)) {
    for (Chart* c : {&temperatures_, &resistances_})
      if (c->chart == line.chart) c->unanswered->replace(row(d.unanswered, kLowRow));
  }
}

void TrendWindow::DrawTimeAxis() {
  const qint64 start = ViewStart(), end = ViewEnd();
  const QFontMetricsF metrics(temperatures_.time->labelsFont());
  // The floor covers a chart not laid out yet, whose plot area may have no width.
  const double width = std::max(100.0, temperatures_.chart->plotArea().width());
  const double label = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
  // If a label is 50 wide, each needs 50 * 1.8 = 90, so a plot 900 wide takes at most 10 ticks.
  const int most = std::max(2, static_cast<int>(width / (label * kTickRoom)));
  // The UTC offset at the view's start is used for the ticks of the whole view.
  const TrendTicks ticks = TimeTicks(start, end, most, QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc());
  constexpr qint64 kMinute = 60'000, kDay = 24 * 3600'000;
  const QString format = ticks.step >= kDay      ? QStringLiteral("MM-dd")
                         : end - start > kDay    ? QStringLiteral("MM-dd HH:mm")
                         : ticks.step >= kMinute ? QStringLiteral("HH:mm")
                                                 : QStringLiteral("HH:mm:ss");
  // Ticks from 10 s in steps of 10 s with the view ending at 35 s: (35 - 10) / 10 + 1 = 3, at 10,
  // 20 and 30 s.
  const qint64 count = ticks.step > 0 && ticks.first <= end ? (end - ticks.first) / ticks.step + 1 : 0;
  // While following, the ticks stay for many rounds: labels made again cost
  // a layout of both charts. The axis's start bound stays left of the view.
  const bool same = ticks.first == drawnTicks_.first && ticks.step == drawnTicks_.step && count == drawnTickCount_ &&
                    format == drawnTickFormat_ && start >= drawnTimeStart_;
  for (Chart* c : {&temperatures_, &resistances_}) {
    if (!same) {
      // A QCategoryAxis knows its categories by label, so the old ones are removed by label before
      // new ones are appended in rising order.
      for (const QString& l : c->time->categoriesLabels()) c->time->remove(l);
      c->time->setStartValue(static_cast<double>(start));
      for (qint64 k = 0; k < count; ++k) {
        const qint64 t = ticks.first + k * ticks.step;
        c->time->append(QDateTime::fromMSecsSinceEpoch(t).toString(format), static_cast<double>(t));
      }
    }
    // Set on every redraw, even when the labels are kept: this is what moves the view along
    // beneath them.
    c->time->setRange(static_cast<double>(start), static_cast<double>(end));
  }
  if (!same) drawnTimeStart_ = start;
  drawnTicks_ = ticks;
  drawnTickCount_ = count;
  drawnTickFormat_ = format;
}

// Brings everything shown up to date with the history and the view. dirty_ is cleared first, so a
// change made after that asks for another redraw.
void TrendWindow::Redraw() {
  ++redraws_;
  dirty_ = false;
  if (history_.Empty()) {
    viewEnd_ = QDateTime::currentMSecsSinceEpoch();  // an empty chart still shows the time of day
    viewStart_ = viewEnd_ - spanMs_;
  } else if (viewEnd_ == 0) {
    FollowNewest();
  }
  const qint64 start = ViewStart(), end = ViewEnd();
  std::vector<TrendDecimation> drawn;
  drawn.reserve(lines_.size());
  for (Line& line : lines_) {
    // At least 100 columns, so that a chart without its final layout still gets a usable line.
    const int columns = std::max(100, static_cast<int>(line.chart->plotArea().width()));
    // Kept aside until the axes are set; drawn[i] belongs to lines_[i], which the last loop relies
    // on.
    drawn.push_back(history_.Decimate(line.series, start, end, columns));
    // Every change of an axis recomputes the shape of each line on it: the
    // axes change while the lines are empty, and each line is filled once.
    for (QLineSeries* s : line.segments)
      if (s->count() > 0) s->clear();
    if (line.errorValues->count() > 0) line.errorValues->clear();
  }
  for (Chart* c : {&temperatures_, &resistances_})
    if (c->unanswered->count() > 0) c->unanswered->clear();
  DrawTimeAxis();
  // A new range can change the width of the axis labels and with it the plot area, which leads to
  // AlignPlotAreas through plotAreaChanged.
  FitAxis(temperatureAxis_, {TrendSeries::Temperature1, TrendSeries::Temperature2});
  FitAxis(resistance1Axis_, {TrendSeries::Resistance1});
  FitAxis(resistance2Axis_, {TrendSeries::Resistance2});
  for (std::size_t i = 0; i < lines_.size(); ++i) DrawLine(lines_[i], drawn[i]);
  stats_->setText(StatsTable());
  UpdateScrollBar();
}

void TrendWindow::AlignPlotAreas() {
  // The same time stands at the same x in both charts, whatever the widths of
  // their axes' labels: each chart's plot area as laid out without the extra
  // margins, then the extra that brings both to the narrower common span.
  const std::array<Chart*, 2> charts = {&temperatures_, &resistances_};
  std::array<qreal, 2> left{}, right{};
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const QRectF plot = charts[i]->chart->plotArea();
    // Until both charts have been laid out there is nothing to compare.
    if (plot.width() <= 0) return;
    // Taking off the extra from earlier calls gives the edge the chart would have by itself. With
    // own left edges at 50 and 70, the first chart gets 20 extra; on the next call its plot starts
    // at 70, 70 - 20 is 50 again, and the result is the same.
    left[i] = plot.left() - charts[i]->extraLeft;
    right[i] = plot.right() + charts[i]->extraRight;
  }
  const qreal commonLeft = std::max(left[0], left[1]), commonRight = std::min(right[0], right[1]);
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const int extraLeft = static_cast<int>(std::lround(commonLeft - left[i]));
    const int extraRight = static_cast<int>(std::lround(right[i] - commonRight));
    // Ends the cycle of margin change and plotAreaChanged: unchanged extras set no margins.
    if (extraLeft == charts[i]->extraLeft && extraRight == charts[i]->extraRight) continue;
    charts[i]->extraLeft = extraLeft;
    charts[i]->extraRight = extraRight;
    charts[i]->chart->setMargins(QMargins(kMargin + extraLeft, kMargin, kMargin + extraRight, kMargin));
  }
}

void TrendWindow::UpdateScrollBar() {
  // Without the blocker, setting range or value could emit valueChanged, whose handler calls
  // ShowSpan and would pause a view that is following.
  const QSignalBlocker quiet(scroll_);
  if (history_.Empty()) {
    scroll_->setRange(0, 0);
    return;
  }
  const qint64 first = history_.Times().front(), span = SpanMs();
  // Never earlier than one span after the first round, so the range below cannot turn negative
  // while the history is short.
  const qint64 last = std::max(history_.Times().back(), first + span);
  // In seconds, the latest start a view can have: a history of 1000 s and a span of 100 s give 0
  // to 900. A span of 600 s gives a page of 600 and a single step of 60, a tenth of the view.
  scroll_->setRange(0, static_cast<int>((last - span - first) / 1000));
  scroll_->setPageStep(static_cast<int>(std::max<qint64>(1, span / 1000)));
  scroll_->setSingleStep(static_cast<int>(std::max<qint64>(1, span / 10'000)));
  scroll_->setValue(static_cast<int>((ViewStart() - first) / 1000));
}

// Maps a viewport position through the scene into the chart's coordinates, in which plotArea is
// given. Positions beside the plot are clamped to the nearer edge of the view, and a plot without
// width counts as the right edge.
qint64 TrendWindow::TimeAt(QChartView* view, QPoint pos) const {
  const QRectF plot = view->chart()->plotArea();
  const QPointF at = view->chart()->mapFromScene(view->mapToScene(pos));
  const double fraction = plot.width() > 0 ? (at.x() - plot.left()) / plot.width() : 1.0;
  return ViewStart() +
         static_cast<qint64>(std::llround(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(SpanMs())));
}

// Handles the wheel and mouse of both chart views; returning true keeps the event from the view
// itself.
bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
  QChartView* view = watched == temperatures_.view->viewport()  ? temperatures_.view
                     : watched == resistances_.view->viewport() ? resistances_.view
                                                                : nullptr;
  if (!view) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(event);
      if (w->angleDelta().y() == 0) return true;
      // Set directly and not through SetPaused, which would redraw once more; Zoom then takes its
      // paused branch and honours the anchor.
      paused_ = true;  // a zoom where the user points holds the view there
      UpdatePauseButton();
      // The factors are inverse, 0.8 * 1.25 = 1, so a step in and a step out restore the span
      // unless a limit was met.
      Zoom(w->angleDelta().y() > 0 ? 0.8 : 1.25, TimeAt(view, w->position().toPoint()));
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) break;
      dragFrom_ = m->position().toPoint();
      // The view's start at the press is the fixed base of the whole drag.
      dragViewStart_ = viewStart_;
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (dragFrom_ && (m->buttons() & Qt::LeftButton)) {
        const double width = std::max(1.0, view->chart()->plotArea().width());
        // Measured from the press and not from the last move, so rounding does not add up. On a
        // plot 800 wide showing 400 s, a drag of 80 to the right is 40 s, and the view starts 40 s
        // earlier than at the press.
        const auto shift = static_cast<qint64>(
            std::llround((m->position().x() - dragFrom_->x()) / width * static_cast<double>(SpanMs())));
        ShowSpan(dragViewStart_ - shift, SpanMs());
      }
      // Comes after ShowSpan, so that the position is read against the view as just moved.
      readout_->setText(ReadoutAt(TimeAt(view, m->position().toPoint())));
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragFrom_.reset();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TrendWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Rounds added while the window was hidden have only set dirty_; they are all drawn here at
  // once.
  if (dirty_) Redraw();
}

void TrendWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) Redraw();  // decimation follows the pixel columns
}

// Writes charts_ as a PNG: both charts and the statistics, without buttons, scroll bar or readout.
// On failure it returns false and fills `error`, which may be null.
bool TrendWindow::SaveImage(const QString& path, QString* error) {
  // Draws what is still owed, also for a hidden window, so that the image matches the history.
  if (dirty_) Redraw();
  QImageWriter writer(path, "png");
  if (writer.write(charts_->grab().toImage())) return true;
  if (error) *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), writer.errorString());
  return false;
}

void TrendWindow::SaveImageAsked() {
  const QString name = tr("曲线_%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
  const QString path =
      QFileDialog::getSaveFileName(this, tr("保存图片"), QDir::home().filePath(name), QStringLiteral("PNG (*.png)"));
  // An empty path means that the dialog was cancelled, which is not reported as a failure.
  if (path.isEmpty()) return;
  QString error;
  if (!SaveImage(path, &error)) messages_.Show(tr("图片未保存: ") + error, QString(), false);
}
