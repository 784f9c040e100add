/*
 * Stores time-ordered rounds of readings and reduces them to what a chart and its statistics need,
 * without reading each round of a long span. Add keeps times, values and flags at matching indices
 * and maintains blocks, summaries of power-of-two runs of rounds at several sizes. Decimator and
 * StatsFrom read a series through a Source, taking the largest whole block that fits and falling
 * back to single rounds. Blocks hold indices into the stored values, so a change that shifts
 * rounds must rebuild them.
 */
#include "app/trend/TrendData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Both channels of a quantity share one bit, as the answered flag is per quantity. A round where
// only the temperatures answered is stored as 2.
constexpr std::uint8_t RequestBit(TrendSeries s) {
  return s == TrendSeries::Temperature1 || s == TrendSeries::Temperature2 ? 1 : 2;
}

constexpr int ShiftOf(int level) { return TrendHistory::kBlockBits * (level + 1); }
constexpr std::size_t SizeOf(int level) { return std::size_t(1) << ShiftOf(level); }

// One series as the decimation and the statistics read it; `blocks` is null
// for plain spans, which are then read round by round.
struct Source {
  std::span<const qint64> times;
  std::span<const double> values;
  std::span<const std::uint8_t> flags;
  std::uint8_t mask = 0;
  const TrendHistory::Blocks* blocks = nullptr;

  std::size_t size() const { return std::min(times.size(), values.size()); }
  bool Unanswered(std::size_t i) const { return i < flags.size() && (flags[i] & mask) != 0; }
  // The largest summary that starts at `i` and ends by `end`; -1 for none.
  int LevelAt(std::size_t i, std::size_t end, int most) const {
    int level = -1;
    while (blocks && level + 1 <= most) {
      const int next = level + 1;
      const std::size_t size = SizeOf(next);
      // A start aligned for a larger size is aligned for the smaller ones too, so the climb may
      // stop at the first misfit. Keeping within `end` also excludes a last block that is still
      // filling.
      if (i % size != 0 || i + size > end || (i >> ShiftOf(next)) >= (*blocks)[next].size()) break;
      level = next;
    }
    return level;
  }
};

class Decimator {
 public:
  Decimator(const Source& src, qint64 from, qint64 to, int columns)
      : src_(src), from_(from), to_(to), columns_(columns), width_(static_cast<double>(to - from) / columns) {}

