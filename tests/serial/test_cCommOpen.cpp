// cComm's open on the virtual clock and the scripted serial library: the
// line settings word, write time-outs, open results and the poll they start,
// a connect's interrupt, and the port list.

#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/serial/cCommRig.h"

#include <QtTest>

#include <vector>

// Checks cComm's opening, sending and port scan by what they leave behind: return codes, the
// ordered log of library calls, the time-outs set and the state of the lent poll timer. Qt Test
// runs a slot with a _data partner once for each row, and QFETCH reads the columns by name. Tests
// script their ports first, then open, advance the virtual clock where ticks matter, and compare.
// OpenComm gives 0 for opened, 1 for a failed open, 2 when an open port or an open under way
// blocks it, and 3 for a rate not in the table.
class TestcCommOpen : public QObject {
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
};

void TestcCommOpen::initObjectTakesTheTimerDisabledAt50() {
  FakePlatform platform;
  FakeSerialLibrary lib(platform.clock);
  FakeTimer timer(platform.clock);
  // The timer starts out running at 300 ms, so both the stop and the new interval must come from
  // InitObject.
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

void TestcCommOpen::lineSettingsWord_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("stopBit");
  QTest::addColumn<int>("parity");
  QTest::addColumn<QString>("ioctl");

  // The last argument is a sum: 3 in every row, 4 more for stopBit 1, and 8 or 24 more for parity
  // 1 or 2. So 8O2 gives 3 + 4 + 8 = 15. The middle argument is a code for the rate, not the rate
  // itself: 9600 gives 12.
  QTest::newRow("9600 8N1") << 9600 << 0 << 0 << "sio_ioctl(4,12,3)=0";
  QTest::newRow("9600 8N2") << 9600 << 1 << 0 << "sio_ioctl(4,12,7)=0";
  QTest::newRow("9600 8O1") << 9600 << 0 << 1 << "sio_ioctl(4,12,11)=0";
  QTest::newRow("9600 8E1") << 9600 << 0 << 2 << "sio_ioctl(4,12,27)=0";
  QTest::newRow("9600 8O2") << 9600 << 1 << 1 << "sio_ioctl(4,12,15)=0";
  QTest::newRow("19200 8E2") << 19200 << 1 << 2 << "sio_ioctl(4,13,31)=0";
  QTest::newRow("50 8N1") << 50 << 0 << 0 << "sio_ioctl(4,0,3)=0";
  QTest::newRow("921600 8N1") << 921600 << 0 << 0 << "sio_ioctl(4,19,3)=0";
}

void TestcCommOpen::lineSettingsWord() {
  QFETCH(int, baud);
  QFETCH(int, stopBit);
  QFETCH(int, parity);
  QFETCH(QString, ioctl);

  Rig r;
  r.lib.AddPort(4);
  QCOMPARE(r.comm->OpenComm(4, baud, stopBit, parity), 0);
  // Comparing with a list of one also proves that an open sets the line only once.
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")), QStringList{ioctl});
}

void TestcCommOpen::choicesOutsideTheListsKeepEarlierCodes() {
  Rig r;
  r.lib.AddPort(2);
  QCOMPARE(r.comm->OpenComm(2, 9600, 1, 2), 0);
  r.comm->CloseComm();
  // Neither -1 nor 3 names a choice, so both codes of the first open stay: 3 + 4 + 24 = 31 again.
  // The third open makes valid choices and replaces both, giving 3 + 8 = 11.
  QCOMPARE(r.comm->OpenComm(2, 9600, -1, 3), 0);
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(2, 9600, 0, 1), 0);
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")),
           (QStringList{"sio_ioctl(2,12,31)=0", "sio_ioctl(2,12,31)=0", "sio_ioctl(2,12,11)=0"}));
}

