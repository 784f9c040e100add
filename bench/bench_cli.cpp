// Requests per second of the command line against the simulated module on a
// pty, side by side with other masters, in the same run, at the same rates,
// against the same simulator (no reply delay, its line time on):
//
//  - polling a one-register read (CH1's temperature, 03 0028 0001): tavrin's
//    link in a loop on an open port, a bare libmodbus RTU loop, and mbpoll
//    polling continuously at its fastest poll rate (-l 10; it takes no less);
//  - watch: tavrin-cli watch (two requests a row: both temperatures, both
//    resistances), beside a libmodbus loop making the same two requests;
//  - one process per read, as a script calls them: tavrin-cli read, beside
//    mbpoll -1.
//
// Counters: "req/s" (rows/s for watch); "strict_ms" the time a strict line
// needs per request (or row): the bytes both ways at 10 bits each plus, for
// each exchange, two 3.5-character silences (the module's before it answers,
// the master's before its next request; 1.75 ms each above 19200 bit/s);
// "x_strict" the measured time over that; "x_libmodbus" tavrin's time over
// the libmodbus loop's of the same run; libmodbus keeps no silence before its
// next request, so "x_libmodbus_gap" adds that silence to its time. "gap_us"
// is tavrin's measured silence from a reply's last byte to the next request;
// "allocs/req" the operator new calls that the polling thread makes per
// exchange.

#include "cli/Commands.h"
#include "device/Catalogue.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "modbus/RtuMaster.h"
#include "sim/SimServer.h"
#include "tests/fakes/ForwardingLine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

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

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The 3.5-character silence, 8N1, fixed at 1.75 ms above 19200 bit/s.
// Worked out here, not by the tool's own timing code.
double SilenceSeconds(int baud) { return baud > 19200 ? 0.00175 : 3.5 * 10 / baud; }

// A strict line's time for exchanges of `bytes` in all (requests and
// replies): two silences per exchange.
double StrictSeconds(int baud, int bytes, int exchanges) {
  return bytes * 10.0 / baud + exchanges * 2 * SilenceSeconds(baud);
}

// The libmodbus loop's seconds per request (or row) of this run, by "what/baud".
std::map<std::string, double>& LibmodbusSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

std::string Key(const char* what, int baud) { return std::string(what) + "/" + std::to_string(baud); }

enum class Role { Libmodbus, Tavrin, Other };

