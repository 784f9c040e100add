// QtSerialLibrary without a device: the line-settings word, the results for
// numbers and ports that are not there, and the calls on fake lines.
// (test_QtSerialLibrary_pty has the real device.)

#include "platform/FakePlatform.h"
#include "serial/FakeLine.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QtTest>

// Checks the numeric results of QtSerialLibrary with no hardware attached. Some tests decode
// settings words directly, some call a library over a bare PortTable, and the rest use a FakeRig,
// whose factory hands the library scripted lines and keeps pointers to them. In a rig test
// sio_open turns the number into a device name, the factory makes the line, and the test then
// upsets or inspects that line and compares what later calls return. The open result must be set
// before sio_open, and a line can be reached only after it. Tables and libraries are local to a
// test, so nothing carries over between tests.
class TestQtSerialLibrary : public QObject {
  Q_OBJECT

 private slots:
  void lineSettingsWord_data();
  void lineSettingsWord();
  void everyWordOutsideTheCodesIsRefused();
  void withoutAnOpenPort();
  void writeTimeoutsPerPort();
  void openFailures_data();
  void openFailures();
  void callsOnTheLine();
  void lineThatHangsUp();
  void cCommHearsTheLineHangUp();
};

namespace {
// A library whose every device is a fake line, kept here for the test to script.
struct FakeRig {
  // Member order matters: lib refers to table, and its factory writes to lines and reads
  // openResult, so lib is declared last, which makes it built last and destroyed first.
  PortTable table{PortTable::Naming::Listed};
  // Borrowed pointers: the factory gives the owning unique_ptr to the library. A new line for the
  // same device replaces the entry.
  std::map<QString, line::FakeLine*> lines;
  line::OpenResult openResult;
  QtSerialLibrary lib{table, [this](const QString& device) {
                        auto l = std::make_unique<line::FakeLine>(device);
                        // Copied when the line is made, so a change to openResult afterwards does
                        // not reach a line that already exists.
                        l->openResult = openResult;
                        lines[device] = l.get();
                        return l;
                      }};
  FakeRig() {
    // With no listed devices, the pinned number 3 is the one number that leads to a device.
    table.SetListedDevices({});
    table.Pin(3, QStringLiteral("/dev/ttyFAKE3"));
  }
  // at() throws if no line has been made for the device yet, so open first. Ask again after a
  // reopen, because the entry then points to another line.
  line::FakeLine& Line() { return *lines.at(QStringLiteral("/dev/ttyFAKE3")); }
};
}  // namespace

void TestQtSerialLibrary::lineSettingsWord_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("dataBits");
  QTest::addColumn<int>("parity");
  QTest::addColumn<int>("stopBits");

  using P = line::Parity;
  using S = line::StopBits;
  // The low two bits count data bits up from 5, bit 2 asks for the second stop bit, and bits 3 to
  // 5 hold the parity. So 31 = 24 + 4 + 3 is even, two stop bits, 8 data bits, and 61 = 56 + 4 + 1
  // is space, two stop bits, 6 data bits.
  QTest::newRow("8N1") << 3 << 8 << int(P::None) << int(S::One);
  QTest::newRow("8E2") << 31 << 8 << int(P::Even) << int(S::Two);
  QTest::newRow("8O1") << 11 << 8 << int(P::Odd) << int(S::One);
  QTest::newRow("7 mark 1") << 42 << 7 << int(P::Mark) << int(S::One);
  QTest::newRow("6 space 2") << 61 << 6 << int(P::Space) << int(S::Two);
  QTest::newRow("5N1") << 0 << 5 << int(P::None) << int(S::One);
}

void TestQtSerialLibrary::lineSettingsWord() {
  QFETCH(int, mode);
  QFETCH(int, dataBits);
  QFETCH(int, parity);
  QFETCH(int, stopBits);

  const std::optional<LineSettings> s = DecodeLineSettings(mode);
  // Has to come before the dereferences below; QVERIFY leaves the test when the word was refused.
  QVERIFY(s.has_value());
  QCOMPARE(int(s->dataBits), dataBits);
  QCOMPARE(int(s->parity), parity);
  QCOMPARE(int(s->stopBits), stopBits);
}

void TestQtSerialLibrary::everyWordOutsideTheCodesIsRefused() {
  // Parity bits 16, 32 and 48 name no parity; bits above 5 belong to nothing.
  for (int mode = -1; mode < 256; ++mode) {
    const int parity = mode & 0x38;
    // The range test is needed beside the parity test: -1 masks to 56 and 64 masks to 0, both of
    // them parities that would pass. Of the 64 words in range, 40 are accepted.
    const bool known = mode >= 0 && mode < 64 && parity != 16 && parity != 32 && parity != 48;
    QVERIFY2(DecodeLineSettings(mode).has_value() == known, qPrintable(QString::number(mode)));
  }
}

