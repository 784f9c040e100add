// Requests per second of a one-register read (CH1's temperature, 03 0028 0001)
// against the simulated module on a pty, by the command line and by mbpoll,
// in the same run, at the same rates, against the same simulator (no reply
// delay; both sides wait the line time of request and reply):
//
//  - polling: tavrin's link in a loop on an open port, beside mbpoll polling
//    continuously at its fastest poll rate (-l 10; it takes no less);
//  - one process per read, as a script calls them: tavrin-cli read, beside
//    mbpoll -1.
//
// The rate is the "req/s" counter of each row; "allocs/req" counts the
// operator new calls that the polling thread makes per exchange.

#include "cli/Commands.h"
#include "cli/RtuLink.h"
#include "device/Catalogue.h"
#include "modbus/Codec.h"
#include "sim/SimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>

namespace {
// Only the benchmark's own thread counts, not the simulator's.
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::uint16_t BaudCode(int baud) { return baud == 115200 ? 11 : baud == 19200 ? 6 : 5; }

std::unique_ptr<sim::SimServer> StartModule(int baud) {
  sim::SimOptions o;
  o.replyDelayMs = 0;
  o.module.comm.baudCode = BaudCode(baud);
  auto server = std::make_unique<sim::SimServer>(o);
  if (server->Start().empty()) return nullptr;
  return server;
}

// The catalogue's request for CH1's temperature in tenths, framed.
ByteArray TemperatureFrame() {
  InputSnapshot in;
  in.Slaveaddr = QStringLiteral("1");
  const BuildResult b = BuildRequest(*FindCommand(QStringLiteral("temperature"), Access::Read, 0), in);
  return FrameRequest(b.request.text).bytes;
}

QStringList MbpollArgs(int baud, const QString& device) {
  return {"-m", "rtu", "-b",  QString::number(baud), "-P", "none", "-a", "1", "-t", "4", "-r", "41", "-c", "1",
          "-o", "1",   device};
}

void BM_TavrinPoll(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  RtuLink::Settings s;
  s.device = QString::fromStdString(server->Path());
  s.baud = baud;
  RtuLink link(s);
  if (!link.Open().ok()) return state.SkipWithError("cannot open the pty");
  const ByteArray frame = TemperatureFrame();
  const int length = RtuLink::ExpectedReplyLength(frame);
  // The first exchange on a freshly opened pty waits for the simulator to
  // notice its peer; it is no part of the polling rate.
  link.Transact(frame, length);
  std::int64_t failed = 0;
  allocations = 0;
  for (auto _ : state) {
    counting = true;
    failed += link.Transact(frame, length).status != RtuLink::Status::Ok;
    counting = false;
  }
  state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["failed"] = double(failed);
  state.counters["allocs/req"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_TavrinPoll)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MbpollPoll(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
  const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
  if (mbpoll.isEmpty() || stdbuf.isEmpty()) return state.SkipWithError("mbpoll or stdbuf is not installed");
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  // Polls counted over a second of mbpoll's own polling; its output is made
  // line-buffered so that each poll is seen when it is made.
  constexpr qint64 kWindowMs = 1000;
  std::int64_t polls = 0;
  double seconds = 0;
  for (auto _ : state) {
    QProcess p;
    p.start(stdbuf, QStringList{"-oL", mbpoll} + MbpollArgs(baud, QString::fromStdString(server->Path())) +
                        QStringList{"-l", "10"});
    if (!p.waitForStarted()) return state.SkipWithError("mbpoll did not start");
    QElapsedTimer clock;
    qint64 first = -1, last = -1;
    std::int64_t seen = 0;
    QByteArray pending;
    clock.start();
    while (clock.elapsed() < kWindowMs + 1000 && (first < 0 || clock.elapsed() - first < kWindowMs)) {
      if (!p.waitForReadyRead(50)) continue;
      pending += p.readAllStandardOutput();
      const qsizetype n = pending.count("[41]:");
      if (n == 0) continue;
      pending = pending.mid(pending.lastIndexOf("[41]:") + 5);
      if (first < 0) {
        first = clock.elapsed();
        seen += n - 1;  // the rate counts the polls after the first
      } else {
        seen += n;
      }
      last = clock.elapsed();
    }
    p.kill();
    p.waitForFinished();
    if (first < 0 || last <= first) return state.SkipWithError("mbpoll read nothing");
    polls += seen;
    seconds += double(last - first) / 1000.0;
    state.SetIterationTime(double(last - first) / 1000.0 / double(seen));
  }
  state.counters["req/s"] = double(polls) / seconds;
}
BENCHMARK(BM_MbpollPoll)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One process per read: start, open, one exchange, close.
void RunProcesses(benchmark::State& state, const QString& program, const QStringList& args) {
  std::int64_t failed = 0;
  for (auto _ : state) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000)) p.kill();
    failed += p.exitCode() != 0;
  }
  state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["failed"] = double(failed);
}

void BM_TavrinCliProcess(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  RunProcesses(state, QStringLiteral(TAVRIN_CLI_PATH),
               {"--port", QString::fromStdString(server->Path()), "--baud", QString::number(baud), "read",
                "temperature", "--channel", "1"});
}
BENCHMARK(BM_TavrinCliProcess)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MbpollProcess(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
  if (mbpoll.isEmpty()) return state.SkipWithError("mbpoll is not installed");
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  RunProcesses(state, mbpoll, MbpollArgs(baud, QString::fromStdString(server->Path())) + QStringList{"-1"});
}
BENCHMARK(BM_MbpollProcess)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole read command in-process, its open and close included.
void BM_TavrinCliInProcess(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const QStringList args = {"--port",    QString::fromStdString(server->Path()),
                            "--baud",    QString::number(baud),
                            "read",      "temperature",
                            "--channel", "1"};
  CliIo io;
  io.out = [](const QString&) {};
  io.err = [](const QString&) {};
  std::int64_t failed = 0;
  for (auto _ : state) failed += RunCli(args, io) != kExitOk;
  state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["failed"] = double(failed);
}
BENCHMARK(BM_TavrinCliInProcess)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
