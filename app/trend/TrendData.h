#pragma once

// The trend window's readings and what is drawn of them, without widgets:
// the history of rounds, the decimation to the pixel columns shown, and the
// statistics and readout of a span.

#include <QPointF>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

enum class TrendSeries : std::uint8_t { Temperature1, Temperature2, Resistance1, Resistance2 };
inline constexpr std::size_t kTrendSeriesCount = 4;

// Rounds in time order; the four series share their times.
// A missing value (the error value, a round without an answer) is NaN.
class TrendHistory {
 public:
  // 11.5 days at one round a second: past it the oldest rounds make room.
  static constexpr std::size_t kMaxRounds = 1'000'000;

  void Add(qint64 msSinceEpoch, const std::array<std::optional<double>, kTrendSeriesCount>& values);
  void Clear();

  std::size_t Size() const { return times_.size(); }
  bool Empty() const { return times_.empty(); }
  std::span<const qint64> Times() const { return times_; }
  std::span<const double> Values(TrendSeries s) const { return values_[static_cast<std::size_t>(s)]; }

 private:
  std::vector<qint64> times_;
  std::array<std::vector<double>, kTrendSeriesCount> values_;
};

// What is drawn of one series over [from, to] on `columns` pixel columns: per
// column its first, lowest, highest and last value, in time order, so that the
// line looks as it would with every point; a missing value ends a segment.
// The nearest point outside each edge is kept, so lines reach the edges.
struct TrendDecimation {
  std::vector<std::vector<QPointF>> segments;  // x: ms since the epoch
  std::vector<qint64> gaps;                    // one time per column with a missing value
  std::size_t points() const;
};
TrendDecimation Decimate(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to,
                         int columns);

struct TrendStats {
  std::size_t count = 0;  // values read in the span
  std::size_t gaps = 0;   // rounds in the span without a value
  double min = 0, max = 0, mean = 0;
};
// Over the rounds whose time lies in [from, to].
TrendStats StatsOf(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to);

// The round read nearest to `ms`; nullopt when there is none.
std::optional<std::size_t> NearestRound(std::span<const qint64> times, qint64 ms);
