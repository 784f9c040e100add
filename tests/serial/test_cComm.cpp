// cComm on the virtual clock and the scripted serial library: line settings,
// write time-outs, open results, the port list, the silence rule, GetData and
// the buffer's limit, polling after a close, destruction.

#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"

#include <QtTest>

#include <memory>

using Ints = QList<int>;
using Times = QList<qulonglong>;

namespace {

QByteArray Q(const ByteArray& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

ByteArray Pattern(std::size_t n, int seed = 0) {
  ByteArray b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) % 251);
  return b;
}

// The window's side: a clock, the library, the poll timer lent to cComm.
struct Rig {
  FakePlatform platform;
  FakeSerialLibrary lib{platform.clock};
  std::unique_ptr<WindowTimer> timerOwner = platform.timers.CreateTimer();
  FakeTimer* timer = static_cast<FakeTimer*>(timerOwner.get());
  std::unique_ptr<cComm> comm = std::make_unique<cComm>(lib, platform.ticks);
  Times onCommAt;

  Rig() {
    comm->InitObject(timer);
    QObject::connect(comm.get(), &cComm::OnComm, [this] { onCommAt << platform.clock.Now(); });
  }
  VirtualClock& clock() { return platform.clock; }
};

}  // namespace

class TestcComm : public QObject {
  Q_OBJECT

 private slots:
  void initObjectTakesTheTimerDisabledAt50();
  void lineSettingsWord_data();
  void lineSettingsWord();
  void choicesOutsideTheListsKeepEarlierCodes();
  void writeTimeouts_data();
  void writeTimeouts();
  void sendDataRaisesOnSendWithTheCallersArray();
  void openResults_data();
  void openResults();
  void secondOpenChangesNothing();
  void openInterruptIsLentForTheOpen_data();
  void openInterruptIsLentForTheOpen();
  void rateNotInTableOpensNothing_data();
  void rateNotInTableOpensNothing();
  void failedOpenAfterCloseStopsPolling();
  void portList_data();
  void portList();
  void networkPortsAreListedWithoutConnecting();
  void silenceRule_data();
  void silenceRule();
  void replyEnd_data();
  void replyEnd();
  void getDataOnEmptyBuffer();
  void overflow_data();
  void overflow();
  void ticksAfterCloseEndTheReply();
  void floodIsDrainedAndAReplyAfterItStandsAlone_data();
  void floodIsDrainedAndAReplyAfterItStandsAlone();
  void lostDeviceRaisesOnLostOnce_data();
  void lostDeviceRaisesOnLostOnce();
  void destruction_data();
  void destruction();
};

void TestcComm::initObjectTakesTheTimerDisabledAt50() {
  FakePlatform platform;
  FakeSerialLibrary lib(platform.clock);
  FakeTimer timer(platform.clock);
  timer.SetInterval(300);
  timer.SetEnabled(true);
  cComm comm(lib, platform.ticks);
  comm.InitObject(&timer);
  QVERIFY(!timer.Enabled());
  QCOMPARE(timer.Interval(), 50);
  QCOMPARE(comm.Port(), 1);
  QVERIFY(!comm.PortOpen());
  QCOMPARE(comm.DataLen(), 0);
}

void TestcComm::lineSettingsWord_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("stopBit");
  QTest::addColumn<int>("parity");
  QTest::addColumn<QString>("ioctl");

  QTest::newRow("9600 8N1") << 9600 << 0 << 0 << "sio_ioctl(4,12,3)=0";
  QTest::newRow("9600 8N2") << 9600 << 1 << 0 << "sio_ioctl(4,12,7)=0";
  QTest::newRow("9600 8O1") << 9600 << 0 << 1 << "sio_ioctl(4,12,11)=0";
  QTest::newRow("9600 8E1") << 9600 << 0 << 2 << "sio_ioctl(4,12,27)=0";
  QTest::newRow("9600 8O2") << 9600 << 1 << 1 << "sio_ioctl(4,12,15)=0";
  QTest::newRow("19200 8E2") << 19200 << 1 << 2 << "sio_ioctl(4,13,31)=0";
  QTest::newRow("50 8N1") << 50 << 0 << 0 << "sio_ioctl(4,0,3)=0";
  QTest::newRow("921600 8N1") << 921600 << 0 << 0 << "sio_ioctl(4,19,3)=0";
}