  TrendDecimation Run() {
    const std::size_t n = src_.size();
    const auto times = src_.times.first(n);
    std::size_t begin = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from_) - times.begin());
    std::size_t end = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), to_) - times.begin());
    // One more round on either side lets the line run on to the edges: with rounds at 10, 20 and
    // 30 and a span of 12 to 25, all three are taken.
    if (begin > 0) --begin;
    if (end < n) ++end;
    for (std::size_t i = begin; i < end;) {
      const int column = ColumnOf(times[i]);
      if (column < 0 || column >= columns_) {
        Point(i, column);
        ++i;
        continue;
      }
      // Columns never decrease along sorted times, so the column's end can be found by bisection.
      // Round i itself satisfies the test, which makes j greater than i and the loop advance.
      const auto next = std::partition_point(times.begin() + static_cast<std::ptrdiff_t>(i),
                                             times.begin() + static_cast<std::ptrdiff_t>(end),
                                             [&](qint64 t) { return ColumnOf(t) <= column; });
      const auto j = static_cast<std::size_t>(next - times.begin());
      Walk(i, j, column, TrendHistory::kLevels - 1);
      i = j;
    }
    Flush();
    return std::move(out_);
  }

 private:
  // One column's run of values between gaps.
  struct Stretch {
    std::size_t first = 0, low = 0, high = 0, last = 0;
    bool open = false;
  };

  int ColumnOf(qint64 t) const {
    // The edge points outside the span get columns of their own.
    if (t < from_) return -1;
    if (t > to_) return columns_ + 1;
    // A time equal to to_ would fall just past the last column: for 0 to 1000 in 100 columns, 1000
    // gives 100 and is put in 99.
    return std::min(columns_ - 1, static_cast<int>(static_cast<double>(t - from_) / width_));
  }

  // [a, b) lies in one column.
  void Walk(std::size_t a, std::size_t b, int column, int most) {
    for (std::size_t i = a; i < b;) {
      const int level = src_.LevelAt(i, b, most);
      if (level < 0) {
        Point(i, column);
        ++i;
      } else {
        Summary(level, i, column);
        i += SizeOf(level);
      }
    }
  }

  // A block can stand for its rounds only if it has no gap or is one gap of a single kind.
  // Otherwise the positions of the gaps matter and smaller blocks are tried, then single rounds.
  void Summary(int level, std::size_t start, int column) {
    ++out_.visited;
    const TrendHistory::Block& b = (*src_.blocks)[level][start >> ShiftOf(level)];
    const std::size_t size = SizeOf(level);
    if (b.valid == size) {
      Extend(column, start, b.low, b.high, start + size - 1);
    } else if (b.valid == 0 && (b.unanswered == 0 || b.unanswered == size)) {
      Gap(start, column, b.unanswered != 0);
    } else {
      Walk(start, start + size, column, level - 1);
    }
  }

  void Point(std::size_t i, int column) {
    ++out_.visited;
    if (std::isnan(src_.values[i]))
      Gap(i, column, src_.Unanswered(i));
    else
      Extend(column, i, i, i, i);
  }

  void Extend(int column, std::size_t first, std::size_t low, std::size_t high, std::size_t last) {
    if (column != runColumn_) Flush();
    runColumn_ = column;
    if (!run_.open) {
      run_ = {first, low, high, last, true};
      return;
    }
    const auto v = src_.values;
    if (v[low] < v[run_.low]) run_.low = low;
    if (v[high] > v[run_.high]) run_.high = high;
    run_.last = last;
  }

  void Gap(std::size_t i, int column, bool unanswered) {
    Flush();
    segment_ = nullptr;
    // Columns come in ascending order, so remembering the last one per kind limits the marks to
    // one per column and kind, however many rounds failed there. Rounds outside the span are not
    // marked.
    int& marked = gapColumn_[unanswered ? 1 : 0];
    if (column != marked && column >= 0 && column < columns_)
      (unanswered ? out_.unanswered : out_.errorValues).push_back(src_.times[i]);
    marked = column;
  }

  void Flush() {
    if (!run_.open) return;
    // The pointer into out_.segments stays valid because the vector grows only here, when segment_
    // is null; Gap resets it so that no line crosses a gap.
    if (!segment_) segment_ = &out_.segments.emplace_back();
    std::array<std::size_t, 4> k = {run_.first, run_.low, run_.high, run_.last};
    // Sorting the indices restores time order, and repeats are skipped: first 10, low 14, high 10
    // and last 15 give the points 10, 14 and 15.
    std::sort(k.begin(), k.end());
    for (std::size_t j = 0; j < k.size(); ++j)
      if (j == 0 || k[j] != k[j - 1]) segment_->emplace_back(static_cast<double>(src_.times[k[j]]), src_.values[k[j]]);
    run_.open = false;
  }

  const Source& src_;
  const qint64 from_, to_;
  const int columns_;
  const double width_;
  TrendDecimation out_;
  std::vector<QPointF>* segment_ = nullptr;
  Stretch run_;
  int runColumn_ = std::numeric_limits<int>::min();
  std::array<int, 2> gapColumn_ = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
};

TrendDecimation DecimateFrom(const Source& src, qint64 from, qint64 to, int columns) {
  if (src.size() == 0 || to <= from || columns <= 0) return {};
  return Decimator(src, from, to, columns).Run();
}

TrendStats StatsFrom(const Source& src, qint64 from, qint64 to) {
  TrendStats s;
  const std::size_t n = src.size();
  const auto times = src.times.first(n);
  const auto lo = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) - times.begin());
  const auto hi = static_cast<std::size_t>(
      std::upper_bound(times.begin() + static_cast<std::ptrdiff_t>(lo), times.end(), to) - times.begin());
  const auto v = src.values;
  double sum = 0;
  // Adds one block or one round. low and high mean nothing when valid is 0, hence the early
  // return. The values 20, missing, 23 give a count of 2, 1 gap and a mean of 21.5.
  const auto take = [&](std::size_t valid, std::size_t size, std::size_t low, std::size_t high, double part) {
    s.gaps += size - valid;
    if (valid == 0) return;
    if (s.count == 0 || v[low] < s.min) s.min = v[low];
    if (s.count == 0 || v[high] > s.max) s.max = v[high];
    sum += part;
    s.count += valid;
  };
  for (std::size_t i = lo; i < hi;) {
    const int level = src.LevelAt(i, hi, TrendHistory::kLevels - 1);
    if (level < 0) {
      const bool valid = !std::isnan(v[i]);
      take(valid ? 1 : 0, 1, i, i, valid ? v[i] : 0.0);
      ++i;
      continue;
    }
    const TrendHistory::Block& b = (*src.blocks)[level][i >> ShiftOf(level)];
    take(b.valid, SizeOf(level), b.low, b.high, b.sum);
    i += SizeOf(level);
  }
  if (s.count > 0) s.mean = sum / static_cast<double>(s.count);
  return s;
}

}  // namespace

