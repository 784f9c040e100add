#include "detect/DetectController.h"

#include "modbus/Codec.h"
#include "tests/fakes/CommRig.h"
#include "tests/fakes/FakePorts.h"

#include <QPointer>
#include <QTest>

#include <functional>

namespace {

// The main window as the detection sees it: the connection group, and the
// monitor that the window's request cycle writes to.
class FakeWindow final : public FakePorts<PortChooser>, public MonitorSink {
 public:
  explicit FakeWindow(VirtualClock& clock) : clock_(clock) {
    ports = {"COM1", "COM2", "COM3"};
    portIndex = 0;
    rateIndex = 7;
  }

  void Append(const QString& text) override {
    lines << text;
    times.push_back(clock_.Now());
  }
  void SetText(const QString&) override {}
  QString Text() const override { return lines.join(QStringLiteral("\r\n")); }

  QStringList lines;
  std::vector<std::uint64_t> times;

 private:
  VirtualClock& clock_;
};

// Counts the replies the cycle hands on.
struct CountingDecoder {
  int calls = 0;
};

// Another listener on Timer1 and OnComm, as a window's cycle written without
// care might be: every tick disables Timer1 and takes the bytes, every
// OnComm restarts the settle. One that stands aside does nothing while the
// detection runs.
class ReplyCycle : public QObject {
 public:
  ReplyCycle(const RequestCycle& real, cComm& comm, WindowTimer& timer, bool standsAside)
      : real_(real), comm_(comm), timer_(timer), standsAside_(standsAside) {}
  void Listen() {
    connect(&timer_, &WindowTimer::Tick, this, [this] {
      if (standsAside_ && Detecting()) return;
      timer_.SetEnabled(false);
      if (Detecting()) return;
      comm_.GetData();
    });
    connect(&comm_, &cComm::OnComm, this, [this] {
      if (Detecting()) return;
      timer_.SetEnabled(false);
      timer_.SetEnabled(true);
    });
  }

