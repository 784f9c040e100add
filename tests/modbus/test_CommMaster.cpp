// The window's prompt exchanges on the virtual clock and the scripted serial
// library: a reply ends its exchange as soon as it is whole, a silence at its
// time-out, the request cycle sees none of the bytes, the silence before a
// request follows the line (none on a network line unless a rate is named),
// and no timer wakes between exchanges but the window's poll.

#include "modbus/Codec.h"
#include "modbus/CommMaster.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPort = 3;

ByteArray Framed(const char* text) { return FrameRequest(QString::fromLatin1(text)).bytes; }
const ByteArray kRequest = Framed("07 03 00 21 00 01");
const ByteArray kReply = Framed("07 03 02 12 34");

struct Rig {
  FakePlatform platform;
  FakeSerialLibrary lib{platform.clock};
  std::unique_ptr<WindowTimer> pollOwner = platform.timers.CreateTimer();
  cComm comm{lib, platform.ticks};
  std::unique_ptr<CommMaster> master;
  FakeTimer* prompt = nullptr;
  int onComm = 0;
  std::vector<CommMaster::Result> results;
  std::vector<std::uint64_t> doneAt;

  explicit Rig(int baud = 9600) {
    lib.AddPort(kPort);
    comm.InitObject(pollOwner.get());
    QObject::connect(&comm, &cComm::OnComm, [this] { ++onComm; });
    master = std::make_unique<CommMaster>(comm, platform.timers, platform.ticks);
    prompt = platform.timers.made.back();
    comm.OpenComm(kPort, baud, 0, 0);
  }
  CommMaster::Done Keep() {
    return [this](const CommMaster::Result& r) {
      results.push_back(r);
      doneAt.push_back(platform.clock.Now());
    };
  }
  // The module answers each request `afterMs` after it went out.
  void Answer(ByteArray reply, std::uint64_t afterMs) {
    lib.onWrite = [this, reply, afterMs](int port, const ByteArray&) { lib.ArriveIn(port, afterMs, reply); };
  }
};

}  // namespace

class TestCommMaster : public QObject {
  Q_OBJECT

 private slots:
  void replyEndsTheExchangeWhenWhole_data();
  void replyEndsTheExchangeWhenWhole();
  void silenceEndsItAtTheTimeOut();
  void replyUnderWayIsWaitedFor();
  void neverSilentLineHasItsVerdict();
  void silenceBeforeARequest_data();
  void silenceBeforeARequest();
  void idleLineWakesOnlyThePoll();
  void bytesBeforeTheRequestAreKeptApart();
  void replyTakenByTheWindowsPoll();
  void replyTakenByTheWindowsPollCounts();
  void bytesToldEndTheExchangeAtOnce();
  void toldLineWakesOnlyAtTheDeadline();
};

// The window's 50 ms poll may read the port between two of the exchange's
// own looks (a busy event loop): the reply it hands over ends the exchange
// all the same, at the next look, not at the time-out.
void TestCommMaster::replyTakenByTheWindowsPoll() {
  Rig r;
  r.Answer(kReply, 20);
  r.master->Transact(kRequest, 7, 100, r.Keep());
  r.platform.clock.At(20, [&] { r.comm.ReadNow(); });
  r.platform.clock.Advance(300);
  QCOMPARE(r.results.size(), std::size_t(1));
  QCOMPARE(int(r.results[0].outcome), int(modbus::Outcome::Answered));
  QCOMPARE(r.results[0].reply, kReply);
  QVERIFY2(r.doneAt[0] <= 22, qPrintable(QString::number(r.doneAt[0])));
}

void TestCommMaster::replyEndsTheExchangeWhenWhole_data() {
  QTest::addColumn<QString>("noise");  // raw bytes before the reply
  QTest::addColumn<QString>("reply");  // without its CRC
  QTest::addColumn<int>("status");
  QTest::newRow("its ID") << ""
                          << "07 03 02 12 34" << int(modbus::Outcome::Answered);
  QTest::newRow("a refusal") << ""
                             << "07 83 02" << int(modbus::Outcome::Exception);
  QTest::newRow("a gateway: no response") << ""
                                          << "07 83 0B" << int(modbus::Outcome::Gateway);
  QTest::newRow("noise, then its ID") << "FF 00"
                                      << "07 03 02 12 34" << int(modbus::Outcome::Answered);
}