void TestcComm::lineSettingsWord() {
  QFETCH(int, baud);
  QFETCH(int, stopBit);
  QFETCH(int, parity);
  QFETCH(QString, ioctl);

  Rig r;
  r.lib.AddPort(4);
  QCOMPARE(r.comm->OpenComm(4, baud, stopBit, parity), 0);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")), QStringList{ioctl});
}

void TestcComm::choicesOutsideTheListsKeepEarlierCodes() {
  Rig r;
  r.lib.AddPort(2);
  QCOMPARE(r.comm->OpenComm(2, 9600, 1, 2), 0);
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(2, 9600, -1, 3), 0);
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 1), 0);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")),
           (QStringList{"sio_ioctl(2,12,31)=0", "sio_ioctl(2,12,31)=0", "sio_ioctl(2,12,11)=0"}));
}

void TestcComm::writeTimeouts_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("reported");  // what sio_getbaud gives; 0 = the rate set
  QTest::addColumn<int>("base");      // set by the configure step
  QTest::addColumn<int>("send");      // set around the write

  QTest::newRow("921600") << 921600 << 0 << 100 << 512;
  QTest::newRow("9600") << 9600 << 0 << 100 << 512;
  QTest::newRow("1200") << 1200 << 0 << 100 << 512;
  QTest::newRow("600") << 600 << 0 << 100 << 853;
  QTest::newRow("300") << 300 << 0 << 100 << 1707;
  QTest::newRow("150") << 150 << 0 << 100 << 3413;
  QTest::newRow("134") << 134 << 0 << 100 << 3821;
  QTest::newRow("110") << 110 << 0 << 100 << 4655;
  QTest::newRow("75") << 75 << 0 << 100 << 6827;
  QTest::newRow("50") << 50 << 0 << 100 << 10240;
  QTest::newRow("getbaud error counts 1 ms per bit") << 9600 << int(sio::IoError) << 100 << 512;
  // Rates no table row has, to reach the branch above 99 ms; 62.5 ms per bit
  // rounds to 62, not 63.
  QTest::newRow("device reports 16 bit/s") << 9600 << 16 << 186 << 32000;
  QTest::newRow("device reports 10 bit/s") << 9600 << 10 << 300 << 51200;
}

void TestcComm::writeTimeouts() {
  QFETCH(int, baud);
  QFETCH(int, reported);
  QFETCH(int, base);
  QFETCH(int, send);

  Rig r;
  r.lib.AddPort(1).baudReport = reported;
  QCOMPARE(r.comm->OpenComm(1, baud, 0, 0), 0);
  ByteArray frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
  r.comm->SendData(frame);
  // The configure step's time-out, the write's, then the configure step's back.
  QCOMPARE(r.lib.timeoutsSet, (std::vector<std::int32_t>{base, send, base}));
  QCOMPARE(r.lib.writes.size(), std::size_t{1});
  QCOMPARE(r.lib.writes[0].timeoutMs, send);
  QCOMPARE(Q(r.lib.writes[0].bytes), Q(frame));
}

void TestcComm::sendDataRaisesOnSendWithTheCallersArray() {
  Rig r;
  r.lib.AddPort(1);
  ByteArray frame{0x01, 0x06, 0x00, 0x10, 0x00, 0x01};
  QList<const ByteArray*> seen;
  QStringList callsAtSend;
  connect(r.comm.get(), &cComm::OnSend, [&](ByteArray& bytes) {
    seen << &bytes;
    callsAtSend << r.lib.calls.last();
  });
  // Not open: written all the same (callers check PortOpen), and the
  // failure goes unnoticed.
  r.comm->SendData(frame);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_write")), QStringList{"sio_write(1,6)=-5"});
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  r.comm->SendData(frame);
  QCOMPARE(seen, (QList<const ByteArray*>{&frame, &frame}));
  // Raised last, after the old time-out is back.
  QCOMPARE(callsAtSend.last(), QStringLiteral("sio_SetWriteTimeouts(1,100)=0"));
  QCOMPARE(Q(r.lib.writes.back().bytes), Q(frame));
}

