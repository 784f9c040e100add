#include "modbus/RequestCycle.h"

#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/fakes/LineRigs.h"

#include <QByteArray>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

ByteArray Bytes(const QByteArray& hex) {
  const QByteArray raw = QByteArray::fromHex(hex);
  return ByteArray(raw.begin(), raw.end());
}

const QString kInitial = QStringLiteral(
    "本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n传感器B值/K值可随便设置\r\n温度精确到两位小数点\r\n");
const QString kReadCh1 = QStringLiteral("01 03 00 28 00 01");
const QString kSentEntry = QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02\r\n");
const QString kReplyEntry = QStringLiteral("接收: \r\n01 03 02 00 FA 38 07\r\n");
const ByteArray kReply = Bytes("01030200FA3807");
constexpr int kPort = 1;

// Listens to the cycle as the window's exchange does: records each reply
// handed on and when, with the monitor as it stood then, runs `during` (the
// fields being filled, a box), then logs the reply with the lines a test sets.
struct RecordingDecoder {
  struct Call {
    ByteArray reply;
    std::int32_t code;
    std::uint64_t at;
    QString monitorThen;
  };
  VirtualClock& clock;
  const MemoryMonitor& monitor;
  std::vector<Call> calls;
  QStringList extraLines;
  std::function<void()> during;

  RecordingDecoder(VirtualClock& c, const MemoryMonitor& m) : clock(c), monitor(m) {}
  void Listen(RequestCycle& cycle) {
    QObject::connect(&cycle, &RequestCycle::ReplyAccepted, [this, &cycle](const ByteArray& reply, std::int32_t code) {
      calls.push_back(Call{reply, code, clock.Now(), monitor.Text()});
      if (during) during();
      cycle.LogReceived(reply, extraLines);
    });
  }
};

// The window's side of an exchange on the virtual clock: a real cComm polling
// a scripted port, Timer1, the message box, an in-memory monitor and a
// recording decoder.
struct Rig {
  FakePlatform platform;
  FakeSerialLibrary lib{platform.clock};
  // The timers outlive the objects that hold them.
  FakeTimer poll{platform.clock};
  FakeTimer timer1{platform.clock};
  FakeTimer watch{platform.clock};
  cComm comm{lib, platform.ticks};
  MemoryMonitor monitor;
  RecordingDecoder decoder{platform.clock, monitor};
  RequestCycle cycle{comm, timer1, platform.messages, monitor};

  std::vector<RecordingDecoder::Call>& decoded = decoder.calls;
  QStringList& extraLines = decoder.extraLines;
  std::vector<std::uint64_t> onComms;

  explicit Rig(bool open = true) {
    decoder.Listen(cycle);
    lib.AddPort(kPort);
    comm.InitObject(&poll);
    if (open) QCOMPARE(comm.OpenComm(kPort, 9600, 0, 0), 0);
    QObject::connect(&comm, &cComm::OnComm, [this] { onComms.push_back(Now()); });
  }
  std::uint64_t Now() const { return platform.clock.Now(); }
  void Advance(std::uint64_t ms) { platform.clock.Advance(ms); }
  // Bytes reaching the port `delay` ms from now.
  void ArriveIn(std::uint64_t delay, const ByteArray& bytes) { lib.ArriveIn(kPort, delay, bytes); }
};

}  // namespace

class TestRequestCycle : public QObject {
  Q_OBJECT
 private slots:
  void startsWithFourLinesAndSettleTimerIdle();
  void workedExchange();
  void droppedReceptions_data();
  void droppedReceptions();
  void closedPortRefusesWithMessage();
  void textThatDoesNotParseSendsNothing_data();
  void textThatDoesNotParseSendsNothing();
  void secondOnCommPostponesSettle();
  void clearLeavesOneBlank();
  void standsAsideWhileDetecting();
  void closeDuringSettleStillLogs();
  void decoderLinesFollowTheReply();
  void decoderWithoutLinesLeavesOnlyTheReply();
  void nestedTakeDoesNotChangeTheLoggedReply();
  void monitorOffStillSendsAndDecodes();
  void stateThroughAnExchange();
  void handledReplyFreesTheLineForTheNext();
  void stateWithoutAnAnswer();
  void noAnswerNotice_data();
  void noAnswerNotice();
  void watchCoversTheReplysLineTime_data();
  void watchCoversTheReplysLineTime();
  void newRequestSupersedesTheWatch();
  void rejectedReplyLeavesTheRequestAwaiting();
  void verdictOnALineThatNeverFallsSilent_data();
  void verdictOnALineThatNeverFallsSilent();
};

