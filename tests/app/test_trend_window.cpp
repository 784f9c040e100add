// The trend window under the offscreen platform: following the newest
// rounds, pause, zoom and scroll, gaps drawn as gaps, the span's statistics,
// the cursor readout, and saving the picture.

#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <memory>

// Each test gives a window rounds at one-second steps and then checks what it shows, through its
// accessors, its child widgets found by object name, and the series of its charts. Qt Test calls
// init before and cleanup after each test and each data row, so none sees the rounds or the view
// of another. New rounds queue their redraw, so a test that looks at the charts right after adding
// them has to call Settle, which Feed does at its end. Clicks, ShowSpan and ShowEverything are
// checked without that step.
class TestTrendWindow : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void titleAndCaptions();
  void followsTheLastTenMinutes_data();
  void followsTheLastTenMinutes();
  void pauseHoldsTheView();
  void zoomAndScroll();
  void gapsAreGapsWithMarkers();
  void statisticsOfTheVisibleSpan();
  void readout();
  void wheelAndCursor();
  void dayAtOneSecondIsDecimated();
  void chartsShareTheTimeScale();
  void saveImage();

 private:
  void Feed(int seconds, qint64 fromSecond = 0);
  // Runs the redraw that new rounds queue.
  void Settle();
  QList<QLineSeries*> Lines(const char* chart, const QString& name) const;
  QScatterSeries* Markers(const char* chart, const QString& name) const;

  // Declared before w_, so it is destroyed after the window that was built with it.
  FakeMessageBox messages_;
  std::unique_ptr<TrendWindow> w_;
};

namespace {

const QDateTime kStart(QDate(2026, 12, 31), QTime(8, 0, 0));

qint64 Ms(qint64 second) { return kStart.toMSecsSinceEpoch() + second * 1000; }

}  // namespace

void TestTrendWindow::init() {
  w_ = std::make_unique<TrendWindow>(messages_);
  w_->show();
}

void TestTrendWindow::cleanup() { w_.reset(); }

void TestTrendWindow::Feed(int seconds, qint64 fromSecond) {
  // Adds rounds fromSecond to fromSecond + seconds - 1, so Feed(700) ends at Ms(699). CH1 cycles
  // from 25.00 to 25.09 while the other three values stay constant.
  for (qint64 s = fromSecond; s < fromSecond + seconds; ++s)
    w_->AddRound(kStart.addSecs(s), 25.0 + (s % 10) * 0.01, 21.5, 109.7, 10000.0);
  Settle();
}

void TestTrendWindow::Settle() { QCoreApplication::processEvents(); }

QList<QLineSeries*> TestTrendWindow::Lines(const char* chart, const QString& name) const {
  QList<QLineSeries*> out;
  auto* view = w_->findChild<QChartView*>(QString::fromLatin1(chart));
  if (!view) return out;
  // One quantity can be drawn as several series of the same name, one for each unbroken piece, so
  // a list is returned. The exact type is compared because a spline series would also pass the
  // cast to QLineSeries.
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s);
        line && s->type() == QAbstractSeries::SeriesTypeLine && s->name() == name)
      out << line;
  return out;
}

// Markers carry the line's name plus a suffix; null means that the chart or the series was not
// found.
QScatterSeries* TestTrendWindow::Markers(const char* chart, const QString& name) const {
  auto* view = w_->findChild<QChartView*>(QString::fromLatin1(chart));
  if (!view) return nullptr;
  for (QAbstractSeries* s : view->chart()->series())
    if (s->type() == QAbstractSeries::SeriesTypeScatter && s->name() == name + QStringLiteral(" 无数据"))
      return static_cast<QScatterSeries*>(s);
  return nullptr;
}

void TestTrendWindow::titleAndCaptions() {
  QVERIFY(w_->windowTitle().contains(QStringLiteral("曲线")));
  QVERIFY(w_->isWindow());
  QVERIFY(!w_->isModal());
  const QStringList expected = {"暂停", "最新", "放大", "缩小", "全部", "保存图片"};
  QStringList captions;
  for (QPushButton* b : w_->findChildren<QPushButton*>()) captions << b->text();
  QCOMPARE(captions, expected);
}