void TrendHistory::Add(qint64 msSinceEpoch, const std::array<std::optional<double>, kTrendSeriesCount>& values,
                       std::optional<TrendAnswered> answered) {
  if (!answered) answered = TrendAnswered{values[0] || values[1], values[2] || values[3]};
  const std::uint8_t flags = (answered->temperatures ? 0 : 1) | (answered->resistances ? 0 : 2);
  bool resummarize = false;
  std::size_t from = 0;
  if (times_.size() >= kMaxRounds) {
    // A tenth at once, so that dropping stays cheap per round.
    const auto drop = static_cast<std::ptrdiff_t>(kMaxRounds / 10);
    times_.erase(times_.begin(), times_.begin() + drop);
    for (auto& v : values_) v.erase(v.begin(), v.begin() + drop);
    unanswered_.erase(unanswered_.begin(), unanswered_.begin() + drop);
    // Dropping moves the remaining indices down, so the blocks are rebuilt from round 0.
    resummarize = true;
  }
  // A clock set back puts a round before others: it goes where its time says.
  const auto at = std::upper_bound(times_.begin(), times_.end(), msSinceEpoch) - times_.begin();
  // Inserting before other rounds shifts them, so blocks from there on are stale. A time equal to
  // the last one goes behind it and needs no rebuild.
  if (!resummarize && static_cast<std::size_t>(at) < times_.size()) {
    resummarize = true;
    from = static_cast<std::size_t>(at);
  }
  times_.insert(times_.begin() + at, msSinceEpoch);
  unanswered_.insert(unanswered_.begin() + at, flags);
  for (std::size_t s = 0; s < kTrendSeriesCount; ++s) {
    // A value for a quantity that did not answer is not kept: an unanswered round is a missing
    // value in both its series, so it always reads as a gap.
    const bool heard = (flags & RequestBit(static_cast<TrendSeries>(s))) == 0;
    values_[s].insert(values_[s].begin() + at, heard && values[s] ? *values[s] : kMissing);
  }
  if (resummarize)
    Summarize(from);
  else
    SummarizeOne(times_.size() - 1);
}

void TrendHistory::Clear() {
  times_.clear();
  for (auto& v : values_) v.clear();
  unanswered_.clear();
  for (auto& series : blocks_)
    for (auto& level : series) level.clear();
}

bool TrendHistory::Unanswered(TrendSeries s, std::size_t i) const {
  return i < unanswered_.size() && (unanswered_[i] & RequestBit(s)) != 0;
}

// Adds round i to the one block per level that holds it. The counts only grow, so a round must be
// added exactly once, after its values are stored.
void TrendHistory::SummarizeOne(std::size_t i) {
  for (std::size_t s = 0; s < kTrendSeriesCount; ++s) {
    const double v = values_[s][i];
    const bool unanswered = (unanswered_[i] & RequestBit(static_cast<TrendSeries>(s))) != 0;
    for (int level = 0; level < kLevels; ++level) {
      auto& blocks = blocks_[s][level];
      const std::size_t k = i >> ShiftOf(level);
      if (k >= blocks.size()) blocks.resize(k + 1);
      Block& b = blocks[k];
      if (unanswered) ++b.unanswered;
      if (std::isnan(v)) continue;
      const auto at = static_cast<std::uint32_t>(i);
      if (b.valid == 0 || v < values_[s][b.low]) b.low = at;
      if (b.valid == 0 || v > values_[s][b.high]) b.high = at;
      ++b.valid;
      b.sum += v;
    }
  }
}

