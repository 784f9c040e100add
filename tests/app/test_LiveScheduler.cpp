// Continuous reading and the bus scan on the virtual clock: the real exchange,
// cycle and cComm over the fake serial library, with a scripted module behind
// it and the window's fields as plain values.

#include "app/exchange/LiveScheduler.h"
#include "device/Numbers.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/fakes/ExchangeRig.h"
#include "tests/fakes/LineRigs.h"
#include "tests/fakes/ScriptedModule.h"
#include "tests/modbus/ScanReplies.h"

#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <set>

namespace {

// The scan's wait for a silent station at 9600 8N1 behind an adapter (the
// fake library's latency): 5 ms for the 3.5 characters and the first one of
// a reply, and 16 ms.
constexpr int kScanTimeoutMs = 5 + line::kAdapterLatencyMs;
// From one station's request to the next's: the request's 8.3 ms in whole
// ms, the wait and the tick's slack.
constexpr int kScanPaceMs = 9 + kScanTimeoutMs + CommMaster::kTickSlackMs;

struct Write {
  std::uint64_t at;
  QString request;  // hex dump without the CRC
  RequestCycle::State stateBefore;
};

struct Rig : ExchangeRig {
  ScriptedModule module;
  std::unique_ptr<LiveScheduler> live;
  std::vector<Write> writes;
  std::vector<Round> rounds;

  // `replyTimeoutMs`: the stored "ReplyTimeout" setting; 0 for none.
  explicit Rig(bool open = true, int replyTimeoutMs = 0) {
    if (replyTimeoutMs > 0)
      fake.settings.values.insert(QStringLiteral("Config/ReplyTimeout"), QString::number(replyTimeoutMs));
    window.texts[Field::Slaveaddr] = QStringLiteral("1");
    serial.onWrite = [this](int port, const ByteArray& bytes) {
      const ByteArray body(bytes.begin(), bytes.end() - 2);
      // Inside SendCommand: the state the request found.
      writes.push_back({fake.clock.Now(), GetHEXString(body), ex->CurrentState()});
      module.Answer(serial, port, bytes);
    };
    MakeExchange();
    live = std::make_unique<LiveScheduler>(*ex, fake.Services(), [this] { return WallTime(); });
    QObject::connect(live.get(), &LiveScheduler::RoundDone, [this](const Round& r) { rounds.push_back(r); });
    if (open) QVERIFY(Open());
  }
  QStringList Requests() const {
    QStringList out;
    for (const Write& w : writes) out << w.request;
    return out;
  }
  int Lines(const QString& needle) const { return int(monitor.Text().count(needle)); }
};

const QString kTemps = QStringLiteral("01 03 06 B8 00 04");
const QString kResistances = QStringLiteral("01 03 06 A4 00 04");
const QString kId = QStringLiteral("01 03 00 21 00 01");
const std::array<QString, 4> kValues = {"25", "25.1", "110", "111"};

std::array<QString, 4> Texts(const Round& round) {
  std::array<QString, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = round.values[i].text;
  return out;
}

}  // namespace

class TestLiveScheduler : public QObject {
  Q_OBJECT
 private slots:
  void roundsAtTheInterval();
  void intervalShorterThanTheExchangesStretches_data();
  void intervalShorterThanTheExchangesStretches();
  void clickDuringARoundGoesFirst();
  void clicksGoStraightWithoutRounds();
  void noAnswerInARound();
  void lateReplyThenRoundsRecover();
  void refusedRoundStopsReading();
  void closedPortHoldsRounds();
  void scan_data();
  void scan();
  void scanStopsOnRequest();
  void scanNeedsAnOpenPort();
  void heldClicksGoInClickOrder();
  void roundsStartAnIntervalApart();
  void neverSilentLine_data();
  void neverSilentLine();
  void promptsShareTheLine();
  void promptOnAClosedPort();
  void scanCreditsALateModule_data();
  void scanCreditsALateModule();
  void scanAsksEachAnsweringModuleOnce_data();
  void scanAsksEachAnsweringModuleOnce();
  void scanClassifiesReplies_data();
  void scanClassifiesReplies();
  void roundsLeaveTheFieldsSteady();
  void roundsShowTheBoxesForms_data();
  void roundsShowTheBoxesForms();
  void noAnswerLeavesTheLastReadingStale_data();
  void noAnswerLeavesTheLastReadingStale();
  void clickStillClearsThenFills();
  void fieldBlankedByAClickIsNotMarked();
};

