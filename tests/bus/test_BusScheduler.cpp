/*
 * Drives a bus::BusScheduler over a fake line and checks which requests go out, when, and what
 * they leave in the table. A test builds a Rig, starts a configuration pass with ReadAll or live
 * rounds with SetLive, moves the fake clock on, then reads the line's log and the table's rows.
 * The tests advance the clock themselves, so elapsed times compare exactly, without a tolerance.
 * An answered request takes 20 ms on the fake line, and the expected times are built from that and
 * the time-out.
 */
#include "FakeBusLine.h"
#include "bus/BusScheduler.h"
#include "device/Decoding.h"

#include <QSignalSpy>
#include <QTest>

using bus::BusScheduler;
using bus::Column;
using bus::RowStatus;

namespace {

struct Rig {
  // `stations` is what the table lists, `present` what has a module on the line: Rig({1, 2, 3},
  // {1, 3}) makes station 2 silent. The scheduler's time callback captures `this`, so a Rig has to
  // stay where it was built.
  explicit Rig(std::vector<int> stations, std::vector<int> present)
      : line(platform.clock), scheduler(table, line, platform.timers, platform.ticks, [this] { return At(); }) {
    table.SetStations(stations);
    for (int s : present) {
      line.modules[s] = FakeBusModule::Make(40000 + s);
      // The module reports its own station number as its address, which is what the Address column
      // shows.
      line.modules[s].registers[0x1E] = std::uint16_t(s);
    }
  }
  // Wall time follows the fake clock from a fixed start, so read times are predictable: 1080 ms
  // into a test, LastRead shows 08:00:01Z.
  QDateTime At() const {
    return QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::UTC).addMSecs(qint64(platform.clock.Now()));
  }
  QString Text(int station, Column c) const { return table.CellText(table.RowOf(station), c); }
  RowStatus Status(int station) const { return table.RowAt(table.RowOf(station)).status; }
  // Runs until the scheduler rests, at most `limitMs`.
  bool Settle(std::uint64_t limitMs = 60000) {
    return platform.clock.AdvanceUntil(
        [this] {
          // Live counts as busy too, so this suits a pass started with live rounds off; the live
          // tests wait for RoundEnded or advance by a fixed time instead.
          return scheduler.CurrentState() != BusScheduler::State::Reading &&
                 scheduler.CurrentState() != BusScheduler::State::Live;
        },
        limitMs);
  }

  // Declaration order matters: `line` is built from platform.clock, and `scheduler` from the
  // table, the line and the platform's timers and ticks. It has to stay last, which also has it
  // destroyed first.
  FakePlatform platform;
  bus::BusTable table;
  FakeBusLine line;
  BusScheduler scheduler;
};

// Spells out runs of requests as the flat list that the line's log gives: {{1, 2}, {3, 1}} becomes
// 1, 1, 3.
std::vector<int> Repeat(std::initializer_list<std::pair<int, std::size_t>> runs) {
  std::vector<int> out;
  for (auto [station, n] : runs) out.insert(out.end(), n, station);
  return out;
}

}  // namespace