void TestRequestCycle::startsWithFourLinesAndSettleTimerIdle() {
  Rig rig;
  QCOMPARE(rig.monitor.Text(), kInitial);
  QCOMPARE(rig.cycle.PendingCmd(), 0);
  QVERIFY(rig.cycle.RecvBuf().empty());
  QVERIFY(rig.cycle.AllowMonitor());
  QCOMPARE(rig.timer1.Interval(), 300);
  QVERIFY(!rig.timer1.Enabled());

  rig.cycle.SendCommand(kReadCh1);
  const QStringList lines = rig.monitor.Text().split(QStringLiteral("\r\n"));
  QCOMPARE(lines.value(4), QStringLiteral("发送: "));  // the fifth line
}

void TestRequestCycle::workedExchange() {
  Rig rig;
  rig.lib.onWrite = [&](int, const ByteArray&) { rig.ArriveIn(20, kReply); };
  rig.cycle.SetPendingCmd(2);
  QCOMPARE(rig.cycle.SendCommand(kReadCh1), HexParseError::None);

  QCOMPARE(rig.lib.writes.size(), std::size_t{1});
  QCOMPARE(rig.lib.writes[0].bytes, Bytes("0103002800010402"));
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry);
  QVERIFY(!rig.timer1.Enabled());  // sending does not touch the settle timer

  // The reply is polled at 50 ms and ends by silence at the third poll after.
  rig.Advance(200);
  QCOMPARE(rig.onComms, std::vector<std::uint64_t>{200});
  QVERIFY(rig.timer1.Enabled());
  rig.Advance(299);
  QVERIFY(rig.decoded.empty());
  QCOMPARE(rig.comm.DataLen(), 7);

  rig.Advance(1);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.decoded[0].at, std::uint64_t{500});
  QCOMPARE(rig.decoded[0].code, 2);
  QCOMPARE(rig.decoded[0].reply, kReply);
  QCOMPARE(rig.decoded[0].monitorThen, kInitial + kSentEntry);  // decoded before it is logged
  QCOMPARE(rig.cycle.RecvBuf(), kReply);
  QCOMPARE(rig.comm.DataLen(), 0);
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry + kReplyEntry);
  QVERIFY(!rig.timer1.Enabled());
  QCOMPARE(rig.cycle.PendingCmd(), 2);  // never reset after a reply

  // One tick per countdown, and nothing more later.
  rig.Advance(2000);
  QCOMPARE(rig.timer1.TickCount(), 1);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QVERIFY(rig.platform.messages.shown.empty());
}

void TestRequestCycle::droppedReceptions_data() {
  QTest::addColumn<QByteArray>("reception");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("last CRC byte changed") << QByteArray("01030200FA3808") << false;
  QTest::newRow("CRC bytes exchanged") << QByteArray("01030200FA0738") << false;
  QTest::newRow("one byte") << QByteArray("01") << false;
  QTest::newRow("two bytes") << QByteArray("0103") << false;
  QTest::newRow("FF FF: the CRC of no bytes") << QByteArray("FFFF") << false;
  QTest::newRow("three bytes, CRC right") << QByteArray("017E80") << true;
  QTest::newRow("exception reply") << QByteArray("018302C0F1") << true;
  QTest::newRow("write echo") << QByteArray("010600010003980B") << true;
}