// Rates and ratios of a row that took `seconds` per request (or row) of
// `bytes` in all, in `exchanges` exchanges.
void Report(benchmark::State& state, double seconds, int bytes, int exchanges, const char* what, Role role) {
  const int baud = static_cast<int>(state.range(0));
  const double strict = StrictSeconds(baud, bytes, exchanges);
  state.counters["req/s"] = 1.0 / seconds;
  state.counters["strict_ms"] = strict * 1e3;
  state.counters["x_strict"] = seconds / strict;
  if (role == Role::Libmodbus) {
    LibmodbusSeconds()[Key(what, baud)] = seconds;
  } else if (const auto it = LibmodbusSeconds().find(Key(what, baud));
             role == Role::Tavrin && it != LibmodbusSeconds().end()) {
    state.counters["x_libmodbus"] = seconds / it->second;
    state.counters["x_libmodbus_gap"] = seconds / (it->second + exchanges * SilenceSeconds(baud));
  }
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

// The device's line, with the master's silence measured from the last byte
// read to the next request written.
class GapMeter final : public ForwardingLine {
 public:
  explicit GapMeter(std::unique_ptr<line::ByteLine> inner) : ForwardingLine(std::move(inner)) {}
  double MeanGapUs() const { return gaps_ > 0 ? gapSum_ / double(gaps_) * 1e6 : 0; }
  void Reset() {
    gapSum_ = 0;
    gaps_ = 0;
  }

  std::int64_t Read(char* buf, std::int64_t max) override {
    const std::int64_t n = Inner().Read(buf, max);
    if (n > 0) lastRead_ = Now();
    return n;
  }
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override {
    if (lastRead_ > 0) {
      gapSum_ += Now() - lastRead_;
      ++gaps_;
    }
    return Inner().Write(buf, len, timeoutMs);
  }

 private:
  double lastRead_ = 0;
  double gapSum_ = 0;
  std::int64_t gaps_ = 0;
};

// libmodbus as the master on the simulator's pty; null when it cannot connect.
struct ModbusDeleter {
  void operator()(modbus_t* ctx) const {
    modbus_close(ctx);
    modbus_free(ctx);
  }
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusDeleter>;

ModbusContext ConnectLibmodbus(const std::string& path, int baud) {
  ModbusContext ctx(modbus_new_rtu(path.c_str(), baud, 'N', 8, 1));
  if (!ctx || modbus_set_slave(ctx.get(), 1) != 0 || modbus_connect(ctx.get()) != 0) return nullptr;
  modbus_set_response_timeout(ctx.get(), 1, 0);
  return ctx;
}

// The registers and sizes of the requests measured: a request is 8 bytes,
// a reply 5 plus two a register.
constexpr int kTemperature = 0x0028;
constexpr int kResistances = 0x067C;
constexpr int kPollBytes = 8 + 5 + 2 * 1;
constexpr int kWatchRowBytes = 8 + 5 + 2 * 2 + 8 + 5 + 2 * 4;

void BM_LibmodbusPoll(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  ModbusContext ctx = ConnectLibmodbus(server->Path(), baud);
  if (!ctx) return state.SkipWithError("libmodbus cannot open the pty");
  std::uint16_t value = 0;
  modbus_read_registers(ctx.get(), kTemperature, 1, &value);  // the first after an open, as for tavrin
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) failed += modbus_read_registers(ctx.get(), kTemperature, 1, &value) != 1;
  const double seconds = (Now() - start) / double(state.iterations());
  state.counters["failed"] = double(failed);
  Report(state, seconds, kPollBytes, 1, "poll", Role::Libmodbus);
}
BENCHMARK(BM_LibmodbusPoll)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TavrinPoll(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  RtuMaster::Settings s;
  s.device = QString::fromStdString(server->Path());
  s.baud = baud;
  auto meter = std::make_unique<GapMeter>(line::MakeLine(s.device));
  GapMeter& gaps = *meter;
  RtuMaster link(s, std::move(meter));
  if (!link.Open().ok()) return state.SkipWithError("cannot open the pty");
  const ByteArray frame = TemperatureFrame();
  const int length = modbus::ExpectedReplyLength(frame);
  // The first exchange on a freshly opened pty waits for the simulator to
  // notice its peer; it is no part of the polling rate.
  link.Transact(frame, length);
  gaps.Reset();
  std::int64_t failed = 0;
  allocations = 0;
  const double start = Now();
  for (auto _ : state) {
    counting = true;
    failed += link.Transact(frame, length).outcome != modbus::Outcome::Answered;
    counting = false;
  }
  const double seconds = (Now() - start) / double(state.iterations());
  state.counters["failed"] = double(failed);
  state.counters["allocs/req"] = double(allocations) / double(state.iterations());
  state.counters["gap_us"] = gaps.MeanGapUs();
  Report(state, seconds, kPollBytes, 1, "poll", Role::Tavrin);
}
BENCHMARK(BM_TavrinPoll)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

// A row of watch as libmodbus makes it: both temperatures, then both resistances.
void BM_LibmodbusWatch(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  ModbusContext ctx = ConnectLibmodbus(server->Path(), baud);
  if (!ctx) return state.SkipWithError("libmodbus cannot open the pty");
  std::uint16_t values[4] = {};
  modbus_read_registers(ctx.get(), kTemperature, 2, values);
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) {
    failed += modbus_read_registers(ctx.get(), kTemperature, 2, values) != 2;
    failed += modbus_read_registers(ctx.get(), kResistances, 4, values) != 4;
  }
  const double seconds = (Now() - start) / double(state.iterations());
  state.counters["failed"] = double(failed);
  Report(state, seconds, kWatchRowBytes, 2, "watch", Role::Libmodbus);
}
BENCHMARK(BM_LibmodbusWatch)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

// tavrin-cli watch in-process, rows back to back (--interval 1); the time per
// row from the first row printed to the last, so that the open is no part of it.
void BM_TavrinWatch(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const double strict = StrictSeconds(baud, kWatchRowBytes, 2);
  const int rows = std::max(20, static_cast<int>(1.0 / strict));
  const QStringList args = {"--port",
                            QString::fromStdString(server->Path()),
                            "--baud",
                            QString::number(baud),
                            "watch",
                            "--interval",
                            "1",
                            "--count",
                            QString::number(rows)};
  double sum = 0;
  std::int64_t failed = 0;
  for (auto _ : state) {
    double first = 0, last = 0;
    int printed = 0;
    CliIo io;
    io.out = [&](const QString&) {
      // The first line is the column heads.
      if (printed++ == 1) first = Now();
      last = Now();
    };
    io.err = [](const QString&) {};
    failed += RunCli(args, io) != kExitOk;
    if (printed != rows + 1) return state.SkipWithError("watch printed too few rows");
    const double perRow = (last - first) / double(rows - 1);
    state.SetIterationTime(perRow);
    sum += perRow;
  }
  state.counters["failed"] = double(failed);
  Report(state, sum / double(state.iterations()), kWatchRowBytes, 2, "watch", Role::Tavrin);
}
BENCHMARK(BM_TavrinWatch)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
  Report(state, seconds / double(polls), kPollBytes, 1, "poll", Role::Other);
}
BENCHMARK(BM_MbpollPoll)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One process per read: start, open, one exchange, close.
void RunProcesses(benchmark::State& state, const QString& program, const QStringList& args) {
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000)) p.kill();
    failed += p.exitCode() != 0;
  }
  state.counters["failed"] = double(failed);
  Report(state, (Now() - start) / double(state.iterations()), kPollBytes, 1, "process", Role::Other);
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
  const double start = Now();
  for (auto _ : state) failed += RunCli(args, io) != kExitOk;
  state.counters["failed"] = double(failed);
  Report(state, (Now() - start) / double(state.iterations()), kPollBytes, 1, "in-process", Role::Other);
}
BENCHMARK(BM_TavrinCliInProcess)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