void TestLiveScheduler::roundsAtTheInterval() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(3500);

  QCOMPARE(r.Requests(),
           (QStringList{kTemps, kResistances, kTemps, kResistances, kTemps, kResistances, kTemps, kResistances}));
  QCOMPARE(r.rounds.size(), std::size_t(3));  // the fourth is under way
  for (std::size_t i = 0; i < r.rounds.size(); ++i) {
    QCOMPARE(r.rounds[i].at.toMSecsSinceEpoch(), qint64(1000 * i));
    QCOMPARE(Texts(r.rounds[i]), kValues);
    QCOMPARE(r.rounds[i].temperatures, Outcome::Answered);
    QCOMPARE(r.rounds[i].resistances, Outcome::Answered);
  }
  // As if the buttons were pressed: the fields and the monitor.
  QCOMPARE(r.window.texts.value(Field::CH2), QStringLiteral("25.1"));
  QCOMPARE(r.Lines(QStringLiteral("发送: ")), 8);
  QCOMPARE(r.Lines(QStringLiteral("接收: ")), 7);
  QCOMPARE(r.ex->PendingCmd(), 58);
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
}

void TestLiveScheduler::intervalShorterThanTheExchangesStretches_data() {
  QTest::addColumn<int>("interval");
  QTest::addColumn<int>("replyDelay");
  QTest::newRow("100 ms") << 100 << 20;
  QTest::newRow("1 ms") << 1 << 20;
  QTest::newRow("1 s, slow module") << 1000 << 400;
}

void TestLiveScheduler::intervalShorterThanTheExchangesStretches() {
  QFETCH(int, interval);
  QFETCH(int, replyDelay);
  Rig r;
  r.module.delay = {{0x06B8, replyDelay}, {0x06A4, replyDelay}};
  r.live->SetIntervalMs(interval);
  r.live->SetContinuous(true);
  r.Advance(20000);

  QVERIFY(r.rounds.size() >= 5);
  // Each request waits for the last to end, so every round is complete.
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
  for (const Round& round : r.rounds) QCOMPARE(Texts(round), kValues);
  for (std::size_t i = 0; i + 1 < r.writes.size(); ++i) {
    QCOMPARE(r.writes[i].request, i % 2 == 0 ? kTemps : kResistances);
    // No request before the last one's reply has settled.
    QVERIFY(r.writes[i + 1].at - r.writes[i].at >= std::uint64_t(replyDelay + 300));
  }
  // Rounds follow each other as soon as the last has ended, none lost.
  const qint64 span = r.rounds.back().at.toMSecsSinceEpoch() - r.rounds.front().at.toMSecsSinceEpoch();
  QVERIFY(span / qint64(r.rounds.size() - 1) > interval);
  QVERIFY(r.writes.size() - 2 * r.rounds.size() <= (r.live->RoundUnderway() ? 2u : 0u));
}

void TestLiveScheduler::clickDuringARoundGoesFirst() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(100);  // the temperatures' request is out
  r.live->Press(QStringLiteral("Command58"));
  QCOMPARE(r.live->WaitingPresses(), 1);
  QCOMPARE(r.Requests(), QStringList{kTemps});
  r.Advance(2900);

  QCOMPARE(r.live->WaitingPresses(), 0);
  QCOMPARE(r.Requests().mid(0, 3), (QStringList{kTemps, kId, kResistances}));
  QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("48879"));
  // The round waited for the click and is whole all the same.
  QCOMPARE(Texts(r.rounds.front()), kValues);
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
  // The next round, due at 1000 ms, started once the stretched one had ended.
  QCOMPARE(r.rounds.size(), std::size_t(2));
  QVERIFY(r.rounds[1].at.toMSecsSinceEpoch() > 1000);
}

void TestLiveScheduler::clicksGoStraightWithoutRounds() {
  Rig r;
  r.live->Press(QStringLiteral("Command58"));
  r.live->Press(QStringLiteral("Command8"));  // while the first is waiting: sent as always
  QCOMPARE(r.Requests(), (QStringList{kId, QStringLiteral("01 03 00 28 00 01")}));
  QCOMPARE(r.writes[1].stateBefore, RequestCycle::State::AwaitingReply);
  QCOMPARE(r.live->WaitingPresses(), 0);
}