void TestRequestCycle::droppedReceptions() {
  QFETCH(QByteArray, reception);
  QFETCH(bool, accepted);
  Rig rig;
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  const QString before = rig.monitor.Text();
  rig.ArriveIn(20, Bytes(reception));
  rig.Advance(1000);

  QCOMPARE(rig.onComms.size(), std::size_t{1});
  QCOMPARE(rig.cycle.RecvBuf(), Bytes(reception));  // taken either way
  QCOMPARE(rig.decoded.size(), std::size_t{accepted ? 1u : 0u});
  const QString expected =
      accepted ? before + QStringLiteral("接收: \r\n") + GetHEXString(Bytes(reception)) + QStringLiteral("\r\n")
               : before;
  QCOMPARE(rig.monitor.Text(), expected);
  QVERIFY(rig.platform.messages.shown.empty());
  QCOMPARE(rig.cycle.PendingCmd(), 2);
  QVERIFY(rig.cycle.Idle());  // a dropped reception ends the exchange all the same
}

void TestRequestCycle::closedPortRefusesWithMessage() {
  Rig rig(/*open=*/false);
  rig.cycle.SetPendingCmd(2);
  QCOMPARE(rig.cycle.SendCommand(kReadCh1), HexParseError::None);

  QCOMPARE(rig.platform.messages.shown.size(), std::size_t{1});
  const FakeMessageBox::Shown& box = rig.platform.messages.shown[0];
  QCOMPARE(box.text, QStringLiteral("串口未打开!"));
  QVERIFY(box.title.isEmpty());  // the application's title
  QVERIFY(box.informationIcon);
  QVERIFY(rig.lib.writes.empty());
  QVERIFY(rig.lib.CallsOf(QStringLiteral("sio_write")).isEmpty());
  QCOMPARE(rig.monitor.Text(), kInitial);
  QCOMPARE(rig.cycle.PendingCmd(), 2);
}

void TestRequestCycle::textThatDoesNotParseSendsNothing_data() {
  QTest::addColumn<bool>("open");
  QTest::addColumn<QString>("text");
  QTest::addColumn<HexParseError>("error");
  QTest::newRow("open, two blanks") << true << "01  03" << HexParseError::EmptyToken;
  QTest::newRow("open, empty") << true << "" << HexParseError::Empty;
  QTest::newRow("open, 100") << true << "01 100" << HexParseError::OutOfRange;
  QTest::newRow("closed, bad character") << false << "01 0G" << HexParseError::NotHex;
}

void TestRequestCycle::textThatDoesNotParseSendsNothing() {
  QFETCH(bool, open);
  QFETCH(QString, text);
  QFETCH(HexParseError, error);
  Rig rig(open);
  rig.cycle.SetPendingCmd(2);
  QCOMPARE(rig.cycle.SendCommand(text), error);
  QVERIFY(rig.lib.writes.empty());
  QVERIFY(rig.platform.messages.shown.empty());
  QCOMPARE(rig.monitor.Text(), kInitial);
}

void TestRequestCycle::secondOnCommPostponesSettle() {
  Rig rig;
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, Bytes("010302"));     // polled at 50, ends at 200
  rig.ArriveIn(220, Bytes("00FA3807"));  // polled at 250, ends at 400
  rig.Advance(699);
  QCOMPARE(rig.onComms, (std::vector<std::uint64_t>{200, 400}));
  QVERIFY(rig.decoded.empty());  // not at 500, 300 ms after the first

  rig.Advance(1);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.decoded[0].reply, kReply);  // both receptions as one frame
  rig.Advance(2000);
  QCOMPARE(rig.timer1.TickCount(), 1);
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry + kReplyEntry);
}

void TestRequestCycle::clearLeavesOneBlank() {
  Rig rig;
  rig.cycle.SendCommand(kReadCh1);
  rig.cycle.ClearMonitor();
  QCOMPARE(rig.monitor.Text(), QStringLiteral(" "));
  rig.cycle.SendCommand(kReadCh1);
  QCOMPARE(rig.monitor.Text(), QStringLiteral(" 发送: \r\n01 03 00 28 00 01 04 02\r\n"));
}

