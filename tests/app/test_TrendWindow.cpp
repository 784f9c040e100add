// The trend window under the offscreen platform: following the newest
// rounds, pause, zoom and scroll, gaps drawn as gaps with a marker per kind,
// the lines' styles and the legend, the time ticks, the span's statistics,
// the cursor readout, what a new round redraws, and saving the picture.

#include "app/look/Fonts.h"
#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QValueAxis>
#include <QWheelEvent>

#include <memory>

class TestTrendWindow : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void titleAndCaptions();
  void spanGrowsThenScrolls_data();
  void spanGrowsThenScrolls();
  void pauseHoldsTheView();
  void zoomAndScroll();
  void gapsAreGapsWithMarkers();
  void linesLegendAndFaces();
  void ticksOnWholeTimes();
  void roundOutsideTheViewRedrawsNothing();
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
  qsizetype Points(const char* chart, const QString& name) const;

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
  for (qint64 s = fromSecond; s < fromSecond + seconds; ++s)
    w_->AddRound(kStart.addSecs(s), 25.0 + (s % 10) * 0.01, 21.5, 109.7, 10000.0);
  Settle();
}

void TestTrendWindow::Settle() { QCoreApplication::processEvents(); }

QList<QLineSeries*> TestTrendWindow::Lines(const char* chart, const QString& name) const {
  QList<QLineSeries*> out;
  auto* view = w_->findChild<QChartView*>(QString::fromLatin1(chart));
  if (!view) return out;
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s);
        line && s->type() == QAbstractSeries::SeriesTypeLine && s->name() == name)
      out << line;
  return out;
}

QScatterSeries* TestTrendWindow::Markers(const char* chart, const QString& name) const {
  auto* view = w_->findChild<QChartView*>(QString::fromLatin1(chart));
  if (!view) return nullptr;
  for (QAbstractSeries* s : view->chart()->series())
    if (s->type() == QAbstractSeries::SeriesTypeScatter && s->name() == name) return static_cast<QScatterSeries*>(s);
  return nullptr;
}