void TestLiveScheduler::noAnswerInARound() {
  Rig r;
  r.module.silentOn = {0x06A4};
  r.live->SetContinuous(true);
  r.Advance(2500);

  QVERIFY(r.rounds.size() >= 1);
  const Round& first = r.rounds.front();
  QCOMPARE(first.temperatures, Outcome::Answered);
  QCOMPARE(first.resistances, Outcome::Silent);
  QCOMPARE(Texts(first), (std::array<QString, 4>{"25", "25.1", "", ""}));
  // The resistance request went out at 500 ms: 1000 ms and 13 bytes' 14 ms later, the notice.
  QCOMPARE(r.writes[1].at, std::uint64_t(500));
  QCOMPARE(r.Lines(QStringLiteral("无应答: 读取所有 (站地址 1)\r\n")), int(r.rounds.size()));
  QVERIFY(r.fake.messages.shown.empty());
  // The next round starts once the notice has ended this one.
  QCOMPARE(r.rounds.size(), std::size_t(1));
  QCOMPARE(r.writes[2].at, std::uint64_t(500 + 1014));
}

void TestLiveScheduler::lateReplyThenRoundsRecover() {
  Rig r;
  r.module.delay = {{0x06B8, 1100}};
  r.live->SetContinuous(true);
  r.Advance(1050);
  QCOMPARE(r.Lines(QStringLiteral("无应答: 读取所有 (站地址 1)")), 1);
  QCOMPARE(r.rounds.size(), std::size_t(0));
  r.module.delay.clear();
  r.Advance(6000);

  QCOMPARE(r.rounds.front().temperatures, Outcome::Silent);
  // Later rounds are whole again, and nothing overlapped.
  QVERIFY(r.rounds.size() >= 4);
  QCOMPARE(Texts(r.rounds.back()), kValues);
  QCOMPARE(r.rounds.back().temperatures, Outcome::Answered);
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
}

void TestLiveScheduler::refusedRoundStopsReading() {
  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("x");
  QSignalSpy stopped(r.live.get(), &LiveScheduler::ContinuousStopped);
  r.live->SetContinuous(true);
  r.Advance(5000);
  QCOMPARE(stopped.count(), 1);
  QVERIFY(!r.live->Continuous());
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QVERIFY(r.fake.messages.shown[0].text.startsWith(QStringLiteral("地址: ")));
  QVERIFY(r.writes.empty());
}

void TestLiveScheduler::closedPortHoldsRounds() {
  Rig r(/*open=*/false);
  r.live->SetContinuous(true);
  r.Advance(3000);
  QVERIFY(r.writes.empty());
  QVERIFY(r.fake.messages.shown.empty());
  QCOMPARE(r.comm.OpenComm(1, 9600, 0, 0), 0);
  r.Advance(1500);
  QCOMPARE(r.rounds.size(), std::size_t(1));
  QCOMPARE(Texts(r.rounds[0]), kValues);
}

void TestLiveScheduler::scan_data() {
  QTest::addColumn<QList<int>>("stations");
  QTest::addColumn<QList<int>>("exceptions");
  QTest::addColumn<int>("first");  // Slaveaddr afterwards
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("one module at 7") << QList<int>{7} << QList<int>{} << 7
                                   << QStringList{"扫描: 站地址 7 应答, 硬件ID 48879", "扫描: 结束, 找到 1 个模块"};
  QTest::newRow("two modules") << QList<int>{200, 12} << QList<int>{} << 12
                               << QStringList{"扫描: 站地址 12 应答, 硬件ID 48879",
                                              "扫描: 站地址 200 应答, 硬件ID 48879", "扫描: 结束, 找到 2 个模块"};
  QTest::newRow("silence") << QList<int>{} << QList<int>{} << 3 << QStringList{"扫描: 结束, 找到 0 个模块"};
  QTest::newRow("an exception is no module")
      << QList<int>{} << QList<int>{5} << 3
      << QStringList{"扫描: 站地址 5 异常响应, 异常码 02", "扫描: 结束, 找到 0 个模块"};
}