void TestRequestCycle::standsAsideWhileDetecting() {
  Rig rig;
  rig.cycle.SetPendingCmd(RequestCycle::Detecting);
  QCOMPARE(rig.cycle.PendingCmd(), -1);
  const QString before = rig.monitor.Text();

  // An end of reception does not start the settle.
  rig.ArriveIn(20, kReply);
  rig.Advance(250);
  QCOMPARE(rig.onComms.size(), std::size_t{1});
  QVERIFY(!rig.timer1.Enabled());
  QCOMPARE(rig.timer1.TickCount(), 0);

  // The detector drives Timer1 with its own interval: its ticks take nothing
  // and the cycle does not disable the timer under it.
  rig.timer1.SetInterval(10);
  rig.timer1.SetEnabled(true);
  rig.Advance(10);
  QCOMPARE(rig.timer1.TickCount(), 1);
  QVERIFY(rig.timer1.Enabled());
  QCOMPARE(rig.comm.DataLen(), 7);
  rig.cycle.ParseResponse();  // called directly, it stands aside too
  QCOMPARE(rig.comm.DataLen(), 7);
  QVERIFY(rig.decoded.empty());
  QCOMPARE(rig.monitor.Text(), before);

  // The detector ends: Timer1 stopped, its bytes taken. The next request
  // brings the cycle back, at the interval the detector left.
  rig.timer1.SetEnabled(false);
  rig.comm.GetData();
  const int ticksSoFar = rig.timer1.TickCount();
  rig.lib.onWrite = [&](int, const ByteArray&) { rig.ArriveIn(20, kReply); };
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SetPendingCmd(2);  // attaching twice must not run the handlers twice
  rig.cycle.SendCommand(kReadCh1);
  rig.Advance(1000);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.onComms.size(), std::size_t{2});
  QCOMPARE(rig.decoded[0].at, rig.onComms.back() + 10);
  QCOMPARE(rig.cycle.RecvBuf(), kReply);
  QCOMPARE(rig.timer1.TickCount(), ticksSoFar + 1);
  QCOMPARE(rig.monitor.Text(), before + kSentEntry + kReplyEntry);
}

void TestRequestCycle::closeDuringSettleStillLogs() {
  Rig rig;
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, kReply);
  rig.Advance(250);  // OnComm at 200, settling
  rig.comm.CloseComm();
  QVERIFY(!rig.comm.PortOpen());
  rig.Advance(250);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.decoded[0].reply, kReply);
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry + kReplyEntry);
}

void TestRequestCycle::decoderLinesFollowTheReply() {
  Rig rig;
  rig.extraLines = {QStringLiteral("first extra"), QStringLiteral("second extra")};
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, Bytes("018302C0F1"));
  rig.Advance(1000);
  QCOMPARE(rig.monitor.Text(),
           kInitial + kSentEntry + QStringLiteral("接收: \r\n01 83 02 C0 F1\r\nfirst extra\r\nsecond extra\r\n"));
}

void TestRequestCycle::decoderWithoutLinesLeavesOnlyTheReply() {
  Rig rig;
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, kReply);
  rig.Advance(1000);
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry + kReplyEntry);
}

// A modal box shown by the decoding runs an event loop, and a settle tick in
// it takes the buffer again; the reply in hand is still the one logged.
void TestRequestCycle::nestedTakeDoesNotChangeTheLoggedReply() {
  Rig rig;
  rig.decoder.during = [&] {
    if (rig.decoded.size() == 1) rig.cycle.ParseResponse();
  };
  rig.cycle.SetPendingCmd(4);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, kReply);
  rig.Advance(1000);
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.monitor.Text(), kInitial + kSentEntry + kReplyEntry);
}

void TestRequestCycle::monitorOffStillSendsAndDecodes() {
  Rig rig;
  rig.extraLines = {QStringLiteral("extra")};
  rig.cycle.SetAllowMonitor(false);
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, kReply);
  rig.Advance(1000);
  QCOMPARE(rig.lib.writes.size(), std::size_t{1});
  QCOMPARE(rig.decoded.size(), std::size_t{1});
  QCOMPARE(rig.monitor.Text(), kInitial);
}

