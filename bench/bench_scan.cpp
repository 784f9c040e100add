// The bus scan and network polling, side by side in one run:
// - `tavrin-cli scan` of stations 1-247 (in-process) against the simulator
//   on a pty with one module, beside what the chosen waits add up to; and a
//   module answering 40 ms late, which must still be found at its station;
// - the window's scan (F6) as the tool wires it, beside the command line's,
//   with five modules answering;
// - polling one register over modbus-tcp:// and tcp:// against the
//   simulator's TCP server (no line time, no delay: it answers at once),
//   beside a libmodbus TCP loop and a raw socket loop, and beside the link
//   told a rate (--baud), which keeps the serial silences as before;
// - one live round of the bus view over ten modules on one pty, through the
//   window's line (BusScheduler, WindowBusLine, the live scheduler's prompt
//   exchanges, cComm, QtSerialLibrary), beside a strict line's time.

#include "bench/SimModules.h"
#include "bench/WindowRig.h"
#include "app/exchange/LiveScheduler.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/WindowExchange.h"
#include "bus/BusScheduler.h"
#include "bus/BusTable.h"
#include "cli/Commands.h"
#include "modbus/BusScan.h"
#include "modbus/Codec.h"
#include "modbus/MonitorSink.h"
#include "modbus/RtuMaster.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/LineTiming.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "sim/SimServer.h"
#include "tests/fakes/FakeExchangeWindow.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kModuleStation = 100;

std::uint16_t BaudCode(int baud) { return baud == 115200 ? 11 : 5; }

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::unique_ptr<sim::SimServer> StartModule(int baud, int delayMs) {
  sim::SimOptions o;
  o.replyDelayMs = delayMs;
  o.module.comm.baudCode = BaudCode(baud);
  o.module.comm.address = kModuleStation;
  auto server = std::make_unique<sim::SimServer>(o);
  if (server->Start().empty()) return nullptr;
  return server;
}

// What the scan's waits add up to for 247 stations on a pty: each station's
// wait from its request's first byte, and the silence before the next.
double ChosenWaitsSeconds(int baud) {
  line::Settings s;
  s.baud = baud;
  const double wait = double(modbus::ScanWaitNanos(s, 0)) / 1e9;
  const double gap = line::InterFrameGapMicros(s) / 1e6;
  return 247 * wait + 246 * gap + modbus::kTailListenMs / 1e3;
}

void Scan(benchmark::State& state, int delayMs) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud, delayMs);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const QStringList args = {"--port", QString::fromStdString(server->Path()), "--baud", QString::number(baud), "scan"};
  QStringList out;
  CliIo io;
  io.out = [&out](const QString& line) { out << line; };
  io.err = [](const QString&) {};
  double seconds = 0;
  for (auto _ : state) {
    out.clear();
    const double start = Now();
    const int exit = RunCli(args, io);
    seconds += Now() - start;
    if (exit != kExitOk || out.size() != 1 || !out[0].startsWith(QStringLiteral("station=%1 id=").arg(kModuleStation)))
      return state.SkipWithError(("not found at its station: " + out.join(QLatin1Char('|'))).toStdString().c_str());
  }
  seconds /= double(state.iterations());
  state.counters["scan_s"] = seconds;
  state.counters["waits_s"] = ChosenWaitsSeconds(baud);
  state.counters["x_waits"] = seconds / ChosenWaitsSeconds(baud);
}

void BM_CliScan(benchmark::State& state) { Scan(state, 0); }
BENCHMARK(BM_CliScan)->Arg(9600)->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CliScanLateModule(benchmark::State& state) { Scan(state, 40); }
BENCHMARK(BM_CliScanLateModule)->Arg(9600)->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- the window's scan beside the command line's, 5 modules answering

constexpr int kFiveStations[] = {10, 50, 100, 150, 200};

std::unique_ptr<sim::SimServer> StartBus(int baud) {
  sim::SimOptions o;
  o.module.comm.baudCode = BaudCode(baud);
  o.module.comm.address = kFiveStations[0];
  for (std::size_t i = 1; i < std::size(kFiveStations); ++i) {
    sim::ModuleOptions m = o.module;
    m.comm.address = static_cast<std::uint16_t>(kFiveStations[i]);
    m.hardwareId = static_cast<std::uint16_t>(0x1000 + i);
    o.more.push_back(m);
  }
  auto server = std::make_unique<sim::SimServer>(o);
  if (server->Start().empty()) return nullptr;
  return server;
}

