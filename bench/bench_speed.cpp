// Where a full bus feels the tool's speed, as whole processes against the
// simulator (tavrin-sim), each figure beside the strict line's time or a bare
// loop of the same run; with BENCH_CLI_BEFORE naming an older tavrin-cli, the
// same measures with it, side by side (x_before: this build's time over it):
//
// - scan 1-247 with every station answering, at 9600 and 115200, with the
//   simulator's replies whole at their end (as through an adapter's latency
//   timer) and paced byte by byte; and one module among 247 (station 100),
//   and one answering 40 ms late, which must be found at its station;
// - 247 reads of the ID over tcp:// and modbus-tcp:// beside a bare loop (this
//   program run again as a process, plain sockets) over the same server, the
//   quickest of 15 runs each; per request from the difference to a run of one
//   station, so that starting a process (Qt's libraries) is not counted as a
//   request's; and in process, the master beside a socket loop in turns;
// - commissioning on `tavrin-sim --bench 3 --restart-ms 300` (each module
//   leaving 3 s after its restart, the next a second later): per module, the
//   time from being found to its last reading beside its line work and the
//   simulated restart, read from the simulator's log; and the run's whole time;
// - wake-ups: the voluntary context switches of the thread running the
//   window's line during a bus-view round over 247 stations (in process, on a
//   pty, the window's timers, cComm and QtSerialLibrary), per exchange.
//
// BENCH_CLI and BENCH_SIM name other binaries than this build's.

#include "bench/WindowRig.h"
#include "app/exchange/LiveScheduler.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/WindowExchange.h"
#include "bus/BusScheduler.h"
#include "bus/BusTable.h"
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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QString Tool(const char* env, const char* built) {
  const QByteArray v = qgetenv(env);
  return v.isEmpty() ? QString::fromLatin1(built) : QString::fromLocal8Bit(v);
}
QString Sim() { return Tool("BENCH_SIM", TAVRIN_SIM_PATH); }
QString Cli(bool before) {
  return before ? QString::fromLocal8Bit(qgetenv("BENCH_CLI_BEFORE")) : Tool("BENCH_CLI", TAVRIN_CLI_PATH);
}

// Seconds of this build's run of a measure, by name, for x_before.
std::map<std::string, double>& AfterSeconds() {
  static std::map<std::string, double> s;
  return s;
}
void Compare(benchmark::State& state, const std::string& key, bool before, double seconds) {
  if (!before) {
    AfterSeconds()[key] = seconds;
  } else if (const auto it = AfterSeconds().find(key); it != AfterSeconds().end()) {
    state.counters["x_before"] = it->second / seconds;
  }
}

// tavrin-sim as a process, on a pty reached through a link, or on TCP.
class SimProcess {
 public:
  bool Start(QStringList args, bool keepLog = false) {
    link_ = dir_.filePath(QStringLiteral("line"));
    if (!keepLog) process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    if (!args.contains(QStringLiteral("--tcp"))) args << QStringLiteral("--link") << link_;
    process_.start(Sim(), args);
    if (!process_.waitForStarted(3000)) return false;
    for (int i = 0; i < 300; ++i) {
      if (args.contains(QStringLiteral("--tcp")) ? Listening() : QFileInfo::exists(link_)) return true;
      QThread::msleep(10);
    }
    return false;
  }
  void Tcp(std::uint16_t port) { port_ = port; }
  QString Link() const { return link_; }
  // Stops it and returns what it logged.
  QString Stop() {
    process_.terminate();
    process_.waitForFinished(5000);
    return QString::fromUtf8(process_.readAllStandardOutput());
  }
  ~SimProcess() {
    if (process_.state() != QProcess::NotRunning) Stop();
  }

 private:
  bool Listening() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
  }
  QTemporaryDir dir_;
  QString link_;
  QProcess process_;
  std::uint16_t port_ = 0;
};