void TestTrendWindow::followsTheLastTenMinutes_data() {
  QTest::addColumn<int>("seconds");
  QTest::addColumn<qint64>("start");
  QTest::addColumn<qint64>("end");
  // The last round is at 299 s, less than the span of 600 s, so the view starts at the first round
  // and its right half is still empty.
  QTest::newRow("five minutes read: the line grows from the left") << 300 << Ms(0) << Ms(600);
  QTest::newRow("twenty minutes read: the last ten") << 1200 << Ms(1199 - 600) << Ms(1199);
}

void TestTrendWindow::followsTheLastTenMinutes() {
  QFETCH(int, seconds);
  Feed(seconds);
  QVERIFY(w_->Following());
  QCOMPARE(w_->SpanMs(), TrendWindow::kDefaultSpanMs);
  QTEST(w_->ViewStart(), "start");
  QTEST(w_->ViewEnd(), "end");
}

void TestTrendWindow::pauseHoldsTheView() {
  // 700 seconds are more than the span, so without the pause the next rounds would move the view.
  Feed(700);
  auto* pause = w_->findChild<QPushButton*>("pause");
  QVERIFY(pause);
  pause->click();
  QVERIFY(!w_->Following());
  QCOMPARE(pause->text(), QStringLiteral("继续"));
  const qint64 end = w_->ViewEnd();
  Feed(60, 700);
  QCOMPARE(w_->ViewEnd(), end);
  QCOMPARE(w_->History().Size(), std::size_t(760));  // still recorded while paused
  pause->click();
  QVERIFY(w_->Following());
  QCOMPARE(pause->text(), QStringLiteral("暂停"));
  QCOMPARE(w_->ViewEnd(), Ms(759));
}

