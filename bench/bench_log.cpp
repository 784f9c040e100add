// Appending one round to the CSV log: the row's text alone, and the row
// written and synced to the disk as the log does it.

#include "log/CsvLog.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

LogRound Round() {
  LogRound r;
  r.at = QDateTime::currentDateTime();
  r.values = {QStringLiteral("25.03"), QString::fromUtf8("错误"), QStringLiteral("109.7312"), QStringLiteral("10000")};
  return r;
}

void BM_RowText(benchmark::State& state) {
  const LogRound r = Round();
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
  const LogRound r = Round();
  for (auto _ : state)
    if (!log.Append(r)) {
      state.SkipWithError(log.Error().toUtf8().constData());
      break;
    }
}
BENCHMARK(BM_AppendRow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