void TestLiveScheduler::scan() {
  QFETCH(QList<int>, stations);
  QFETCH(QList<int>, exceptions);
  QFETCH(int, first);
  QFETCH(QStringList, lines);
  Rig r;
  r.module.stations = std::set<int>(stations.begin(), stations.end());
  r.module.exceptionFrom = std::set<int>(exceptions.begin(), exceptions.end());
  r.window.texts[Field::Slaveaddr] = QStringLiteral("3");
  r.window.texts[Field::random_ID] = QStringLiteral("9");
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.live->Scanning());
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));

  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), int(stations.size()));
  // Stations 1 to 247 in turn, each with the catalogue's ID request.
  QCOMPARE(r.writes.size(), std::size_t(247));
  for (int s = 1; s <= 247; ++s)
    QCOMPARE(r.writes[std::size_t(s - 1)].request,
             QStringLiteral("%1 03 00 21 00 01").arg(s, 2, 16, QLatin1Char('0')).toUpper());
  // A silent station is given up at the line's pace: its request's 9 ms, the
  // module's 3.5 characters and an adapter's latency, and the tick's slack;
  // the next request goes at once, the line having been silent long enough.
  for (std::size_t i = 0; i + 1 < r.writes.size(); ++i) {
    const int s = int(i) + 1;
    if (!r.module.stations.count(s) && !r.module.exceptionFrom.count(s))
      QCOMPARE(r.writes[i + 1].at - r.writes[i].at, std::uint64_t(kScanPaceMs));
    QCOMPARE(r.writes[i].stateBefore, RequestCycle::State::Idle);
  }
  const QStringList monitor = r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(monitor.mid(monitor.size() - lines.size()), lines);
  QVERIFY(monitor.at(monitor.size() - lines.size() - 1).startsWith(QStringLiteral("扫描: 站地址 1 至 247")));
  // Only the scan's lines: no frames, no notices.
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("发送")));
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("无应答")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QString::number(first));
  QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("9"));
}

void TestLiveScheduler::scanStopsOnRequest() {
  Rig r;
  r.module.stations = {2};
  r.live->SetContinuous(true);
  r.live->StartScan();  // the round's first request is out: the scan waits for it
  r.Advance(2000);
  QCOMPARE(r.writes.at(0).request, kTemps);
  QCOMPARE(r.writes.at(1).request, QStringLiteral("01 03 00 21 00 01"));
  r.live->Press(QStringLiteral("Command8"));  // goes between two stations
  r.live->ToggleScan();
  QVERIFY(!r.live->Scanning());
  const std::size_t written = r.writes.size();
  r.Advance(2000);
  QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 在站地址 ")));
  QVERIFY(r.monitor.Text().contains(QStringLiteral("停止, 找到 1 个模块")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QStringLiteral("2"));
  // The click, then the rounds again at the station found.
  QCOMPARE(r.writes.at(written).request, QStringLiteral("02 03 00 28 00 01"));
  QCOMPARE(r.writes.at(written + 1).request, QStringLiteral("02 03 06 B8 00 04"));
  QVERIFY(r.writes.size() < 247);
}

void TestLiveScheduler::scanNeedsAnOpenPort() {
  Rig r(/*open=*/false);
  r.live->StartScan();
  QVERIFY(!r.live->Scanning());
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QCOMPARE(r.fake.messages.shown[0].text, QStringLiteral("串口未打开!"));
  r.Advance(1000);
  QVERIFY(r.writes.empty());
}

void TestLiveScheduler::heldClicksGoInClickOrder() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(100);  // the temperatures' request is out
  r.live->Press(QStringLiteral("Command58"));
  r.live->Press(QStringLiteral("Command8"));
  QCOMPARE(r.live->WaitingPresses(), 2);
  r.Advance(2900);
  QCOMPARE(r.Requests().mid(0, 4), (QStringList{kTemps, kId, QStringLiteral("01 03 00 28 00 01"), kResistances}));
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
}

// A round shorter than the interval: the next starts an interval after the
// last one started, not an interval after it ended.
void TestLiveScheduler::roundsStartAnIntervalApart() {
  Rig r;
  r.module.delay = {{0x06B8, 200}, {0x06A4, 200}};
  r.live->SetIntervalMs(3000);
  r.live->SetContinuous(true);
  r.Advance(9500);
  std::vector<std::uint64_t> starts;
  for (const Write& w : r.writes)
    if (w.request == kTemps) starts.push_back(w.at);
  QCOMPARE(starts, (std::vector<std::uint64_t>{0, 3000, 6000, 9000}));
  QCOMPARE(r.rounds.size(), std::size_t(3));
  for (std::size_t i = 0; i < r.rounds.size(); ++i) {
    QCOMPARE(r.rounds[i].at.toMSecsSinceEpoch(), qint64(3000 * i));
    QCOMPARE(Texts(r.rounds[i]), kValues);
  }
}

void TestLiveScheduler::neverSilentLine_data() {
  QTest::addColumn<QString>("what");
  QTest::newRow("a click") << "click";
  QTest::newRow("rounds") << "rounds";
  QTest::newRow("the scan") << "scan";
}

