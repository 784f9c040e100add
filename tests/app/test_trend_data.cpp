// The trend's data without widgets: decimation to pixel columns, the span's
// statistics, the nearest round, and the history's bound.

#include "app/trend/TrendData.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>

// Each test runs hand-made rounds through Decimate, StatsOf, NearestRound or TrendHistory and
// compares the result with values worked out beforehand. Qt Test finds the private slots by name:
// a slot ending in _data fills a table, and its partner then runs once per row and fetches the
// columns by the same names. Times and values travel as two parallel vectors in which index i is
// one round and NaN is a gap. Decimated lines are compared as text, so a failing row shows the
// points themselves.
class TestTrendData : public QObject {
  Q_OBJECT

 private slots:
  void decimate_data();
  void decimate();
  void longHistoryKeepsExtremes();
  void stats_data();
  void stats();
  void nearest_data();
  void nearest();
  void historyGapsAndBound();
};

namespace {

// NaN does not equal even itself, so the checks below look for it with std::isnan.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// "t:v t:v | t:v": segments separated by " | ".
QString Text(const TrendDecimation& d) {
  // No segments give an empty string. arg() prints a double with six significant digits, enough
  // for the small times in the table.
  QStringList segments;
  for (const auto& s : d.segments) {
    QStringList points;
    for (const QPointF& p : s) points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
    segments << points.join(' ');
  }
  return segments.join(QStringLiteral(" | "));
}

std::vector<qint64> Times(std::size_t n) {
  std::vector<qint64> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<qint64>(i);
  return t;
}

}  // namespace

using Values = std::vector<double>;
using TimeList = std::vector<qint64>;
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(TimeList)

void TestTrendData::decimate_data() {
  QTest::addColumn<TimeList>("times");
  QTest::addColumn<Values>("values");
  QTest::addColumn<qint64>("from");
  QTest::addColumn<qint64>("to");
  QTest::addColumn<int>("columns");
  QTest::addColumn<QString>("drawn");
  QTest::addColumn<TimeList>("gaps");

  QTest::newRow("a column per point") << Times(4) << Values{5, 7, 6, 8} << qint64(0) << qint64(3) << 4
                                      << "0:5 1:7 2:6 3:8" << TimeList{};
  // The lowest value, 1, occurs at 1 and at 3, and the earlier one is kept. With 5:9 as the
  // highest and the two ends, ten rounds become four points.
  QTest::newRow("first, lowest, highest, last of a column")
      << Times(10) << Values{3, 1, 4, 1, 5, 9, 2, 6, 5, 3} << qint64(0) << qint64(9) << 1 << "0:3 1:1 5:9 9:3"
      << TimeList{};
  // An end of 8 makes both columns four wide. In each, the first, lowest, highest and last are
  // four different rounds, so none is dropped.
  QTest::newRow("two columns") << Times(8) << Values{2, 9, 1, 4, 7, 0, 8, 5} << qint64(0) << qint64(8) << 2
                               << "0:2 1:9 2:1 3:4 4:7 5:0 6:8 7:5" << TimeList{};
  // Points go out by time, not lowest first; otherwise the line would run backwards from 2 to 1.
  QTest::newRow("highest before lowest") << Times(4) << Values{5, 9, 0, 5} << qint64(0) << qint64(3) << 1
                                         << "0:5 1:9 2:0 3:5" << TimeList{};
  QTest::newRow("a gap ends the line") << Times(5) << Values{1, 2, kGap, 4, 5} << qint64(0) << qint64(4) << 5
                                       << "0:1 1:2 | 3:4 4:5" << TimeList{2};
  QTest::newRow("a gap within a column") << Times(4) << Values{1, kGap, 3, 2} << qint64(0) << qint64(3) << 1
                                         << "0:1 | 2:3 3:2" << TimeList{1};
  // Both gaps break the line, but they share the one column, so just the first, 2, is marked. In
  // the last piece 6:6 is both first and lowest and appears once, while 8:8 is dropped.
  QTest::newRow("one marker per column") << Times(10) << Values{0, 1, kGap, 3, 4, kGap, 6, 9, 8, 7} << qint64(0)
                                         << qint64(9) << 1 << "0:0 1:1 | 3:3 4:4 | 6:6 7:9 9:7" << TimeList{2};
  QTest::newRow("gaps only") << Times(3) << Values{kGap, kGap, kGap} << qint64(0) << qint64(2) << 3 << ""
                             << TimeList{0, 1, 2};
  // The rounds at 2 and 7 lie outside 3 to 6 but are kept, so the line reaches the edges of the
  // plot.
  QTest::newRow("a point beyond each edge") << Times(10) << Values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << qint64(3)
                                            << qint64(6) << 3 << "2:2 3:3 4:4 5:5 6:6 7:7" << TimeList{};
  QTest::newRow("nothing inside, a line across")
      << TimeList{0, 100} << Values{10, 20} << qint64(40) << qint64(60) << 20 << "0:10 100:20" << TimeList{};
  // The neighbour before the span, at 1, is a gap: it gives neither a point nor a marker.
  QTest::newRow("a gap beyond the edge is not marked")
      << Times(5) << Values{0, kGap, 2, 3, 4} << qint64(2) << qint64(4) << 3 << "2:2 3:3 4:4" << TimeList{};
  QTest::newRow("span after everything") << Times(3) << Values{1, 2, 3} << qint64(10) << qint64(20) << 5 << "2:3"
                                         << TimeList{};
  QTest::newRow("no span") << Times(3) << Values{1, 2, 3} << qint64(2) << qint64(2) << 5 << "" << TimeList{};
}

