/*
 * Runs the port and rate detector against a simulated serial library on a virtual clock, and
 * checks what it tries, when, and what it accepts as an answer. The scan tests first give a
 * CommRig its ports and scripted replies, then bind a detector and a Recorder to it through Scan
 * and start it. Advancing the clock fires Timer1, whose ticks carry the scan from one attempt to
 * the next. The detector's signals end up in the Recorder as events with their virtual time, so
 * the tests can compare exact instants: the first attempt at 300 ms, and each later one 10 ms
 * after the previous has ended.
 */
#include "detect/cAutoComm.h"

#include "tests/fakes/CommRig.h"
#include "modbus/Codec.h"

#include <QTest>

#include <vector>

namespace {

// The query of the main window, written out independently of the codec.
const ByteArray kQuery = Bytes("0003000000058418");

// One record serves all four signals, so filter by kind before reading the rest: an AllOK has port
// and rate 0, and only a RecvData fills data.
struct Event {
  char kind;  // 'S' StartDetect, 'E' EndDetect, 'R' RecvData, 'A' AllOK
  std::int32_t port = 0;
  std::int32_t rate = 0;
  // The detector's verdict only for 'E'; 'R' is always noted as true, 'S' and 'A' as false.
  bool ok = false;
  std::uint64_t at = 0;
  ByteArray data;
};

// Listens to a detector the way an owner does and notes every event with its time.
struct Recorder {
  // The detector is the context object of the connections, so they end with it. The slots capture
  // this, so the Recorder has to stay at its address while the detector can still signal.
  Recorder(cAutoComm& ac, VirtualClock& clock) {
    QObject::connect(&ac, &cAutoComm::StartDetect, &ac, [this, &clock](std::int32_t p, std::int32_t r) {
      events.push_back(Event{'S', p, r, false, clock.Now(), {}});
    });
    QObject::connect(&ac, &cAutoComm::EndDetect, &ac, [this, &clock](std::int32_t p, std::int32_t r, bool ok) {
      events.push_back(Event{'E', p, r, ok, clock.Now(), {}});
    });
    // Both arguments are references: what is written to c is the listener's answer to whether the
    // scan goes on, so the slot has to run within the signal. Port and rate aren't passed and are
    // read from the detector instead.
    QObject::connect(&ac, &cAutoComm::RecvData, &ac, [this, &ac, &clock](ByteArray& d, bool& c) {
      events.push_back(Event{'R', ac.ComPort(), ac.Baudrate(), true, clock.Now(), d});
      c = continueScan;
    });
    QObject::connect(&ac, &cAutoComm::AllOK, &ac, [this, &clock] {
      events.push_back(Event{'A', 0, 0, false, clock.Now(), {}});
    });
  }
  // Port 0 stands for every port. AllOK is noted with port 0, so asking for 'A' together with a
  // real port finds nothing. The events come back as copies in the order they were raised.
  std::vector<Event> Of(char kind, std::int32_t port = 0) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind && (port == 0 || e.port == port)) out.push_back(e);
    return out;
  }
  // AllOK comes both after an accepted answer and after the last port has failed, so this tells
  // that the scan is over, not that it found something.
  bool Ended() const { return !Of('A').empty(); }

  std::vector<Event> events;
  // Read at the moment of each RecvData, so it must be set before the answer arrives. With false
  // the first answer ends the scan.
  bool continueScan = false;
};

// A detector bound to the rig's cComm and Timer1, as the window's start binds it.
struct Scan {
  // Binds but doesn't start, which leaves a test time to set continueScan or connect further
  // listeners. The detector gets plain pointers into the rig, so the rig must be declared before
  // the Scan and outlive it.
  explicit Scan(CommRig& rig) : ac(rig.platform.pump), rec(ac, rig.clock) {
    ac.InitComm(rig.comm.get(), rig.timer1.get(), kQuery);
  }
  // Must stay declared before rec, whose constructor connects to it.
  cAutoComm ac;
  Recorder rec;
};

}  // namespace