 private:
  bool Detecting() const { return real_.PendingCmd() == RequestCycle::Detecting; }
  const RequestCycle& real_;
  cComm& comm_;
  WindowTimer& timer_;
  bool standsAside_;
};

// The controller on the window's real request cycle; `starts` and `command1`
// follow its Started and Finished.
struct Session {
  explicit Session(CommRig& r)
      : rig(r),
        window(r.clock),
        cycle(*r.comm, *r.timer1, r.platform.messages, window),
        ctl(cycle, window, r.platform.pump, *r.comm, *r.timer1) {
    QObject::connect(&cycle, &RequestCycle::ReplyAccepted, [this] { ++decoder.calls; });
    QObject::connect(&ctl, &DetectController::Started, [this] {
      ++starts;
      command1 = false;
    });
    QObject::connect(&ctl, &DetectController::Finished, [this] { command1 = true; });
  }
  bool RunUntilDone(std::uint64_t limitMs) {
    return rig.clock.AdvanceUntil([&] { return !ctl.Detecting(); }, limitMs);
  }
  CommRig& rig;
  FakeWindow window;
  CountingDecoder decoder;
  RequestCycle cycle;
  DetectController ctl;
  int starts = 0;
  bool command1 = true;
};

QString Start(int port, int rate) { return QStringLiteral("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate); }
QString End(int port, int rate, bool ok) {
  return QStringLiteral("完成检测: COM-%1, 波特率 = %2, %3")
      .arg(port)
      .arg(rate)
      .arg(ok ? QStringLiteral("通讯正常") : QStringLiteral("通讯超时"));
}
const QString kDone = QStringLiteral("检测完成!");

}  // namespace

class TestDetectController : public QObject {
  Q_OBJECT
 private slots:
  void startPreparesWindowAndDetector();
  void noOpenablePortGivesTwoLinesEach();
  void answerAtCom3And600();
  void portMissingFromTheListKeepsItsChoice();
  void findEntries_data();
  void findEntries();
  void windowCycleCannotCutTheScanShort_data();
  void windowCycleCannotCutTheScanShort();
  void requestDuringDetection();
  void secondStartDuringAScanIsIgnored();
  void detectorReleasedAfterItsTick();
};

void TestDetectController::startPreparesWindowAndDetector() {
  CommRig rig;
  rig.lib.AddPort(1);
  Session s(rig);
  QPointer<cAutoComm> idle = s.ctl.oAC();
  QVERIFY(idle);
  QVERIFY(!s.ctl.Detecting());

  s.ctl.StartDetection();
  QCOMPARE(s.starts, 1);
  QVERIFY(!s.command1);
  QCOMPARE(s.cycle.CurrentState(), RequestCycle::State::StandingAside);
  QVERIFY(s.ctl.oAC() && s.ctl.oAC() != idle.data());
  QVERIFY(s.ctl.Detecting());
  QVERIFY(rig.timer1->Enabled());
  QCOMPARE(rig.timer1->Interval(), 300);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!idle);

  rig.clock.Advance(299);
  QVERIFY(s.window.lines.isEmpty());
  rig.clock.Advance(1);
  QCOMPARE(s.window.lines, QStringList{Start(1, 300)});
  QCOMPARE(rig.lib.writes.size(), std::size_t{1});
  QCOMPARE(rig.lib.writes[0].bytes, Bytes("0003000000058418"));
}

void TestDetectController::noOpenablePortGivesTwoLinesEach() {
  CommRig rig;
  Session s(rig);
  s.window.portIndex = 1;
  s.ctl.StartDetection();
  QVERIFY(s.RunUntilDone(2000));

  QStringList expected;
  for (int port = 1; port <= 16; ++port) expected << Start(port, 300) << End(port, 300, false);
  expected << kDone;
  QCOMPARE(s.window.lines, expected);
  QCOMPARE(s.window.times[1], std::uint64_t{300});
  QCOMPARE(s.window.times[2], std::uint64_t{310});
  QCOMPARE(s.window.times.back(), std::uint64_t{460});
  QCOMPARE(s.window.portIndex, 1);
  QCOMPARE(s.window.rateIndex, 7);
  QVERIFY(s.command1);
  QCOMPARE(s.cycle.CurrentState(), RequestCycle::State::StandingAside);
  QVERIFY(!s.ctl.oAC());
  QVERIFY(!rig.timer1->Enabled());
  QCOMPARE(rig.timer1->Interval(), 10);
}

void TestDetectController::answerAtCom3And600() {
  CommRig rig;
  rig.AnswerAt(3, 600);
  Session s(rig);
  s.ctl.StartDetection();
  QVERIFY(s.RunUntilDone(5000));

  const QStringList expected = {
      Start(1, 300),     End(1, 300, false),
      Start(2, 300),     End(2, 300, false),
      Start(3, 300),     End(3, 300, false),
      Start(3, 600),     QStringLiteral("收到: \r\n    00 03 0A 00 FA 00 FB 27 10 00 00 00 01 10 88"),
      End(3, 600, true), kDone};
  QCOMPARE(s.window.lines, expected);
  QCOMPARE(s.window.portIndex, 2);
  QCOMPARE(s.window.rateIndex, 1);
  QVERIFY(s.command1);
  QVERIFY(!rig.lib.IsOpen(3));
  QVERIFY(!rig.timer1->Enabled());
  QCOMPARE(rig.timer1->Interval(), 300);
  QCOMPARE(s.cycle.CurrentState(), RequestCycle::State::StandingAside);
}

void TestDetectController::portMissingFromTheListKeepsItsChoice() {
  CommRig rig;
  rig.AnswerAt(3, 9600);
  Session s(rig);
  s.window.ports = {"COM1", "COM2"};
  s.window.portIndex = 1;
  s.ctl.StartDetection();
  QVERIFY(s.RunUntilDone(10000));
  QVERIFY(s.window.lines.contains(End(3, 9600, true)));
  QCOMPARE(s.window.portIndex, 1);
  QCOMPARE(s.window.rateIndex, 5);
}

void TestDetectController::findEntries_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<bool>("port");
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("index");
  QTest::newRow("port COM1 after COM12") << QStringList{"COM12", "COM1"} << true << 1 << 1;
  QTest::newRow("port absent") << QStringList{"COM1", "COM2"} << true << 3 << -1;
  QTest::newRow("rate 9600") << kWindowRates << false << 9600 << 5;
  QTest::newRow("rate 56000") << kWindowRates << false << 56000 << 9;
  QTest::newRow("rate 115200") << kWindowRates << false << 115200 << 11;
  QTest::newRow("rate absent") << kWindowRates << false << 14400 << -1;
  QTest::newRow("first of two equal entries") << QStringList{"600", "0600"} << false << 600 << 0;
  QTest::newRow("text read as a number") << QStringList{"abc", " 600"} << false << 600 << 1;
}

void TestDetectController::findEntries() {
  QFETCH(QStringList, entries);
  QFETCH(bool, port);
  QFETCH(int, value);
  QFETCH(int, index);
  QCOMPARE(port ? DetectController::FindPortEntry(entries, value) : DetectController::FindRateEntry(entries, value),
           index);
}

void TestDetectController::windowCycleCannotCutTheScanShort_data() {
  QTest::addColumn<bool>("connectedBefore");
  QTest::addColumn<bool>("standsAside");
  QTest::addColumn<bool>("eventLoop");
  QTest::addColumn<bool>("completes");
  QTest::newRow("before the detector, stands aside") << true << true << false << true;
  QTest::newRow("after the detector, stands aside") << false << true << false << true;
  QTest::newRow("before the detector, listening") << true << false << false << true;
  // What standing aside prevents: a cycle that listens after the detector
  // disables Timer1 under it, and only the detector's own re-arming after the
  // tick (which needs the event loop) keeps the scan alive.
  QTest::newRow("after the detector, listening, no event loop") << false << false << false << false;
  QTest::newRow("after the detector, listening, event loop") << false << false << true << true;
}