class TestBusScheduler : public QObject {
  Q_OBJECT
 private slots:
  void reads_each_station_whole_in_turn() {
    Rig rig({1, 2, 3}, {1, 2, 3});
    rig.line.modules[2].registers[0xDC] = 2;    // PT1000 on CH1
    rig.line.modules[3].registers[0x20] = 320;  // a whole degree: in tenths as the others
    QSignalSpy passes(&rig.scheduler, &BusScheduler::PassEnded);
    rig.scheduler.ReadAll();
    QVERIFY(rig.Settle());
    const std::size_t n = BusScheduler::ConfigSteps().size();
    // Pinned as a number because the LastRead expected below, 3 x 18 x 20 = 1080 ms after the
    // start, depends on it.
    QCOMPARE(n, std::size_t(18));
    // One station's requests after another, never two at once, back to back.
    QCOMPARE(rig.line.Stations(), Repeat({{1, n}, {2, n}, {3, n}}));
    QCOMPARE(rig.line.overlaps, 0);
    // Exactly the sum of the requests, so there is no pause between requests or between stations.
    QCOMPARE(rig.platform.clock.Now(), std::uint64_t(3 * n * 20));
    QCOMPARE(passes.count(), 1);

    QCOMPARE(rig.Text(2, Column::Id), QStringLiteral("40002"));
    QCOMPARE(rig.Text(1, Column::ModuleTemperature), QStringLiteral("31.2"));
    QCOMPARE(rig.Text(3, Column::ModuleTemperature), QStringLiteral("32.0"));
    QCOMPARE(rig.Text(1, Column::Address), QStringLiteral("1"));
    QCOMPARE(rig.Text(1, Column::Baud), QStringLiteral("9600"));
    QCOMPARE(rig.Text(1, Column::Parity), QStringLiteral("NONE"));
    QCOMPARE(rig.Text(1, Column::Ch1SensorType), QStringLiteral("PT100"));
    QCOMPARE(rig.Text(2, Column::Ch1SensorType), QStringLiteral("PT1000"));
    QCOMPARE(rig.Text(1, Column::Ch2SensorType), ListItemText(Field::Array_type, 0));
    // The two channels hold different B values, temperatures and so on, so a reply stored in the
    // other channel's column fails here.
    QCOMPARE(rig.Text(1, Column::Ch1BValue), QStringLiteral("3950"));
    QCOMPARE(rig.Text(1, Column::Ch2BValue), QStringLiteral("3435"));
    QCOMPARE(rig.Text(1, Column::Ch1LineLoss), QStringLiteral("0.12"));
    QCOMPARE(rig.Text(1, Column::Ch1Temperature), QStringLiteral("25"));
    QCOMPARE(rig.Text(1, Column::Ch2Temperature), QStringLiteral("21.5"));
    QCOMPARE(rig.Text(1, Column::Ch1Resistance), QStringLiteral("109.73"));
    QCOMPARE(rig.Status(3), RowStatus::Ok);
    QCOMPARE(rig.Text(3, Column::LastRead), QStringLiteral("2026-12-31T08:00:01Z"));  // 3 x 18 x 20 ms

    // The one changed setting is the one marked.
    rig.table.SetReference(1);
    // Hardware ID and address differ between stations 1 and 2 as well; going through every column
    // shows that they stay unmarked.
    for (int c = 0; c < bus::kColumnCount; ++c)
      QCOMPARE(rig.table.Differs(rig.table.RowOf(2), Column(c)), Column(c) == Column::Ch1SensorType);
    // Station 3's module temperature is 32.0 against 31.2, but that is a reading, so the row still
    // counts as equal.
    QVERIFY(!rig.table.RowDiffers(rig.table.RowOf(3)));
  }

  // The first time-out gives the station up for the rest of the pass: one request instead of 18.
  // Otherwise a single missing module would cost 18 time-outs.
  void a_silent_station_costs_one_time_out_a_pass() {
    Rig rig({1, 2, 3}, {1, 3});
    rig.scheduler.ReadAll();
    QVERIFY(rig.Settle());
    const std::size_t n = BusScheduler::ConfigSteps().size();
    QCOMPARE(rig.line.Stations(), Repeat({{1, n}, {2, 1}, {3, n}}));
    // Two answering stations take 2 x 18 x 20 = 720 ms; the silent one adds a single default
    // time-out.
    QCOMPARE(rig.platform.clock.Now(), std::uint64_t(2 * n * 20 + BusScheduler::kDefaultTimeoutMs));
    QCOMPARE(rig.Status(2), RowStatus::NoAnswer);
    QCOMPARE(rig.Status(3), RowStatus::Ok);
    QCOMPARE(rig.table.CellText(rig.table.RowOf(2), Column::Status), QStringLiteral("无应答"));

    // And so in every live round, at the time-out set.
    rig.line.log.clear();
    rig.scheduler.SetTimeoutMs(250);
    const std::uint64_t start = rig.platform.clock.Now();
    QSignalSpy rounds(&rig.scheduler, &BusScheduler::RoundEnded);
    rig.scheduler.SetLive(true);
    QVERIFY(rig.platform.clock.AdvanceUntil([&] { return rounds.count() == 1; }, 5000));
    // A live round asks an answering station twice, temperatures then resistances, and a silent
    // one once: 4 x 20 + 250 = 330 ms.
    QCOMPARE(rig.line.Stations(), (std::vector<int>{1, 1, 2, 3, 3}));
    QCOMPARE(rig.platform.clock.Now() - start, std::uint64_t(4 * 20 + 250));
    // Back again: it answers, and its row says so.
    rig.line.modules[2] = FakeBusModule::Make(40002);
    rig.line.modules[2].registers[0x1E] = 2;
    // Giving a station up lasts for one round only. The next round asks station 2 again, so a
    // module that comes back is picked up without a new configuration pass.
    QVERIFY(rig.platform.clock.AdvanceUntil([&] { return rounds.count() == 2; }, 5000));
    QCOMPARE(rig.Status(2), RowStatus::Ok);
    QCOMPARE(rig.Text(2, Column::Ch1Temperature), QStringLiteral("25"));
  }