class TestAutoComm : public QObject {
  Q_OBJECT
 private slots:
  void replyWait_data();
  void replyWait();
  void silentPortIsTriedAtEveryRate();
  void answerIsCreditedToItsOwnRate_data();
  void answerIsCreditedToItsOwnRate();
  void portThatDoesNotOpenEndsItsScan_data();
  void portThatDoesNotOpenEndsItsScan();
  void continueGoesOnWithTheNextRate_data();
  void continueGoesOnWithTheNextRate();
  void unendingReceptionIsBounded();
  void bytesLeftFromBeforeAreNoAnswer();
  void listensOnlyWhileScanning_data();
  void listensOnlyWhileScanning();
  void pumpsBetweenCloseAndOpenAndAfterSending_data();
  void pumpsBetweenCloseAndOpenAndAfterSending();
  void survivesAnotherListenerDisablingTheTimer_data();
  void survivesAnotherListenerDisablingTheTimer();
  void gatewaySilenceIsNoAnswer_data();
  void gatewaySilenceIsNoAnswer();
};

void TestAutoComm::replyWait_data() {
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("replyWait");
  QTest::addColumn<int>("attemptWait");
  // The reply wait of the 8-byte query as the system documents it; no attempt
  // gives up before 160 ms.
  QTest::newRow("300") << 300 << 1200 << 1200;
  QTest::newRow("600") << 600 << 600 << 600;
  QTest::newRow("1200") << 1200 << 300 << 300;
  // The rows follow 360000 / rate with a floor of 100 ms for the reply wait and of 160 ms for the
  // attempt. Here 360000 / 2400 = 150 clears the first floor but not the second, so this row tells
  // the two apart.
  QTest::newRow("2400") << 2400 << 150 << 160;
  QTest::newRow("4800 computed 75") << 4800 << 100 << 160;
  QTest::newRow("9600 computed 37.5, half to even") << 9600 << 100 << 160;
  QTest::newRow("38400") << 38400 << 100 << 160;
  QTest::newRow("115200") << 115200 << 100 << 160;
}

void TestAutoComm::replyWait() {
  QFETCH(int, rate);
  QFETCH(int, replyWait);
  QFETCH(int, attemptWait);
  // 8 is the length of kQuery in bytes, so these are the waits that the scans below run with.
  QCOMPARE(cAutoComm::ReplyWaitMs(8, rate), replyWait);
  QCOMPARE(cAutoComm::AttemptWaitMs(8, rate), attemptWait);
}