// Seconds of the command line's scan of the bus in this run, by rate.
std::map<int, double>& CliBusSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

void BM_CliScanFiveModules(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartBus(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const QStringList args = {"--port", QString::fromStdString(server->Path()), "--baud", QString::number(baud), "scan"};
  QStringList out;
  CliIo io;
  io.out = [&out](const QString& line) { out << line; };
  io.err = [](const QString&) {};
  double seconds = 0;
  for (auto _ : state) {
    out.clear();
    const double start = Now();
    RunCli(args, io);
    seconds += Now() - start;
    if (out.size() != int(std::size(kFiveStations))) return state.SkipWithError("not five modules found");
  }
  CliBusSeconds()[baud] = seconds / double(state.iterations());
  state.counters["scan_s"] = CliBusSeconds()[baud];
}
BENCHMARK(BM_CliScanFiveModules)->Arg(9600)->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);


// The window's F6 through that rig, beside the command line's scan.
void BM_WindowScanFiveModules(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartBus(baud);
  if (!server) return state.SkipWithError("no pty for the simulator");
  WindowRig rig(server->Path());
  if (!rig.Open(baud)) return state.SkipWithError("cannot open the pty");
  LiveScheduler& live = rig.live;
  double seconds = 0;
  for (auto _ : state) {
    int found = -1;
    QEventLoop loop;
    QObject::connect(&live, &LiveScheduler::ScanEnded, &loop, [&](int modules) {
      found = modules;
      loop.quit();
    });
    const double start = Now();
    live.StartScan();
    loop.exec();
    seconds += Now() - start;
    if (found != int(std::size(kFiveStations))) return state.SkipWithError("not five modules found");
  }
  seconds /= double(state.iterations());
  state.counters["scan_s"] = seconds;
  if (const auto it = CliBusSeconds().find(baud); it != CliBusSeconds().end())
    state.counters["x_cli"] = seconds / it->second;
}
BENCHMARK(BM_WindowScanFiveModules)
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- network polling

std::unique_ptr<sim::SimServer> StartTcpModule(bool modbusTcp) {
  sim::SimOptions o;
  o.emulateLineTime = false;
  auto server = std::make_unique<sim::SimServer>(o);
  if (!server->StartTcp("127.0.0.1", 0, modbusTcp)) return nullptr;
  return server;
}

std::uint16_t PortOf(const std::string& url) {
  return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// Seconds per request of each loop in this run, by name.
std::map<std::string, double>& Baseline() {
  static std::map<std::string, double> seconds;
  return seconds;
}

const ByteArray& Request() {
  static const ByteArray frame = FrameRequest(QStringLiteral("01 03 00 28 00 01")).bytes;
  return frame;
}

void TavrinPoll(benchmark::State& state, bool modbusTcp, bool baudNamed, const char* baseline) {
  auto server = StartTcpModule(modbusTcp);
  if (!server) return state.SkipWithError("no TCP server");
  RtuMaster::Settings s;
  s.device = QString::fromStdString(server->Path());
  s.baudNamed = baudNamed;  // 9600: the silences of a serial line behind the server
  RtuMaster link(s);
  if (!link.Open().ok()) return state.SkipWithError("cannot connect");
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) failed += link.Transact(Request(), 7).outcome != modbus::Outcome::Answered;
  const double per = (Now() - start) / double(state.iterations());
  state.counters["ms/req"] = per * 1e3;
  state.counters["failed"] = double(failed);
  if (const auto it = Baseline().find(baseline); it != Baseline().end())
    state.counters["x_baseline"] = per / it->second;
}

