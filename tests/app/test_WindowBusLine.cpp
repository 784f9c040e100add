// The bus view's rounds on the window's line, on the virtual clock: the bus
// scheduler through WindowBusLine and the live scheduler into the real
// exchange, cycle and cComm over the fake serial library, a scripted bus
// behind it.

#include "app/exchange/LiveScheduler.h"
#include "app/busview/WindowBusLine.h"
#include "bus/BusScheduler.h"
#include "tests/fakes/ExchangeRig.h"
#include "tests/fakes/ScriptedModule.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

struct Write {
  std::uint64_t at;
  int station;
  int reg;
  RequestCycle::State stateBefore;
};

struct Rig : ExchangeRig {
  ScriptedModule module;
  std::unique_ptr<LiveScheduler> live;
  std::unique_ptr<WindowBusLine> line;
  bus::BusTable table;
  std::unique_ptr<bus::BusScheduler> rounds;
  std::vector<Write> writes;

  Rig() {
    window.texts[Field::Slaveaddr] = QStringLiteral("1");
    serial.onWrite = [this](int port, const ByteArray& bytes) {
      writes.push_back({fake.clock.Now(), bytes[0], bytes[2] << 8 | bytes[3], ex->CurrentState()});
      module.Answer(serial, port, bytes);
    };
    MakeExchange();
    live = std::make_unique<LiveScheduler>(*ex, fake.Services());
    line = std::make_unique<WindowBusLine>(*live, *ex);
    rounds = std::make_unique<bus::BusScheduler>(table, *line, fake.timers, fake.ticks);
    QVERIFY(Open());
  }
  std::vector<int> Stations() const {
    std::vector<int> out;
    for (const Write& w : writes) out.push_back(w.station);
    return out;
  }
};

constexpr int kTemperatures = 0x06B8;  // single form, both channels
constexpr int kId = 0x0021;

}  // namespace

