// What cComm's poll does with the bytes, on the virtual clock and the
// scripted serial library: the silence rule, GetData and the buffer's limit,
// floods, a lost device, polling after a close, destruction.

#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/serial/cCommRig.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>

namespace {

ByteArray Pattern(std::size_t n, int seed = 0) {
  ByteArray b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) % 251);
  return b;
}

}  // namespace

class TestcCommReceive : public QObject {
  Q_OBJECT
 private slots:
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

void TestcCommReceive::silenceRule_data() {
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

void TestcCommReceive::silenceRule() {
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

void TestcCommReceive::replyEnd_data() {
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

void TestcCommReceive::replyEnd() {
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

void TestcCommReceive::getDataOnEmptyBuffer() {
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

void TestcCommReceive::overflow_data() {
  QTest::addColumn<Ints>("pieces");  // sizes, all waiting at once

  QTest::newRow("exactly full") << Ints{20480};
  QTest::newRow("one chunk over") << Ints{21504};
  QTest::newRow("over within a chunk") << Ints{20000, 1000};
  QTest::newRow("far over") << Ints{40000};
}

void TestcCommReceive::overflow() {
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

void TestcCommReceive::floodIsDrainedAndAReplyAfterItStandsAlone_data() {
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
void TestcCommReceive::floodIsDrainedAndAReplyAfterItStandsAlone() {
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

void TestcCommReceive::lostDeviceRaisesOnLostOnce_data() {
  QTest::addColumn<bool>("closedFirst");
  QTest::addColumn<int>("lost");  // OnLost raised

  QTest::newRow("open port unplugged") << false << 1;
  QTest::newRow("closed port unplugged") << true << 0;
}

void TestcCommReceive::lostDeviceRaisesOnLostOnce() {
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

void TestcCommReceive::ticksAfterCloseEndTheReply() {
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

void TestcCommReceive::destruction_data() {
  QTest::addColumn<bool>("closedBefore");
  QTest::addColumn<bool>("timerGoneFirst");

  QTest::newRow("open") << false << false;
  QTest::newRow("closed just before") << true << false;
  QTest::newRow("timer destroyed first") << false << true;
}

void TestcCommReceive::destruction() {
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

QTEST_GUILESS_MAIN(TestcCommReceive)
#include "test_cCommReceive.moc"