// A byte every 4 ms for ever, the module's answers lost in it for the
// cycle: every request still has its verdict within its time-out and its
// reply's line time (the scan's, a whole reply in the noise at once).
void TestLiveScheduler::neverSilentLine() {
  QFETCH(QString, what);
  Rig r(true, what == "rounds" ? 200 : 0);
  BabblingLine babble(r.fake.clock, r.serial, 1);
  if (what == "click") {
    r.live->Press(QStringLiteral("Command58"));
    r.Advance(1007);  // 1000 ms and the 8 ms that the 7-byte answer takes
    QCOMPARE(r.Lines(QStringLiteral("无应答")), 0);
    r.Advance(1);
    const QString notice =
        RequestCycle::NoAnswerText(CatalogueText(FindCommand(u"Command58")->caption), 1) + QStringLiteral("\r\n");
    QVERIFY(r.monitor.Text().endsWith(notice));
    QVERIFY(r.ex->ReadyToSend());
  } else if (what == "rounds") {
    r.live->SetContinuous(true);
    r.Advance(5500);
    // A row per interval, each dated when its reading was asked for.
    QCOMPARE(r.rounds.size(), std::size_t(6));
    for (std::size_t i = 0; i < r.rounds.size(); ++i) {
      QCOMPARE(r.rounds[i].at.toMSecsSinceEpoch(), qint64(1000 * i));
      QCOMPARE(r.rounds[i].temperatures, Outcome::Garbled);
      QCOMPARE(r.rounds[i].resistances, Outcome::Garbled);
      QCOMPARE(Texts(r.rounds[i]), (std::array<QString, 4>{}));
    }
  } else {
    r.live->StartScan();
    // Each station's wait, then its 7-byte reply's 8 ms and one more wait at most.
    const std::uint64_t verdict = kScanPaceMs + 8 + kScanTimeoutMs;
    // The next request after the 3.5 characters' 5 ticks from the last byte seen.
    const std::uint64_t gap = 4 + CommMaster::kTickSlackMs;
    QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 247 * (verdict + gap) + 100));
    QCOMPARE(r.writes.size(), std::size_t(247));
    // The module at station 1 answers within the noise: its whole reply, 20 ms
    // on, ends its exchange there, as on the command line.
    QVERIFY(r.writes[1].at - r.writes[0].at <= 20 + CommMaster::kPromptPollMs + gap);
    for (std::size_t i = 1; i + 1 < r.writes.size(); ++i) {
      const std::uint64_t took = r.writes[i + 1].at - r.writes[i].at;
      QVERIFY2(took >= verdict && took <= verdict + gap,
               qPrintable(QStringLiteral("%1 after station %2").arg(took).arg(i + 1)));
    }
    // What came elsewhere is no answer of a module: garbled at every other station.
    QCOMPARE(r.Lines(LiveScheduler::ScanFoundText(1, 48879)), 1);
    QCOMPARE(r.Lines(QStringLiteral("的应答无法识别: ")), 246);
    QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 结束, 找到 1 个模块")));
  }
  QVERIFY(babble.Sent() > 200);
}

// The window's own requests go when the line is free, after a click that
// waits, one at a time, and end as soon as their reply is whole.
void TestLiveScheduler::promptsShareTheLine() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(100);  // the temperatures' request is out, its settle to come
  const ByteArray id = FrameRequest(kId).bytes;
  std::vector<CommMaster::Result> got;
  std::vector<std::uint64_t> at;
  const auto keep = [&](const CommMaster::Result& result) {
    got.push_back(result);
    at.push_back(r.fake.clock.Now());
  };
  r.live->Press(QStringLiteral("Command8"));
  r.live->SendPrompt(id, 200, keep);
  r.live->SendPrompt(id, 200, keep);
  QCOMPARE(r.live->WaitingPrompts(), 2);
  r.Advance(3000);
  QCOMPARE(r.Requests().mid(0, 5), (QStringList{kTemps, QStringLiteral("01 03 00 28 00 01"), kId, kId, kResistances}));
  for (const Write& w : r.writes) QCOMPARE(w.stateBefore, RequestCycle::State::Idle);
  QCOMPARE(got.size(), std::size_t(2));
  for (std::size_t i = 0; i < got.size(); ++i) {
    QCOMPARE(got[i].outcome, modbus::Outcome::Answered);
    QCOMPARE(got[i].reply, FrameRequest(QStringLiteral("01 03 02 BE EF")).bytes);
    // The module's 20 ms, and a prompt poll at most: no 100 ms silence, no 300 ms settle.
    QVERIFY(at[i] - r.writes[2 + i].at <= 20 + CommMaster::kPromptPollMs);
  }
  // Not logged: the monitor has the round's and the click's frames only.
  QCOMPARE(r.Lines(QStringLiteral("BE EF")), 0);
}

