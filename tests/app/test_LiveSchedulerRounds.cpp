// Continuous reading on the virtual clock: rounds at the interval, clicks and
// the window's own requests between them, silence, late and refused rounds,
// and the fields the rounds fill and mark stale.

#include "app/exchange/LiveScheduler.h"
#include "device/Readings.h"
#include "modbus/Codec.h"
#include "modbus/CommMaster.h"
#include "tests/app/LiveSchedulerRig.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include <optional>

class TestLiveSchedulerRounds : public QObject {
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
  void heldClicksGoInClickOrder();
  void roundsStartAnIntervalApart();
  void promptsShareTheLine();
  void promptOnAClosedPort();
  void roundsLeaveTheFieldsSteady();
  void roundsShowTheBoxesForms_data();
  void roundsShowTheBoxesForms();
  void noAnswerLeavesTheLastReadingStale_data();
  void noAnswerLeavesTheLastReadingStale();
  void clickStillClearsThenFills();
  void fieldBlankedByAClickIsNotMarked();
};

void TestLiveSchedulerRounds::roundsAtTheInterval() {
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

void TestLiveSchedulerRounds::intervalShorterThanTheExchangesStretches_data() {
  QTest::addColumn<int>("interval");
  QTest::addColumn<int>("replyDelay");
  QTest::newRow("100 ms") << 100 << 20;
  QTest::newRow("1 ms") << 1 << 20;
  QTest::newRow("1 s, slow module") << 1000 << 400;
}

void TestLiveSchedulerRounds::intervalShorterThanTheExchangesStretches() {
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

void TestLiveSchedulerRounds::clickDuringARoundGoesFirst() {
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

void TestLiveSchedulerRounds::clicksGoStraightWithoutRounds() {
  Rig r;
  r.live->Press(QStringLiteral("Command58"));
  r.live->Press(QStringLiteral("Command8"));  // while the first is waiting: sent as always
  QCOMPARE(r.Requests(), (QStringList{kId, QStringLiteral("01 03 00 28 00 01")}));
  QCOMPARE(r.writes[1].stateBefore, RequestCycle::State::AwaitingReply);
  QCOMPARE(r.live->WaitingPresses(), 0);
}

void TestLiveSchedulerRounds::noAnswerInARound() {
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

void TestLiveSchedulerRounds::lateReplyThenRoundsRecover() {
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

void TestLiveSchedulerRounds::refusedRoundStopsReading() {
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

void TestLiveSchedulerRounds::closedPortHoldsRounds() {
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

void TestLiveSchedulerRounds::heldClicksGoInClickOrder() {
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
void TestLiveSchedulerRounds::roundsStartAnIntervalApart() {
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

// The window's own requests go when the line is free, after a click that
// waits, one at a time, and end as soon as their reply is whole.
void TestLiveSchedulerRounds::promptsShareTheLine() {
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

void TestLiveSchedulerRounds::promptOnAClosedPort() {
  Rig r(false);
  std::vector<modbus::Outcome> got;
  r.live->SendPrompt(FrameRequest(kId).bytes, 200,
                     [&](const CommMaster::Result& result) { got.push_back(result.outcome); });
  r.Advance(100);
  QCOMPARE(got, (std::vector<modbus::Outcome>{modbus::Outcome::NotOpen}));
  QVERIFY(r.writes.empty());
  QCOMPARE(r.live->WaitingPrompts(), 0);
}

// Sampled as a user would see it: every 0.1 s, CH1 and RES0 hold a reading
// from the first reply on, and no round writes a blank.
void TestLiveSchedulerRounds::roundsLeaveTheFieldsSteady() {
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
void TestLiveSchedulerRounds::roundsShowTheBoxesForms_data() {
  QTest::addColumn<QString>("flags");  // H "0.01", F "浮点", R "浮点数"
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QStringList>("colours");
  QTest::newRow("as at start") << "" << QStringList{"25", "24.9", "110", "10000"} << QStringList{};
  QTest::newRow("hundredths, with the band")
      << "H" << QStringList{"25.03", "24.94", "110", "10000"} << QStringList{"CH1:button", "CH2:red"};
  QTest::newRow("floats") << "FR" << QStringList{"25.03125", "24.944", "109.7312", "10000.4"} << QStringList{};
}

void TestLiveSchedulerRounds::roundsShowTheBoxesForms() {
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

void TestLiveSchedulerRounds::noAnswerLeavesTheLastReadingStale_data() {
  QTest::addColumn<bool>("exception");
  QTest::addColumn<QString>("note");
  QTest::newRow("silent") << false << QStringLiteral("无应答, 上次读取 ");
  QTest::newRow("exception") << true << QStringLiteral("异常响应, 上次读取 ");
}

void TestLiveSchedulerRounds::noAnswerLeavesTheLastReadingStale() {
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
void TestLiveSchedulerRounds::clickStillClearsThenFills() {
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
void TestLiveSchedulerRounds::fieldBlankedByAClickIsNotMarked() {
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

QTEST_GUILESS_MAIN(TestLiveSchedulerRounds)
#include "test_LiveSchedulerRounds.moc"