  // Noise is told from silence, and a gateway's 0B (its word that the
  // station did not answer behind it) is silence, as in the bus scan: each
  // gives the station up for the pass.
  void garbled_told_from_silent_and_a_gateway_is_silence_data() {
    QTest::addColumn<bool>("noisy");
    // The status travels as an int, so RowStatus needs no meta-type declaration for QTest; it is
    // cast back on comparison.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("noise") << true << int(RowStatus::Garbled) << QStringLiteral("应答无法识别");
    QTest::newRow("a gateway's 0B") << false << int(RowStatus::NoAnswer) << QStringLiteral("无应答");
  }
  void garbled_told_from_silent_and_a_gateway_is_silence() {
    QFETCH(bool, noisy);
    QFETCH(int, status);
    QFETCH(QString, text);
    Rig rig({1, 2, 3}, {1, 2, 3});
    (noisy ? rig.line.modules[2].noisy : rig.line.modules[2].gateway) = true;
    rig.scheduler.ReadAll();
    QVERIFY(rig.Settle());
    const std::size_t n = BusScheduler::ConfigSteps().size();
    // Noise is not asked again within the pass: station 2 gets a single request in both cases, and
    // station 3 still gets all of its own.
    QCOMPARE(rig.line.Stations(), Repeat({{1, n}, {2, 1}, {3, n}}));
    QCOMPARE(int(rig.Status(2)), status);
    QCOMPARE(rig.table.CellText(rig.table.RowOf(2), Column::Status), text);
    QVERIFY(rig.Text(2, Column::Id).isEmpty());
    QCOMPARE(rig.Status(3), RowStatus::Ok);
  }

  void exceptions_and_error_values_in_the_status() {
    Rig rig({1, 2}, {1, 2});
    // This register alone is answered with exception 02; the module's other registers answer as
    // usual.
    rig.line.modules[1].refuses = {0x5F0};      // CH1's B value
    rig.line.modules[2].readings[1] = -204.8f;  // CH2 off: the error value
    rig.scheduler.ReadAll();
    QVERIFY(rig.Settle());
    const std::size_t n = BusScheduler::ConfigSteps().size();
    // A refusal is an answer: the rest of the station is read.
    QCOMPARE(rig.line.Stations(), Repeat({{1, n}, {2, n}}));
    QCOMPARE(rig.Status(1), RowStatus::Exception);
    QCOMPARE(rig.table.CellText(0, Column::Status), QStringLiteral("异常 02"));
    QVERIFY(rig.Text(1, Column::Ch1BValue).isEmpty());
    QCOMPARE(rig.Text(1, Column::Ch2BValue), QStringLiteral("3435"));
    QCOMPARE(rig.Status(2), RowStatus::ErrorValue);
    QCOMPARE(rig.Text(2, Column::Ch2Temperature), ErrorValueText());
  }