struct CliRun {
  int exit = -1;
  double seconds = 0;
  QStringList out;
};
CliRun RunCli(bool before, const QStringList& args, int timeoutMs = 120000) {
  CliRun r;
  QProcess p;
  p.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(Cli(before), args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.seconds = double(t.nsecsElapsed()) / 1e9;
  r.exit = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return r;
}

line::Settings At(int baud) {
  line::Settings s;
  s.baud = baud;
  return s;
}
// A strict line for one exchange: both frames and two 3.5-character silences.
double StrictSeconds(int baud, int chars) {
  const line::Settings s = At(baud);
  return double(line::LineTimeNanos(s, chars)) / 1e9 + 2 * line::InterFrameGapMicros(s) / 1e6;
}

// --- the scans

enum Delivery { kAtEnd = 0, kPaced = 1 };
const char* DeliveryName(int d) { return d == kPaced ? "paced" : "end"; }

void ScanAllAnswering(benchmark::State& state, bool before) {
  const int baud = int(state.range(0));
  const int delivery = int(state.range(1));
  SimProcess sim;
  if (!sim.Start({"--modules", "247", "--baud", QString::number(baud), "--delivery", DeliveryName(delivery)}))
    return state.SkipWithError("no simulator");
  CliRun r;
  for (auto _ : state) r = RunCli(before, {"--port", sim.Link(), "--baud", QString::number(baud), "scan"});
  if (r.out.size() != 247) return state.SkipWithError(("found " + std::to_string(r.out.size())).c_str());
  const double strict = 247 * StrictSeconds(baud, 8 + 7);
  state.counters["scan_s"] = r.seconds;
  state.counters["strict_s"] = strict;
  state.counters["x_strict"] = r.seconds / strict;
  Compare(state, "all" + std::to_string(baud) + DeliveryName(delivery), before, r.seconds);
}

void ScanOneModule(benchmark::State& state, bool before) {
  const int baud = int(state.range(0));
  const int delivery = int(state.range(1));
  const int delayMs = int(state.range(2));
  SimProcess sim;
  if (!sim.Start({"--address", "100", "--baud", QString::number(baud), "--delivery", DeliveryName(delivery), "--delay",
                  QString::number(delayMs)}))
    return state.SkipWithError("no simulator");
  CliRun r;
  for (auto _ : state) r = RunCli(before, {"--port", sim.Link(), "--baud", QString::number(baud), "scan"});
  if (r.out.size() != 1 || !r.out[0].startsWith(QStringLiteral("station=100 ")))
    return state.SkipWithError(("not found at its station: " + r.out.join('|')).toStdString().c_str());
  state.counters["scan_s"] = r.seconds;
  Compare(state, "one" + std::to_string(baud) + DeliveryName(delivery) + std::to_string(delayMs), before, r.seconds);
}

// --- network lines, whole processes

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::uint16_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// The bare loop: the ID of stations 1 to `stations`, one request at a time, plain
// blocking sockets; RTU frames or MBAP ADUs. Returns the answers.
int BareLoop(std::uint16_t port, bool modbusTcp, int stations) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 0;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int answers = 0;
  for (int station = 1; station <= stations; ++station) {
    std::uint8_t frame[12];
    std::size_t n = 0;
    std::size_t want = 0;
    if (modbusTcp) {
      const std::uint8_t adu[] = {0, std::uint8_t(station), 0, 0, 0, 6, std::uint8_t(station), 3, 0, 0x21, 0, 1};
      std::copy(std::begin(adu), std::end(adu), frame);
      n = sizeof adu;
      want = 6 + 1 + 4;
    } else {
      const std::uint8_t rtu[] = {std::uint8_t(station), 3, 0, 0x21, 0, 1};
      std::copy(std::begin(rtu), std::end(rtu), frame);
      const std::uint16_t crc = Crc(frame, 6);
      frame[6] = std::uint8_t(crc & 0xFF);
      frame[7] = std::uint8_t(crc >> 8);
      n = 8;
      want = 7;
    }
    if (::write(fd, frame, n) != ssize_t(n)) break;
    std::uint8_t reply[16];
    std::size_t got = 0;
    while (got < want) {
      const ssize_t k = ::read(fd, reply + got, want - got);
      if (k <= 0) break;
      got += std::size_t(k);
    }
    answers += got == want;
  }
  ::close(fd);
  return answers;
}

constexpr int kNetworkRounds = 15;

