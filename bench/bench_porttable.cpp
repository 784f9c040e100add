// What pinned ports cost at start-up: the port table built as the window and
// the command line build it (the system's list, then the pins), then read as
// `tavrin-cli ports` reads it (every number, its device and its description).
// Each case runs with no pins and with 99 pins on ptys, so that the ratio of
// the two rows is what 99 pins add:
//
//  - BM_PortTable: the table alone, pins given by their /dev/pts path;
//  - BM_PortTableById: the same, each pin a link in a by-id directory that
//    holds a link to every pty (the stable names of real adapters);
//  - BM_CliPorts: `tavrin-cli ports --port N=PATH ...`, in-process;
//  - BM_CliPortsProcess: the same as a program, start-up included.

#include "cli/Commands.h"
#include "serial/PortTable.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <pty.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

constexpr int kMaxPins = 99;

// Ptys held open for the whole run, and a by-id style directory of links to them.
class Ptys {
 public:
  Ptys() {
    for (int i = 0; i < kMaxPins; ++i) {
      int master = -1, slave = -1;
      char name[128] = {};
      if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
      fds_.push_back(master);
      fds_.push_back(slave);
      const QString path = QString::fromLocal8Bit(name);
      paths_ << path;
      links_ << byId_.filePath(QStringLiteral("usb-Bench_Adapter_%1-if00-port0").arg(i));
      if (!QFile::link(path, links_.back())) return;
    }
    ok_ = byId_.isValid();
  }
  ~Ptys() {
    for (int fd : fds_) ::close(fd);
  }
  bool Ok() const { return ok_; }
  const QStringList& Paths() const { return paths_; }
  const QStringList& Links() const { return links_; }
  QString ById() const { return byId_.path(); }

 private:
  QTemporaryDir byId_;
  std::vector<int> fds_;
  QStringList paths_, links_;
  bool ok_ = false;
};

Ptys& SharedPtys() {
  static Ptys ptys;
  return ptys;
}

// Numbers from 2 up, so that the system's own devices keep number 1.
QList<PortPinArgument> PinsOn(const QStringList& paths, int count) {
  QList<PortPinArgument> pins;
  for (int i = 0; i < count; ++i) pins << PortPinArgument{true, i + 2, paths[i], QString()};
  return pins;
}

void ReadAll(const PortTable& table, benchmark::State& state) {
  qsizetype chars = 0;
  for (int n = 1; n <= PortTable::MaxPort; ++n)
    if (!table.DevicePath(n).isEmpty()) chars += table.Description(n).size();
  benchmark::DoNotOptimize(chars);
  state.counters["ports"] = double(chars > 0);
}

void TableCase(benchmark::State& state, bool byId) {
  Ptys& ptys = SharedPtys();
  if (!ptys.Ok()) return state.SkipWithError("cannot open 99 ptys");
  const int count = static_cast<int>(state.range(0));
  const QList<PortPinArgument> pins = PinsOn(byId ? ptys.Links() : ptys.Paths(), count);
  int listed = 0;
  for (auto _ : state) {
    PortTable table(PortTable::Naming::Listed);
    if (byId) table.SetByIdDirectory(ptys.ById());
    table.Refresh();
    table.Pin(pins);
    listed = 0;
    for (int n = 1; n <= PortTable::MaxPort; ++n) listed += !table.DevicePath(n).isEmpty();
    ReadAll(table, state);
  }
  state.counters["listed"] = listed;
}

void BM_PortTable(benchmark::State& state) { TableCase(state, false); }
BENCHMARK(BM_PortTable)->Arg(0)->Arg(kMaxPins)->Unit(benchmark::kMicrosecond);

void BM_PortTableById(benchmark::State& state) { TableCase(state, true); }
BENCHMARK(BM_PortTableById)->Arg(0)->Arg(kMaxPins)->Unit(benchmark::kMicrosecond);

QStringList PortsArguments(int count) {
  QStringList args{QStringLiteral("ports")};
  const Ptys& ptys = SharedPtys();
  for (int i = 0; i < count; ++i)
    args << QStringLiteral("--port") << QStringLiteral("%1=%2").arg(i + 2).arg(ptys.Paths()[i]);
  return args;
}

void BM_CliPorts(benchmark::State& state) {
  if (!SharedPtys().Ok()) return state.SkipWithError("cannot open 99 ptys");
  const QStringList args = PortsArguments(static_cast<int>(state.range(0)));
  qsizetype lines = 0;
  CliIo io;
  io.out = [&lines](const QString&) { ++lines; };
  io.err = [](const QString&) {};
  std::int64_t failed = 0;
  for (auto _ : state) {
    lines = 0;
    failed += RunCli(args, io) != kExitOk;
  }
  state.counters["lines"] = double(lines);
  state.counters["failed"] = double(failed);
}
BENCHMARK(BM_CliPorts)->Arg(0)->Arg(kMaxPins)->Unit(benchmark::kMicrosecond);

void BM_CliPortsProcess(benchmark::State& state) {
  if (!SharedPtys().Ok()) return state.SkipWithError("cannot open 99 ptys");
  const QStringList args = PortsArguments(static_cast<int>(state.range(0)));
  std::int64_t failed = 0;
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral(TAVRIN_CLI_PATH), args);
    if (!p.waitForFinished(5000)) p.kill();
    failed += p.exitCode() != 0;
  }
  state.counters["failed"] = double(failed);
}
BENCHMARK(BM_CliPortsProcess)->Arg(0)->Arg(kMaxPins)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