void TestAutoComm::silentPortIsTriedAtEveryRate() {
  CommRig rig;
  rig.lib.AddPort(1);
  Scan scan(rig);
  scan.ac.StartAutoDetect();
  // COM1 takes until 3630 ms. The 15 ports after it don't exist and cost one 10 ms step each, so
  // AllOK is due at 3630 + 150 = 3780 ms, well within the limit.
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 10000));

  struct Try {
    int rate;
    int waitMs;  // 0: refused by cComm, so it ends at once
    int baudCode;
  };
  const std::vector<Try> tries = {{300, 1200, 5},  {600, 600, 6},    {1200, 300, 7},   {2400, 160, 9},
                                  {4800, 160, 10}, {9600, 160, 12},  {19200, 160, 13}, {38400, 160, 14},
                                  {56000, 0, -1},  {57600, 160, 15}, {115200, 160, 16}};
  const auto starts = scan.rec.Of('S', 1);
  const auto ends = scan.rec.Of('E', 1);
  QCOMPARE(starts.size(), tries.size());
  QCOMPARE(ends.size(), tries.size());
  // The virtual time at which the next attempt must begin; the first one waits for Timer1's 300
  // ms.
  std::uint64_t due = 300;
  QStringList ioctls;
  for (std::size_t i = 0; i < tries.size(); ++i) {
    QCOMPARE(starts[i].rate, tries[i].rate);
    QCOMPARE(starts[i].at, due);
    QCOMPARE(ends[i].rate, tries[i].rate);
    QVERIFY(!ends[i].ok);
    QCOMPARE(ends[i].at, due + static_cast<std::uint64_t>(tries[i].waitMs));
    // The 10 ms step follows every attempt, even the refused one. From 300 ms: 300 baud ends at
    // 1500, 600 baud runs from 1510 to 2110, 1200 baud starts at 2120.
    due = ends[i].at + 10;
    if (tries[i].baudCode >= 0) ioctls << QStringLiteral("sio_ioctl(1,%1,3)=0").arg(tries[i].baudCode);
  }
  // 8 data bits, no parity, one stop bit at every rate; 56000 never reaches the library.
  QCOMPARE(rig.lib.CallsOf(QStringLiteral("sio_ioctl(1,")), ioctls);
  // The port is opened anew for each rate: eleven rates less the refused 56000 make ten opens and
  // ten queries.
  QCOMPARE(rig.lib.CallsOf(QStringLiteral("sio_open(1)")).size(), 10);
  QCOMPARE(rig.lib.writes.size(), std::size_t{10});
  for (const auto& w : rig.lib.writes) QCOMPARE(w.bytes, kQuery);

  // 3220 ms of waits and eleven 10 ms steps: COM2 begins 3330 ms after COM1.
  const auto com2 = scan.rec.Of('S', 2);
  QVERIFY(!com2.empty());
  QCOMPARE(com2.front().rate, 300);
  QCOMPARE(com2.front().at, std::uint64_t{300 + 3330});
  QVERIFY(!rig.lib.IsOpen(1));
  QVERIFY(scan.rec.Of('R').empty());
  QCOMPARE(scan.rec.Of('A').size(), std::size_t{1});
}

void TestAutoComm::answerIsCreditedToItsOwnRate_data() {
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("delayMs");
  QTest::addColumn<bool>("timer1First");
  // The result must not depend on whether Timer1 or cComm's poll runs first, so each combination
  // is tested in both orders.
  for (bool timer1First : {false, true}) {
    const char* order = timer1First ? "Timer1 first" : "poll first";
    // A reply that starts 100 ms after the query ends only with the 100 ms gap after its last
    // byte, so at about 200 ms. From 2400 baud up that is later than the 160 ms wait: an attempt
    // whose bytes have begun to arrive must not be closed as timed out.
    for (int rate : {300, 1200, 2400, 9600, 19200, 57600, 115200})
      for (int delay : {20, 100})
        QTest::addRow("%d after %d ms, %s", rate, delay, order) << rate << delay << timer1First;
  }
}

void TestAutoComm::answerIsCreditedToItsOwnRate() {
  QFETCH(int, rate);
  QFETCH(int, delayMs);
  QFETCH(bool, timer1First);
  CommRig rig(timer1First);
  rig.AnswerAt(1, rate, static_cast<std::uint64_t>(delayMs));
  Scan scan(rig);
  scan.ac.StartAutoDetect();
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 10000));

  const auto ends = scan.rec.Of('E');
  QVERIFY(!ends.empty());
  // Every end before the last belongs to a slower rate that failed. A time-out at the answering
  // rate would mean that its reply was credited to a later attempt.
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    QVERIFY2(ends[i].rate != rate, "the answering rate was reported as timed out");
    QVERIFY(!ends[i].ok);
  }
  QCOMPARE(ends.back().port, 1);
  QCOMPARE(ends.back().rate, rate);
  QVERIFY(ends.back().ok);
  const auto recv = scan.rec.Of('R');
  QCOMPARE(recv.size(), std::size_t{1});
  QCOMPARE(recv[0].data, Answer15());
  QCOMPARE(recv[0].rate, rate);
  QCOMPARE(scan.rec.events.back().kind, 'A');
  QCOMPARE(scan.rec.Of('S').back().rate, rate);  // nothing tried after it
  QVERIFY(!rig.lib.IsOpen(1));
  QVERIFY(!rig.timer1->Enabled());
  // An answer leaves Timer1 at the 300 ms settle; a scan that runs out of ports leaves it at the
  // 10 ms step.
  QCOMPARE(rig.timer1->Interval(), 300);
}