void NetworkProcess(benchmark::State& state, bool before) {
  const bool modbusTcp = state.range(0) != 0;
  const std::uint16_t port = FreePort();
  SimProcess sim;
  sim.Tcp(port);
  QStringList args{"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--modules", "247", "--no-line-time"};
  if (modbusTcp) args << QStringLiteral("--modbus-tcp");
  if (!sim.Start(args)) return state.SkipWithError("no simulator");
  const QString url = QStringLiteral("%1://127.0.0.1:%2").arg(modbusTcp ? "modbus-tcp" : "tcp").arg(port);
  // The bare loop, as a process too, taking turns with the tool's: a few
  // milliseconds each, so the quickest of several of each is compared. A
  // run of one station too, so that what a request costs is told apart from
  // what starting the process costs.
  const auto bareRun = [&](int stations) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(),
            {"--bare-loop", QString::number(port), modbusTcp ? QStringLiteral("1") : QStringLiteral("0"),
             QString::number(stations)});
    p.waitForFinished(60000);
    return p.exitCode() == stations ? double(t.nsecsElapsed()) / 1e9 : -1.0;
  };
  const auto toolRun = [&](int stations) {
    const CliRun r = RunCli(before, {"--port", url, "--station",
                                     stations == 1 ? QStringLiteral("1") : QStringLiteral("1-247"), "read", "id"});
    // The ID alone for one station; "station N" and the ID for each of a list.
    return r.exit == 0 && r.out.size() == (stations == 1 ? 1 : 2 * stations) ? r.seconds : -1.0;
  };
  double bare = 1e9, bareOne = 1e9, tool = 1e9, toolOne = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < kNetworkRounds; ++round) {
      const double b = bareRun(247), b1 = bareRun(1), t = toolRun(247), t1 = toolRun(1);
      if (b < 0 || b1 < 0) return state.SkipWithError("the bare loop missed answers");
      if (t < 0 || t1 < 0) return state.SkipWithError("tavrin-cli missed answers");
      bare = std::min(bare, b), bareOne = std::min(bareOne, b1), tool = std::min(tool, t),
      toolOne = std::min(toolOne, t1);
    }
  }
  const double perRequest = (tool - toolOne) / 246, barePerRequest = (bare - bareOne) / 246;
  state.counters["process_ms"] = tool * 1e3;
  state.counters["bare_process_ms"] = bare * 1e3;
  state.counters["x_bare_process"] = tool / bare;
  state.counters["ms/req"] = perRequest * 1e3;
  state.counters["bare_ms/req"] = barePerRequest * 1e3;
  state.counters["x_bare"] = perRequest / barePerRequest;
  Compare(state, std::string("net") + (modbusTcp ? "m" : "t"), before, perRequest);
}

// The same in process: this build's master over the simulator's TCP server
// beside a plain socket loop on a second connection to it, in blocks taking
// turns, the quickest block of each compared.
void BM_NetworkInProcess(benchmark::State& state) {
  const bool modbusTcp = state.range(0) != 0;
  sim::SimOptions o;
  o.emulateLineTime = false;
  sim::SimServer server(o);
  if (!server.StartTcp("127.0.0.1", 0, modbusTcp)) return state.SkipWithError("no TCP server");
  const std::string url = server.Path();
  const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  RtuMaster::Settings settings;
  settings.device = QString::fromStdString(url);
  RtuMaster link(settings);
  if (!link.Open().ok()) return state.SkipWithError("cannot connect");
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return state.SkipWithError("no socket");
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::uint8_t rtu[8] = {1, 3, 0, 0x21, 0, 1, 0, 0};
  const std::uint16_t crc = Crc(rtu, 6);
  rtu[6] = std::uint8_t(crc & 0xFF);
  rtu[7] = std::uint8_t(crc >> 8);
  const ByteArray frame(rtu, rtu + 8);
  const std::uint8_t adu[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0x21, 0, 1};
  const auto raw = [&] {
    if (modbusTcp ? ::write(fd, adu, sizeof adu) != ssize_t(sizeof adu) : ::write(fd, rtu, 8) != 8) return false;
    std::uint8_t reply[16];
    const std::size_t want = modbusTcp ? 11 : 7;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t k = ::read(fd, reply + got, want - got);
      if (k <= 0) return false;
      got += std::size_t(k);
    }
    return true;
  };
  constexpr int kBlock = 200;
  double bare = 1e9, tool = 1e9;
  long failed = 0;
  for (auto _ : state) {
    for (int round = 0; round < 20; ++round) {
      QElapsedTimer t;
      t.start();
      for (int i = 0; i < kBlock; ++i) failed += !raw();
      bare = std::min(bare, double(t.nsecsElapsed()) / 1e9 / kBlock);
      t.restart();
      for (int i = 0; i < kBlock; ++i) failed += link.Transact(frame, 7).outcome != modbus::Outcome::Answered;
      tool = std::min(tool, double(t.nsecsElapsed()) / 1e9 / kBlock);
    }
  }
  ::close(fd);
  state.counters["us/req"] = tool * 1e6;
  state.counters["bare_us/req"] = bare * 1e6;
  state.counters["x_bare"] = tool / bare;
  state.counters["failed"] = double(failed);
}
BENCHMARK(BM_NetworkInProcess)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("modbus_tcp")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- commissioning