void TestcComm::openResults_data() {
  QTest::addColumn<int>("openResult");
  QTest::addColumn<QString>("failing");  // the settings call that fails, if any
  QTest::addColumn<int>("result");
  QTest::addColumn<QStringList>("calls");

  const QStringList configured{
      "sio_open(3)=0",  "sio_ioctl(3,12,3)=0", "sio_flowctrl(3,0)=0",          "sio_DTR(3,1)=0",
      "sio_RTS(3,1)=0", "sio_getbaud(3)=9600", "sio_SetWriteTimeouts(3,100)=0"};
  QTest::newRow("opened") << int(sio::Ok) << "" << 0 << configured;
  QTest::newRow("no device") << int(sio::NoSuchPort) << "" << 1 << QStringList{"sio_open(3)=-1", "sio_close(3)=-5"};
  QTest::newRow("access denied") << int(sio::AccessDenied) << "" << 1
                                 << QStringList{"sio_open(3)=-2", "sio_close(3)=-5"};
  QTest::newRow("in use") << int(sio::PortBusy) << "" << 1 << QStringList{"sio_open(3)=-3", "sio_close(3)=-5"};
  QTest::newRow("rate refused") << int(sio::Ok) << "ioctl" << 1
                                << QStringList{"sio_open(3)=0", "sio_ioctl(3,12,3)=-4", "sio_close(3)=0"};
  QTest::newRow("flow control refused") << int(sio::Ok) << "flowctrl" << 1
                                        << QStringList{"sio_open(3)=0", "sio_ioctl(3,12,3)=0", "sio_flowctrl(3,0)=-4",
                                                       "sio_close(3)=0"};
  QTest::newRow("DTR fails") << int(sio::Ok) << "DTR" << 1
                             << QStringList{"sio_open(3)=0", "sio_ioctl(3,12,3)=0", "sio_flowctrl(3,0)=0",
                                            "sio_DTR(3,1)=-6", "sio_close(3)=0"};
  QTest::newRow("RTS fails") << int(sio::Ok) << "RTS" << 1
                             << QStringList{"sio_open(3)=0",  "sio_ioctl(3,12,3)=0", "sio_flowctrl(3,0)=0",
                                            "sio_DTR(3,1)=0", "sio_RTS(3,1)=-6",     "sio_close(3)=0"};
}

void TestcComm::openResults() {
  QFETCH(int, openResult);
  QFETCH(QString, failing);
  QFETCH(int, result);
  QFETCH(QStringList, calls);

  Rig r;
  FakeSerialLibrary::PortScript& port = r.lib.AddPort(3, openResult);
  if (failing == QLatin1String("ioctl")) port.ioctlResult = sio::BadParameter;
  if (failing == QLatin1String("flowctrl")) port.flowctrlResult = sio::BadParameter;
  if (failing == QLatin1String("DTR")) port.dtrResult = sio::IoError;
  if (failing == QLatin1String("RTS")) port.rtsResult = sio::IoError;

  QCOMPARE(r.comm->OpenComm(3, 9600, 0, 0), result);
  QCOMPARE(r.lib.calls, calls);
  const bool opened = result == 0;
  QCOMPARE(r.comm->PortOpen(), opened);
  QCOMPARE(r.lib.IsOpen(3), opened);
  QCOMPARE(r.comm->Port(), 3);
  QCOMPARE(r.timer->Enabled(), opened);
  QCOMPARE(r.timer->Interval(), 50);
  // Polling runs every 50 ms after a good open, never after a failed one.
  r.clock().Advance(200);
  QCOMPARE(r.timer->TickCount(), opened ? 4 : 0);
}

