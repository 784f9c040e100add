// Appending one round to the CSV log: the row's text alone, and the row
// written and synced to the disk as the log does it.

#include "log/CsvLog.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

Round MakeRound() {
  Round r;
  r.at = QDateTime::currentDateTime();
  r.values = {RoundValue{QStringLiteral("25.03"), 25.03, false}, RoundValue{QString::fromUtf8("错误"), -204.8, true},
              RoundValue{QStringLiteral("109.7312"), 109.7312, false},
              RoundValue{QStringLiteral("10000"), 10000, false}};
  return r;
}

void BM_RowText(benchmark::State& state) {
  const Round r = MakeRound();
  for (auto _ : state) {
    QByteArray line = CsvLine(LogCells(r));
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_RowText);

void BM_AppendRow(benchmark::State& state) {
  QTemporaryDir dir;
  CsvLog log;
  if (!log.Open(dir.filePath(QStringLiteral("bench.csv")), CsvLog::Mode::Truncate)) {
    state.SkipWithError(log.Error().toUtf8().constData());
    return;
  }
  const Round r = MakeRound();
  for (auto _ : state)
    if (!log.Append(r)) {
      state.SkipWithError(log.Error().toUtf8().constData());
      break;
    }
}
BENCHMARK(BM_AppendRow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