void TestLiveScheduler::promptOnAClosedPort() {
  Rig r(false);
  std::vector<modbus::Outcome> got;
  r.live->SendPrompt(FrameRequest(kId).bytes, 200,
                     [&](const CommMaster::Result& result) { got.push_back(result.outcome); });
  r.Advance(100);
  QCOMPARE(got, (std::vector<modbus::Outcome>{modbus::Outcome::NotOpen}));
  QVERIFY(r.writes.empty());
  QCOMPARE(r.live->WaitingPrompts(), 0);
}

void TestLiveScheduler::scanCreditsALateModule_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("requestMs");  // the request's line time, whole ms
  QTest::newRow("9600") << 9600 << 8;
  QTest::newRow("115200") << 115200 << 1;
}

void TestLiveScheduler::scanCreditsALateModule() {
  QFETCH(int, baud);
  QFETCH(int, requestMs);
  Rig r(false);
  QVERIFY(r.Open(baud));
  r.module.stations = {5};
  // Its reply begins 40 ms after the request has left the line, past the wait.
  r.module.delay[0x21] = requestMs + 40;
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));
  const QStringList said =
      r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(QStringLiteral("扫描: 站地址 "));
  QCOMPARE(said, (QStringList{QStringLiteral("扫描: 站地址 1 至 247 (Esc 或 F6 停止)"),
                              LiveScheduler::ScanFoundText(5, 48879)}));
  QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 结束, 找到 1 个模块")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QStringLiteral("5"));
  // Station 5 asked again, once, with the long wait; nothing garbled.
  QCOMPARE(r.Requests().count(QStringLiteral("05 03 00 21 00 01")), 2);
}

void TestLiveScheduler::scanAsksEachAnsweringModuleOnce_data() {
  QTest::addColumn<bool>("paced");
  QTest::newRow("replies whole at their end") << false;
  QTest::newRow("replies paced") << true;
}

// F6 over stations 1-30 all answering on a pty (no latency told), at 9600:
// each reply begins 12 ms after its request went out (8.3 ms of request and
// the module's 3.65 ms), paced a byte a millisecond, or whole at 20 ms as a
// frame-holding line hands it over. Paced, every station is asked once; held
// whole, the first reply shows the hold and the first two stations are asked
// twice, every later one once.
void TestLiveScheduler::scanAsksEachAnsweringModuleOnce() {
  QFETCH(bool, paced);
  Rig r(false);
  r.serial.Script(1).receiveLatencyMs = 0;
  QVERIFY(r.Open(9600));
  std::map<int, int> asked;
  int total = 0;
  r.serial.onWrite = [&](int port, const ByteArray& request) {
    ++total;
    if (request[1] != 0x03 || request[0] > 30) return;
    ++asked[request[0]];
    const ByteArray reply = FrameRequest(QStringLiteral("%1 03 02 10 %2")
                                             .arg(request[0], 2, 16, QLatin1Char('0'))
                                             .arg(request[0], 2, 16, QLatin1Char('0')))
                                .bytes;
    if (!paced) {
      r.serial.ArriveIn(port, 20, reply);
      return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) r.serial.ArriveIn(port, 13 + i, ByteArray{reply[i]});
  };
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));
  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), 30);
  for (int n = 1; n <= 30; ++n) QVERIFY(r.monitor.Text().contains(LiveScheduler::ScanFoundText(n, 0x1000 + n)));
  const int again = paced ? 0 : 2;
  QCOMPARE(total, 247 + again);
  for (int n = 1 + again; n <= 30; ++n) QCOMPARE(asked[n], 1);
}

// The command line's scan runs the same table (test_Commands).
void TestLiveScheduler::scanClassifiesReplies_data() { scan_table::AddRows(); }