void TestcCommOpen::writeTimeouts_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("reported");  // what sio_getbaud gives; 0 = the rate set
  QTest::addColumn<int>("base");      // set by the configure step
  QTest::addColumn<int>("send");      // set around the write

  // For this 8-byte frame the send time-out is 512 times the milliseconds per bit, rounded at the
  // end and counting at least 1 ms per bit. At 1200 bit/s a bit takes 0.83 ms, so 512 stands; at
  // 300 bit/s it is 512 x 3.333 = 1707.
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
  // The base time-out is three times the rounded bit time once that passes 99 ms: 3 x 100 = 300
  // here, 3 x 62 = 186 above. Even 50 bit/s gives only 3 x 20 = 60, so its base stays 100. The
  // send time-out uses the unrounded bit time: 512 x 62.5 = 32000.
  QTest::newRow("device reports 10 bit/s") << 9600 << 10 << 300 << 51200;
}

void TestcCommOpen::writeTimeouts() {
  QFETCH(int, baud);
  QFETCH(int, reported);
  QFETCH(int, base);
  QFETCH(int, send);

  Rig r;
  // The reported rate must be scripted before the open, since the configure step asks for it and
  // derives the base time-out from the answer.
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

void TestcCommOpen::sendDataRaisesOnSendWithTheCallersArray() {
  Rig r;
  r.lib.AddPort(1);
  ByteArray frame{0x01, 0x06, 0x00, 0x10, 0x00, 0x01};
  // Addresses are kept rather than contents, because an equal copy of the frame would otherwise
  // pass for the caller's own array.
  QList<const ByteArray*> seen;
  QStringList callsAtSend;
  connect(r.comm.get(), &cComm::OnSend, [&](ByteArray& bytes) {
    seen << &bytes;
    // The lambda runs directly inside SendData, so the last logged call is the one made just
    // before the signal.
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

void TestcCommOpen::openResults_data() {
  QTest::addColumn<int>("openResult");
  QTest::addColumn<QString>("failing");  // the settings call that fails, if any
  QTest::addColumn<int>("result");
  QTest::addColumn<QStringList>("calls");

  // The failing rows follow this same order, stop at the call that fails and end with sio_close. A
  // change to the configure order must be made in all of them.
  const QStringList configured{
      "sio_open(3)=0",  "sio_ioctl(3,12,3)=0", "sio_flowctrl(3,0)=0",          "sio_DTR(3,1)=0",
      "sio_RTS(3,1)=0", "sio_getbaud(3)=9600", "sio_SetWriteTimeouts(3,100)=0"};
  QTest::newRow("opened") << int(sio::Ok) << "" << 0 << configured;
  // sio_close follows even a failed sio_open; nothing is open then, so it returns -5. After a
  // refused setting the device is open, and the close returning 0 is what releases it.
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

void TestcCommOpen::openResults() {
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
  // The number asked for is kept even when the open fails.
  QCOMPARE(r.comm->Port(), 3);
  QCOMPARE(r.timer->Enabled(), opened);
  QCOMPARE(r.timer->Interval(), 50);
  // Polling runs every 50 ms after a good open, never after a failed one.
  r.clock().Advance(200);
  QCOMPARE(r.timer->TickCount(), opened ? 4 : 0);
}

void TestcCommOpen::openInterruptIsLentForTheOpen_data() {
  QTest::addColumn<int>("endAt");        // the ask that calls the connect off; 0: none
  QTest::addColumn<bool>("openInside");  // each ask tries to open again (a click in the events it runs)
  QTest::addColumn<int>("asks");
  QTest::addColumn<int>("result");
  // With four slices a connect asks four times unless called off. The count is already 1 at the
  // first ask, so an endAt of 0 never matches and the connect runs to its end.
  QTest::newRow("connected") << 0 << false << 4 << 0;
  QTest::newRow("called off") << 2 << false << 2 << 1;
  QTest::newRow("an open from inside") << 0 << true << 4 << 0;
}

// A connect asks the owner's interrupt at every slice; it is the library's
// only while the open waits, and an open asked for from inside it does nothing.
void TestcCommOpen::openInterruptIsLentForTheOpen() {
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
    // The inner call must return 2 and leave the outer open alone: afterwards Port() is still 2
    // and port 5 is still closed.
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
  // The round brackets matter: QList<int>(4, 2) is four copies of 2, one for each ask, while
  // braces would list the two numbers.
  QCOMPARE(inside, openInside ? QList<int>(asks, 2) : QList<int>{});
  QVERIFY(!r.lib.IsOpen(5));
  // A serial device's open waits for nothing and asks nothing.
  r.comm->CloseComm();
  asked = 0;
  // This also shows that port 5 can be opened, so the earlier refusals came from the open under
  // way and not from the port.
  QCOMPARE(r.comm->OpenComm(5, 9600, 0, 0), 0);
  QCOMPARE(asked, 0);
  QVERIFY(!r.lib.OpenInterruptSet());
}

void TestcCommOpen::secondOpenChangesNothing() {
  Rig r;
  r.lib.AddPort(3);
  r.lib.AddPort(7);
  QCOMPARE(r.comm->OpenComm(3, 9600, 1, 2), 0);
  // A copy of the log, so calls added later would show up as a difference.
  const QStringList before = r.lib.calls;
  QCOMPARE(r.comm->OpenComm(7, 19200, 0, 0), 2);
  QCOMPARE(r.lib.calls, before);
  QCOMPARE(r.comm->Port(), 3);
  QVERIFY(r.comm->PortOpen());
  // The codes are still those of the first open: out-of-list choices keep them.
  r.comm->CloseComm();
  QCOMPARE(r.comm->OpenComm(3, 9600, -1, -1), 0);
  // Had the refused open stored its 0 and 0, the word would be 3 instead of 31.
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")).last(), QStringLiteral("sio_ioctl(3,12,31)=0"));
}

void TestcCommOpen::rateNotInTableOpensNothing_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<bool>("pollingBefore");

  QTest::newRow("43000, fresh") << 43000 << false;
  QTest::newRow("56000, polling after a close") << 56000 << true;
}

void TestcCommOpen::rateNotInTableOpensNothing() {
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
  // A refused rate leaves the timer as it was, running or not, unlike a failed device open, which
  // stops it.
  QCOMPARE(r.timer->Enabled(), pollingBefore);
  // The codes took the new choices although nothing opened.
  QCOMPARE(r.comm->OpenComm(5, 9600, -1, -1), 0);
  // In the polling row the earlier open used 0 and 0, so 31 can only come from the 1 and 2 passed
  // with the refused rate.
  QCOMPARE(r.lib.CallsOf(QStringLiteral("sio_ioctl")).last(), QStringLiteral("sio_ioctl(5,12,31)=0"));
}

void TestcCommOpen::failedOpenAfterCloseStopsPolling() {
  Rig r;
  r.lib.AddPort(1);
  QCOMPARE(r.comm->OpenComm(1, 9600, 0, 0), 0);
  r.comm->CloseComm();
  r.clock().Advance(100);
  QCOMPARE(r.timer->TickCount(), 2);  // still polling after the close
  // Port 9 was not scripted, so this open fails, and the failure stops the timer that CloseComm
  // left running. Otherwise the next 500 ms would add ten ticks.
  QCOMPARE(r.comm->OpenComm(9, 9600, 0, 0), 1);
  r.clock().Advance(500);
  QCOMPARE(r.timer->TickCount(), 2);
  QVERIFY(!r.timer->Enabled());
}

void TestcCommOpen::portList_data() {
  QTest::addColumn<Ints>("openable");
  QTest::addColumn<Ints>("denied");
  QTest::addColumn<Ints>("busy");
  QTest::addColumn<Ints>("listed");

  Ints all;
  for (int n = 1; n <= 100; ++n) all << n;
  QTest::newRow("none") << Ints{} << Ints{} << Ints{} << Ints{};
  // Added as 7 then 3, to show that the list follows port numbers and not the order of adding.
  QTest::newRow("3 and 7") << Ints{7, 3} << Ints{} << Ints{} << Ints{3, 7};
  QTest::newRow("denied and busy are not listed") << Ints{3, 100} << Ints{5, 12} << Ints{9} << Ints{3, 100};
  QTest::newRow("all 100") << all << Ints{} << Ints{} << all;
}

void TestcCommOpen::portList() {
  QFETCH(Ints, openable);
  QFETCH(Ints, denied);
  QFETCH(Ints, busy);
  QFETCH(Ints, listed);

  Rig r;
  for (int n : openable) r.lib.AddPort(n);
  for (int n : denied) r.lib.AddPort(n, sio::AccessDenied);
  for (int n : busy) r.lib.AddPort(n, sio::PortBusy);

  // Stale values of the wrong length: the call must resize the vector to 100 and overwrite them,
  // with zeros after the last listed port.
  std::vector<std::int32_t> out{42, 42, 42};
  QCOMPARE(r.comm->GetComPortList(out), int(listed.size()));
  QCOMPARE(out.size(), std::size_t{100});
  for (std::size_t i = 0; i < 100; ++i) QCOMPARE(out[i], i < std::size_t(listed.size()) ? listed[qsizetype(i)] : 0);
  // Only ports that refuse access are reported here; a busy one is in neither list.
  QCOMPARE(Ints(r.comm->DeniedPorts().begin(), r.comm->DeniedPorts().end()), denied);

  // Every number opened and closed again, in ascending order.
  const QStringList opens = r.lib.CallsOf(QStringLiteral("sio_open"));
  const QStringList closes = r.lib.CallsOf(QStringLiteral("sio_close"));
  QCOMPARE(opens.size(), 100);
  QCOMPARE(closes.size(), 100);
  for (int n = 1; n <= 100; ++n) {
    // The result after the equals sign is left open, since it differs between openable, denied,
    // busy and absent ports.
    QVERIFY(opens[n - 1].startsWith(QStringLiteral("sio_open(%1)=").arg(n)));
    QVERIFY(closes[n - 1].startsWith(QStringLiteral("sio_close(%1)=").arg(n)));
    QVERIFY(!r.lib.IsOpen(n));
  }
  // The scan leaves cComm's own state alone: still port 1, closed and not polling.
  QCOMPARE(r.comm->Port(), 1);
  QVERIFY(!r.comm->PortOpen());
  QVERIFY(!r.timer->Enabled());
}

// A network entry is the user's pin: the list names it without a connection,
// even when its host would refuse one now.
void TestcCommOpen::networkPortsAreListedWithoutConnecting() {
  Rig r;
  r.lib.AddPort(2);
  // An open of this port would fail, so finding 5 in the list shows that the entry alone is
  // enough.
  r.lib.AddPort(5, sio::NoSuchPort).network = true;
  r.lib.AddPort(7).network = true;

  std::vector<std::int32_t> out;
  QCOMPARE(r.comm->GetComPortList(out), 3);
  QCOMPARE(Ints(out.begin(), out.begin() + 3), (Ints{2, 5, 7}));
  const QStringList opens = r.lib.CallsOf(QStringLiteral("sio_open"));
  // The 100 numbers less the two network entries; port 2 is still probed by opening it.
  QCOMPARE(opens.size(), 98);
  for (const QString& call : opens)
    QVERIFY2(!call.startsWith(QStringLiteral("sio_open(5)")) && !call.startsWith(QStringLiteral("sio_open(7)")),
             qPrintable(call));
}

// No window is needed, so a QCoreApplication is enough. The .moc include must follow because the
// Q_OBJECT class is defined in this .cpp and its generated code needs to see that definition.
QTEST_GUILESS_MAIN(TestcCommOpen)
#include "test_cCommOpen.moc"