void TestAutoComm::portThatDoesNotOpenEndsItsScan_data() {
  QTest::addColumn<int>("openResult");
  QTest::addColumn<int>("ioctlResult");
  QTest::newRow("no such port") << int(sio::NoSuchPort) << int(sio::Ok);
  QTest::newRow("in use") << int(sio::PortBusy) << int(sio::Ok);
  // Here the port does open and only the line settings fail. It must be given up just the same,
  // without trying the other rates.
  QTest::newRow("refuses the line settings") << int(sio::Ok) << int(sio::BadParameter);
}

void TestAutoComm::portThatDoesNotOpenEndsItsScan() {
  QFETCH(int, openResult);
  QFETCH(int, ioctlResult);
  CommRig rig;
  rig.lib.AddPort(1, openResult).ioctlResult = ioctlResult;
  rig.lib.AddPort(2);
  Scan scan(rig);
  scan.ac.StartAutoDetect();
  // Just far enough for the first tick at 300 ms and one 10 ms step, so exactly three events are
  // due.
  rig.clock.Advance(310);

  const auto& ev = scan.rec.events;
  QCOMPARE(ev.size(), std::size_t{3});
  QCOMPARE(ev[0].kind, 'S');
  QCOMPARE(ev[0].port, 1);
  QCOMPARE(ev[0].rate, 300);
  QCOMPARE(ev[1].kind, 'E');
  QCOMPARE(ev[1].rate, 300);
  QVERIFY(!ev[1].ok);
  QCOMPARE(ev[1].at, std::uint64_t{300});
  QCOMPARE(ev[2].kind, 'S');
  QCOMPARE(ev[2].port, 2);
  QCOMPARE(ev[2].rate, 300);
  QCOMPARE(ev[2].at, std::uint64_t{310});
  // The query went to COM2 alone: nothing may be sent on COM1, even where it opened. The size is
  // checked first because the second half reads element 0.
  QVERIFY(rig.lib.writes.size() == 1 && rig.lib.writes[0].port == 2);
}

void TestAutoComm::continueGoesOnWithTheNextRate_data() {
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("nextPort");
  QTest::addColumn<int>("nextRate");
  QTest::newRow("at 300: 600 next") << 300 << 1 << 600;
  // 56000 is next in the list although cComm will refuse it; going on doesn't skip it.
  QTest::newRow("at 38400: 56000 next") << 38400 << 1 << 56000;
  QTest::newRow("at 115200: the next port") << 115200 << 2 << 300;
}

void TestAutoComm::continueGoesOnWithTheNextRate() {
  QFETCH(int, rate);
  QFETCH(int, nextPort);
  QFETCH(int, nextRate);
  CommRig rig;
  rig.AnswerAt(1, rate);
  rig.lib.AddPort(2);
  Scan scan(rig);
  scan.rec.continueScan = true;
  scan.ac.StartAutoDetect();
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 20000));

  const auto& ev = scan.rec.events;
  // Finds the one successful EndDetect. Its neighbours show the order: RecvData comes before it,
  // since the listener's reply must be known, and the next StartDetect after it.
  std::size_t found = 0;
  while (found < ev.size() && !(ev[found].kind == 'E' && ev[found].ok)) ++found;
  QVERIFY(found + 1 < ev.size());
  QCOMPARE(ev[found].rate, rate);
  QCOMPARE(ev[found - 1].kind, 'R');
  QCOMPARE(ev[found + 1].kind, 'S');
  QCOMPARE(ev[found + 1].port, nextPort);
  QCOMPARE(ev[found + 1].rate, nextRate);
  QCOMPARE(ev[found + 1].at, ev[found].at + 10);
  // Only that one answer; the scan runs out of ports and leaves the 10 ms step.
  QCOMPARE(scan.rec.Of('R').size(), std::size_t{1});
  // Going on after an answer must not raise AllOK early; it comes once, when port 16 is done.
  QCOMPARE(scan.rec.Of('A').size(), std::size_t{1});
  QCOMPARE(scan.rec.Of('S').back().port, 16);
  QCOMPARE(rig.timer1->Interval(), 10);
  QVERIFY(!rig.timer1->Enabled());
}