void TestRequestCycle::stateThroughAnExchange() {
  using State = RequestCycle::State;
  Rig rig;
  QCOMPARE(rig.cycle.CurrentState(), State::Idle);
  QVERIFY(rig.cycle.Idle());
  std::vector<State> whileDecoding;
  rig.decoder.during = [&] { whileDecoding.push_back(rig.cycle.CurrentState()); };
  rig.lib.onWrite = [&](int, const ByteArray&) { rig.ArriveIn(20, kReply); };
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
  QVERIFY(!rig.cycle.Idle());
  rig.Advance(199);
  QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
  rig.Advance(1);  // the end of reception
  QCOMPARE(rig.cycle.CurrentState(), State::Settling);
  rig.Advance(300);
  QCOMPARE(whileDecoding, std::vector<State>{State::Decoding});
  QCOMPARE(rig.cycle.CurrentState(), State::Idle);

  rig.cycle.SetPendingCmd(RequestCycle::Detecting);
  QCOMPARE(rig.cycle.CurrentState(), State::StandingAside);
  rig.cycle.SetPendingCmd(0);
  QCOMPARE(rig.cycle.CurrentState(), State::Idle);
}

// A listener done with a reply gives the line back before the signal
// returns, so that its own listeners can send the next request at once.
void TestRequestCycle::handledReplyFreesTheLineForTheNext() {
  using State = RequestCycle::State;
  Rig rig;
  std::vector<State> before, after;
  rig.decoder.during = [&] {
    before.push_back(rig.cycle.CurrentState());
    rig.cycle.ReplyHandled();
    after.push_back(rig.cycle.CurrentState());
    if (rig.decoded.size() == 1) rig.cycle.SendCommand(kReadCh1);
  };
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1);
  rig.ArriveIn(20, kReply);
  rig.Advance(1000);
  QCOMPARE(before, std::vector<State>{State::Decoding});
  QCOMPARE(after, std::vector<State>{State::Idle});
  QCOMPARE(rig.lib.writes.size(), std::size_t{2});
  // The request sent from inside keeps its state once the signal returns.
  QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
}

void TestRequestCycle::stateWithoutAnAnswer() {
  using State = RequestCycle::State;
  {
    // Nothing goes out: a text that does not parse, or a closed port.
    Rig rig(/*open=*/false);
    rig.cycle.SendCommand(QStringLiteral("01 0G"));
    QCOMPARE(rig.cycle.CurrentState(), State::Idle);
    rig.cycle.SendCommand(kReadCh1);
    QCOMPARE(rig.cycle.CurrentState(), State::Idle);
  }
  {
    // An unanswered request waits for as long as the port is open.
    Rig rig;
    rig.cycle.SendCommand(kReadCh1);
    rig.Advance(60000);
    QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
    rig.comm.CloseComm();
    QCOMPARE(rig.cycle.CurrentState(), State::Idle);
  }
  {
    // A detection takes the line over from a request still waiting.
    Rig rig;
    rig.cycle.SendCommand(kReadCh1);
    rig.cycle.SetPendingCmd(RequestCycle::Detecting);
    rig.cycle.SetPendingCmd(2);
    QCOMPARE(rig.cycle.CurrentState(), State::Idle);
  }
}

void TestRequestCycle::noAnswerNotice_data() {
  QTest::addColumn<QByteArray>("reception");  // empty: none
  QTest::addColumn<int>("arrivesAt");         // ms after the send
  QTest::addColumn<int>("missingAt");         // ms after the send; -1: never
  QTest::addColumn<bool>("decoded");

  // 1000 ms and the 8 ms that a 7-byte reply takes at 9600 8N1.
  QTest::newRow("silence") << QByteArray() << 0 << 1008 << false;
  QTest::newRow("answered") << QByteArray("01030200FA3807") << 20 << -1 << true;
  QTest::newRow("wrong CRC") << QByteArray("01030200FA3808") << 20 << 1008 << false;
  // Bytes are in when the time runs out: they are the answer if they make a
  // whole reply, whether or not the line has fallen silent.
  QTest::newRow("answer just in time") << QByteArray("01030200FA3807") << 1000 << -1 << true;
  QTest::newRow("wrong CRC just in time") << QByteArray("01030200FA3808") << 1000 << 1008 << false;
  // Late replies are handled as always.
  QTest::newRow("late answer") << QByteArray("01030200FA3807") << 1100 << 1008 << true;
}