void TestCommMaster::replyEndsTheExchangeWhenWhole() {
  QFETCH(QString, noise);
  QFETCH(QString, reply);
  QFETCH(int, status);
  Rig rig;
  const ByteArray framed = FrameRequest(reply).bytes;
  ByteArray bytes = noise.isEmpty() ? ByteArray{} : GetByteArrForHexString(noise).bytes;
  bytes.insert(bytes.end(), framed.begin(), framed.end());
  rig.Answer(bytes, 10);
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  QVERIFY(rig.master->Busy());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(int(rig.results[0].outcome), status);
  // Within a prompt poll of its coming: not the 50 ms poll, the 100 ms silence, the 300 ms settle.
  QVERIFY2(rig.doneAt[0] <= 10 + CommMaster::kPromptPollMs, qPrintable(QString::number(rig.doneAt[0])));
  QCOMPARE(rig.results[0].reply, framed);
  // The request cycle saw none of it.
  QCOMPARE(rig.onComm, 0);
  QCOMPARE(rig.comm.DataLen(), 0);
}

void TestCommMaster::silenceEndsItAtTheTimeOut() {
  Rig rig;
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(rig.results[0].outcome, modbus::Outcome::Silent);
  // 8 characters at 9600 (8.3 ms, 9 whole), the 20 ms and the tick's slack.
  QCOMPARE(rig.doneAt[0], std::uint64_t(9 + 20 + CommMaster::kTickSlackMs));
  QVERIFY(rig.results[0].during.empty());
}

void TestCommMaster::replyUnderWayIsWaitedFor() {
  Rig rig;
  // Its first bytes before the time-out, the rest 15 ms later: one reply.
  rig.lib.onWrite = [&rig](int port, const ByteArray&) {
    rig.lib.ArriveIn(port, 25, ByteArray(kReply.begin(), kReply.begin() + 3));
    rig.lib.ArriveIn(port, 40, ByteArray(kReply.begin() + 3, kReply.end()));
  };
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(rig.results[0].outcome, modbus::Outcome::Answered);
  QCOMPARE(rig.doneAt[0], std::uint64_t(40));
}

void TestCommMaster::neverSilentLineHasItsVerdict() {
  Rig rig;
  FakeTimer babble(rig.platform.clock);
  babble.SetInterval(4);
  QObject::connect(&babble, &WindowTimer::Tick, [&rig] { rig.lib.ArriveIn(kPort, 0, ByteArray{0x55}); });
  babble.SetEnabled(true);
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(rig.results[0].outcome, modbus::Outcome::Garbled);
  QVERIFY(!rig.results[0].during.empty());
  // The wait (9 + 20 + the slack), then the 7-byte reply's 8 ms and one more wait.
  QCOMPARE(rig.doneAt[0], std::uint64_t(9 + 20 + CommMaster::kTickSlackMs + 8 + 20));
}

void TestCommMaster::silenceBeforeARequest_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<bool>("network");
  QTest::addColumn<int>("farBaud");  // 0: none named
  QTest::addColumn<int>("gapMs");
  // 3.65 ms at 9600, 1.75 ms above 19200, in whole ms, and the tick's slack.
  QTest::newRow("serial 9600") << 9600 << false << 0 << 5;
  QTest::newRow("serial 115200") << 115200 << false << 0 << 3;
  QTest::newRow("network") << 9600 << true << 0 << 0;
  QTest::newRow("network, ?baud=9600") << 115200 << true << 9600 << 5;
}