// Goes back to a boundary shared by all block sizes, so that no block is cut in half. With sizes
// of 16 and 256, say, from 300 gives 256: 16 small blocks and 1 large one stay, and later rounds
// are added again.
void TrendHistory::Summarize(std::size_t from) {
  // Every summary from the one that holds `from` on is made again.
  const std::size_t start = (from >> ShiftOf(kLevels - 1)) << ShiftOf(kLevels - 1);
  for (auto& series : blocks_)
    for (int level = 0; level < kLevels; ++level) series[level].resize(start >> ShiftOf(level));
  for (std::size_t i = start; i < times_.size(); ++i) SummarizeOne(i);
}

TrendDecimation TrendHistory::Decimate(TrendSeries s, qint64 from, qint64 to, int columns) const {
  const auto k = static_cast<std::size_t>(s);
  return DecimateFrom({times_, values_[k], unanswered_, RequestBit(s), &blocks_[k]}, from, to, columns);
}

TrendStats TrendHistory::Stats(TrendSeries s, qint64 from, qint64 to) const {
  const auto k = static_cast<std::size_t>(s);
  return StatsFrom({times_, values_[k], unanswered_, RequestBit(s), &blocks_[k]}, from, to);
}

std::size_t TrendDecimation::points() const {
  std::size_t n = 0;
  for (const auto& s : segments) n += s.size();
  return n;
}

TrendDecimation Decimate(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to,
                         int columns, std::span<const std::uint8_t> unanswered) {
  return DecimateFrom({times, values, unanswered, 0xff, nullptr}, from, to, columns);
}

TrendStats StatsOf(std::span<const qint64> times, std::span<const double> values, qint64 from, qint64 to) {
  return StatsFrom({times, values, {}, 0, nullptr}, from, to);
}

std::optional<std::size_t> NearestRound(std::span<const qint64> times, qint64 ms) {
  if (times.empty()) return std::nullopt;
  const auto after = std::lower_bound(times.begin(), times.end(), ms);
  if (after == times.begin()) return 0;
  if (after == times.end()) return times.size() - 1;
  const auto before = after - 1;
  // A tie goes to the earlier round: for rounds at 100 and 200, 150 gives index 0.
  const auto k = ms - *before <= *after - ms ? before : after;
  return static_cast<std::size_t>(k - times.begin());
}

TrendTicks TimeTicks(qint64 from, qint64 to, int most, int utcOffsetSeconds) {
  constexpr qint64 s = 1000, min = 60 * s, h = 60 * min, d = 24 * h;
  static constexpr qint64 kSteps[] = {1 * s,   2 * s,    5 * s,    10 * s,   15 * s, 30 * s, 1 * min, 2 * min,
                                      5 * min, 10 * min, 15 * min, 30 * min, 1 * h,  2 * h,  3 * h,   6 * h,
                                      12 * h,  1 * d,    2 * d,    7 * d,    14 * d, 28 * d};
  const qint64 offset = qint64(utcOffsetSeconds) * s;
  // Rounds up to a multiple of the step in local time. At UTC+8 with a step of one day, 0 is 08:00
  // local and the first tick is 57,600,000 ms, local midnight. The double remainder handles times
  // before 1970.
  const auto firstOf = [&](qint64 step) {
    const qint64 local = from + offset;
    const qint64 up = local % step == 0 ? local : local - (((local % step) + step) % step) + step;
    return up - offset;
  };
  most = std::max(1, most);
  for (qint64 step : kSteps) {
    const qint64 first = firstOf(step);
    // The finest step with few enough ticks wins: 0 to 60 s with most 6 and no offset passes over
    // 10 s (7 ticks) and takes 15 s (5).
    if (first > to || (to - first) / step + 1 <= most) return {first, step};
  }
  const qint64 step = kSteps[std::size(kSteps) - 1];
  return {firstOf(step), step};
}

int DecimalsOf(TrendSeries s, double magnitude) {
  if (s == TrendSeries::Temperature1 || s == TrendSeries::Temperature2) return 2;
  magnitude = std::abs(magnitude);
  // 999 gets 3 decimals, 1000 gets 2 and 10,000 gets 1; the sign plays no part.
  return magnitude < 1000 ? 3 : magnitude < 10'000 ? 2 : 1;
}