void TestLiveScheduler::scanClassifiesReplies() {
  QFETCH(QString, reply);
  QFETCH(int, kind);
  QFETCH(int, value);
  Rig r;
  const ByteArray bytes = scan_table::Frame(reply);
  r.serial.onWrite = [&r, bytes](int port, const ByteArray& request) {
    if (request[0] == scan_table::kAsked && !bytes.empty()) r.serial.ArriveIn(port, 20, bytes);
  };
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));

  const QString station = QStringLiteral("扫描: 站地址 %1 ").arg(scan_table::kAsked);
  QStringList said;
  for (const QString& line : r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (line.startsWith(station)) said << line;
  QStringList expected;
  switch (modbus::Outcome(kind)) {
    case modbus::Outcome::Answered:
      expected << LiveScheduler::ScanFoundText(scan_table::kAsked, value);
      break;
    case modbus::Outcome::Exception:
      expected << station + QStringLiteral("异常响应, 异常码 %1").arg(TwoDigitHex(value));
      break;
    case modbus::Outcome::Garbled:
      expected << station + QStringLiteral("的应答无法识别: ") + GetHEXString(bytes);
      break;
    default:  // silence, or a gateway's word for it
      break;
  }
  QCOMPARE(said, expected);
  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), kind == int(modbus::Outcome::Answered) ? 1 : 0);
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("无应答")));
}

// Sampled as a user would see it: every 0.1 s, CH1 and RES0 hold a reading
// from the first reply on, and no round writes a blank.
void TestLiveScheduler::roundsLeaveTheFieldsSteady() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(500);  // the first temperatures are in
  for (int i = 0; i < 20; ++i) {
    r.Advance(100);
    QVERIFY2(!r.window.texts.value(Field::CH1).trimmed().isEmpty(), qPrintable(QString::number(i)));
    if (i >= 5) QVERIFY2(!r.window.texts.value(Field::RES0).isEmpty(), qPrintable(QString::number(i)));
  }
  QVERIFY(r.rounds.size() >= 2);
  QCOMPARE(r.events.filter(QRegularExpression(QStringLiteral("^(CH1|CH2)= ?$"))), QStringList());
  QCOMPARE(r.events.filter(QRegularExpression(QStringLiteral("^(RES0|RES1)=$"))), QStringList());
  QCOMPARE(r.window.texts.value(Field::CH2), QStringLiteral("25.1"));
  QCOMPARE(r.window.texts.value(Field::RES1), QStringLiteral("111"));
}

// Whatever the boxes say, a round asks for the singles, shows them in the
// boxes' forms, and hands the full values on.
void TestLiveScheduler::roundsShowTheBoxesForms_data() {
  QTest::addColumn<QString>("flags");  // H "0.01", F "浮点", R "浮点数"
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QStringList>("colours");
  QTest::newRow("as at start") << "" << QStringList{"25", "24.9", "110", "10000"} << QStringList{};
  QTest::newRow("hundredths, with the band")
      << "H" << QStringList{"25.03", "24.94", "110", "10000"} << QStringList{"CH1:button", "CH2:red"};
  QTest::newRow("floats") << "FR" << QStringList{"25.03125", "24.944", "109.7312", "10000.4"} << QStringList{};
}

void TestLiveScheduler::roundsShowTheBoxesForms() {
  QFETCH(QString, flags);
  QFETCH(QStringList, fields);
  QFETCH(QStringList, colours);
  Rig r;
  r.module.singles = {25.03125f, 24.944f, 109.7312f, 10000.4f};
  r.live->SetIntervalMs(60000);  // one round
  r.ex->SetSwitches({flags.contains('H'), flags.contains('F'), flags.contains('R')});
  r.live->SetContinuous(true);
  r.Advance(1500);
  QCOMPARE(r.Requests(), (QStringList{kTemps, kResistances}));
  // The monitor shows the frames as they went out.
  QCOMPARE(r.monitor.Text().count(QStringLiteral("\r\n01 03 06 B8 00 04 C4 A4\r\n")), 1);
  QStringList shown;
  for (Field f : {Field::CH1, Field::CH2, Field::RES0, Field::RES1}) shown << r.window.texts.value(f);
  QCOMPARE(shown, fields);
  QCOMPARE(r.events.filter(QRegularExpression(QStringLiteral("^CH[12]:"))), colours);
  // The round itself holds the singles, for the log and the trend.
  QCOMPARE(r.rounds.size(), std::size_t(1));
  const std::array<double, 4> full = {25.03125, 24.944, 109.7312, 10000.4};
  for (std::size_t i = 0; i < full.size(); ++i) {
    QCOMPARE(r.rounds[0].values[i].value, std::optional<double>(full[i]));
    QCOMPARE(r.rounds[0].values[i].precision, Precision::Single);
  }
}