void TestcComm::openInterruptIsLentForTheOpen_data() {
  QTest::addColumn<int>("endAt");        // the ask that calls the connect off; 0: none
  QTest::addColumn<bool>("openInside");  // each ask tries to open again (a click in the events it runs)
  QTest::addColumn<int>("asks");
  QTest::addColumn<int>("result");
  QTest::newRow("connected") << 0 << false << 4 << 0;
  QTest::newRow("called off") << 2 << false << 2 << 1;
  QTest::newRow("an open from inside") << 0 << true << 4 << 0;
}

// A connect asks the owner's interrupt at every slice; it is the library's
// only while the open waits, and an open asked for from inside it does nothing.
void TestcComm::openInterruptIsLentForTheOpen() {
  QFETCH(int, endAt);
  QFETCH(bool, openInside);
  QFETCH(int, asks);
  QFETCH(int, result);
  Rig r;
  r.lib.AddPort(2).connectSlices = 4;
  r.lib.Script(2).network = true;
  r.lib.AddPort(5);
  int asked = 0;
  bool lentWhileAsked = true;
  QList<int> inside;
  r.comm->SetOpenInterrupt([&] {
    ++asked;
    lentWhileAsked = lentWhileAsked && r.lib.OpenInterruptSet() && r.comm->Opening();
    if (openInside) inside << r.comm->OpenComm(5, 9600, 0, 0);
    return asked == endAt;
  });
  QVERIFY(!r.lib.OpenInterruptSet());
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 0), result);
  QCOMPARE(asked, asks);
  QVERIFY(lentWhileAsked);
  QVERIFY(!r.lib.OpenInterruptSet());
  QVERIFY(!r.comm->Opening());
  QCOMPARE(r.comm->Port(), 2);
  QCOMPARE(r.comm->PortOpen(), result == 0);
  QCOMPARE(inside, openInside ? QList<int>(asks, 2) : QList<int>{});
  QVERIFY(!r.lib.IsOpen(5));
  // A serial device's open waits for nothing and asks nothing.
  r.comm->CloseComm();
  asked = 0;
  QCOMPARE(r.comm->OpenComm(5, 9600, 0, 0), 0);
  QCOMPARE(asked, 0);
  QVERIFY(!r.lib.OpenInterruptSet());
}

void TestcComm::secondOpenChangesNothing() {
  Rig r;
  r.lib.AddPort(3);
  r.lib.AddPort(7);
  QCOMPARE(r.comm->OpenComm(3, 9600, 1, 2), 0);
  const QStringList before = r.lib.calls;
  QCOMPARE(r.comm->OpenComm(7, 19200, 0, 0), 2);
  QCOMPARE(r.lib.calls, before);
  QCOMPARE(r.comm->Port(), 3);
  QVERIFY(r.comm->PortOpen());
  // The codes are still those of the first open: out-of-list choices keep them.
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(3, 9600, -1, -1), 0);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")).last(), QStringLiteral("sio_ioctl(3,12,31)=0"));
}

void TestcComm::rateNotInTableOpensNothing_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<bool>("pollingBefore");

  QTest::newRow("43000, fresh") << 43000 << false;
  QTest::newRow("56000, polling after a close") << 56000 << true;
}

void TestcComm::rateNotInTableOpensNothing() {
  QFETCH(int, baud);
  QFETCH(bool, pollingBefore);

  Rig r;
  r.lib.AddPort(1);
  r.lib.AddPort(5);
  if (pollingBefore) {
    QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
    r.comm->CloseComm();
  }
  const qsizetype callsBefore = r.lib.calls.size();
  QCOMPARE(r.comm->OpenComm(5, baud, 1, 2), 3);
  QCOMPARE(r.lib.calls.size(), callsBefore);
  QVERIFY(!r.comm->PortOpen());
  QCOMPARE(r.comm->Port(), 5);
  QCOMPARE(r.timer->Enabled(), pollingBefore);
  // The codes took the new choices although nothing opened.
  QCOMPARE(r.comm->OpenComm(5, 9600, -1, -1), 0);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")).last(), QStringLiteral("sio_ioctl(5,12,31)=0"));
}