void TestTrendData::decimate() {
  QFETCH(TimeList, times);
  QFETCH(Values, values);
  QFETCH(qint64, from);
  QFETCH(qint64, to);
  QFETCH(int, columns);
  QFETCH(QString, drawn);
  QFETCH(TimeList, gaps);
  const TrendDecimation d = Decimate(times, values, from, to, columns);
  QCOMPARE(Text(d), drawn);
  QCOMPARE(d.gaps, gaps);
}

void TestTrendData::longHistoryKeepsExtremes() {
  // A day at one round a second onto 1000 columns.
  const std::size_t n = 86'400;
  std::vector<qint64> times(n);
  std::vector<double> values(n);
  // The fixed seed repeats the same values on each run, all from 25 to 26, so the two outliers set
  // below are sure to be the extremes.
  QRandomGenerator random(7);
  for (std::size_t i = 0; i < n; ++i) {
    times[i] = 1'800'000'000'000 + static_cast<qint64>(i) * 1000;
    values[i] = 25.0 + random.bounded(1.0);
  }
  values[12'345] = 99.5;
  values[54'321] = -40.25;
  // About 86 rounds fall into each column, and at most four of them may remain.
  const TrendDecimation d = Decimate(times, values, times.front(), times.back(), 1000);
  QCOMPARE(d.segments.size(), std::size_t(1));
  QVERIFY2(d.points() <= 4 * 1000, qPrintable(QString::number(d.points())));
  double low = 1e9, high = -1e9;
  for (const QPointF& p : d.segments.front()) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
  }
  QCOMPARE(low, -40.25);
  QCOMPARE(high, 99.5);
  QCOMPARE(d.segments.front().front().x(), static_cast<double>(times.front()));
  QCOMPARE(d.segments.front().back().x(), static_cast<double>(times.back()));
  // Strictly rising times also show that a round that is both first and lowest is not written
  // twice.
  for (std::size_t i = 1; i < d.segments.front().size(); ++i)
    QVERIFY(d.segments.front()[i - 1].x() < d.segments.front()[i].x());
}

void TestTrendData::stats_data() {
  QTest::addColumn<qint64>("from");
  QTest::addColumn<qint64>("to");
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("gaps");
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<double>("mean");
  // Values 24, 26, gap, 25, 23, gap, 27 at times 0..6.
  QTest::newRow("everything") << qint64(0) << qint64(6) << 5 << 2 << 23.0 << 27.0 << 25.0;
  // Rounds 1, 2 and 3 are 26, a gap and 25: two values, one gap, mean 51 / 2 = 25.5.
  QTest::newRow("edges included") << qint64(1) << qint64(3) << 2 << 1 << 25.0 << 26.0 << 25.5;
  QTest::newRow("between rounds") << qint64(-5) << qint64(0) << 1 << 0 << 24.0 << 24.0 << 24.0;
  // Without values the three figures are 0, not NaN from dividing by a count of 0.
  QTest::newRow("a gap alone") << qint64(5) << qint64(5) << 0 << 1 << 0.0 << 0.0 << 0.0;
  QTest::newRow("after everything") << qint64(7) << qint64(100) << 0 << 0 << 0.0 << 0.0 << 0.0;
}

void TestTrendData::stats() {
  QFETCH(qint64, from);
  QFETCH(qint64, to);
  const std::vector<qint64> times = Times(7);
  const std::vector<double> values = {24, 26, kGap, 25, 23, kGap, 27};
  const TrendStats s = StatsOf(times, values, from, to);
  // QTEST needs the exact type of the column, hence the casts to int.
  QTEST(static_cast<int>(s.count), "count");
  QTEST(static_cast<int>(s.gaps), "gaps");
  QTEST(s.min, "min");
  QTEST(s.max, "max");
  QTEST(s.mean, "mean");
}

void TestTrendData::nearest_data() {
  QTest::addColumn<qint64>("at");
  QTest::addColumn<int>("round");  // -1: none
  QTest::newRow("before the first") << qint64(-50) << 0;
  QTest::newRow("on a round") << qint64(2000) << 1;
  QTest::newRow("nearer the earlier") << qint64(2400) << 1;
  // 2500 is 500 away from both 2000 and 3000, and the tie goes to index 1.
  QTest::newRow("half way takes the earlier") << qint64(2500) << 1;
  QTest::newRow("nearer the later") << qint64(2600) << 2;
  QTest::newRow("after the last") << qint64(99000) << 2;
}

void TestTrendData::nearest() {
  QFETCH(qint64, at);
  const std::vector<qint64> times = {1000, 2000, 3000};
  const auto k = NearestRound(times, at);
  QVERIFY(k.has_value());
  QTEST(static_cast<int>(*k), "round");
  QVERIFY(!NearestRound({}, at));
}

void TestTrendData::historyGapsAndBound() {
  TrendHistory h;
  h.Add(5, {25.0, std::nullopt, 109.5, std::nullopt});
  QCOMPARE(h.Size(), std::size_t(1));
  QCOMPARE(h.Values(TrendSeries::Temperature1)[0], 25.0);
  QVERIFY(std::isnan(h.Values(TrendSeries::Temperature2)[0]));
  QCOMPARE(h.Values(TrendSeries::Resistance1)[0], 109.5);
  QVERIFY(std::isnan(h.Values(TrendSeries::Resistance2)[0]));

  // A clock set back: the round is kept, in time order.
  h.Add(9, {26.0, 26.0, 0.0, 0.0});
  // The round at 7 arrives after 9 and goes to index 1, which moves the values of 9 to index 2.
  h.Add(7, {27.0, std::nullopt, 0.0, 0.0});
  QCOMPARE(std::vector<qint64>(h.Times().begin(), h.Times().end()), (std::vector<qint64>{5, 7, 9}));
  QCOMPARE(h.Values(TrendSeries::Temperature1)[1], 27.0);
  QVERIFY(std::isnan(h.Values(TrendSeries::Temperature2)[1]));
  QCOMPARE(h.Values(TrendSeries::Temperature2)[2], 26.0);

  h.Clear();
  for (std::size_t i = 0; i <= TrendHistory::kMaxRounds; ++i)
    h.Add(static_cast<qint64>(i), {double(i), double(i), 0.0, 0.0});
  // The oldest tenth made room; the newest round is kept, times and values stay paired.
  QCOMPARE(h.Size(), TrendHistory::kMaxRounds - TrendHistory::kMaxRounds / 10 + 1);
  // With a bound of 1000, for example, adding rounds 0 to 1000 would drop 0 to 99 and leave 901,
  // from 100 to 1000.
  QCOMPARE(h.Times().front(), static_cast<qint64>(TrendHistory::kMaxRounds / 10));
  QCOMPARE(h.Times().back(), static_cast<qint64>(TrendHistory::kMaxRounds));
  // Value and time were both i, so equal fronts show that the values lost the same rounds as the
  // times.
  QCOMPARE(h.Values(TrendSeries::Temperature2).front(), static_cast<double>(TrendHistory::kMaxRounds / 10));
  QCOMPARE(h.Values(TrendSeries::Temperature2).size(), h.Size());
}

QTEST_GUILESS_MAIN(TestTrendData)
#include "test_trend_data.moc"