void TestRequestCycle::noAnswerNotice() {
  QFETCH(QByteArray, reception);
  QFETCH(int, arrivesAt);
  QFETCH(int, missingAt);
  QFETCH(bool, decoded);

  Rig rig;
  rig.cycle.WatchReplies(rig.watch);
  std::vector<std::uint64_t> missing;
  QObject::connect(&rig.cycle, &RequestCycle::ReplyMissing, [&] { missing.push_back(rig.Now()); });
  int accepted = 0;
  QObject::connect(&rig.cycle, &RequestCycle::ReplyAccepted, [&](const ByteArray& r, std::int32_t) {
    QCOMPARE(r, Bytes(reception));
    ++accepted;
  });
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  if (!reception.isEmpty()) rig.ArriveIn(std::uint64_t(arrivesAt), Bytes(reception));
  rig.Advance(5000);

  const QString notice = QStringLiteral("无应答: 读CH1 (站地址 1)\r\n");
  const QString text = rig.monitor.Text();
  if (missingAt < 0) {
    QVERIFY(missing.empty());
    QVERIFY(!text.contains(QStringLiteral("无应答")));
  } else {
    QCOMPARE(missing, std::vector<std::uint64_t>{std::uint64_t(missingAt)});
    QCOMPARE(text.count(QStringLiteral("无应答")), 1);
    QVERIFY(text.startsWith(kInitial + kSentEntry + notice) || text.endsWith(notice));
  }
  QCOMPARE(rig.decoded.size(), std::size_t{decoded ? 1u : 0u});
  QCOMPARE(accepted, decoded ? 1 : 0);
  if (decoded) QVERIFY(text.endsWith(kReplyEntry));
  QVERIFY(rig.platform.messages.shown.empty());
  QCOMPARE(rig.cycle.CurrentState(), RequestCycle::State::Idle);
}

void TestRequestCycle::watchCoversTheReplysLineTime_data() {
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("stopBit");  // list index: 0 one, 1 two
  QTest::addColumn<int>("parity");   // list index: 0 none, 1 odd, 2 even
  QTest::addColumn<QString>("request");
  QTest::addColumn<int>("interval");

  // 7 bytes x 10 bits at 9600: 7.3 ms, rounded up.
  QTest::newRow("one register, 9600 8N1") << 9600 << 0 << 0 << "01 03 00 28 00 01" << 1008;
  // 13 bytes x 12 bits at 9600: 16.25 ms.
  QTest::newRow("four registers, 9600 8E2") << 9600 << 1 << 2 << "01 03 06 7C 00 04" << 1017;
  // An echo of 8 bytes x 11 bits at 300: 293.3 ms.
  QTest::newRow("write echo, 300 8O1") << 300 << 0 << 1 << "01 06 00 1E 00 07" << 1294;
  // A multiple write answers with 8 bytes: 8 x 10 bits at 115200.
  QTest::newRow("multiple write, 115200") << 115200 << 0 << 0 << "01 10 06 04 00 02 04 00 00 27 10" << 1001;
}

void TestRequestCycle::watchCoversTheReplysLineTime() {
  QFETCH(int, rate);
  QFETCH(int, stopBit);
  QFETCH(int, parity);
  QFETCH(QString, request);
  QFETCH(int, interval);

  Rig rig(/*open=*/false);
  QCOMPARE(rig.comm.OpenComm(kPort, rate, stopBit, parity), 0);
  rig.cycle.WatchReplies(rig.watch);
  rig.cycle.SendCommand(request, ReplyWatch{QStringLiteral("x"), 1000});
  QVERIFY(rig.watch.Enabled());
  QCOMPARE(rig.watch.Interval(), interval);
  QCOMPARE(rig.watch.Due(), rig.Now() + std::uint64_t(interval));
}