void BM_LibmodbusTcpPoll(benchmark::State& state) {
  auto server = StartTcpModule(true);
  if (!server) return state.SkipWithError("no TCP server");
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", PortOf(server->Path()));
  if (!ctx || modbus_connect(ctx) != 0) return state.SkipWithError("libmodbus cannot connect");
  modbus_set_slave(ctx, 1);
  std::uint16_t value = 0;
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) failed += modbus_read_registers(ctx, 0x28, 1, &value) != 1;
  const double per = (Now() - start) / double(state.iterations());
  Baseline()["libmodbus"] = per;
  state.counters["ms/req"] = per * 1e3;
  state.counters["failed"] = double(failed);
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_LibmodbusTcpPoll)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TavrinModbusTcpPoll(benchmark::State& state) { TavrinPoll(state, true, false, "libmodbus"); }
BENCHMARK(BM_TavrinModbusTcpPoll)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TavrinModbusTcpPollBaudNamed(benchmark::State& state) { TavrinPoll(state, true, true, "libmodbus"); }
BENCHMARK(BM_TavrinModbusTcpPollBaudNamed)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RawSocketPoll(benchmark::State& state) {
  auto server = StartTcpModule(false);
  if (!server) return state.SkipWithError("no TCP server");
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(PortOf(server->Path()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    return state.SkipWithError("cannot connect");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::int64_t failed = 0;
  const double start = Now();
  for (auto _ : state) {
    if (::write(fd, Request().data(), Request().size()) != ssize_t(Request().size())) ++failed;
    std::uint8_t reply[7];
    std::size_t got = 0;
    while (got < sizeof reply) {
      const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
      if (n <= 0) break;
      got += std::size_t(n);
    }
    failed += got != sizeof reply;
  }
  const double per = (Now() - start) / double(state.iterations());
  Baseline()["raw"] = per;
  state.counters["ms/req"] = per * 1e3;
  state.counters["failed"] = double(failed);
  ::close(fd);
}
BENCHMARK(BM_RawSocketPoll)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TavrinTcpPoll(benchmark::State& state) { TavrinPoll(state, false, false, "raw"); }
BENCHMARK(BM_TavrinTcpPoll)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TavrinTcpPollBaudNamed(benchmark::State& state) { TavrinPoll(state, false, true, "raw"); }
BENCHMARK(BM_TavrinTcpPollBaudNamed)->UseRealTime()->Unit(benchmark::kMicrosecond);

// --- the bus view's live round: 10 stations x 2 requests on the window's line

constexpr int kBusModules = 10;

// A strict line's time for a live round: each exchange's request and reply
// at the line's byte time, the module's 3.5-character silence before it
// answers (the simulator keeps it) and the master's before its next request.
double StrictRoundSeconds(int baud) {
  line::Settings s;
  s.baud = baud;
  double seconds = 0;
  for (const bus::BusScheduler::Step& step : bus::BusScheduler::LiveSteps()) {
    InputSnapshot in;
    in.Slaveaddr = QStringLiteral("1");
    in.temp_float = true;
    in.float_R = true;
    const ByteArray frame =
        FrameRequest(BuildRequest(*FindCommand(QString::fromLatin1(step.button)), in).request.text).bytes;
    const int chars = static_cast<int>(frame.size()) + modbus::ExpectedReplyLength(frame);
    seconds += line::LineTimeSeconds(baud, line::BitsPerChar(s), chars) + 2 * line::InterFrameGapMicros(s) / 1e6;
  }
  return seconds * kBusModules;
}

void BM_BusViewRound(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModules(baud, kBusModules);
  if (!server) return state.SkipWithError("no pty for the simulator");
  WindowRig rig(server->Path());
  if (!rig.Open(baud)) return state.SkipWithError("cannot open the pty");
  rig.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  WindowBusLine line(rig.live, rig.exchange);
  bus::BusTable table;
  std::vector<int> stations;
  for (int n = 1; n <= kBusModules; ++n) stations.push_back(n);
  table.SetStations(stations);
  bus::BusScheduler rounds(table, line, rig.timers, rig.ticks);
  double seconds = 0;
  for (auto _ : state) {
    QEventLoop loop;
    const QMetaObject::Connection ended =
        QObject::connect(&rounds, &bus::BusScheduler::RoundEnded, &loop, &QEventLoop::quit);
    const double start = Now();
    rounds.SetLive(true);
    loop.exec();
    seconds += Now() - start;
    rounds.SetLive(false);
    QObject::disconnect(ended);
    for (int i = 0; i < table.RowCount(); ++i)
      if (table.RowAt(i).status != bus::RowStatus::Ok) return state.SkipWithError("a station did not answer");
  }
  seconds /= double(state.iterations());
  const double strict = StrictRoundSeconds(baud);
  state.counters["round_ms"] = seconds * 1e3;
  state.counters["strict_ms"] = strict * 1e3;
  state.counters["x_strict"] = seconds / strict;
}
BENCHMARK(BM_BusViewRound)->Arg(9600)->Arg(115200)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
