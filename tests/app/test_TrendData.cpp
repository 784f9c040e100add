// The trend's data without widgets: decimation to pixel columns, the span's
// statistics, the nearest round, the history's bound and its summaries, the
// time ticks and the precision of each quantity.

#include "app/trend/TrendData.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// The free functions are checked first against small tables worked out by hand. They then serve as
// the plain reference for TrendHistory, whose answers must equal theirs on long random data. A
// change to what a free function returns therefore has to be made in the history's version too.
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
  void summariesDrawAsEveryRound();
  void summariesBoundTheCost();
  void ticks_data();
  void ticks();
  void decimals_data();
  void decimals();
};

namespace {

// NaN stands for a missing value in the value lists. It is unequal even to itself, so the tests
// look for it with std::isnan and not with QCOMPARE.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// "t:v t:v | t:v": segments separated by " | ".
QString Text(const TrendDecimation& d) {
  QStringList segments;
  for (const auto& s : d.segments) {
    QStringList points;
    for (const QPointF& p : s) points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
    segments << points.join(' ');
  }
  return segments.join(QStringLiteral(" | "));
}

// Times 0, 1, 2 and so on, so that a round's time equals its index and "5:9" in an expected text
// reads as values[5] == 9.
std::vector<qint64> Times(std::size_t n) {
  std::vector<qint64> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<qint64>(i);
  return t;
}

}  // namespace

using Values = std::vector<double>;
using TimeList = std::vector<qint64>;
// QTest keeps its column values as meta types, so both lists must be declared before the first
// addColumn that uses them.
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
  // Ten rounds fall into one column and four points remain: the first (0:3), the lowest (1:1), the
  // highest (5:9) and the last (9:3). The value 1 occurs at times 1 and 3; the earlier one is
  // drawn.
  QTest::newRow("first, lowest, highest, last of a column")
      << Times(10) << Values{3, 1, 4, 1, 5, 9, 2, 6, 5, 3} << qint64(0) << qint64(9) << 1 << "0:3 1:1 5:9 9:3"
      << TimeList{};
  // The columns meet at time 4. In each half the first, lowest, highest and last are four
  // different rounds, so nothing is dropped.
  QTest::newRow("two columns") << Times(8) << Values{2, 9, 1, 4, 7, 0, 8, 5} << qint64(0) << qint64(8) << 2
                               << "0:2 1:9 2:1 3:4 4:7 5:0 6:8 7:5" << TimeList{};
  // Points come out in time order, not lowest before highest; otherwise the line would run
  // backwards within the column.
  QTest::newRow("highest before lowest") << Times(4) << Values{5, 9, 0, 5} << qint64(0) << qint64(3) << 1
                                         << "0:5 1:9 2:0 3:5" << TimeList{};
  QTest::newRow("a gap ends the line") << Times(5) << Values{1, 2, kGap, 4, 5} << qint64(0) << qint64(4) << 5
                                       << "0:1 1:2 | 3:4 4:5" << TimeList{2};
  // A gap splits the line even when the rounds on both sides of it share a column.
  QTest::newRow("a gap within a column") << Times(4) << Values{1, kGap, 3, 2} << qint64(0) << qint64(3) << 1
                                         << "0:1 | 2:3 3:2" << TimeList{1};
  // The gaps at 2 and 5 both split the line, but they share the one column, so only the first gets
  // a marker. In the last segment 8:8 is dropped, being neither first, lowest, highest nor last.
  QTest::newRow("one marker per column") << Times(10) << Values{0, 1, kGap, 3, 4, kGap, 6, 9, 8, 7} << qint64(0)
                                         << qint64(9) << 1 << "0:0 1:1 | 3:3 4:4 | 6:6 7:9 9:7" << TimeList{2};
  QTest::newRow("gaps only") << Times(3) << Values{kGap, kGap, kGap} << qint64(0) << qint64(2) << 3 << ""
                             << TimeList{0, 1, 2};
  // The span is 3 to 6, yet 2:2 and 7:7 are drawn as well, so that the line runs up to both edges
  // of the plot.
  QTest::newRow("a point beyond each edge") << Times(10) << Values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << qint64(3)
                                            << qint64(6) << 3 << "2:2 3:3 4:4 5:5 6:6 7:7" << TimeList{};
  // No round lies in 40 to 60. The neighbours on both sides are still returned, so the line
  // between them crosses the view.
  QTest::newRow("nothing inside, a line across")
      << TimeList{0, 100} << Values{10, 20} << qint64(40) << qint64(60) << 20 << "0:10 100:20" << TimeList{};
  // The neighbour before the span is a gap. It gives neither a marker nor a point, and the search
  // does not go further back to 0:0.
  QTest::newRow("a gap beyond the edge is not marked")
      << Times(5) << Values{0, kGap, 2, 3, 4} << qint64(2) << qint64(4) << 3 << "2:2 3:3 4:4" << TimeList{};
  QTest::newRow("span after everything") << Times(3) << Values{1, 2, 3} << qint64(10) << qint64(20) << 5 << "2:3"
                                         << TimeList{};
  // An empty span gives nothing, even though a round lies exactly at time 2.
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
  // No list of unanswered rounds is passed here, so each NaN counts as an error value.
  const TrendDecimation d = Decimate(times, values, from, to, columns);
  QCOMPARE(Text(d), drawn);
  QCOMPARE(d.errorValues, gaps);
}

