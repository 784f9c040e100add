#include "app/trend/TrendData.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TrendHistory::Add(qint64 msSinceEpoch, const std::array<std::optional<double>, kTrendSeriesCount>& values) {
  if (times_.size() >= kMaxRounds) {
    // A tenth at once, so that dropping stays cheap per round.
    const auto drop = static_cast<std::ptrdiff_t>(kMaxRounds / 10);
    times_.erase(times_.begin(), times_.begin() + drop);
    for (auto& v : values_) v.erase(v.begin(), v.begin() + drop);
  }
  // A clock set back puts a round before others: it goes where its time says.
  const auto at = std::upper_bound(times_.begin(), times_.end(), msSinceEpoch) - times_.begin();
  times_.insert(times_.begin() + at, msSinceEpoch);
  for (std::size_t s = 0; s < kTrendSeriesCount; ++s)
    values_[s].insert(values_[s].begin() + at, values[s] ? *values[s] : std::numeric_limits<double>::quiet_NaN());
}

void TrendHistory::Clear() {
  times_.clear();
  for (auto& v : values_) v.clear();
}

std::size_t TrendDecimation::points() const {
  std::size_t n = 0;
  for (const auto& s : segments) n += s.size();
  return n;
}

namespace {

// One column's run of values between gaps.
struct Run {
  std::size_t first = 0, low = 0, high = 0, last = 0;
  bool open = false;
};

}  // namespace

TrendDecimation Decimate(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to,
                         int columns) {
  TrendDecimation out;
  const std::size_t n = std::min(times.size(), values.size());
  if (n == 0 || to <= from || columns <= 0) return out;
  std::size_t begin =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.begin() + n, from) - times.begin());
  std::size_t end = static_cast<std::size_t>(std::upper_bound(times.begin(), times.begin() + n, to) - times.begin());
  if (begin > 0) --begin;
  if (end < n) ++end;
  const double width = static_cast<double>(to - from) / columns;
  const auto columnOf = [&](qint64 t) {
    // The edge points outside the span get columns of their own.
    if (t < from) return -1;
    if (t > to) return columns + 1;
    return std::min(columns - 1, static_cast<int>(static_cast<double>(t - from) / width));
  };

  std::vector<QPointF>* segment = nullptr;
  Run run;
  int runColumn = std::numeric_limits<int>::min();
  int gapColumn = std::numeric_limits<int>::min();
  const auto flush = [&] {
    if (!run.open) return;
    if (!segment) segment = &out.segments.emplace_back();
    std::array<std::size_t, 4> k = {run.first, run.low, run.high, run.last};
    std::sort(k.begin(), k.end());
    for (std::size_t j = 0; j < k.size(); ++j)
      if (j == 0 || k[j] != k[j - 1]) segment->emplace_back(static_cast<double>(times[k[j]]), values[k[j]]);
    run.open = false;
  };

  for (std::size_t i = begin; i < end; ++i) {
    const int column = columnOf(times[i]);
    if (std::isnan(values[i])) {
      flush();
      segment = nullptr;
      if (column != gapColumn && column >= 0 && column < columns) out.gaps.push_back(times[i]);
      gapColumn = column;
      continue;
    }
    if (column != runColumn) flush();
    runColumn = column;
    if (!run.open) {
      run = {i, i, i, i, true};
      continue;
    }
    if (values[i] < values[run.low]) run.low = i;
    if (values[i] > values[run.high]) run.high = i;
    run.last = i;
  }
  flush();
  return out;
}

TrendStats StatsOf(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to) {
  TrendStats s;
  const std::size_t n = std::min(times.size(), values.size());
  const auto first = std::lower_bound(times.begin(), times.begin() + n, from);
  const auto last = std::upper_bound(first, times.begin() + n, to);
  double sum = 0;
  for (auto t = first; t != last; ++t) {
    const double v = values[static_cast<std::size_t>(t - times.begin())];
    if (std::isnan(v)) {
      ++s.gaps;
      continue;
    }
    if (s.count == 0 || v < s.min) s.min = v;
    if (s.count == 0 || v > s.max) s.max = v;
    sum += v;
    ++s.count;
  }
  if (s.count > 0) s.mean = sum / static_cast<double>(s.count);
  return s;
}

std::optional<std::size_t> NearestRound(std::span<const qint64> times, qint64 ms) {
  if (times.empty()) return std::nullopt;
  const auto after = std::lower_bound(times.begin(), times.end(), ms);
  if (after == times.begin()) return 0;
  if (after == times.end()) return times.size() - 1;
  const auto before = after - 1;
  const auto k = ms - *before <= *after - ms ? before : after;
  return static_cast<std::size_t>(k - times.begin());
}