const char* kProfile = R"({
  "module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
  "CH1": {"sensor-type": "PT100", "enable": "使能", "b-value": 3950},
  "CH2": {"sensor-type": "NTC负温系数", "k-value": 10000, "line-loss": -2.5},
  "addresses": {"first": 11, "step": 1},
  "checks": {"CH1": {"temperature": 25.0, "tolerance": 0.2}}
})";
constexpr int kRestartMs = 300;

struct ModuleSpan {
  double foundMs = -1, restartMs = -1, backMs = -1, endMs = -1;
  double lineMs = 0;  // the answered exchanges from found to end, on a strict line
};

// Each module of the bench from the simulator's log: "HH:MM:SS.mmm rx HEX",
// "... tx HEX", "... -- restart: now 19200 8E1, ...", "... -- bench: ... left".
std::vector<ModuleSpan> Spans(const QString& log) {
  std::vector<ModuleSpan> spans;
  const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QRegularExpression stamp(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d) (.*)$"));
  const QRegularExpression rate(QStringLiteral("restart: now (\\d+) 8([NOE])"));
  int baud = 9600;
  bool odd = false;
  ModuleSpan cur;
  int afterBack = -1;  // answered exchanges since the module was back
  QString pendingRx;
  double pendingAt = 0;
  for (const QString& l : lines) {
    const auto m = stamp.match(l);
    if (!m.hasMatch()) continue;
    const double at = ((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 1000.0 +
                      m.captured(4).toInt();
    const QString text = m.captured(5);
    if (text.startsWith(QLatin1String("rx "))) {
      pendingRx = text.mid(3);
      pendingAt = at;
      continue;
    }
    if (text.startsWith(QLatin1String("tx ")) && !pendingRx.isEmpty()) {
      const int chars = int(pendingRx.split(' ', Qt::SkipEmptyParts).size() + text.mid(3).split(' ').size());
      line::Settings s = At(baud);
      if (odd) s.parity = line::Parity::Even;
      const double ms = double(line::LineTimeNanos(s, chars)) / 1e6 + 2 * line::InterFrameGapMicros(s) / 1e3;
      if (cur.foundMs < 0) cur.foundMs = pendingAt;
      if (cur.endMs < 0) cur.lineMs += ms;
      if (cur.restartMs >= 0 && cur.backMs < 0) {
        cur.backMs = at;
        afterBack = 0;
      } else if (afterBack >= 0 && cur.endMs < 0 && ++afterBack == 2) {
        cur.endMs = at;
      }
      pendingRx.clear();
      continue;
    }
    pendingRx.clear();
    if (const auto r = rate.match(text); r.hasMatch()) {
      cur.restartMs = at;
      baud = r.captured(1).toInt();
      odd = r.captured(2) != QLatin1String("N");
    } else if (text.contains(QLatin1String("left the line"))) {
      spans.push_back(cur);
      cur = ModuleSpan{};
      afterBack = -1;
      baud = 9600;
      odd = false;
    }
  }
  return spans;
}

void Commissioning(benchmark::State& state, bool before) {
  QTemporaryDir dir;
  const QString profile = dir.filePath(QStringLiteral("p.json"));
  const QString report = dir.filePath(QStringLiteral("r.csv"));
  QFile f(profile);
  if (!f.open(QIODevice::WriteOnly) || f.write(kProfile) < 0) return state.SkipWithError("no profile");
  f.close();
  SimProcess sim;
  if (!sim.Start({"--bench", "3", "--restart-ms", QString::number(kRestartMs)}, true))
    return state.SkipWithError("no simulator");
  CliRun r;
  for (auto _ : state)
    r = RunCli(before, {"--port", sim.Link(), "commission", profile, "--report", report, "--count", "3"}, 180000);
  const std::vector<ModuleSpan> spans = Spans(sim.Stop());
  if (r.out.size() != 3 || spans.size() < 2) return state.SkipWithError("not three modules commissioned");
  double span = 0, line = 0, back = 0;
  for (std::size_t i = 0; i < 2; ++i) {  // the third leaves after the run has ended
    span += spans[i].endMs - spans[i].foundMs;
    line += spans[i].lineMs;
    back += spans[i].backMs - spans[i].restartMs;
  }
  span /= 2, line /= 2, back /= 2;
  state.counters["run_s"] = r.seconds;
  state.counters["module_ms"] = span;
  state.counters["line_ms"] = line;
  state.counters["restart_ms"] = kRestartMs;
  state.counters["back_ms"] = back;  // from the restart to its first answer at the new settings
  state.counters["x_budget"] = span / (line + kRestartMs);
  // This build's report says it too.
  QFile csv(report);
  if (!before && csv.open(QIODevice::ReadOnly)) {
    const QStringList rows = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    if (rows.size() > 1 && rows[0].endsWith(QLatin1String(",duration_ms")))
      state.counters["report_ms"] = rows[1].section(',', -1).toDouble();
  }
  Compare(state, "commission", before, r.seconds);
}

// --- wake-ups of the window's line, in process


long ContextSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

void BM_BusRoundWakeups(benchmark::State& state) {
  const int baud = int(state.range(0));
  sim::SimOptions o;
  o.module.comm.baudCode = baud == 115200 ? 11 : 5;
  o.module.comm.address = 1;
  for (int i = 1; i < 247; ++i) {
    sim::ModuleOptions m = o.module;
    m.comm.address = static_cast<std::uint16_t>(i + 1);
    m.hardwareId = static_cast<std::uint16_t>(0x1000 + i);
    o.more.push_back(m);
  }
  sim::SimServer server(o);
  if (server.Start().empty()) return state.SkipWithError("no pty");
  WindowRig rig(server.Path());
  if (rig.comm.OpenComm(1, baud, 0, 0) != 0) return state.SkipWithError("cannot open the pty");
  rig.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  WindowBusLine busLine(rig.live, rig.exchange);
  bus::BusTable table;
  std::vector<int> stations;
  for (int n = 1; n <= 247; ++n) stations.push_back(n);
  table.SetStations(stations);
  bus::BusScheduler rounds(table, busLine, rig.timers, rig.ticks);
  long switches = 0;
  double seconds = 0;
  for (auto _ : state) {
    QEventLoop loop;
    const QMetaObject::Connection ended =
        QObject::connect(&rounds, &bus::BusScheduler::RoundEnded, &loop, &QEventLoop::quit);
    const long before = ContextSwitches();
    QElapsedTimer t;
    t.start();
    rounds.SetLive(true);
    loop.exec();
    seconds += double(t.nsecsElapsed()) / 1e9;
    switches += ContextSwitches() - before;
    rounds.SetLive(false);
    QObject::disconnect(ended);
  }
  const double exchanges = double(state.iterations()) * 247 * double(bus::BusScheduler::LiveSteps().size());
  state.counters["wakeups/exchange"] = double(switches) / exchanges;
  state.counters["wakeups/s"] = double(switches) / seconds;
  state.counters["round_s"] = seconds / double(state.iterations());
}
BENCHMARK(BM_BusRoundWakeups)->Arg(9600)->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void RegisterMeasures(bool before) {
  const std::string who = before ? "/before" : "/after";
  for (const auto& [name, fn] : std::vector<std::pair<std::string, void (*)(benchmark::State&, bool)>>{
           {"BM_ScanAllAnswering", ScanAllAnswering}}) {
    auto* b =
        benchmark::RegisterBenchmark((name + who).c_str(), [fn = fn, before](benchmark::State& s) { fn(s, before); });
    for (const int baud : {9600, 115200})
      for (const int d : {kAtEnd, kPaced}) b->Args({baud, d});
    b->ArgNames({"baud", "paced"})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  auto* one = benchmark::RegisterBenchmark(("BM_ScanOneModule" + who).c_str(),
                                           [before](benchmark::State& s) { ScanOneModule(s, before); });
  for (const int baud : {9600, 115200})
    for (const int d : {kAtEnd, kPaced})
      for (const int delay : {0, 40}) one->Args({baud, d, delay});
  one->ArgNames({"baud", "paced", "late_ms"})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_NetworkProcess" + who).c_str(),
                               [before](benchmark::State& s) { NetworkProcess(s, before); })
      ->Arg(0)
      ->Arg(1)
      ->ArgName("modbus_tcp")
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("BM_Commissioning" + who).c_str(),
                               [before](benchmark::State& s) { Commissioning(s, before); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--bare-loop")
    return BareLoop(static_cast<std::uint16_t>(std::atoi(argv[2])), std::string(argv[3]) == "1", std::atoi(argv[4]));
  QCoreApplication app(argc, argv);
  RegisterMeasures(false);
  if (!qgetenv("BENCH_CLI_BEFORE").isEmpty()) RegisterMeasures(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