void TestAutoComm::unendingReceptionIsBounded() {
  // A line that never falls silent at 9600: a byte every 40 ms while the port
  // is open at that rate, so cComm never sees the 100 ms gap that ends a reply.
  CommRig rig;
  rig.lib.AddPort(1);
  // Schedules itself again every 40 ms and stops once the port closes or leaves code 12, which is
  // 9600 in the table of silentPortIsTriedAtEveryRate. The clock calls it later by reference, so
  // it must live as long as the clock runs.
  std::function<void()> drip = [&] {
    if (!rig.lib.IsOpen(1) || rig.lib.BaudCode(1) != 12) return;
    rig.lib.Arrive(1, rig.clock.Now(), ByteArray{0x55});
    rig.clock.At(rig.clock.Now() + 40, drip);
  };
  rig.lib.onWrite = [&](int, const ByteArray&) {
    if (rig.lib.BaudCode(1) == 12) rig.clock.At(rig.clock.Now() + 10, drip);
  };
  Scan scan(rig);
  // Without this the cut-off reception would count as the answer and end the scan, and the 19200
  // attempt checked below would never happen.
  scan.rec.continueScan = true;
  scan.ac.StartAutoDetect();
  // Stopping when COM2 begins guarantees that all of COM1's attempts have ended, so starts and
  // ends match index by index.
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Of('S', 2).size() == 1; }, 20000));

  const auto starts = scan.rec.Of('S', 1);
  const auto ends = scan.rec.Of('E', 1);
  std::size_t i = 0;
  while (starts[i].rate != 9600) ++i;
  // The wait of 160 ms, the bound of 1 s, then the usual 300 ms settle.
  QCOMPARE(ends[i].rate, 9600);
  QVERIFY(ends[i].ok);
  QCOMPARE(ends[i].at, starts[i].at + 160 + 1000 + 300);
  const auto recv = scan.rec.Of('R');
  QCOMPARE(recv.size(), std::size_t{1});
  // The bytes come at 10, 50, 90 ms and so on: 29 by 1160 ms, 37 by the end at 1460 ms. More than
  // 30 therefore shows that those arriving during the settle are handed over too.
  QVERIFY(recv[0].data.size() > 30);
  // The cut-off reception ends by silence after the port has closed, while
  // 19200 is being tried: that attempt has no answer of its own.
  QCOMPARE(ends[i + 1].rate, 19200);
  QVERIFY(!ends[i + 1].ok);
  QCOMPARE(ends[i + 1].at, starts[i + 1].at + 160);
}

void TestAutoComm::bytesLeftFromBeforeAreNoAnswer() {
  // A reply of the window's own exchange that nobody took is still in cComm
  // when the scan starts on a port that stays silent.
  CommRig rig;
  rig.lib.AddPort(1);
  QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
  rig.lib.ArriveIn(1, 20, Answer15());
  rig.clock.Advance(300);
  // Makes sure the leftover is really there; without it the scan below would prove nothing.
  QCOMPARE(rig.comm->DataLen(), 15);

  Scan scan(rig);
  scan.ac.StartAutoDetect();
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 10000));
  QVERIFY(scan.rec.Of('R').empty());
  for (const Event& e : scan.rec.Of('E')) QVERIFY(!e.ok);
  // All eleven rates were tried, so the old bytes didn't cut the scan of COM1 short either.
  QCOMPARE(scan.rec.Of('E', 1).size(), std::size_t{11});
}