void TestcComm::failedOpenAfterCloseStopsPolling() {
  Rig r;
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  r.comm->CloseComm();
  r.clock().Advance(100);
  QCOMPARE(r.timer->TickCount(), 2);  // still polling after the close
  QCOMPARE(r.comm->OpenComm(9, 9600, 0, 0), 1);
  r.clock().Advance(500);
  QCOMPARE(r.timer->TickCount(), 2);
  QVERIFY(!r.timer->Enabled());
}

void TestcComm::portList_data() {
  QTest::addColumn<Ints>("openable");
  QTest::addColumn<Ints>("denied");
  QTest::addColumn<Ints>("busy");
  QTest::addColumn<Ints>("listed");

  Ints all;
  for (int n = 1; n <= 100; ++n) all << n;
  QTest::newRow("none") << Ints{} << Ints{} << Ints{} << Ints{};
  QTest::newRow("3 and 7") << Ints{7, 3} << Ints{} << Ints{} << Ints{3, 7};
  QTest::newRow("denied and busy are not listed") << Ints{3, 100} << Ints{5, 12} << Ints{9} << Ints{3, 100};
  QTest::newRow("all 100") << all << Ints{} << Ints{} << all;
}

void TestcComm::portList() {
  QFETCH(Ints, openable);
  QFETCH(Ints, denied);
  QFETCH(Ints, busy);
  QFETCH(Ints, listed);

  Rig r;
  for (int n : openable) r.lib.AddPort(n);
  for (int n : denied) r.lib.AddPort(n, sio::AccessDenied);
  for (int n : busy) r.lib.AddPort(n, sio::PortBusy);

  std::vector<std::int32_t> out{42, 42, 42};
  QCOMPARE(r.comm->GetComPortList(out), int(listed.size()));
  QCOMPARE(out.size(), std::size_t{100});
  for (std::size_t i = 0; i < 100; ++i) QCOMPARE(out[i], i < std::size_t(listed.size()) ? listed[qsizetype(i)] : 0);
  QCOMPARE(Ints(r.comm->DeniedPorts().begin(), r.comm->DeniedPorts().end()), denied);

  // Every number opened and closed again, in ascending order.
  const QStringList opens = r.lib.CallsOf(QStringLiteral("sio_open"));
  const QStringList closes = r.lib.CallsOf(QStringLiteral("sio_close"));
  QCOMPARE(opens.size(), 100);
  QCOMPARE(closes.size(), 100);
  for (int n = 1; n <= 100; ++n) {
    QVERIFY(opens[n - 1].startsWith(QStringLiteral("sio_open(%1)=").arg(n)));
    QVERIFY(closes[n - 1].startsWith(QStringLiteral("sio_close(%1)=").arg(n)));
    QVERIFY(!r.lib.IsOpen(n));
  }
  QCOMPARE(r.comm->Port(), 1);
  QVERIFY(!r.comm->PortOpen());
  QVERIFY(!r.timer->Enabled());
}

// A network entry is the user's pin: the list names it without a connection,
// even when its host would refuse one now.
void TestcComm::networkPortsAreListedWithoutConnecting() {
  Rig r;
  r.lib.AddPort(2);
  r.lib.AddPort(5, sio::NoSuchPort).network = true;
  r.lib.AddPort(7).network = true;

  std::vector<std::int32_t> out;
  QCOMPARE(r.comm->GetComPortList(out), 3);
  QCOMPARE(Ints(out.begin(), out.begin() + 3), (Ints{2, 5, 7}));
  const QStringList opens = r.lib.CallsOf(QStringLiteral("sio_open"));
  QCOMPARE(opens.size(), 98);
  for (const QString& call : opens)
    QVERIFY2(!call.startsWith(QStringLiteral("sio_open(5)")) && !call.startsWith(QStringLiteral("sio_open(7)")),
             qPrintable(call));
}