void TestTrendData::longHistoryKeepsExtremes() {
  // A day at one round a second onto 1000 columns.
  const std::size_t n = 86'400;
  std::vector<qint64> times(n);
  std::vector<double> values(n);
  // A fixed seed, so that each run sees the same readings.
  QRandomGenerator random(7);
  for (std::size_t i = 0; i < n; ++i) {
    times[i] = 1'800'000'000'000 + static_cast<qint64>(i) * 1000;
    values[i] = 25.0 + random.bounded(1.0);
  }
  // A column holds about 86 rounds, so picking one round per column would most likely miss these
  // two single spikes. The other values stay within 25 to 26, which makes the spikes the extremes
  // of the whole line.
  values[12'345] = 99.5;
  values[54'321] = -40.25;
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
  // Strictly rising times also show that a round filling two roles, such as first and lowest of
  // its column, is drawn once.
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
  // Both ends count: times 1 to 3 hold 26, a gap and 25, hence two values, one gap and a mean of
  // 25.5.
  QTest::newRow("edges included") << qint64(1) << qint64(3) << 2 << 1 << 25.0 << 26.0 << 25.5;
  QTest::newRow("between rounds") << qint64(-5) << qint64(0) << 1 << 0 << 24.0 << 24.0 << 24.0;
  // With no value in the span the minimum, maximum and mean are 0, not NaN; count tells the two
  // cases apart.
  QTest::newRow("a gap alone") << qint64(5) << qint64(5) << 0 << 1 << 0.0 << 0.0 << 0.0;
  QTest::newRow("after everything") << qint64(7) << qint64(100) << 0 << 0 << 0.0 << 0.0 << 0.0;
}

void TestTrendData::stats() {
  QFETCH(qint64, from);
  QFETCH(qint64, to);
  const std::vector<qint64> times = Times(7);
  const std::vector<double> values = {24, 26, kGap, 25, 23, kGap, 27};
  const TrendStats s = StatsOf(times, values, from, to);
  // QTEST needs the same type as the column it compares with, hence the casts to int.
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
  QTest::newRow("half way takes the earlier") << qint64(2500) << 1;
  QTest::newRow("nearer the later") << qint64(2600) << 2;
  // There is no limit on the distance: 99000 still finds the last round, at 3000.
  QTest::newRow("after the last") << qint64(99000) << 2;
}

void TestTrendData::nearest() {
  QFETCH(qint64, at);
  const std::vector<qint64> times = {1000, 2000, 3000};
  const auto k = NearestRound(times, at);
  QVERIFY(k.has_value());
  QTEST(static_cast<int>(*k), "round");
  // Only an empty list has no nearest round.
  QVERIFY(!NearestRound({}, at));
}

void TestTrendData::historyGapsAndBound() {
  TrendHistory h;
  // The values come in the order temperature 1, temperature 2, resistance 1, resistance 2. A
  // missing one is stored as NaN, so the four lists stay as long as the list of times.
  h.Add(5, {25.0, std::nullopt, 109.5, std::nullopt});
  QCOMPARE(h.Size(), std::size_t(1));
  QCOMPARE(h.Values(TrendSeries::Temperature1)[0], 25.0);
  QVERIFY(std::isnan(h.Values(TrendSeries::Temperature2)[0]));
  QCOMPARE(h.Values(TrendSeries::Resistance1)[0], 109.5);
  QVERIFY(std::isnan(h.Values(TrendSeries::Resistance2)[0]));

  // A clock set back: the round is kept, in time order.
  h.Add(9, {26.0, 26.0, 0.0, 0.0});
  // Time 7 goes in between 5 and 9, and the values must move with the times: the round at 9 is
  // found at index 2 afterwards.
  h.Add(7, {27.0, std::nullopt, 0.0, 0.0});
  QCOMPARE(std::vector<qint64>(h.Times().begin(), h.Times().end()), (std::vector<qint64>{5, 7, 9}));
  QCOMPARE(h.Values(TrendSeries::Temperature1)[1], 27.0);
  QVERIFY(std::isnan(h.Values(TrendSeries::Temperature2)[1]));
  QCOMPARE(h.Values(TrendSeries::Temperature2)[2], 26.0);

  // Which request went unanswered: said, or guessed from a pair with no value.
  QVERIFY(!h.Unanswered(TrendSeries::Temperature2, 0));
  QVERIFY(!h.Unanswered(TrendSeries::Resistance2, 0));
  // Without a TrendAnswered the history judges by pairs. Both temperatures are missing, so their
  // request counts as unanswered; the resistances are 0.0, which is a value, so theirs was
  // answered.
  h.Add(11, {std::nullopt, std::nullopt, 0.0, 0.0});
  QVERIFY(h.Unanswered(TrendSeries::Temperature1, 3));
  QVERIFY(!h.Unanswered(TrendSeries::Resistance1, 3));
  // What is said overrides the guess: the temperatures are missing but answered, so they are error
  // values. The resistances are marked unanswered, and the 1.0 and 2.0 passed along are discarded.
  h.Add(12, {std::nullopt, std::nullopt, 1.0, 2.0}, TrendAnswered{true, false});
  QVERIFY(!h.Unanswered(TrendSeries::Temperature1, 4));
  QVERIFY(h.Unanswered(TrendSeries::Resistance2, 4));
  QVERIFY(std::isnan(h.Values(TrendSeries::Resistance1)[4]));  // no answer, no value

  h.Clear();
  // The condition is <=, so one round more than the bound is added and the last Add has to make
  // room.
  for (std::size_t i = 0; i <= TrendHistory::kMaxRounds; ++i)
    h.Add(static_cast<qint64>(i), {double(i), double(i), 0.0, 0.0});
  // The oldest tenth made room; the newest round is kept, times and values stay paired.
  QCOMPARE(h.Size(), TrendHistory::kMaxRounds - TrendHistory::kMaxRounds / 10 + 1);
  QCOMPARE(h.Times().front(), static_cast<qint64>(TrendHistory::kMaxRounds / 10));
  QCOMPARE(h.Times().back(), static_cast<qint64>(TrendHistory::kMaxRounds));
  QCOMPARE(h.Values(TrendSeries::Temperature2).front(), static_cast<double>(TrendHistory::kMaxRounds / 10));
  QCOMPARE(h.Values(TrendSeries::Temperature2).size(), h.Size());
}

namespace {

// Random readings with spells of the error value and of rounds without an
// answer, as a heat run on a flaky line gives.
TrendHistory Flaky(std::size_t n, quint32 seed) {
  TrendHistory h;
  QRandomGenerator random(seed);
  int errorSpell = 0, silentSpell = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A spell can start only when none is running, with a chance of 1 in 500 per round. The upper
    // limit of bounded() is exclusive, so it lasts 1 to 299 rounds.
    if (errorSpell == 0 && random.bounded(500) == 0) errorSpell = random.bounded(1, 300);
    if (silentSpell == 0 && random.bounded(700) == 0) silentSpell = random.bounded(1, 40);
    const bool silent = silentSpell > 0;
    std::optional<double> t1 = 25.0 + random.bounded(1.0), t2 = 21.5 + random.bounded(0.5);
    // Only the second temperature is lost in an error spell. A silent round is marked through
    // TrendAnswered instead, so the two kinds of gap can also overlap.
    if (errorSpell > 0) t2.reset();
    // The jitter stays below 200 ms while rounds are 1000 ms apart, so times keep rising and each
    // round is added at the end.
    h.Add(qint64(1'800'000'000'000) + qint64(i) * 1000 + random.bounded(200), {t1, t2, 109.7, 10000.0},
          TrendAnswered{!silent, true});
    errorSpell = std::max(0, errorSpell - 1);
    silentSpell = std::max(0, silentSpell - 1);
  }
  return h;
}

}  // namespace

void TestTrendData::summariesDrawAsEveryRound() {
  const TrendHistory h = Flaky(30'000, 11);
  std::vector<std::uint8_t> silent(h.Size());
  // The plain Decimate knows only what it is given, so it needs this list to tell silent rounds
  // from error values as the history does by itself.
  for (std::size_t i = 0; i < h.Size(); ++i) silent[i] = h.Unanswered(TrendSeries::Temperature2, i) ? 1 : 0;
  QVERIFY(std::count(silent.begin(), silent.end(), 1) > 100);
  const qint64 first = h.Times().front(), last = h.Times().back();
  // The spans cover the whole history, edges off the round times, fewer rounds than columns (about
  // 600 for 900), a start before the first round, and very wide columns (over 4000 rounds each).
  const std::vector<std::array<qint64, 3>> spans = {{first, last, 700},
                                                    {first + 12'345, last - 999, 333},
                                                    {first + 5'000'000, first + 5'600'000, 900},
                                                    {first - 50'000, first + 90'000, 1000},
                                                    {first, last, 7}};
  for (const auto& [from, to, columns] : spans) {
    for (TrendSeries s : {TrendSeries::Temperature1, TrendSeries::Temperature2}) {
      const TrendDecimation fast = h.Decimate(s, from, to, static_cast<int>(columns));
      const TrendDecimation plain = Decimate(h.Times(), h.Values(s), from, to, static_cast<int>(columns), silent);
      QCOMPARE(Text(fast), Text(plain));
      QCOMPARE(fast.errorValues, plain.errorValues);
      QCOMPARE(fast.unanswered, plain.unanswered);
      const TrendStats a = h.Stats(s, from, to), b = StatsOf(h.Times(), h.Values(s), from, to);
      QCOMPARE(a.count, b.count);
      QCOMPARE(a.gaps, b.gaps);
      QCOMPARE(a.min, b.min);
      QCOMPARE(a.max, b.max);
      // Adding the same values in another order can change the last digits of a sum, so the mean
      // gets a tolerance. Counts and extremes do not depend on the order and must match exactly.
      QVERIFY(std::abs(a.mean - b.mean) < 1e-9);
    }
  }
  const TrendDecimation t2 = h.Decimate(TrendSeries::Temperature2, first, last, 700);
  // Guards the comparisons above: two empty lists would be equal too.
  QVERIFY(!t2.errorValues.empty() && !t2.unanswered.empty());
}

void TestTrendData::summariesBoundTheCost() {
  // Ten days at one round a second onto 1000 columns: the summaries look at a
  // bounded number of items per column, not at every round.
  TrendHistory h;
  const std::size_t n = 864'000;
  for (std::size_t i = 0; i < n; ++i)
    h.Add(static_cast<qint64>(i) * 1000, {25.0 + double(i % 977) * 1e-3, 21.5, 109.7, 10000.0});
  const int columns = 1000;
  const TrendDecimation d = h.Decimate(TrendSeries::Temperature1, 0, h.Times().back(), columns);
  // The allowance grows with the number of summary levels, not with the number of rounds, although
  // a column here covers 864 of them.
  const std::size_t perColumn = 2 * 15 * TrendHistory::kLevels + 1;
  QVERIFY2(d.visited <= columns * perColumn + 2, qPrintable(QString::number(d.visited)));
  QVERIFY(d.visited < n / 10);
  QCOMPARE(Text(d), Text(Decimate(h.Times(), h.Values(TrendSeries::Temperature1), 0, h.Times().back(), columns)));
  // A round added later is in the summaries at once.
  h.Add(qint64(n) * 1000, {99.0, 21.5, 109.7, 10000.0});
  // The highest reading before was 25.976, so 99.0 can only come from the round just added. The
  // span's end is that round's own time, which is included.
  QCOMPARE(h.Stats(TrendSeries::Temperature1, 0, qint64(n) * 1000).max, 99.0);
  QCOMPARE(h.Stats(TrendSeries::Temperature1, 0, qint64(n) * 1000).count, n + 1);
}

void TestTrendData::ticks_data() {
  QTest::addColumn<QDateTime>("from");
  QTest::addColumn<int>("seconds");  // the span
  QTest::addColumn<int>("most");
  QTest::addColumn<int>("offset");  // local time east of UTC, s
  QTest::addColumn<QDateTime>("first");
  QTest::addColumn<int>("step");  // s
  const auto utc = [](int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(2026, 12, 31), QTime(h, m, s, ms), Qt::UTC);
  };
  QTest::newRow("ten seconds: each second") << utc(8, 0, 7, 300) << 10 << 11 << 0 << utc(8, 0, 8) << 1;
  QTest::newRow("a minute: whole ten seconds") << utc(8, 0, 7, 300) << 60 << 7 << 0 << utc(8, 0, 10) << 10;
  // Quarter minutes from 09:21:15 to 09:23:00 make 8 ticks, exactly the most allowed.
  QTest::newRow("two minutes: quarter minutes") << utc(9, 21, 13) << 120 << 8 << 0 << utc(9, 21, 15) << 15;
  // Whole minutes would give 10 ticks, from 09:22 to 09:31, which is more than 7; two minutes give
  // 5. The next row allows 12 and so keeps the single minutes.
  QTest::newRow("ten minutes: whole two minutes") << utc(9, 21, 13) << 600 << 7 << 0 << utc(9, 22, 0) << 120;
  QTest::newRow("ten minutes, room for more: each minute") << utc(9, 21, 13) << 600 << 12 << 0 << utc(9, 22, 0) << 60;
  QTest::newRow("three hours: half hours") << utc(10, 10, 0) << 3 * 3600 << 7 << 0 << utc(10, 30, 0) << 1800;
  // Ticks stand on whole local hours: 10:30 UTC is 16:00 at this offset. The next row's offset is
  // a whole number of hours, so there the ticks fall on whole UTC hours as well.
  QTest::newRow("local hours east of UTC by 5:30")
      << utc(10, 10, 0) << 3 * 3600 << 4 << 19'800 << utc(10, 30, 0) << 3600;
  QTest::newRow("local hours at UTC+8") << utc(10, 10, 0) << 3 * 3600 << 4 << 28'800 << utc(11, 0, 0) << 3600;
  // A tick may stand on the very start of the span.
  QTest::newRow("a day: six hours") << utc(0, 0, 0) << 24 * 3600 << 7 << 0 << utc(0, 0, 0) << 6 * 3600;
  QTest::newRow("ten days: two days") << utc(0, 0, 0) << 10 * 24 * 3600 << 6 << 0 << utc(0, 0, 0) << 2 * 24 * 3600;
}

void TestTrendData::ticks() {
  QFETCH(QDateTime, from);
  QFETCH(int, seconds);
  QFETCH(int, most);
  QFETCH(int, offset);
  QFETCH(QDateTime, first);
  QFETCH(int, step);
  const qint64 start = from.toMSecsSinceEpoch(), end = start + qint64(seconds) * 1000;
  const TrendTicks t = TimeTicks(start, end, most, offset);
  QCOMPARE(QDateTime::fromMSecsSinceEpoch(t.first, Qt::UTC), first);
  QCOMPARE(t.step, qint64(step) * 1000);
  // Counts the ticks with both ends included: the whole steps that fit after the first tick, plus
  // the first itself.
  QVERIFY((end - t.first) / t.step + 1 <= most);
}

void TestTrendData::decimals_data() {
  QTest::addColumn<int>("series");
  QTest::addColumn<double>("magnitude");
  QTest::addColumn<int>("decimals");
  const int t = static_cast<int>(TrendSeries::Temperature2), r = static_cast<int>(TrendSeries::Resistance1);
  QTest::newRow("a temperature") << t << 25.0 << 2;
  QTest::newRow("a cold temperature") << t << -200.0 << 2;
  QTest::newRow("PT100") << r << 109.7 << 3;
  // This row and the next enclose the limit: three decimals below 1000, two from 1000 on.
  QTest::newRow("just under 1 kΩ") << r << 999.99 << 3;
  QTest::newRow("1 kΩ") << r << 1000.0 << 2;
  QTest::newRow("PT1000 hot") << r << 3900.0 << 2;
  QTest::newRow("10 kΩ NTC") << r << 10000.0 << 1;
  // From 10000 up one decimal remains, however large the resistance: 336000 does not go down to
  // none.
  QTest::newRow("a cold NTC") << static_cast<int>(TrendSeries::Resistance2) << 336'000.0 << 1;
}

void TestTrendData::decimals() {
  QFETCH(int, series);
  QFETCH(double, magnitude);
  QTEST(DecimalsOf(static_cast<TrendSeries>(series), magnitude), "decimals");
}

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestTrendData)
#include "test_TrendData.moc"
