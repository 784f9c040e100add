// The trend window with a day at one round a second (86,400 rounds, both
// channels' temperatures and resistances): decimation alone, a redraw of the
// whole day and of the last ten minutes, each with and without painting, and
// the resident memory that the day adds to the idle window; and a round
// appended to ten days of history (864,000 rounds), outside the view shown
// (paused on everything read, or scrolled back) and inside it (following).

#include "app/trend/TrendData.h"
#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kDay = 86'400;
const QDateTime kStart(QDate(2026, 12, 31), QTime(0, 0, 0));

double ResidentMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
  return -1;
}

// A heat run: a slow swing, a little noise, an error-value spell on CH2.
std::array<std::optional<double>, 4> Reading(int s) {
  const double swing = 10.0 * std::sin(s / 3600.0);
  const double noise = ((s * 7919) % 100) * 0.002;
  std::optional<double> t2 = 21.5 + swing / 2 + noise;
  if (s % 20'000 < 30) t2.reset();
  return {25.0 + swing + noise, t2, 100.0 + (25.0 + swing) * 0.385, 10000.0 - swing * 400.0};
}

struct Day {
  FakeMessageBox messages;
  std::unique_ptr<TrendWindow> window;
  double idleMb = 0, dayMb = 0;

  Day() {
    window = std::make_unique<TrendWindow>(messages);
    window->resize(960, 680);
    window->show();
    QCoreApplication::processEvents();
    idleMb = ResidentMb();
    for (int s = 0; s < kDay; ++s) {
      const auto r = Reading(s);
      window->AddRound(kStart.addSecs(s), r[0], r[1], r[2], r[3]);
    }
    QCoreApplication::processEvents();
    window->ShowEverything();
    QCoreApplication::processEvents();
    dayMb = ResidentMb();
  }
};

// Made on first use, gone before the application object is.
std::unique_ptr<Day> theDay;

Day& TheDay() {
  if (!theDay) theDay = std::make_unique<Day>();
  return *theDay;
}

void BM_DecimateDay(benchmark::State& state) {
  const TrendHistory& h = TheDay().window->History();
  for (auto _ : state) {
    TrendDecimation d = Decimate(h.Times(), h.Values(TrendSeries::Temperature1), h.Times().front(), h.Times().back(),
                                 static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DecimateDay)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The window's way: through the history's summaries.
void BM_DecimateDaySummaries(benchmark::State& state) {
  const TrendHistory& h = TheDay().window->History();
  for (auto _ : state) {
    TrendDecimation d =
        h.Decimate(TrendSeries::Temperature1, h.Times().front(), h.Times().back(), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DecimateDaySummaries)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// paint = 1: the charts painted into an image as the screen would be.
void Redraw(benchmark::State& state, bool everything) {
  Day& day = TheDay();
  TrendWindow& w = *day.window;
  if (everything)
    w.ShowEverything();
  else
    w.ShowLatest();
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    w.Redraw();
    if (state.range(0)) {
      QPainter p(&image);
      w.render(&p);
    }
  }
  state.counters["idle_MB"] = day.idleMb;
  state.counters["day_above_idle_MB"] = day.dayMb - day.idleMb;
  state.counters["rss_MB"] = ResidentMb();
}

void BM_RedrawWholeDay(benchmark::State& state) { Redraw(state, true); }
void BM_RedrawLastTenMinutes(benchmark::State& state) { Redraw(state, false); }
BENCHMARK(BM_RedrawWholeDay)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawLastTenMinutes)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kTenDays = 10 * kDay;

struct TenDays {
  FakeMessageBox messages;
  std::unique_ptr<TrendWindow> window;
  int next = 0;

  TenDays() {
    window = std::make_unique<TrendWindow>(messages);
    window->resize(960, 680);
    window->show();
    for (; next < kTenDays; ++next) Add();
    QCoreApplication::processEvents();
  }
  void Add() {
    const auto r = Reading(next);
    window->AddRound(kStart.addSecs(next), r[0], r[1], r[2], r[3]);
  }
};

std::unique_ptr<TenDays> tenDays;

// view: 0 paused on everything read, 1 scrolled back ten minutes, 2 following
// the last ten minutes. Each round runs the redraw it queues.
void BM_AppendRound(benchmark::State& state) {
  if (!tenDays) tenDays = std::make_unique<TenDays>();
  TenDays& d = *tenDays;
  TrendWindow& w = *d.window;
  switch (state.range(0)) {
    case 0:
      w.ShowEverything();
      break;
    case 1:
      w.ShowSpan(w.History().Times().front() + qint64(kDay) * 1000, TrendWindow::kDefaultSpanMs);
      break;
    default:
      w.ShowLatest();
      break;
  }
  QCoreApplication::processEvents();
  for (auto _ : state) {
    ++d.next;
    d.Add();
    QCoreApplication::processEvents();
  }
  state.counters["rounds"] = static_cast<double>(w.History().Size());
}
BENCHMARK(BM_AppendRound)->ArgName("view")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  theDay.reset();
  tenDays.reset();
  benchmark::Shutdown();
  return 0;
}
