// The fair line: the main window's rounds at a 1 s interval while the bus
// view's live rounds run over all 247 stations (ten modules on one pty
// against the simulator, the other stations silent, each costing the bus
// view its 100 ms time-out), as the window wires them (LiveScheduler,
// WindowBusLine, BusScheduler, cComm, QtSerialLibrary). How late each main
// round starts after its due time, beside one exchange of a silent station,
// and how many bus requests went meanwhile.

#include "bench/SimModules.h"
#include "bench/WindowRig.h"
#include "app/exchange/LiveScheduler.h"
#include "app/busview/WindowBusLine.h"
#include "app/exchange/WindowExchange.h"
#include "bus/BusScheduler.h"
#include "bus/BusTable.h"
#include "modbus/MonitorSink.h"
#include "modbus/Protocol.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/LineTiming.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "sim/SimServer.h"
#include "tests/fakes/FakeExchangeWindow.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kModules = 10;
constexpr int kIntervalMs = 1000;
constexpr int kRunMs = 12000;


void BM_MainRoundsBesideTheBusView(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModules(baud, kModules);
  if (!server) return state.SkipWithError("no pty for the simulator");
  WindowRig rig(server->Path());
  if (rig.comm.OpenComm(1, baud, 0, 0) != 0) return state.SkipWithError("cannot open the pty");
  rig.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  WindowBusLine line(rig.live, rig.exchange);
  bus::BusTable table;
  std::vector<int> stations;
  for (int n = modbus::kFirstStation; n <= modbus::kLastStation; ++n) stations.push_back(n);
  table.SetStations(stations);
  bus::BusScheduler busRounds(table, line, rig.timers, rig.ticks);
  int busRequests = 0;
  QObject::connect(&busRounds, &bus::BusScheduler::RowChanged, [&] { ++busRequests; });

  // Ms since the main rounds were switched on: when each began and ended.
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> ends;
  std::int64_t lateMax = 0;
  double lateSum = 0;
  for (auto _ : state) {
    starts.clear();
    ends.clear();
    busRequests = 0;
    busRounds.SetLive(true);
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();  // the bus view's rounds are under way
    const QDateTime on = QDateTime::currentDateTime();
    const QMetaObject::Connection done =
        QObject::connect(&rig.live, &LiveScheduler::RoundDone, [&](const Round& round) {
          starts.push_back(on.msecsTo(round.at));
          ends.push_back(on.msecsTo(QDateTime::currentDateTime()));
        });
    rig.live.SetIntervalMs(kIntervalMs);
    rig.live.SetContinuous(true);
    QEventLoop loop;
    QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
    loop.exec();
    rig.live.SetContinuous(false);
    busRounds.SetLive(false);
    QObject::disconnect(done);
  }
  // A round is due an interval after the last began, or when the last ended
  // if it took longer (the buttons' settle makes two exchanges about 1 s).
  std::int64_t due = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::int64_t late = std::max<std::int64_t>(0, starts[i] - due);
    lateMax = std::max(lateMax, late);
    lateSum += double(late);
    due = std::max(starts[i] + kIntervalMs, ends[i]);
  }
  line::Settings s;
  s.baud = baud;
  // One exchange of a silent station as the prompt master runs it: the
  // silence before the request, the request on the line, its time-out, each
  // wait a tick's slack longer.
  const double exchangeMs = line::InterFrameGapMs(s) + line::LineTimeMs(s, 8) + bus::BusScheduler::kDefaultTimeoutMs +
                            2 * CommMaster::kTickSlackMs;
  state.counters["main_rounds"] = double(starts.size());
  state.counters["late_max_ms"] = double(lateMax);
  state.counters["late_mean_ms"] = starts.empty() ? 0 : lateSum / double(starts.size());
  state.counters["one_exchange_ms"] = exchangeMs;
  state.counters["x_exchange"] = double(lateMax) / exchangeMs;
  state.counters["bus_requests"] = busRequests;
}
BENCHMARK(BM_MainRoundsBesideTheBusView)
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