void TestQtSerialLibrary::withoutAnOpenPort() {
  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices({});
  table.Pin(4, QStringLiteral("/dev/tavrin-no-such-device"), QStringLiteral("nothing here"));
  QtSerialLibrary lib(table);

  // Number 1 has no device behind it, while the others lie outside the numbers a port can have;
  // the caller gets the same result for both.
  for (int n : {0, 1, 101, -3}) QCOMPARE(lib.sio_open(n), int(sio::NoSuchPort));
#ifndef _WIN32
  QCOMPARE(lib.sio_open(4), int(sio::NoSuchPort));
#endif
  char buf[8] = {};
  // Number 4 is pinned but was never opened, so the calls below must answer NotOpen and not
  // NoSuchPort.
  QCOMPARE(lib.sio_close(4), int(sio::NotOpen));
  QCOMPARE(lib.sio_ioctl(4, 12, 3), int(sio::NotOpen));
  QCOMPARE(lib.sio_flowctrl(4, 0), int(sio::NotOpen));
  QCOMPARE(lib.sio_DTR(4, 1), int(sio::NotOpen));
  QCOMPARE(lib.sio_RTS(4, 1), int(sio::NotOpen));
  QCOMPARE(lib.sio_getbaud(4), int(sio::NotOpen));
  QCOMPARE(lib.sio_read(4, buf, 8), int(sio::NotOpen));
  QCOMPARE(lib.sio_write(4, buf, 8), int(sio::NotOpen));
  QVERIFY(!lib.IsOpen(4));
  QCOMPARE(lib.PortDescription(4), QStringLiteral("/dev/tavrin-no-such-device (nothing here)"));
  QCOMPARE(lib.PortDescription(5), QString());
}

void TestQtSerialLibrary::writeTimeoutsPerPort() {
  PortTable table(PortTable::Naming::Listed);
  QtSerialLibrary lib(table);
  std::int32_t ms = -1;
  // Time-outs belong to the number and not to an open line: they can be read and set here although
  // nothing is open.
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, QtSerialLibrary::DefaultWriteTimeoutMs);
  QCOMPARE(lib.sio_SetWriteTimeouts(7, 512), int(sio::Ok));
  // Zero is a valid time-out, and setting it on 8 must leave the 512 of port 7 alone.
  QCOMPARE(lib.sio_SetWriteTimeouts(8, 0), int(sio::Ok));
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, 512);
  QCOMPARE(lib.sio_GetWriteTimeouts(8, &ms), int(sio::Ok));
  QCOMPARE(ms, 0);
  QCOMPARE(lib.sio_SetWriteTimeouts(7, -1), int(sio::BadParameter));
  QCOMPARE(lib.sio_SetWriteTimeouts(101, 100), int(sio::NoSuchPort));
  QCOMPARE(lib.sio_GetWriteTimeouts(0, &ms), int(sio::NoSuchPort));
  QCOMPARE(lib.sio_GetWriteTimeouts(7, nullptr), int(sio::BadParameter));
  // The refused calls above must not have touched the stored value.
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, 512);
}

void TestQtSerialLibrary::openFailures_data() {
  QTest::addColumn<int>("failure");
  QTest::addColumn<int>("result");
  QTest::newRow("opens") << int(line::OpenFailure::None) << int(sio::Ok);
  QTest::newRow("no such device") << int(line::OpenFailure::NoSuchDevice) << int(sio::NoSuchPort);
  QTest::newRow("access denied") << int(line::OpenFailure::AccessDenied) << int(sio::AccessDenied);
  QTest::newRow("busy") << int(line::OpenFailure::Busy) << int(sio::PortBusy);
  // A stale lock and a busy device are told apart by the line, but a caller of sio_open sees
  // PortBusy for both.
  QTest::newRow("stale lock") << int(line::OpenFailure::StaleLock) << int(sio::PortBusy);
  QTest::newRow("other") << int(line::OpenFailure::Other) << int(sio::IoError);
}

void TestQtSerialLibrary::openFailures() {
  QFETCH(int, failure);
  QFETCH(int, result);
  FakeRig rig;
  rig.openResult.failure = line::OpenFailure(failure);
  QCOMPARE(rig.lib.sio_open(3), result);
  QCOMPARE(rig.lib.IsOpen(3), result == sio::Ok);
  // After a success the number is taken, so a second open is PortBusy. After a failure nothing
  // stays claimed, and the second try meets the same failure again.
  QCOMPARE(rig.lib.sio_open(3), result == sio::Ok ? int(sio::PortBusy) : result);
}

