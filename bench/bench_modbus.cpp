// Codec costs, and the monitor's append cost at 1k and at 100k lines: an
// entry must cost the same however much the monitor already holds.

#include "app/monitor/PlainTextMonitor.h"
#include "modbus/Codec.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kRequest = QStringLiteral("01 03 00 28 00 01");
const QString kEntry = QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02");

void BM_Crc256(benchmark::State& state) {
  ByteArray frame(256);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (auto _ : state) {
    std::uint8_t lo = 0, hi = 0;
    GetCRC(frame, static_cast<int>(frame.size()), lo, hi);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_Crc256);

void BM_FrameAndDumpRequest(benchmark::State& state) {
  for (auto _ : state) {
    const HexParse frame = FrameRequest(kRequest);
    QString dump = GetHEXString(frame.bytes);
    benchmark::DoNotOptimize(dump);
  }
}
BENCHMARK(BM_FrameAndDumpRequest);

// A shown monitor pre-filled with N lines; the widget lives for the whole run.
struct Filled {
  QPlainTextEdit edit;
  std::unique_ptr<PlainTextMonitor> monitor;
  Filled(int lines, int cap) {
    edit.resize(600, 300);
    edit.show();
    monitor = std::make_unique<PlainTextMonitor>(&edit, cap);
    QString text;
    text.reserve(lines * 26);
    for (int i = 0; i < lines / 2; ++i) text += kEntry + QStringLiteral("\r\n");
    monitor->SetText(text);
    QCoreApplication::processEvents();
  }
};

// Appends to a monitor of N lines with room to grow. A fixed number of
// iterations keeps the growth small next to N.
void BM_MonitorAppend(benchmark::State& state) {
  Filled f(static_cast<int>(state.range(0)), PlainTextMonitor::DefaultMaxLines);
  int n = 0;
  for (auto _ : state) {
    f.monitor->Append(kEntry);
    // Let the view repaint now and then, as the window's event loop would.
    if (++n % 64 == 0) QCoreApplication::processEvents();
  }
  state.counters["lines_after"] = f.edit.document()->blockCount() - 1;
}
BENCHMARK(BM_MonitorAppend)->Arg(1000)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Appends at the cap: every entry also drops the two oldest lines.
void BM_MonitorAppendAtCap(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Filled f(lines, lines);
  int n = 0;
  for (auto _ : state) {
    f.monitor->Append(kEntry);
    if (++n % 64 == 0) QCoreApplication::processEvents();
  }
  state.counters["lines_after"] = f.edit.document()->blockCount() - 1;
}
BENCHMARK(BM_MonitorAppendAtCap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 100,000 entries into a fresh monitor, from its four opening lines on.
void BM_Monitor100kEntries(benchmark::State& state) {
  for (auto _ : state) {
    QPlainTextEdit edit;
    edit.resize(600, 300);
    edit.show();
    PlainTextMonitor monitor(&edit);
    for (int i = 0; i < 100000; ++i) {
      monitor.Append(kEntry);
      if (i % 64 == 0) QCoreApplication::processEvents();
    }
    state.counters["lines"] = edit.document()->blockCount() - 1;
  }
  state.counters["per_entry_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100000,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Monitor100kEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