qsizetype TestTrendWindow::Points(const char* chart, const QString& name) const {
  qsizetype n = 0;
  for (QLineSeries* s : Lines(chart, name)) n += s->count();
  return n;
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

void TestTrendWindow::spanGrowsThenScrolls_data() {
  QTest::addColumn<int>("seconds");
  QTest::addColumn<qint64>("start");
  QTest::addColumn<qint64>("end");
  QTest::newRow("five seconds read: the shortest span") << 5 << Ms(0) << Ms(10);
  QTest::newRow("two minutes read: the span is theirs") << 120 << Ms(0) << Ms(119);
  QTest::newRow("ten minutes read: the span is full") << 601 << Ms(0) << Ms(600);
  QTest::newRow("twenty minutes read: the last ten") << 1200 << Ms(1199 - 600) << Ms(1199);
}

void TestTrendWindow::spanGrowsThenScrolls() {
  QFETCH(int, seconds);
  Feed(seconds);
  QVERIFY(w_->Following());
  QTEST(w_->ViewStart(), "start");
  QTEST(w_->ViewEnd(), "end");
  // The line spans the plot: its first and last points at the view's edges.
  const QList<QLineSeries*> ch1 = Lines("temperatureChart", QStringLiteral("CH1 温度"));
  QVERIFY(!ch1.isEmpty() && ch1.front()->count() > 0);
  // (the round before the left edge, so that the line reaches it)
  QCOMPARE(ch1.front()->at(0).x(), static_cast<double>(Ms(seconds > 601 ? seconds - 602 : 0)));
  if (seconds >= 10) QCOMPARE(ch1.front()->points().back().x(), static_cast<double>(w_->ViewEnd()));
}

void TestTrendWindow::pauseHoldsTheView() {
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
  QCOMPARE(w_->ViewStart(), Ms(0));
  QCOMPARE(w_->ViewEnd(), Ms(120));
  w_->ShowSpan(Ms(5000), 120'000);
  QCOMPARE(w_->ViewEnd(), Ms(3599));

  // The scroll bar spans everything read, in seconds.
  auto* scroll = w_->findChild<QScrollBar*>("scroll");
  QVERIFY(scroll);
  QCOMPARE(scroll->maximum(), 3599 - 120);
  QCOMPARE(scroll->value(), scroll->maximum());
  scroll->setValue(1000);
  QCOMPARE(w_->ViewStart(), Ms(1000));
  QCOMPARE(w_->SpanMs(), qint64(120'000));

  // Zooming out while paused keeps the point under the anchor in place.
  w_->ShowSpan(Ms(1000), 600'000);
  w_->Zoom(2.0, Ms(1300));
  QCOMPARE(w_->SpanMs(), qint64(1'200'000));
  QCOMPARE(w_->ViewStart(), Ms(1300 - 600));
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
    const bool bothErrors = s == 50;            // both channels off, yet answered
    const auto value = [&](double v) { return silent || bothErrors ? std::nullopt : std::optional<double>(v); };
    w_->AddRound(kStart.addSecs(s), errorValue ? std::nullopt : value(25.0), value(21.5), value(110.0), value(10000.0),
                 TrendAnswered{!silent, !silent});
  }
  Settle();
  const QList<QLineSeries*> ch1 = Lines("temperatureChart", QStringLiteral("CH1 温度"));
  int segments = 0;
  for (QLineSeries* s : ch1) {
    if (s->count() > 0) ++segments;
    for (const QPointF& p : s->points()) QCOMPARE(p.y(), 25.0);
  }
  QCOMPARE(segments, 4);  // before the error value, until the silent round, until both errors, after
  QScatterSeries* marks = Markers("temperatureChart", QStringLiteral("CH1 错误值"));
  QVERIFY(marks);
  QVERIFY(marks->count() >= 2);  // the spell, and round 50
  for (const QPointF& p : marks->points()) QVERIFY(p.x() != static_cast<double>(Ms(40)));
  auto* axis = qobject_cast<QValueAxis*>(ch1.front()->attachedAxes().back());
  QVERIFY(axis);
  QVERIFY2(axis->min() > 0, qPrintable(QString::number(axis->min())));  // no plunge to -204.8
  for (const QPointF& p : marks->points()) QVERIFY(p.y() >= axis->min() && p.y() <= axis->max());
  // CH2's a row higher, so that both channels' show.
  const QList<QPointF> ch2 = Markers("temperatureChart", QStringLiteral("CH2 错误值"))->points();
  QCOMPARE(ch2.size(), qsizetype(1));
  QCOMPARE(ch2.front().x(), static_cast<double>(Ms(50)));
  QVERIFY(ch2.front().y() > marks->at(0).y());
  for (const char* chart : {"temperatureChart", "resistanceChart"}) {
    QScatterSeries* silent = Markers(chart, QStringLiteral("无应答"));
    QVERIFY(silent);
    QCOMPARE(silent->count(), 1);
    QCOMPARE(silent->at(0).x(), static_cast<double>(Ms(40)));
  }
  QCOMPARE(Markers("resistanceChart", QStringLiteral("CH2 错误值"))->count(), 1);
}

void TestTrendWindow::linesLegendAndFaces() {
  Feed(60);
  for (const char* chart : {"temperatureChart", "resistanceChart"}) {
    const QString quantity = QString::fromUtf8(chart == QByteArray("temperatureChart") ? " 温度" : " 电阻");
    const QPen ch1 = Lines(chart, QStringLiteral("CH1") + quantity).front()->pen();
    const QPen ch2 = Lines(chart, QStringLiteral("CH2") + quantity).front()->pen();
    // Another colour and another style: equal readings still show both.
    QVERIFY(ch1.color() != ch2.color());
    QCOMPARE(ch1.style(), Qt::SolidLine);
    QCOMPARE(ch2.style(), Qt::CustomDashLine);
    // A marker of its own for each kind of missing value.
    QScatterSeries* silent = Markers(chart, QStringLiteral("无应答"));
    QScatterSeries* error1 = Markers(chart, QStringLiteral("CH1 错误值"));
    QScatterSeries* error2 = Markers(chart, QStringLiteral("CH2 错误值"));
    QVERIFY(silent && error1 && error2);
    QVERIFY(silent->markerShape() != error1->markerShape());
    QCOMPARE(error1->markerShape(), error2->markerShape());
    QCOMPARE(error1->color(), ch1.color());
    QCOMPARE(error2->color(), ch2.color());
    // The legend names the lines and the markers, each once.
    QChart* c = w_->findChild<QChartView*>(chart)->chart();
    QStringList shown;
    for (QLegendMarker* m : c->legend()->markers())
      if (m->isVisible()) shown << m->label();
    QCOMPARE(shown,
             (QStringList{QStringLiteral("CH1") + quantity, QStringLiteral("CH2") + quantity, QStringLiteral("无应答"),
                          QStringLiteral("CH1 错误值"), QStringLiteral("CH2 错误值")}));
    // The main window's faces.
    QVERIFY2(c->legend()->font().families().contains(SongTi(9).family()) ||
                 c->legend()->font().family() == SongTi(9).family(),
             qPrintable(c->legend()->font().toString()));
  }
}

void TestTrendWindow::ticksOnWholeTimes() {
  Feed(1200);
  const TrendTicks t = w_->Ticks();
  QVERIFY(t.step >= 1000 && t.step % 1000 == 0);
  const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(w_->ViewStart()).offsetFromUtc()) * 1000;
  QCOMPARE((t.first + offset) % t.step, qint64(0));
  QVERIFY(t.first >= w_->ViewStart() && t.first < w_->ViewStart() + t.step);
  // The axis's labels stand on those ticks: whole minutes for ten minutes shown.
  auto* axis = qobject_cast<QCategoryAxis*>(
      w_->findChild<QChartView*>("temperatureChart")->chart()->axes(Qt::Horizontal).front());
  QVERIFY(axis);
  const QStringList labels = axis->categoriesLabels();
  QVERIFY(labels.size() >= 3);
  QCOMPARE(axis->endValue(labels.front()), static_cast<double>(t.first));
  QCOMPARE(labels.front(), QDateTime::fromMSecsSinceEpoch(t.first).toString(QStringLiteral("HH:mm")));
  QCOMPARE(axis->endValue(labels[1]) - axis->endValue(labels[0]), static_cast<double>(t.step));
  // Zoomed in to a minute, the labels carry seconds.
  w_->ShowSpan(Ms(600), 60'000);
  QVERIFY(w_->Ticks().step < 60'000);
  QCOMPARE(axis->categoriesLabels().front().size(), qsizetype(8));
}

void TestTrendWindow::roundOutsideTheViewRedrawsNothing() {
  Feed(1200);
  // Scrolled back: new rounds land beyond the view and redraw nothing.
  w_->ShowSpan(Ms(0), 300'000);
  Settle();
  const std::size_t redraws = w_->Redraws();
  const qsizetype points = Points("temperatureChart", QStringLiteral("CH1 温度"));
  auto* scroll = w_->findChild<QScrollBar*>("scroll");
  const int scrollMax = scroll->maximum();
  Feed(100, 1200);
  QCOMPARE(w_->Redraws(), redraws);
  QCOMPARE(Points("temperatureChart", QStringLiteral("CH1 温度")), points);
  QCOMPARE(w_->History().Size(), std::size_t(1300));
  QCOMPARE(scroll->maximum(), scrollMax + 100);  // the scroll bar still reaches them

  // Held on everything read: the first round beyond draws the lines to the
  // edge, the next ones nothing.
  w_->ShowEverything();
  Settle();
  const std::size_t held = w_->Redraws();
  Feed(1, 1300);
  QCOMPARE(w_->Redraws(), held + 1);
  Feed(5, 1301);
  QCOMPARE(w_->Redraws(), held + 1);

  // A round inside the view shown is drawn; so is each while following.
  w_->AddRound(kStart.addSecs(10).addMSecs(500), 30.0, 21.5, 109.7, 10000.0);
  Settle();
  QCOMPARE(w_->Redraws(), held + 2);
  w_->ShowLatest();
  Settle();
  const std::size_t following = w_->Redraws();
  for (int s = 1306; s < 1309; ++s) Feed(1, s);
  QCOMPARE(w_->Redraws(), following + 3);
}

void TestTrendWindow::statisticsOfTheVisibleSpan() {
  // An hour at 100 degrees, then ten minutes near 25: the span shown is the last ten.
  for (int s = 0; s < 3600; ++s) w_->AddRound(kStart.addSecs(s), 100.0, 100.0, 1.0, 1.0);
  for (int s = 3600; s <= 4200; ++s)
    w_->AddRound(kStart.addSecs(s), s % 2 ? 24.5 : 25.5, s == 4000 ? std::nullopt : std::optional<double>(21.5),
                 109.7312,
                 s == 3700   ? 9990.06
                 : s == 3800 ? 10010.24
                             : 10000.0);
  Settle();
  const QString expected = QString::fromUtf8(
      "CH1 温度: 最小 24.50  最大 25.50  平均 25.00 °C\n"  // (301 x 25.5 + 300 x 24.5) / 601
      "CH2 温度: 最小 21.50  最大 21.50  平均 21.50 °C  (缺 1 点)\n"
      "CH1 电阻: 最小 109.731  最大 109.731  平均 109.731 Ω\n"
      "CH2 电阻: 最小 9990.1  最大 10010.2  平均 10000.0 Ω");  // one precision, the largest figure's
  QCOMPARE(w_->StatsText(), expected);
  // Shown as a table, each figure in a column of its own: its cells read as the text.
  QCOMPARE(w_->findChild<QLabel*>("stats")->text(), w_->StatsTable());
  QTextDocument shown;
  shown.setHtml(w_->StatsTable());
  QCOMPARE(shown.toPlainText().simplified().split(QLatin1Char(' ')), expected.simplified().split(QLatin1Char(' ')));
  const QList<QTextFrame*> frames = shown.rootFrame()->childFrames();
  QTextTable* table = frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
  QVERIFY(table);
  QCOMPARE(table->rows(), 4);
  QCOMPARE(table->columns(), 9);  // name, three words and figures, unit, gaps
  // The minimums one above the other: 24.50, 21.50, 109.731, 9990.1.
  QStringList minimums;
  for (int r = 0; r < 4; ++r) minimums << table->cellAt(r, 2).firstCursorPosition().block().text().simplified();
  QCOMPARE(minimums, (QStringList{"24.50", "21.50", "109.731", "9990.1"}));
  w_->findChild<QPushButton*>("everything")->click();
  QVERIFY2(w_->StatsText().startsWith(QString::fromUtf8("CH1 温度: 最小 24.50  最大 100.00  平均 ")),
           qPrintable(w_->StatsText()));
}

void TestTrendWindow::readout() {
  w_->AddRound(kStart, 25.0, std::nullopt, 109.7312, 10000.0);
  w_->AddRound(kStart.addSecs(1), -12.34, 21.5, 95.1, 9999.5);
  w_->AddRound(kStart.addSecs(2), std::nullopt, std::nullopt, 95.1, 9999.5);
  QCOMPARE(w_->ReadoutAt(Ms(2)), QString::fromUtf8("光标: 2026-12-31 08:00:02   CH1 温度 无应答   CH2 温度 无应答   "
                                                   "CH1 电阻 95.1 Ω   CH2 电阻 9999.5 Ω"));
  QCOMPARE(w_->ReadoutAt(Ms(0) + 300),
           QString::fromUtf8("光标: 2026-12-31 08:00:00   CH1 温度 25 °C   CH2 温度 错误值   "
                             "CH1 电阻 109.7312 Ω   CH2 电阻 10000 Ω"));
  QCOMPARE(w_->ReadoutAt(Ms(1)),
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
  const QPointF middle = view->mapFromScene(view->chart()->mapToScene(plot.center()));
  QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &wheel);
  QVERIFY(!w_->Following());
  QVERIFY(w_->SpanMs() < TrendWindow::kDefaultSpanMs);
  // The time under the pointer stays under it, to a pixel's worth.
  const qint64 before = Ms(1199 - 300);
  const qint64 pixel = TrendWindow::kDefaultSpanMs / static_cast<qint64>(plot.width()) + 1000;
  QVERIFY(std::abs(w_->ViewStart() + w_->SpanMs() / 2 - before) <= pixel);

  QTest::mouseMove(view->viewport(), middle.toPoint());
  const QString readout = w_->findChild<QLabel*>("readout")->text();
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
  QVERIFY2(points > 0 && points <= 4 * std::max<qsizetype>(columns, 100) + 2, qPrintable(QString::number(points)));
  QVERIFY2(w_->StatsText().startsWith(QString::fromUtf8("CH1 温度: 最小 25.00  最大 25.60  平均 ")),
           qPrintable(w_->StatsText()));
}

void TestTrendWindow::chartsShareTheTimeScale() {
  // The resistance chart has an axis on each side, the temperature chart one.
  Feed(120);
  const QChart* top = w_->findChild<QChartView*>("temperatureChart")->chart();
  const QChart* bottom = w_->findChild<QChartView*>("resistanceChart")->chart();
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
  const QString bad = dir.filePath("missing/trend.png");
  QVERIFY(!w_->SaveImage(bad, &error));
  QVERIFY2(error.startsWith(bad + ": "), qPrintable(error));
}

QTEST_MAIN(TestTrendWindow)
#include "test_TrendWindow.moc"