void TestcComm::silenceRule_data() {
  QTest::addColumn<quint32>("start");  // tick counter at virtual time 0
  QTest::addColumn<int>("gap");        // ms from the tick that read to the next tick
  QTest::addColumn<bool>("ends");

  QTest::newRow("exactly 100 ms") << 0u << 100 << false;
  QTest::newRow("101 ms") << 0u << 101 << true;
  QTest::newRow("1 ms") << 0u << 1 << false;
  // Read at counter 0xFFFFFFF5, checked after the wrap.
  QTest::newRow("100 ms across a wrap") << 0xFFFFFFC3u << 100 << false;
  QTest::newRow("101 ms across a wrap") << 0xFFFFFFC3u << 101 << true;
  // Read at counter 0xFFFFFFFF.
  QTest::newRow("100 ms from the last count") << 0xFFFFFFCDu << 100 << false;
  QTest::newRow("101 ms from the last count") << 0xFFFFFFCDu << 101 << true;
}

void TestcComm::silenceRule() {
  QFETCH(quint32, start);
  QFETCH(int, gap);
  QFETCH(bool, ends);

  Rig r;
  r.platform.ticks.SetStart(start);
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  r.lib.Arrive(1, 10, ByteArray{0x01, 0x03, 0x02});
  r.clock().Advance(50);  // the tick at 50 reads the bytes
  QCOMPARE(r.comm->DataLen(), 3);
  QVERIFY(r.onCommAt.isEmpty());
  // As the window may: restart the lent timer so that its next tick comes
  // exactly `gap` ms after the read.
  r.timer->SetEnabled(false);
  r.timer->SetInterval(gap);
  r.timer->SetEnabled(true);
  r.clock().Advance(static_cast<std::uint64_t>(gap));
  QCOMPARE(r.timer->TickCount(), 2);
  QCOMPARE(r.onCommAt.size(), ends ? 1 : 0);
}

void TestcComm::replyEnd_data() {
  QTest::addColumn<quint32>("start");
  QTest::addColumn<Times>("arrivals");  // one piece of 4 bytes at each time
  QTest::addColumn<Times>("ends");      // when OnComm is raised

  // Ticks at 50, 100, ...: a reply ends at the third tick after the last
  // tick that read bytes.
  QTest::newRow("one piece") << 0u << Times{10} << Times{200};
  QTest::newRow("two pieces 60 ms apart") << 0u << Times{10, 70} << Times{250};
  QTest::newRow("reads 100 ms apart stay one reply") << 0u << Times{10, 110} << Times{300};
  QTest::newRow("two replies far apart") << 0u << Times{10, 410} << Times{200, 600};
  QTest::newRow("two pieces across a wrap") << 0xFFFFFF9Cu << Times{10, 70} << Times{250};
}

void TestcComm::replyEnd() {
  QFETCH(quint32, start);
  QFETCH(Times, arrivals);
  QFETCH(Times, ends);

  Rig r;
  r.platform.ticks.SetStart(start);
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  ByteArray expected;
  int seed = 0;
  for (qulonglong at : arrivals) {
    const ByteArray piece = Pattern(4, seed += 17);
    expected.insert(expected.end(), piece.begin(), piece.end());
    r.lib.Arrive(1, at, piece);
  }
  r.clock().Advance(1000);
  QCOMPARE(r.onCommAt, ends);
  // OnComm does not take the bytes: every reply waits end to end.
  QCOMPARE(r.comm->DataLen(), int(expected.size()));
  QCOMPARE(Q(r.comm->GetData()), Q(expected));
  QCOMPARE(r.comm->DataLen(), 0);
}

void TestcComm::getDataOnEmptyBuffer() {
  Rig r;
  QCOMPARE(Q(r.comm->GetData()), QByteArray(1, '\0'));  // fresh: one byte 0
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);

  r.lib.ArriveIn(1, 10, ByteArray{0x11, 0x22, 0x33});
  r.clock().Advance(300);
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x11\x22\x33"));
  // Empty again: the first byte of the last batch, and still empty after.
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x11"));
  QCOMPARE(r.comm->DataLen(), 0);

  r.lib.ArriveIn(1, 10, ByteArray{0x44, 0x55});
  r.clock().Advance(300);
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x44\x55"));
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x44"));
  QCOMPARE(r.onCommAt.size(), 2);
}

