#pragma once

// The trend window's readings and what is drawn of them, without widgets:
// the history of rounds, the decimation to the pixel columns shown, the
// statistics and readout of a span, and the time axis's ticks.

#include <QPointF>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class TrendSeries : std::uint8_t { Temperature1, Temperature2, Resistance1, Resistance2 };
inline constexpr std::size_t kTrendSeriesCount = 4;

// Which of a round's two requests (the temperatures', the resistances') had
// an answer. A value missing from an answered request is the error value.
struct TrendAnswered {
  bool temperatures = true;
  bool resistances = true;
};

// What is drawn of one series over [from, to] on `columns` pixel columns: per
// column its first, lowest, highest and last value, in time order, so that the
// line looks as it would with every point; a missing value ends a segment.
// The nearest point outside each edge is kept, so lines reach the edges.
struct TrendDecimation {
  std::vector<std::vector<QPointF>> segments;  // x: ms since the epoch
  // One time per column with a missing value of each kind.
  std::vector<qint64> errorValues;
  std::vector<qint64> unanswered;
  std::size_t visited = 0;  // rounds and summaries looked at: the cost
  std::size_t points() const;
};

struct TrendStats {
  std::size_t count = 0;  // values read in the span
  std::size_t gaps = 0;   // rounds in the span without a value
  double min = 0, max = 0, mean = 0;
};

// Rounds in time order; the four series share their times.
// A missing value (the error value, a round without an answer) is NaN.
class TrendHistory {
 public:
  // 11.5 days at one round a second: past it the oldest rounds make room.
  static constexpr std::size_t kMaxRounds = 1'000'000;

  // Without `answered`, a request of which neither value came is taken as
  // unanswered.
  void Add(qint64 msSinceEpoch, const std::array<std::optional<double>, kTrendSeriesCount>& values,
           std::optional<TrendAnswered> answered = std::nullopt);
  void Clear();

  std::size_t Size() const { return times_.size(); }
  bool Empty() const { return times_.empty(); }
  std::span<const qint64> Times() const { return times_; }
  std::span<const double> Values(TrendSeries s) const { return values_[static_cast<std::size_t>(s)]; }
  // The request that reads `s` had no answer in round `i`.
  bool Unanswered(TrendSeries s, std::size_t i) const;

  // As the plain Decimate and StatsOf below, at a cost that depends on the
  // columns and not on the rounds in the span: runs of rounds come from
  // summaries kept as rounds are added.
  TrendDecimation Decimate(TrendSeries s, qint64 from, qint64 to, int columns) const;
  TrendStats Stats(TrendSeries s, qint64 from, qint64 to) const;

  // A summary of 16^(level + 1) rounds of one series.
  struct Block {
    std::uint32_t valid = 0;          // rounds with a value
    std::uint32_t unanswered = 0;     // rounds whose request had no answer
    std::uint32_t low = 0, high = 0;  // the first lowest and highest value's round
    double sum = 0;
  };
  static constexpr int kBlockBits = 4;
  static constexpr int kLevels = 5;  // the largest summary holds 16^5 > kMaxRounds rounds
  using Blocks = std::array<std::vector<Block>, kLevels>;

 private:
  void Summarize(std::size_t from);
  void SummarizeOne(std::size_t i);

  std::vector<qint64> times_;
  std::array<std::vector<double>, kTrendSeriesCount> values_;
  std::vector<std::uint8_t> unanswered_;  // per round: bit 0 the temperatures', bit 1 the resistances'
  std::array<Blocks, kTrendSeriesCount> blocks_;
};

// A non-zero `unanswered[i]` marks round i's missing value as "no answer";
// otherwise a missing value is the error value.
TrendDecimation Decimate(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to,
                         int columns, std::span<const std::uint8_t> unanswered = {});

// Over the rounds whose time lies in [from, to].
TrendStats StatsOf(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to);

// The round read nearest to `ms`; nullopt when there is none.
std::optional<std::size_t> NearestRound(std::span<const qint64> times, qint64 ms);

// Time ticks on whole seconds, minutes, hours or days of local time (its
// offset east of UTC given), at most `most` of them in [from, to].
struct TrendTicks {
  qint64 first = 0;  // ms since the epoch
  qint64 step = 0;   // ms
};
TrendTicks TimeTicks(qint64 from, qint64 to, int most, int utcOffsetSeconds);

// Decimals a quantity is shown with: temperatures in hundredths (the
// module's finest form), resistances to about six significant digits, as
// the module's float registers resolve them.
int DecimalsOf(TrendSeries s, double magnitude);