void TestCommMaster::silenceBeforeARequest() {
  QFETCH(int, baud);
  QFETCH(bool, network);
  QFETCH(int, farBaud);
  QFETCH(int, gapMs);
  Rig rig(baud);
  rig.lib.Script(kPort).network = network;
  if (farBaud) rig.lib.Script(kPort).farBaud = farBaud;
  QCOMPARE(rig.master->GapMs(), gapMs);
  std::vector<std::uint64_t> sentAt;
  rig.lib.onWrite = [&](int port, const ByteArray&) {
    sentAt.push_back(rig.platform.clock.Now());
    rig.lib.ArriveIn(port, 5, kReply);
  };
  // The next request goes as soon as the last reply is in: after the silence
  // alone, counted from the reply seen that moment (no tick's slack).
  rig.master->Transact(kRequest, 7, 20,
                       [&](const CommMaster::Result&) { rig.master->Transact(kRequest, 7, 20, rig.Keep()); });
  rig.platform.clock.Advance(200);
  QCOMPARE(sentAt.size(), std::size_t(2));
  QCOMPARE(sentAt[1] - (sentAt[0] + 5), std::uint64_t(std::max(0, gapMs - CommMaster::kTickSlackMs)));

  // Asked for a tick later, it counts from the tick the reply was seen, with
  // the slack (a network line sends at once, a tick after the reply).
  sentAt.clear();
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.At(rig.platform.clock.Now() + 6, [&] { rig.master->Transact(kRequest, 7, 20, rig.Keep()); });
  rig.platform.clock.Advance(200);
  QCOMPARE(sentAt.size(), std::size_t(2));
  QCOMPARE(sentAt[1] - (sentAt[0] + 5), std::uint64_t(std::max(gapMs, 1)));

  // After a wait in vain the line has been silent long enough: the next goes at once.
  sentAt.clear();
  rig.lib.onWrite = [&](int, const ByteArray&) { sentAt.push_back(rig.platform.clock.Now()); };
  rig.master->Transact(kRequest, 7, 20,
                       [&](const CommMaster::Result&) { rig.master->Transact(kRequest, 7, 20, rig.Keep()); });
  rig.platform.clock.Advance(200);
  QCOMPARE(sentAt.size(), std::size_t(2));
  // At its time-out: the request's 8 characters in whole ms (9 at 9600, 1 at 115200), 20 ms, the slack.
  const std::uint64_t wire = baud == 9600 ? 9 : 1;
  QCOMPARE(sentAt[1] - sentAt[0], wire + 20 + CommMaster::kTickSlackMs);
}

void TestCommMaster::idleLineWakesOnlyThePoll() {
  Rig rig;
  rig.Answer(kReply, 10);
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.Advance(100);
  QCOMPARE(rig.results.size(), std::size_t(1));
  const int ticks = rig.prompt->TickCount();
  rig.platform.clock.Advance(10000);
  QCOMPARE(rig.prompt->TickCount(), ticks);
  QVERIFY(!rig.prompt->Enabled());
}

void TestCommMaster::bytesBeforeTheRequestAreKeptApart() {
  Rig rig;
  // A late answer of another station, in oComm's reception when the request goes.
  const ByteArray late = Framed("05 03 02 00 01");
  rig.lib.ArriveIn(kPort, 0, late);
  rig.platform.clock.Advance(60);
  QCOMPARE(rig.comm.DataLen(), int(late.size()));
  rig.Answer(kReply, 10);
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(rig.results[0].before, late);
  QCOMPARE(rig.results[0].reply, kReply);
  QCOMPARE(rig.onComm, 0);
}

// oComm's own 50 ms poll may read the reply into the sink before the
// master's tick does: the reply is whole all the same.
void TestCommMaster::replyTakenByTheWindowsPollCounts() {
  Rig rig;
  rig.Answer(kReply, 50);  // due with the poll's first tick, which runs before the master's
  rig.master->Transact(kRequest, 7, 200, rig.Keep());
  rig.platform.clock.Advance(500);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(int(rig.results[0].outcome), int(modbus::Outcome::Answered));
  QVERIFY2(rig.doneAt[0] <= 50 + CommMaster::kPromptPollMs, qPrintable(QString::number(rig.doneAt[0])));
}