void TestcComm::overflow_data() {
  QTest::addColumn<Ints>("pieces");  // sizes, all waiting at once

  QTest::newRow("exactly full") << Ints{20480};
  QTest::newRow("one chunk over") << Ints{21504};
  QTest::newRow("over within a chunk") << Ints{20000, 1000};
  QTest::newRow("far over") << Ints{40000};
}

void TestcComm::overflow() {
  QFETCH(Ints, pieces);

  Rig r;
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  ByteArray all;
  for (int size : pieces) {
    const ByteArray piece = Pattern(std::size_t(size), int(all.size()) + 7);
    all.insert(all.end(), piece.begin(), piece.end());
    r.lib.Arrive(1, 10, piece);
  }
  // The limit holds at every tick.
  while (r.lib.Pending(1) > 0 || r.onCommAt.isEmpty()) {
    r.clock().Advance(50);
    QVERIFY(r.comm->DataLen() <= cComm::RxBufSize);
    QVERIFY(r.clock().Now() < 10000);
  }
  QCOMPARE(r.onCommAt.size(), 1);
  // The start of the reply is kept, the surplus dropped.
  const ByteArray got = r.comm->GetData();
  QCOMPARE(int(got.size()), cComm::RxBufSize);
  QCOMPARE(Q(got), Q(all).left(cComm::RxBufSize));

  // After taking them, the buffer works as before.
  r.lib.ArriveIn(1, 10, ByteArray{0x01, 0x02});
  r.clock().Advance(300);
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x01\x02"));
}

void TestcComm::floodIsDrainedAndAReplyAfterItStandsAlone_data() {
  QTest::addColumn<int>("burst");    // bytes per arrival
  QTest::addColumn<int>("everyMs");  // arrivals this far apart
  QTest::addColumn<int>("floodMs");  // for this long
  QTest::addColumn<bool>("taken");   // the flood is taken at its end (as a settle does)

  QTest::newRow("one 1 MiB burst") << 1048576 << 1000 << 1 << false;
  QTest::newRow("5 s at 400 KB/s, taken") << 4000 << 10 << 5000 << true;
  QTest::newRow("5 s at 400 KB/s, left") << 4000 << 10 << 5000 << false;
  QTest::newRow("115200 bit/s for 3 s") << 58 << 5 << 3000 << false;
}

// A stream faster than the poll never piles up below cComm: each tick takes
// all of it; once the stream ends, the next reply is received as usual, also
// when nobody took the flood (a request sent after a detection).
void TestcComm::floodIsDrainedAndAReplyAfterItStandsAlone() {
  QFETCH(int, burst);
  QFETCH(int, everyMs);
  QFETCH(int, floodMs);
  QFETCH(bool, taken);

  Rig r;
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  const std::uint64_t start = 5;
  for (int at = 0; at < floodMs; at += everyMs)
    r.lib.Arrive(1, start + std::uint64_t(at), Pattern(std::size_t(burst), at));
  const std::uint64_t floodEnd = start + std::uint64_t(floodMs);
  while (r.clock().Now() < floodEnd) {
    r.clock().Advance(50);
    // What came since the last tick, at most, waits below.
    QVERIFY2(r.lib.Pending(1) <= std::size_t(burst) * std::size_t(50 / everyMs + 1),
             qPrintable(QString::number(r.lib.Pending(1))));
    QVERIFY(r.comm->DataLen() <= cComm::RxBufSize);
  }
  // 256 KiB a tick at most: a 1 MiB burst takes four.
  r.clock().Advance(400);
  QCOMPARE(r.lib.Pending(1), std::size_t(0));
  QCOMPARE(r.onCommAt.size(), 1);
  QVERIFY(r.onCommAt.front() <= floodEnd + 400);
  QCOMPARE(r.comm->DataLen(),
           std::min<int>(cComm::RxBufSize, int(std::int64_t(burst) * ((floodMs + everyMs - 1) / everyMs))));
  if (taken) r.comm->GetData();

  const ByteArray reply{0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07};
  r.lib.ArriveIn(1, 1000, reply);
  r.clock().Advance(1200);
  QCOMPARE(r.onCommAt.size(), 2);
  QCOMPARE(Q(r.comm->GetData()), Q(reply));
}