void TestRequestCycle::newRequestSupersedesTheWatch() {
  Rig rig;
  rig.cycle.WatchReplies(rig.watch);
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  rig.Advance(600);
  rig.cycle.SendCommand(QStringLiteral("02 03 00 29 00 01"), ReplyWatch{QStringLiteral("读CH2"), 1000});
  rig.Advance(1007);
  QVERIFY(!rig.monitor.Text().contains(QStringLiteral("无应答")));
  rig.Advance(1);
  QVERIFY(rig.monitor.Text().endsWith(QStringLiteral("无应答: 读CH2 (站地址 2)\r\n")));
  QCOMPARE(rig.monitor.Text().count(QStringLiteral("无应答")), 1);
  // A detection's traffic is not the answer, and its silence no notice.
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  rig.cycle.SetPendingCmd(RequestCycle::Detecting);
  rig.Advance(5000);
  QCOMPARE(rig.monitor.Text().count(QStringLiteral("无应答")), 1);
}

// After a reply rejected for its CRC the request is still waiting: nothing
// else may take the line before the watch has run out.
void TestRequestCycle::rejectedReplyLeavesTheRequestAwaiting() {
  using State = RequestCycle::State;
  Rig rig;
  rig.cycle.WatchReplies(rig.watch);
  std::vector<ByteArray> missing;
  QObject::connect(&rig.cycle, &RequestCycle::ReplyMissing, [&](const ByteArray& got) { missing.push_back(got); });
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  rig.ArriveIn(20, Bytes("01030200FA3808"));
  rig.Advance(400);
  QCOMPARE(rig.cycle.CurrentState(), State::Settling);
  rig.Advance(100);  // the settle has ended and dropped the bytes
  QVERIFY(rig.decoded.empty());
  QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
  QVERIFY(!rig.cycle.LineFree());
  rig.Advance(507);
  QCOMPARE(rig.cycle.CurrentState(), State::AwaitingReply);
  rig.Advance(1);
  QCOMPARE(rig.cycle.CurrentState(), State::Idle);
  QVERIFY(rig.monitor.Text().endsWith(QStringLiteral("无应答: 读CH1 (站地址 1)\r\n")));
  // What came is handed on as garbled.
  QCOMPARE(missing, std::vector<ByteArray>{Bytes("01030200FA3808")});
}

void TestRequestCycle::verdictOnALineThatNeverFallsSilent_data() {
  QTest::addColumn<QByteArray>("reply");  // what the module sends into the babble; empty: nothing
  QTest::addColumn<bool>("answered");
  QTest::newRow("babble alone") << QByteArray() << false;
  // The reply is whole when the time runs out, though the line never paused.
  QTest::newRow("reply, then babble") << QByteArray("01030200FA3807") << true;
}

// A byte every 4 ms for ever: no end of reception ever comes, and still the
// request has its verdict at the time-out plus the reply's line time.
void TestRequestCycle::verdictOnALineThatNeverFallsSilent() {
  QFETCH(QByteArray, reply);
  QFETCH(bool, answered);
  Rig rig;
  rig.cycle.WatchReplies(rig.watch);
  int missing = 0;
  QObject::connect(&rig.cycle, &RequestCycle::ReplyMissing, [&] { ++missing; });
  rig.cycle.SetPendingCmd(2);
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  if (!reply.isEmpty()) rig.ArriveIn(0, Bytes(reply));
  BabblingLine babble(rig.platform.clock, rig.lib, kPort);
  rig.Advance(1007);
  QCOMPARE(missing, 0);
  QVERIFY(rig.decoded.empty());
  QCOMPARE(rig.cycle.CurrentState(), RequestCycle::State::AwaitingReply);
  rig.Advance(1);
  QCOMPARE(rig.decoded.size(), std::size_t{answered ? 1u : 0u});
  QCOMPARE(missing, answered ? 0 : 1);
  QVERIFY(rig.cycle.LineFree());
  if (!answered) QVERIFY(rig.monitor.Text().endsWith(QStringLiteral("无应答: 读CH1 (站地址 1)\r\n")));
  // The next request goes out and is judged in its time as well.
  rig.cycle.SendCommand(kReadCh1, ReplyWatch{QStringLiteral("读CH1"), 1000});
  rig.Advance(1008);
  QCOMPARE(missing, answered ? 1 : 2);
  QVERIFY(babble.Sent() > 400);
}

QTEST_APPLESS_MAIN(TestRequestCycle)
#include "test_RequestCycle.moc"