void TestAutoComm::listensOnlyWhileScanning_data() {
  QTest::addColumn<bool>("afterScan");
  QTest::newRow("bound, not started") << false;
  QTest::newRow("after its scan has ended") << true;
}

void TestAutoComm::listensOnlyWhileScanning() {
  QFETCH(bool, afterScan);
  CommRig rig;
  Scan scan(rig);
  if (afterScan) {
    scan.ac.StartAutoDetect();
    // No port exists yet, so the scan fails on all 16 and ends at 300 + 16 * 10 = 460 ms. COM1 is
    // added only afterwards.
    QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 1000));
  }
  const std::size_t eventsBefore = scan.rec.events.size();
  const cAutoComm::State stateBefore = scan.ac.DetectState();

  // The window's own exchange: its port opened, a reply received and ended.
  rig.lib.AddPort(1);
  QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
  rig.lib.ArriveIn(1, 20, Answer15());
  int onComm = 0;
  // An independent listener: it proves that the reception was signalled, so the detector's silence
  // isn't merely for want of an event.
  QObject::connect(rig.comm.get(), &cComm::OnComm, [&] { ++onComm; });
  rig.clock.Advance(1000);

  QCOMPARE(onComm, 1);
  QCOMPARE(rig.comm->DataLen(), 15);
  QVERIFY(rig.comm->PortOpen());
  // A detector still listening would have started the settle on Timer1, taken the 15 bytes or
  // closed the port.
  QVERIFY(!rig.timer1->Enabled());
  QCOMPARE(scan.ac.DetectState(), stateBefore);
  QCOMPARE(scan.rec.events.size(), eventsBefore);
}

void TestAutoComm::pumpsBetweenCloseAndOpenAndAfterSending_data() {
  QTest::addColumn<bool>("opens");
  QTest::addColumn<QStringList>("pumps");
  QTest::newRow("port opens") << true << QStringList{"closed, 0 written", "open, 1 written"};
  QTest::newRow("port missing") << false << QStringList{"closed, 0 written"};
}

void TestAutoComm::pumpsBetweenCloseAndOpenAndAfterSending() {
  QFETCH(bool, opens);
  QFETCH(QStringList, pumps);
  CommRig rig;
  if (opens) rig.lib.AddPort(1);
  QStringList seen;
  // Notes the state of the port and the number of writes each time the detector lets events run,
  // so the list shows at which points it pumps. A missing port has nothing to send and so pumps
  // only once.
  rig.platform.pump.onPump = [&] {
    seen << QStringLiteral("%1, %2 written")
                .arg(rig.lib.IsOpen(1) ? QStringLiteral("open") : QStringLiteral("closed"))
                .arg(rig.lib.writes.size());
  };
  Scan scan(rig);
  scan.ac.StartAutoDetect();
  // Only the first tick, so the list covers a single attempt.
  rig.clock.Advance(300);
  QCOMPARE(seen, pumps);
}

void TestAutoComm::survivesAnotherListenerDisablingTheTimer_data() {
  QTest::addColumn<bool>("listenerFirst");
  QTest::addColumn<bool>("eventLoop");
  QTest::addColumn<bool>("completes");
  QTest::newRow("listener runs first") << true << false << true;
  QTest::newRow("listener runs last, event loop running") << false << true << true;
  // The hazard itself: with nothing delivered after the tick, the scan stops.
  QTest::newRow("listener runs last, no event loop") << false << false << false;
}