void TestcComm::lostDeviceRaisesOnLostOnce_data() {
  QTest::addColumn<bool>("closedFirst");
  QTest::addColumn<int>("lost");  // OnLost raised

  QTest::newRow("open port unplugged") << false << 1;
  QTest::newRow("closed port unplugged") << true << 0;
}

void TestcComm::lostDeviceRaisesOnLostOnce() {
  QFETCH(bool, closedFirst);
  QFETCH(int, lost);

  Rig r;
  r.lib.AddPort(2);
  QList<bool> openWhenLost;
  QObject::connect(r.comm.get(), &cComm::OnLost, [&] { openWhenLost << r.comm->PortOpen(); });
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 0), 0);
  if (closedFirst) r.comm->CloseComm();
  r.lib.Unplug(2, 120);
  r.clock().Advance(1000);  // many ticks on the failing port
  QCOMPARE(openWhenLost, QList<bool>(lost, true));
  if (closedFirst) return;

  // The owner closes; gone, the device does not open, and back, it does.
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 0), 1);
  r.lib.Plug(2, r.clock().Now() + 100);
  r.clock().Advance(200);
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 0), 0);
  r.lib.ArriveIn(2, 10, ByteArray{0x11, 0x22});
  r.clock().Advance(300);
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x11\x22"));
  // A second loss is told again.
  r.lib.Unplug(2, r.clock().Now() + 10);
  r.clock().Advance(500);
  QCOMPARE(openWhenLost, (QList<bool>{true, true}));
}

void TestcComm::ticksAfterCloseEndTheReply() {
  Rig r;
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  r.lib.Arrive(1, 40, ByteArray{0x01, 0x03, 0x04});
  r.clock().Advance(60);  // read at 50
  r.comm->CloseComm();
  QVERIFY(!r.comm->PortOpen());
  QVERIFY(!r.lib.IsOpen(1));
  QVERIFY(r.timer->Enabled());
  r.clock().Advance(440);
  QCOMPARE(r.onCommAt, Times{200});  // 140 ms after the close
  QCOMPARE(r.timer->TickCount(), 10);
  // Closing left the bytes not yet taken.
  QCOMPARE(Q(r.comm->GetData()), QByteArray("\x01\x03\x04"));
}

void TestcComm::destruction_data() {
  QTest::addColumn<bool>("closedBefore");
  QTest::addColumn<bool>("timerGoneFirst");

  QTest::newRow("open") << false << false;
  QTest::newRow("closed just before") << true << false;
  QTest::newRow("timer destroyed first") << false << true;
}

void TestcComm::destruction() {
  QFETCH(bool, closedBefore);
  QFETCH(bool, timerGoneFirst);

  Rig r;
  r.lib.AddPort(6);
  QCOMPARE(r.comm->OpenComm(6, 9600, 0, 0), 0);
  if (closedBefore) r.comm->CloseComm();
  if (timerGoneFirst) {
    r.timerOwner.reset();
    r.timer = nullptr;
  }
  const qsizetype before = r.lib.calls.size();
  r.comm.reset();
  // Closed (again) whatever the state.
  QCOMPARE(r.lib.calls.mid(before),
           QStringList{closedBefore ? QStringLiteral("sio_close(6)=-5") : QStringLiteral("sio_close(6)=0")});
  QVERIFY(!r.lib.IsOpen(6));
  if (r.timer) {
    QVERIFY(!r.timer->Enabled());
    // Ticks the window still gives reach nothing.
    r.timer->SetEnabled(true);
    r.clock().Advance(200);
    QVERIFY(r.onCommAt.isEmpty());
  }
}

QTEST_GUILESS_MAIN(TestcComm)
#include "test_cComm.moc"