void TestLiveScheduler::noAnswerLeavesTheLastReadingStale_data() {
  QTest::addColumn<bool>("exception");
  QTest::addColumn<QString>("note");
  QTest::newRow("silent") << false << QStringLiteral("无应答, 上次读取 ");
  QTest::newRow("exception") << true << QStringLiteral("异常响应, 上次读取 ");
}

void TestLiveScheduler::noAnswerLeavesTheLastReadingStale() {
  QFETCH(bool, exception);
  QFETCH(QString, note);
  Rig r;
  r.live->SetContinuous(true);
  r.live->SetIntervalMs(2000);
  r.Advance(3500);  // two rounds read, the third due at 4 s
  QCOMPARE(r.rounds.size(), std::size_t(2));
  QVERIFY(r.window.stale.isEmpty());
  if (exception)
    r.module.exceptionFrom = {1};
  else
    r.module.silentOn = {0x06B8, 0x06A4};
  r.Advance(2600);
  QCOMPARE(r.rounds.size(), std::size_t(3));
  QCOMPARE(r.rounds.back().temperatures, exception ? Outcome::Exception : Outcome::Silent);
  // The readings stay, marked with the time of the last one: the second
  // round's, between 2 and 3.5 s on the clock.
  QStringList shown;
  for (Field f : {Field::CH1, Field::CH2, Field::RES0, Field::RES1}) {
    shown << r.window.texts.value(f);
    const QString stale = r.window.stale.value(f);
    QVERIFY2(stale.startsWith(note), qPrintable(stale));
    const QTime at = QTime::fromString(stale.mid(note.size()), QStringLiteral("HH:mm:ss"));
    QVERIFY2(at >= QTime(0, 0, 2) && at <= QTime(0, 0, 3), qPrintable(stale));
  }
  QCOMPARE(shown, (QStringList{"25", "25.1", "110", "111"}));
  // The log gets no reading for it.
  QCOMPARE(Texts(r.rounds.back()), (std::array<QString, 4>{"", "", "", ""}));

  r.module.silentOn.clear();
  r.module.exceptionFrom.clear();
  r.Advance(4000);
  QCOMPARE(r.rounds.back().temperatures, Outcome::Answered);
  QVERIFY(r.window.stale.isEmpty());
}

// A button clicked during continuous reading is the button as always: its
// fields blank, then filled in the boxes' form.
void TestLiveScheduler::clickStillClearsThenFills() {
  Rig r;
  r.live->SetContinuous(true);
  r.Advance(1600);  // the first round is done, the second's temperatures out
  r.events.clear();
  r.live->Press(QStringLiteral("Command12"));
  r.live->Press(QStringLiteral("Command66"));
  r.Advance(2000);
  QVERIFY(r.Requests().contains(QStringLiteral("01 03 00 28 00 02")));
  QVERIFY(r.Requests().contains(QStringLiteral("01 03 06 7C 00 04")));
  const QStringList fieldEvents = r.events.filter(QRegularExpression(QStringLiteral("^(CH|RES)")));
  for (const char* f : {"CH1", "CH2", "RES0", "RES1"}) {
    const QString name = QString::fromLatin1(f);
    const QString blank = name + (name.startsWith("CH") ? "= " : "=");
    // Cleared by the click alone, and filled after.
    QCOMPARE(fieldEvents.count(blank), 1);
    const qsizetype cleared = fieldEvents.indexOf(blank);
    QVERIFY2(fieldEvents.indexOf(QRegularExpression(name + "=\\d.*"), cleared) > cleared,
             qPrintable(fieldEvents.join(' ')));
  }
}

// The click's blank is no reading: a round without an answer after it marks
// the fields that still hold one, and not the blank.
void TestLiveScheduler::fieldBlankedByAClickIsNotMarked() {
  Rig r;
  r.live->SetIntervalMs(2000);
  r.live->SetContinuous(true);
  r.Advance(1500);  // one round read, the next due at 2 s
  r.module.stations.clear();
  r.live->Press(QStringLiteral("Command8"));  // 读CH1, without an answer
  r.Advance(4000);
  QCOMPARE(r.rounds.size(), std::size_t(2));
  QCOMPARE(r.rounds.back().temperatures, Outcome::Silent);
  QCOMPARE(r.window.texts.value(Field::CH1), QStringLiteral(" "));
  QVERIFY(!r.window.stale.contains(Field::CH1));
  QVERIFY(r.window.stale.value(Field::CH2).startsWith(QStringLiteral("无应答, 上次读取 ")));
}

QTEST_GUILESS_MAIN(TestLiveScheduler)
#include "test_LiveScheduler.moc"