void TestAutoComm::survivesAnotherListenerDisablingTheTimer() {
  QFETCH(bool, listenerFirst);
  QFETCH(bool, eventLoop);
  QFETCH(bool, completes);

  // The same scan undisturbed, for its events and their times.
  std::vector<Event> reference;
  {
    CommRig rig;
    rig.AnswerAt(1, 2400);
    Scan scan(rig);
    scan.ac.StartAutoDetect();
    QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 5000));
    reference = scan.rec.events;
  }

  CommRig rig;
  rig.AnswerAt(1, 2400);
  auto disable = [&] { rig.timer1->SetEnabled(false); };
  QObject dummy;
  // Qt calls slots in the order they were connected. Connecting before or after the Scan, whose
  // constructor binds the detector, thus decides which of the two has the last word on Timer1 in a
  // tick.
  if (listenerFirst) QObject::connect(rig.timer1.get(), &WindowTimer::Tick, &dummy, disable);
  Scan scan(rig);
  if (!listenerFirst) QObject::connect(rig.timer1.get(), &WindowTimer::Tick, &dummy, disable);
  scan.ac.StartAutoDetect();
  if (eventLoop) {
    // Goes in portions of 100 ms so that posted events are delivered in between; the detector's
    // re-arming of Timer1 after a tick depends on them.
    for (int ms = 0; ms < 5000 && !scan.rec.Ended(); ms += 100) rig.RunWithEventLoop(100);
  } else {
    rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 5000);
  }

  QCOMPARE(scan.rec.Ended(), completes);
  if (!completes) {
    QCOMPARE(scan.rec.events.size(), std::size_t{1});  // the first StartDetect, then nothing
    return;
  }
  QCOMPARE(scan.rec.events.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    QCOMPARE(scan.rec.events[i].kind, reference[i].kind);
    QCOMPARE(scan.rec.events[i].rate, reference[i].rate);
    QCOMPARE(scan.rec.events[i].ok, reference[i].ok);
    // Equal times, not just equal events: re-arming the timer must not delay the scan.
    QCOMPARE(scan.rec.events[i].at, reference[i].at);
  }
}

void TestAutoComm::gatewaySilenceIsNoAnswer_data() {
  QTest::addColumn<QString>("reply");  // port 1's, at 9600; a module answers on port 2
  QTest::addColumn<int>("found");      // the port the detection ends on
  // 83 is function 03 with the error bit set. Codes 0A and 0B are a Modbus gateway's own report
  // that it didn't reach a device, so the scan must go on to port 2.
  QTest::newRow("a gateway: no path (0A)") << "00 83 0A" << 2;
  QTest::newRow("a gateway: no response (0B)") << "00 83 0B" << 2;
  // Code 02 refuses the request itself, so a device did understand the query: a refusal is an
  // answer too.
  QTest::newRow("a module's refusal") << "01 83 02" << 1;
}

void TestAutoComm::gatewaySilenceIsNoAnswer() {
  QFETCH(QString, reply);
  QFETCH(int, found);
  CommRig rig;
  rig.AnswerAt(1, 9600, 20, FrameRequest(reply).bytes);
  rig.AnswerAt(2, 9600);
  Scan scan(rig);
  scan.ac.StartAutoDetect();
  QVERIFY(rig.clock.AdvanceUntil([&] { return scan.rec.Ended(); }, 60000));
  const auto recv = scan.rec.Of('R');
  // The gateway's reply must not even be raised as RecvData, since a listener could take it for a
  // module's answer.
  QCOMPARE(recv.size(), std::size_t{1});
  QCOMPARE(recv[0].port, found);
  QCOMPARE(recv[0].rate, 9600);
  // For a gateway every attempt on port 1 has to fail, 9600 included; for the refusal only 9600
  // succeeds.
  for (const Event& e : scan.rec.Of('E', 1)) QCOMPARE(e.ok, found == 1 && e.rate == 9600);
}

QTEST_GUILESS_MAIN(TestAutoComm)
#include "test_cAutoComm.moc"