// A line that tells of its bytes ends the exchange within the event loop's
// next turn, with no poll of the master's own; news while the silence before
// a request runs sends nothing early, and after the exchange nobody listens.
void TestCommMaster::bytesToldEndTheExchangeAtOnce() {
  Rig rig;
  rig.master->Transact(kRequest, 7, 100, rig.Keep());
  QCOMPARE(rig.lib.writes.size(), std::size_t(1));
  QVERIFY(rig.lib.TellsArrival(kPort));
  rig.lib.ArriveIn(kPort, 0, kReply);
  rig.platform.clock.Advance(0);
  QCOMPARE(rig.prompt->TickCount(), 0);
  QVERIFY(rig.results.empty());  // posted, not looked at from within the news
  QCoreApplication::processEvents();
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(int(rig.results[0].outcome), int(modbus::Outcome::Answered));
  QCOMPARE(rig.doneAt[0], std::uint64_t(0));
  QVERIFY(!rig.lib.TellsArrival(kPort));

  rig.master->Transact(kRequest, 7, 100, rig.Keep());  // within the silence after that reply
  QCOMPARE(rig.lib.writes.size(), std::size_t(1));
  rig.lib.ArriveIn(kPort, 0, Framed("05 03 02 00 01"));
  rig.platform.clock.Advance(0);
  QCoreApplication::processEvents();
  QCOMPARE(rig.lib.writes.size(), std::size_t(1));
  rig.master->Abandon();
  QVERIFY(!rig.lib.TellsArrival(kPort));
}

// On a line that tells of every arrival the master's timer rings at the
// exchange's deadline alone, not every millisecond: a reply, whole or in
// pieces, ends its exchange with no tick of it, and a silent station with one,
// at the same time as polling would.
void TestCommMaster::toldLineWakesOnlyAtTheDeadline() {
  Rig rig;
  rig.lib.Script(kPort).tellsArrival = true;
  const auto advance = [&](std::uint64_t ms) {
    for (std::uint64_t i = 0; i < ms; ++i) {
      rig.platform.clock.Advance(1);
      QCoreApplication::processEvents();
    }
  };
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.lib.ArriveIn(kPort, 10, kReply);
  advance(100);
  QCOMPARE(rig.results.size(), std::size_t(1));
  QCOMPARE(int(rig.results[0].outcome), int(modbus::Outcome::Answered));
  QCOMPARE(rig.doneAt[0], std::uint64_t(10));
  QCOMPARE(rig.prompt->TickCount(), 0);

  const std::uint64_t start = rig.platform.clock.Now();
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  rig.lib.ArriveIn(kPort, 10, ByteArray(kReply.begin(), kReply.begin() + 3));
  rig.lib.ArriveIn(kPort, 30, ByteArray(kReply.begin() + 3, kReply.end()));
  advance(100);
  QCOMPARE(rig.results.size(), std::size_t(2));
  QCOMPARE(int(rig.results[1].outcome), int(modbus::Outcome::Answered));
  QCOMPARE(rig.doneAt[1] - start, std::uint64_t(30));
  QCOMPARE(rig.prompt->TickCount(), 0);

  // Silent: the request's 9 ms at 9600, the 20 ms and the slack, one tick.
  const std::uint64_t silent = rig.platform.clock.Now();
  rig.master->Transact(kRequest, 7, 20, rig.Keep());
  advance(100);
  QCOMPARE(rig.results.size(), std::size_t(3));
  QCOMPARE(int(rig.results[2].outcome), int(modbus::OutcomeOfNoReply(rig.results[2].during)));
  QCOMPARE(rig.doneAt[2] - silent, std::uint64_t(9 + 20 + CommMaster::kTickSlackMs));
  QCOMPARE(rig.prompt->TickCount(), 1);
}

QTEST_GUILESS_MAIN(TestCommMaster)
#include "test_CommMaster.moc"