void TestQtSerialLibrary::callsOnTheLine() {
  FakeRig rig;
  QCOMPARE(rig.lib.sio_open(3), int(sio::Ok));
  line::FakeLine& l = rig.Line();
  // Drops whatever the open recorded, so the list compared below starts with the first sio_ioctl.
  l.calls.clear();
  // Code 13 is 19200 baud and word 31 is 8E2.
  QCOMPARE(rig.lib.sio_ioctl(3, 13, 31), int(sio::Ok));
  QCOMPARE(rig.lib.sio_getbaud(3), 19200);
  QCOMPARE(rig.lib.sio_flowctrl(3, 3), int(sio::Ok));
  QVERIFY(l.CurrentSettings().flow == line::FlowControl::Hardware);
  QCOMPARE(rig.lib.sio_ioctl(3, 12, 3), int(sio::Ok));  // flow control stays
  QVERIFY(l.CurrentSettings().flow == line::FlowControl::Hardware);
  // One modem line at a time: the other is left as it is.
  QCOMPARE(rig.lib.sio_DTR(3, 1), int(sio::Ok));
  QCOMPARE(rig.lib.sio_RTS(3, 0), int(sio::Ok));
  // Three Configure entries for two sio_ioctl calls: the middle one comes from sio_flowctrl, which
  // sends the standing rate and framing again with the new flow control. A dash marks the modem
  // line that was not given.
  QCOMPARE(l.calls, (QStringList{"Configure(19200 8E2)", "Configure(19200 8E2)", "Configure(9600 8N1)",
                                 "SetModemLines(1,-)", "SetModemLines(-,0)"}));
  l.modemLinesResult = false;
  QCOMPARE(rig.lib.sio_DTR(3, 1), int(sio::IoError));
  // Code 5 is 300 baud, which this line now refuses. The refusal must come back as BadParameter
  // with the earlier 9600 still in force and the line open.
  l.accepts = [](const line::Settings& s) { return s.baud != 300; };
  QCOMPARE(rig.lib.sio_ioctl(3, 5, 3), int(sio::BadParameter));
  QCOMPARE(rig.lib.sio_getbaud(3), 9600);
  QVERIFY(l.IsOpen());

  const char frame[] = "\x01\x03";
  QCOMPARE(rig.lib.sio_SetWriteTimeouts(3, 512), int(sio::Ok));
  QCOMPARE(rig.lib.sio_write(3, frame, 2), 2);
  QCOMPARE(l.writes.back().timeoutMs, 512);
  // Three bytes read through a two-byte buffer come as 2, then 1, then 0; an empty line is a
  // result of 0 and not an error.
  l.ArriveIn(0, {0xAA, 0xBB, 0xCC});
  char buf[2];
  QCOMPARE(rig.lib.sio_read(3, buf, 2), 2);
  QCOMPARE(rig.lib.sio_read(3, buf, 2), 1);
  QCOMPARE(rig.lib.sio_read(3, buf, 2), 0);
  QCOMPARE(rig.lib.sio_close(3), int(sio::Ok));
  QVERIFY(!rig.lib.IsOpen(3));
}

void TestQtSerialLibrary::lineThatHangsUp() {
  FakeRig rig;
  QCOMPARE(rig.lib.sio_open(3), int(sio::Ok));
  rig.Line().HangUpAt(0);
  char buf[8];
  QCOMPARE(rig.lib.sio_read(3, buf, 8), int(sio::IoError));
  // The number fails every call until it is closed as usual.
  QVERIFY(rig.lib.IsOpen(3));
  QCOMPARE(rig.lib.sio_write(3, "abc", 3), int(sio::IoError));
  QCOMPARE(rig.lib.sio_ioctl(3, 12, 3), int(sio::IoError));
  QCOMPARE(rig.lib.sio_flowctrl(3, 0), int(sio::IoError));
  QCOMPARE(rig.lib.sio_RTS(3, 1), int(sio::IoError));
  // Only the sign is fixed here: no positive rate may be reported for a dead line.
  QVERIFY(rig.lib.sio_getbaud(3) <= 0);
  // The dead line still occupies its number, so sio_close has to come before the number can be
  // opened again.
  QCOMPARE(rig.lib.sio_open(3), int(sio::PortBusy));
  QCOMPARE(rig.lib.sio_close(3), int(sio::Ok));
  QCOMPARE(rig.lib.sio_read(3, buf, 8), int(sio::NotOpen));
  QCOMPARE(rig.lib.sio_open(3), int(sio::Ok));
}

// The window's serial object over this layer: a line that hangs up is told
// once, and the number opens anew on a fresh line.
void TestQtSerialLibrary::cCommHearsTheLineHangUp() {
  FakePlatform platform;
  FakeRig rig;
  FakeTimer timer(platform.clock);
  cComm comm(rig.lib, platform.ticks);
  // The timer drives the polling, so it is handed over before OpenComm.
  comm.InitObject(&timer);
  int lost = 0;
  QObject::connect(&comm, &cComm::OnLost, [&] { ++lost; });
  QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 0);
  platform.clock.Advance(200);
  QCOMPARE(lost, 0);
  rig.Line().HangUpAt(0);
  // Long enough for more than one poll; the count must still be 1, since the loss is reported once
  // and not at every tick.
  platform.clock.Advance(500);
  QCOMPARE(lost, 1);
  comm.CloseComm();
  QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 0);
  // Line() is asked again because the second OpenComm made a new fake line.
  rig.Line().ArriveIn(0, {0x01, 0x02});
  platform.clock.Advance(500);
  QCOMPARE(lost, 1);
  QCOMPARE(comm.DataLen(), 2);
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQtSerialLibrary)
#include "test_QtSerialLibrary.moc"