class TestWindowBusLine : public QObject {
  Q_OBJECT
 private slots:
  void stationsInTurnAClickFirstASilentOneBounded() {
    Rig r;
    r.module.stations = {1, 3};
    r.table.SetStations({1, 2, 3});
    QSignalSpy ended(r.rounds.get(), &bus::BusScheduler::RoundEnded);
    r.rounds->SetLive(true);
    r.fake.clock.Advance(5);  // station 1's temperatures are out
    r.live->Press(QStringLiteral("Command58"));
    QVERIFY(r.fake.clock.AdvanceUntil([&] { return ended.count() == 1; }, 10000));

    // The click went before the bus's next request; then one station after another.
    // (A round that took over a second has the next begin at once.)
    const std::vector<int> stations = r.Stations();
    QCOMPARE(std::vector<int>(stations.begin(), stations.begin() + std::min<std::size_t>(6, stations.size())),
             (std::vector<int>{1, 1, 1, 2, 3, 3}));
    QCOMPARE(r.writes[1].reg, kId);
    QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("48879"));
    // Each request had the line to itself.
    for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
    // The silent station cost its time-out once (100 ms, on top of the reply's
    // line time), not the settle of an answer nor a second request.
    const std::uint64_t silent = r.writes[4].at - r.writes[3].at;
    QVERIFY2(silent >= 100 && silent < 200, qPrintable(QString::number(silent)));
    QCOMPARE(r.table.RowAt(1).status, bus::RowStatus::NoAnswer);
    QCOMPARE(r.table.RowAt(2).status, bus::RowStatus::Ok);
    // The bus's frames stay out of the monitor; the main window's fields keep what its user read.
    QCOMPARE(r.monitor.Text().count(QStringLiteral("发送: ")), 1);
    QVERIFY(r.window.texts.value(Field::CH1).isEmpty());
  }

  // The bus view's live rounds over 30 silent stations, each waiting its
  // time-out, and the main window's rounds every second: they take turns, so
  // each main round starts within one bus exchange of its due time.
  void mainRoundsKeepTheirIntervalBesideALongBusRound() {
    Rig r;
    std::vector<int> stations;
    for (int n = 2; n <= 31; ++n) stations.push_back(n);
    r.table.SetStations(stations);
    LiveScheduler& main = *r.live;
    std::vector<Round> rounds;
    QObject::connect(&main, &LiveScheduler::RoundDone, [&](const Round& round) { rounds.push_back(round); });
    r.rounds->SetLive(true);
    r.fake.clock.Advance(50);  // the bus view's first request is on the line
    main.SetIntervalMs(1000);
    const std::uint64_t on = r.fake.clock.Now();
    main.SetContinuous(true);
    r.fake.clock.Advance(20000);

    QVERIFY2(rounds.size() >= 6, qPrintable(QString::number(rounds.size())));
    std::vector<std::uint64_t> starts;  // the main window's temperatures requests
    for (const Write& w : r.writes)
      if (w.station == 1 && w.reg == kTemperatures) starts.push_back(w.at);
    QVERIFY(starts.size() >= rounds.size());
    // One exchange of a silent station: its request's 8.3 ms, its time-out and the tick's slack.
    const std::uint64_t oneExchange = bus::BusScheduler::kDefaultTimeoutMs + 10 + CommMaster::kTickSlackMs;
    std::uint64_t due = on;
    for (std::uint64_t start : starts) {
      QVERIFY2(start >= due && start - due <= oneExchange,
               qPrintable(QStringLiteral("due %1, started %2").arg(due).arg(start)));
      due = start + 1000;
    }
    // The bus view went on between them: its rounds over all 30 stations ended.
    // The bus view took its turn between each two main rounds (one request:
    // the main round's cycle fills the rest of the second).
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const auto between = std::count_if(r.writes.begin(), r.writes.end(), [&](const Write& w) {
        return w.station != 1 && w.at > starts[i] && w.at < starts[i + 1];
      });
      QVERIFY2(between >= 1, qPrintable(QString::number(i)));
    }
    for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
  }

  // Main rounds always due (an interval shorter than a round) leave the bus
  // view its turn after each of them.
  void busRoundsGoOnBesideBackToBackMainRounds() {
    Rig r;
    r.module.stations = {1, 2, 3};
    r.table.SetStations({2, 3});
    QSignalSpy busRounds(r.rounds.get(), &bus::BusScheduler::RoundEnded);
    r.live->SetIntervalMs(1);
    r.live->SetContinuous(true);
    r.rounds->SetLive(true);
    r.fake.clock.Advance(10000);
    QVERIFY2(busRounds.count() >= 2, qPrintable(QString::number(busRounds.count())));
    // Never two main rounds' requests in a row while the bus view waits: after
    // each main round (two requests to station 1) one request of the bus view.
    int mainInARow = 0;
    for (const Write& w : r.writes) {
      mainInARow = w.station == 1 ? mainInARow + 1 : 0;
      QVERIFY(mainInARow <= 2);
    }
    QCOMPARE(r.table.RowAt(0).status, bus::RowStatus::Ok);
  }

  // The bus view's live rounds leave the scan (F6) its turns: it ends, one
  // bus request between each two stations at most.
  void aScanTakesTurnsWithTheBusView() {
    Rig r;
    r.module.stations = {1, 2, 3};
    r.table.SetStations({2, 3});
    QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
    r.rounds->SetLive(true);
    r.fake.clock.Advance(5);
    r.live->StartScan();
    QVERIFY(r.fake.clock.AdvanceUntil([&] { return ended.count() == 1; }, 60000));
    QCOMPARE(ended[0][0].toInt(), 3);
    int busInARow = 0;
    bool scanning = false;
    for (const Write& w : r.writes) {
      const bool scanned = w.reg == kId;  // the bus view's live rounds read no ID
      scanning = scanning || scanned;
      busInARow = scanned || !scanning ? 0 : busInARow + 1;
      QVERIFY(busInARow <= 1);
    }
  }

  void goneWhileOnTheLine() {
    Rig r;
    r.table.SetStations({1});
    r.rounds->ReadAll();
    QCOMPARE(r.writes.size(), std::size_t(1));
    // The scheduler goes with its request on the line; the reply finds nothing to call.
    r.rounds.reset();
    r.fake.clock.Advance(2000);
    QCOMPARE(r.writes.size(), std::size_t(1));
    QCOMPARE(r.ex->CurrentState(), RequestCycle::State::Idle);
    // The line serves the main window as before.
    r.live->Press(QStringLiteral("Command58"));
    r.fake.clock.Advance(1000);
    QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("48879"));
  }

  // The bus view going away takes its own requests with it, not those of
  // another user of the line (a configuration being saved) waiting behind.
  void goneKeepsAnotherUsersRequest() {
    Rig r;
    r.table.SetStations({1, 2});
    r.rounds->ReadAll();
    QCOMPARE(r.writes.size(), std::size_t(1));
    std::vector<modbus::Outcome> got;
    r.live->SendPrompt(FrameRequest(QStringLiteral("01 03 00 21 00 01")).bytes, 200,
                       [&](const CommMaster::Result& result) { got.push_back(result.outcome); });
    r.rounds.reset();
    r.line.reset();
    r.fake.clock.Advance(2000);
    QCOMPARE(got, (std::vector<modbus::Outcome>{modbus::Outcome::Answered}));
    QCOMPARE(r.Stations(), (std::vector<int>{1, 1}));
    QCOMPARE(r.live->WaitingPrompts(), 0);
  }

  void aClosedPortEndsWhatWaits() {
    Rig r;
    r.table.SetStations({1, 2});
    r.rounds->ReadAll();
    r.comm.CloseComm();
    r.fake.clock.Advance(2000);
    QCOMPARE(r.writes.size(), std::size_t(1));
    QCOMPARE(r.rounds->CurrentState(), bus::BusScheduler::State::Idle);
    QCOMPARE(r.table.RowAt(0).status, bus::RowStatus::NoAnswer);
    QCOMPARE(r.table.RowAt(1).status, bus::RowStatus::NoAnswer);
    QCOMPARE(r.live->WaitingPresses(), 0);
  }
};

QTEST_GUILESS_MAIN(TestWindowBusLine)
#include "test_WindowBusLine.moc"