void TestTrendWindow::zoomAndScroll() {
  Feed(3600);
  // Zooming while following keeps the newest round at the right edge.
  w_->findChild<QPushButton*>("zoomIn")->click();
  QVERIFY(w_->Following());
  QCOMPARE(w_->SpanMs(), TrendWindow::kDefaultSpanMs / 2);
  QCOMPARE(w_->ViewEnd(), Ms(3599));

  // Scrolling back stops following and stops at the first round.
  w_->ShowSpan(Ms(-500), 120'000);
  QVERIFY(!w_->Following());
  // The start is moved to the first round and the span is kept, so the end becomes 0 + 120 s.
  QCOMPARE(w_->ViewStart(), Ms(0));
  QCOMPARE(w_->ViewEnd(), Ms(120));
  w_->ShowSpan(Ms(5000), 120'000);
  QCOMPARE(w_->ViewEnd(), Ms(3599));

  // The scroll bar spans everything read, in seconds.
  auto* scroll = w_->findChild<QScrollBar*>("scroll");
  QVERIFY(scroll);
  // The bar's value is the left edge in seconds, so its highest value is the last round less the
  // span.
  QCOMPARE(scroll->maximum(), 3599 - 120);
  QCOMPARE(scroll->value(), scroll->maximum());
  scroll->setValue(1000);
  QCOMPARE(w_->ViewStart(), Ms(1000));
  QCOMPARE(w_->SpanMs(), qint64(120'000));

  // Zooming out while paused keeps the point under the anchor in place.
  w_->ShowSpan(Ms(1000), 600'000);
  // The anchor lies 300 s into a span of 600 s, at its middle. After doubling it must be 600 s
  // into 1200 s, which puts the start at 700 s.
  w_->Zoom(2.0, Ms(1300));
  QCOMPARE(w_->SpanMs(), qint64(1'200'000));
  QCOMPARE(w_->ViewStart(), Ms(1300 - 600));
  // 1200 s times 1e-6 is 1.2 ms, so the lower limit of the span takes over.
  w_->Zoom(1e-6, Ms(1300));
  QCOMPARE(w_->SpanMs(), TrendWindow::kMinSpanMs);

  w_->findChild<QPushButton*>("everything")->click();
  QCOMPARE(w_->ViewStart(), Ms(0));
  QCOMPARE(w_->ViewEnd(), Ms(3599));
  w_->findChild<QPushButton*>("latest")->click();
  QVERIFY(w_->Following());
  QCOMPARE(w_->SpanMs(), TrendWindow::kDefaultSpanMs);
  QCOMPARE(w_->ViewEnd(), Ms(3599));
}

void TestTrendWindow::gapsAreGapsWithMarkers() {
  for (int s = 0; s < 60; ++s) {
    const bool errorValue = s >= 20 && s < 25;  // CH1 shows "错误"
    const bool silent = s == 40;                // a round without an answer
    w_->AddRound(kStart.addSecs(s), errorValue || silent ? std::nullopt : std::optional<double>(25.0),
                 silent ? std::nullopt : std::optional<double>(21.5),
                 silent ? std::nullopt : std::optional<double>(110.0),
                 silent ? std::nullopt : std::optional<double>(10000.0));
  }
  Settle();
  const QList<QLineSeries*> ch1 = Lines("temperatureChart", QStringLiteral("CH1 温度"));
  int segments = 0;
  for (QLineSeries* s : ch1) {
    // A series may be empty, so just those with points count: 0 to 19, 25 to 39 and 41 to 59.
    if (s->count() > 0) ++segments;
    for (const QPointF& p : s->points()) QCOMPARE(p.y(), 25.0);
  }
  QCOMPARE(segments, 3);  // before the error value, until the silent round, after it
  QScatterSeries* marks = Markers("temperatureChart", QStringLiteral("CH1 温度"));
  QVERIFY(marks);
  // Markers are thinned to one per pixel column, so the five rounds from 20 to 24 may share some;
  // the round at 40 is far enough away to have its own.
  QVERIFY(marks->count() >= 2);
  auto* axis = qobject_cast<QValueAxis*>(ch1.front()->attachedAxes().back());
  QVERIFY(axis);
  QVERIFY2(axis->min() > 0, qPrintable(QString::number(axis->min())));  // no plunge to -204.8
  for (const QPointF& p : marks->points()) QVERIFY(p.y() >= axis->min() && p.y() <= axis->max());
  QCOMPARE(Markers("temperatureChart", QStringLiteral("CH2 温度"))->count(), 1);
  QCOMPARE(Markers("resistanceChart", QStringLiteral("CH2 电阻"))->count(), 1);
}

void TestTrendWindow::statisticsOfTheVisibleSpan() {
  // An hour at 100 degrees, then ten minutes near 25: the span shown is the last ten.
  for (int s = 0; s < 3600; ++s) w_->AddRound(kStart.addSecs(s), 100.0, 100.0, 1.0, 1.0);
  // The loop includes both ends: 601 rounds, 301 even and 300 odd. The last ten minutes then start
  // exactly at 3600 s, one second after the last round at 100 degrees.
  for (int s = 3600; s <= 4200; ++s)
    w_->AddRound(kStart.addSecs(s), s % 2 ? 24.5 : 25.5, s == 4000 ? std::nullopt : std::optional<double>(21.5),
                 109.7312, 10000.0);
  Settle();
  const QString expected = QString::fromUtf8(
      "CH1 温度: 最小 24.5  最大 25.5  平均 25.0008 °C\n"  // (301 x 25.5 + 300 x 24.5) / 601
      "CH2 温度: 最小 21.5  最大 21.5  平均 21.5 °C  (缺 1 点)\n"
      "CH1 电阻: 最小 109.7312  最大 109.7312  平均 109.7312 Ω\n"
      "CH2 电阻: 最小 10000  最大 10000  平均 10000 Ω");
  QCOMPARE(w_->StatsText(), expected);
  QCOMPARE(w_->findChild<QLabel*>("stats")->text(), expected);
  w_->findChild<QPushButton*>("everything")->click();
  QVERIFY2(w_->StatsText().startsWith(QString::fromUtf8("CH1 温度: 最小 24.5  最大 100  平均 ")),
           qPrintable(w_->StatsText()));
}

void TestTrendWindow::readout() {
  w_->AddRound(kStart, 25.0, std::nullopt, 109.7312, 10000.0);
  w_->AddRound(kStart.addSecs(1), -12.34, 21.5, 95.1, 9999.5);
  // The time is 300 ms past round 0 and 700 ms before round 1, so round 0 is read.
  QCOMPARE(w_->ReadoutAt(Ms(0) + 300),
           QString::fromUtf8("光标: 2026-12-31 08:00:00   CH1 温度 25 °C   CH2 温度 无数据   "
                             "CH1 电阻 109.7312 Ω   CH2 电阻 10000 Ω"));
  QCOMPARE(w_->ReadoutAt(Ms(50)),
           QString::fromUtf8("光标: 2026-12-31 08:00:01   CH1 温度 -12.34 °C   CH2 温度 21.5 °C   "
                             "CH1 电阻 95.1 Ω   CH2 电阻 9999.5 Ω"));
  w_->Clear();
  QCOMPARE(w_->ReadoutAt(Ms(0)), QStringLiteral("光标: -"));
}

void TestTrendWindow::wheelAndCursor() {
  Feed(1200);
  auto* view = w_->findChild<QChartView*>("temperatureChart");
  QVERIFY(view);
  const QRectF plot = view->chart()->plotArea();
  // The plot area is in chart coordinates, while a wheel event needs widget ones, so the point
  // goes through the scene.
  const QPointF middle = view->mapFromScene(view->chart()->mapToScene(plot.center()));
  QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // The viewport, not the view itself, receives pointer events in a scroll area.
  QApplication::sendEvent(view->viewport(), &wheel);
  QVERIFY(!w_->Following());
  QVERIFY(w_->SpanMs() < TrendWindow::kDefaultSpanMs);
  // The time under the pointer stays under it, to a pixel's worth.
  const qint64 before = Ms(1199 - 300);
  // With a plot 600 pixels wide, for example, this allows 1000 ms for the pixel and another 1000
  // ms, 2000 ms in all.
  const qint64 pixel = TrendWindow::kDefaultSpanMs / static_cast<qint64>(plot.width()) + 1000;
  QVERIFY(std::abs(w_->ViewStart() + w_->SpanMs() / 2 - before) <= pixel);

  QTest::mouseMove(view->viewport(), middle.toPoint());
  const QString readout = w_->findChild<QLabel*>("readout")->text();
  // Which second is read depends on the plot's width, so the comparison stops at the hour.
  QVERIFY2(readout.startsWith(QStringLiteral("光标: 2026-12-31 08:")), qPrintable(readout));
  QVERIFY2(readout.contains(QString::fromUtf8("CH2 电阻 10000 Ω")), qPrintable(readout));
}

void TestTrendWindow::dayAtOneSecondIsDecimated() {
  for (int s = 0; s < 86'400; ++s) w_->AddRound(kStart.addSecs(s), 25.0 + (s % 600) * 0.001, 21.5, 109.7, 10000.0);
  w_->ShowEverything();
  const QList<QLineSeries*> ch1 = Lines("temperatureChart", QStringLiteral("CH1 温度"));
  qsizetype points = 0;
  for (QLineSeries* s : ch1) points += s->count();
  const auto columns =
      static_cast<qsizetype>(w_->findChild<QChartView*>("temperatureChart")->chart()->plotArea().width());
  // Four points per column, plus one neighbour beyond each edge. The bound counts at least 100
  // columns, even for a narrower plot.
  QVERIFY2(points > 0 && points <= 4 * std::max<qsizetype>(columns, 100) + 2, qPrintable(QString::number(points)));
  QVERIFY(w_->StatsText().startsWith(QString::fromUtf8("CH1 温度: 最小 25  最大 25.599  平均 ")));
}

void TestTrendWindow::chartsShareTheTimeScale() {
  // The resistance chart has an axis on each side, the temperature chart one.
  Feed(120);
  const QChart* top = w_->findChild<QChartView*>("temperatureChart")->chart();
  const QChart* bottom = w_->findChild<QChartView*>("resistanceChart")->chart();
  // The alignment may need several passes of the event loop, so the check is repeated for up to 10
  // s. The width is tested as well because two charts not yet laid out could also have equal
  // edges.
  QTRY_VERIFY_WITH_TIMEOUT(std::abs(top->plotArea().left() - bottom->plotArea().left()) < 1 &&
                               std::abs(top->plotArea().right() - bottom->plotArea().right()) < 1 &&
                               top->plotArea().width() > 100,
                           10000);
}

void TestTrendWindow::saveImage() {
  Feed(120);
  QTemporaryDir dir;
  const QString path = dir.filePath("trend.png");
  QString error;
  QVERIFY2(w_->SaveImage(path, &error), qPrintable(error));
  const QImage image(path);
  QVERIFY(!image.isNull());
  QVERIFY(image.width() > 400 && image.height() > 300);
  // The folder does not exist, so the write fails, and the message has to begin with the path.
  const QString bad = dir.filePath("missing/trend.png");
  QVERIFY(!w_->SaveImage(bad, &error));
  QVERIFY2(error.startsWith(bad + ": "), qPrintable(error));
}

QTEST_MAIN(TestTrendWindow)
#include "test_trend_window.moc"