  // The interval runs from the start of one round to the start of the next, not from its end, and
  // a click waits for the request on the line at most, not for the round.
  void live_rounds_an_interval_apart_and_a_click_first() {
    Rig rig({1, 2}, {1, 2});
    rig.scheduler.SetIntervalMs(500);
    rig.scheduler.SetLive(true);
    // Only the readings, station after station.
    QCOMPARE(rig.scheduler.CurrentState(), BusScheduler::State::Live);
    // The first request is on the line from 0 to 20 ms, so at 10 ms the click has to wait; it then
    // holds the line from 20 to 320 ms.
    rig.platform.clock.Advance(10);
    // A click while station 1's first reading is on the line goes before its second.
    rig.line.Click(300);
    // Stops at 1490 ms, just before a fourth round would be due at 1500, so the log holds exactly
    // three rounds.
    rig.platform.clock.Advance(1480);
    QCOMPARE(rig.line.log[0].station, 1);
    QVERIFY(rig.line.log[1].click);
    QCOMPARE(rig.line.log[1].sent, std::uint64_t(20));
    QCOMPARE(rig.line.log[2].station, 1);
    QCOMPARE(rig.line.log[2].sent, std::uint64_t(320));
    QCOMPARE(rig.line.overlaps, 0);
    // Round 1 took 380 ms with the click; rounds 2 and 3 begin 500 ms after the one before.
    std::vector<std::uint64_t> roundStarts;
    // A round is recognised by its first request, register 0x06B8 of station 1; clicks are passed
    // over.
    for (std::size_t i = 0; i < rig.line.log.size(); ++i)
      if (!rig.line.log[i].click && rig.line.log[i].reg == 0x06B8 && rig.line.log[i].station == 1)
        roundStarts.push_back(rig.line.log[i].sent);
    QCOMPARE(roundStarts, (std::vector<std::uint64_t>{0, 500, 1000}));
    QCOMPARE(rig.line.Stations(), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}));

    // Off: the request on the line ends unused, nothing more goes out.
    rig.scheduler.SetLive(false);
    rig.platform.clock.Advance(3000);
    // Three rounds of four requests and the click: 13 entries. Stations() above leaves the click
    // out and so lists 12.
    QCOMPARE(rig.line.log.size(), std::size_t(13));
    QCOMPARE(rig.scheduler.CurrentState(), BusScheduler::State::Idle);
  }

  void live_off_ends_the_round_at_the_request_on_the_line() {
    Rig rig({1, 2, 3}, {1, 2, 3});
    rig.scheduler.SetLive(true);
    rig.platform.clock.Advance(30);  // station 1's resistances on the line
    rig.scheduler.SetLive(false);
    rig.platform.clock.Advance(3000);
    // The request on the line at 30 ms is left to finish and its answer is used, hence the
    // resistance below. Station 2 is not asked at all, so it stays Unread rather than NoAnswer.
    QCOMPARE(rig.line.Stations(), (std::vector<int>{1, 1}));
    QCOMPARE(rig.scheduler.CurrentState(), BusScheduler::State::Idle);
    QCOMPARE(rig.Status(1), RowStatus::Ok);
    QCOMPARE(rig.Text(1, Column::Ch1Resistance), QStringLiteral("109.73"));
    QCOMPARE(rig.Status(2), RowStatus::Unread);
  }

  void a_configuration_pass_takes_over_a_round_between_requests() {
    Rig rig({1, 2}, {1, 2});
    rig.scheduler.SetLive(true);
    rig.platform.clock.Advance(5);  // station 1's temperatures on the line
    rig.scheduler.ReadAll();
    QCOMPARE(rig.scheduler.CurrentState(), BusScheduler::State::Live);
    // At 20 ms the temperatures arrive, and only then does the pass take the line; the request
    // under way is not cut off.
    rig.platform.clock.Advance(15);
    QCOMPARE(rig.scheduler.CurrentState(), BusScheduler::State::Reading);
    QVERIFY(rig.platform.clock.AdvanceUntil([&] { return rig.scheduler.CurrentState() == BusScheduler::State::Live; },
                                            5000));
    const std::size_t n = BusScheduler::ConfigSteps().size();
    // One request of the interrupted round, the whole pass, then the first request of a fresh
    // round: live reading resumes by itself and starts again at station 1.
    std::vector<int> expected = Repeat({{1, 1}, {1, n}, {2, n}, {1, 1}});
    QCOMPARE(rig.line.Stations(), expected);
    QCOMPARE(rig.line.overlaps, 0);
  }

  void a_closed_line_sends_nothing() {
    Rig rig({1}, {1});
    rig.line.open = false;
    QSignalSpy closed(&rig.scheduler, &BusScheduler::LineClosed);
    rig.scheduler.SetLive(true);
    rig.scheduler.ReadAll();
    rig.platform.clock.Advance(3000);
    QVERIFY(rig.line.log.empty());
    QCOMPARE(closed.count(), 2);  // once for each that could not start
    // A failed start leaves live reading off, so nothing is tried again during the 3000 ms above.
    QVERIFY(!rig.scheduler.Live());
  }
};

// The class is declared in this .cpp, so its moc output has to be included here, after the class.
QTEST_GUILESS_MAIN(TestBusScheduler)
#include "test_BusScheduler.moc"