void TestDetectController::windowCycleCannotCutTheScanShort() {
  QFETCH(bool, connectedBefore);
  QFETCH(bool, standsAside);
  QFETCH(bool, eventLoop);
  QFETCH(bool, completes);
  CommRig rig;
  rig.AnswerAt(1, 2400);
  Session s(rig);
  ReplyCycle cycle(s.cycle, *rig.comm, *rig.timer1, standsAside);
  if (connectedBefore) cycle.Listen();
  s.ctl.StartDetection();
  if (!connectedBefore) cycle.Listen();

  if (eventLoop) {
    for (int ms = 0; ms < 5000 && s.ctl.Detecting(); ms += 100) rig.RunWithEventLoop(100);
  } else {
    s.RunUntilDone(5000);
  }
  QCOMPARE(!s.ctl.Detecting(), completes);
  if (!completes) {
    QCOMPARE(s.window.lines, QStringList{Start(1, 300)});
    return;
  }
  QVERIFY(s.window.lines.contains(End(1, 1200, false)));
  QCOMPARE(s.window.lines.mid(s.window.lines.size() - 2), (QStringList{End(1, 2400, true), kDone}));
  QVERIFY(s.command1);
  QCOMPARE(s.window.rateIndex, 3);
}

void TestDetectController::requestDuringDetection() {
  // The module on COM1 answers whatever is written at 9600. While the scan
  // tries 600, the user presses a read button: PendingCmd becomes 2, the
  // request goes out on the open port, and the window's cycle listens again.
  CommRig rig;
  rig.AnswerAt(1, 9600);
  Session s(rig);
  s.ctl.StartDetection();
  rig.RunWithEventLoop(300 + 1200 + 10 + 100);
  QVERIFY(s.window.lines.endsWith(Start(1, 600)));
  s.cycle.SetPendingCmd(2);
  ByteArray request = Bytes("0103002800010402");
  QVERIFY(rig.comm->PortOpen());
  rig.comm->SendData(request);

  for (int ms = 0; ms < 60000 && s.ctl.Detecting(); ms += 100) rig.RunWithEventLoop(100);
  QVERIFY(!s.ctl.Detecting());
  QCOMPARE(s.window.lines.back(), kDone);
  QVERIFY(s.command1);
  QVERIFY(!s.ctl.oAC());
  QCOMPARE(s.cycle.PendingCmd(), 2);  // the detection does not take the request's code back
  // The cycle listens again and takes every reception on its ticks: it, not
  // the detector, got the module's answer at 9600.
  QCOMPARE(s.decoder.calls, 1);
  // Every attempt that began was reported as ended.
  int starts = 0, ends = 0;
  for (const QString& l : s.window.lines) {
    starts += l.startsWith(QStringLiteral("开始检测")) ? 1 : 0;
    ends += l.startsWith(QStringLiteral("完成检测")) ? 1 : 0;
  }
  QCOMPARE(starts, ends);
  QVERIFY(!rig.lib.IsOpen(1));
}

void TestDetectController::secondStartDuringAScanIsIgnored() {
  CommRig rig;
  Session s(rig);
  s.ctl.StartDetection();
  QPointer<cAutoComm> first = s.ctl.oAC();
  // A start arriving while the detector pumps events inside its own tick.
  bool pressed = false;
  rig.platform.pump.onPump = [&] {
    if (pressed) return;
    pressed = true;
    s.ctl.StartDetection();
  };
  QVERIFY(s.RunUntilDone(2000));

  QVERIFY(pressed);
  QStringList expected;
  for (int port = 1; port <= 16; ++port) expected << Start(port, 300) << End(port, 300, false);
  expected << kDone;
  QCOMPARE(s.window.lines, expected);
  QCOMPARE(s.starts, 1);
}

void TestDetectController::detectorReleasedAfterItsTick() {
  CommRig rig;
  rig.AnswerAt(1, 300);
  Session s(rig);
  s.ctl.StartDetection();
  QPointer<cAutoComm> ac = s.ctl.oAC();

  // A listener of Timer1 that runs after the detector uses it in the very tick
  // in which it raised AllOK.
  bool usedAfterAllOK = false;
  QObject::connect(rig.timer1.get(), &WindowTimer::Tick, [&] {
    if (s.ctl.Detecting() || usedAfterAllOK) return;
    QVERIFY(ac);
    QCOMPARE(ac->GetHEXString(ByteArray{0x0A}), QStringLiteral("0A"));
    QCOMPARE(ac->ComPort(), 1);
    usedAfterAllOK = true;
  });
  QVERIFY(s.RunUntilDone(3000));
  QVERIFY(usedAfterAllOK);
  QVERIFY(!s.ctl.oAC());
  QVERIFY(ac);

  // Until its deferred deletion it no longer hears the port: the window's own
  // exchange after the scan is left alone.
  const int lines = static_cast<int>(s.window.lines.size());
  QCOMPARE(rig.comm->OpenComm(1, 300, 0, 0), 0);
  ByteArray query = Bytes("0003000000058418");
  rig.comm->SendData(query);
  rig.clock.Advance(1000);
  QCOMPARE(rig.comm->DataLen(), 15);
  QVERIFY(rig.comm->PortOpen());
  QCOMPARE(s.window.lines.size(), lines);

  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!ac);
}

QTEST_GUILESS_MAIN(TestDetectController)
#include "test_DetectController.moc"
