// QtSerialLibrary without a device: the line-settings word and the results
// for numbers and ports that are not there. (test_qtserial_pty has the rest.)

#include "serial/QtSerialLibrary.h"

#include <QtTest>

// Checks how a settings word is decoded into data bits, parity and stop bits, and which integer
// codes the library returns when no port ever opens. The decoding slot runs once per row of its
// data slot, and a sweep then tries the words around and outside the valid range. The remaining
// two slots each build their own port table and library, so no slot depends on what another left
// behind.
class TestQtSerialLibrary : public QObject {
  Q_OBJECT

 private slots:
  void lineSettingsWord_data();
  void lineSettingsWord();
  void everyWordOutsideTheCodesIsRefused();
  void withoutAnOpenPort();
  void writeTimeoutsPerPort();
};

void TestQtSerialLibrary::lineSettingsWord_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("dataBits");
  QTest::addColumn<int>("parity");
  QTest::addColumn<int>("stopBits");

  using P = line::Parity;
  using S = line::StopBits;
  // The word is a sum: the low two bits hold data bits minus 5, 4 adds the second stop bit, and
  // the parity code sits above. So 31 is 24 (even) + 4 + 3, and 61 is 56 (space) + 4 + 1, giving 6
  // data bits.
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
  // QVERIFY leaves the function on failure, so the optional is not dereferenced when empty.
  QVERIFY(s.has_value());
  QCOMPARE(int(s->dataBits), dataBits);
  QCOMPARE(int(s->parity), parity);
  QCOMPARE(int(s->stopBits), stopBits);
}

void TestQtSerialLibrary::everyWordOutsideTheCodesIsRefused() {
  // Parity bits 16, 32 and 48 name no parity; bits above 5 belong to nothing.
  for (int mode = -1; mode < 256; ++mode) {
    // Masking alone would let -1 through, since -1 & 0x38 is 56, a known parity; hence the
    // separate range test. 17 gives 16 and is refused, and 64 gives 0 but falls to the upper
    // bound.
    const int parity = mode & 0x38;
    const bool known = mode >= 0 && mode < 64 && parity != 16 && parity != 32 && parity != 48;
    QVERIFY2(DecodeLineSettings(mode).has_value() == known, qPrintable(QString::number(mode)));
  }
}

void TestQtSerialLibrary::withoutAnOpenPort() {
  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices({});
  // Port 4 has a name by its pin although the device list is empty; the other numbers tried have
  // neither.
  table.Pin(4, QStringLiteral("/dev/tavrin-no-such-device"), QStringLiteral("nothing here"));
  QtSerialLibrary lib(table);

  for (int n : {0, 1, 101, -3}) QCOMPARE(lib.sio_open(n), int(sio::NoSuchPort));
#ifndef _WIN32
  QCOMPARE(lib.sio_open(4), int(sio::NoSuchPort));
#endif
  char buf[8] = {};
  // Without a successful open, each per-port call must report NotOpen, whatever its other
  // arguments.
  QCOMPARE(lib.sio_close(4), int(sio::NotOpen));
  QCOMPARE(lib.sio_ioctl(4, 12, 3), int(sio::NotOpen));
  QCOMPARE(lib.sio_flowctrl(4, 0), int(sio::NotOpen));
  QCOMPARE(lib.sio_DTR(4, 1), int(sio::NotOpen));
  QCOMPARE(lib.sio_RTS(4, 1), int(sio::NotOpen));
  QCOMPARE(lib.sio_getbaud(4), int(sio::NotOpen));
  QCOMPARE(lib.sio_read(4, buf, 8), int(sio::NotOpen));
  QCOMPARE(lib.sio_write(4, buf, 8), int(sio::NotOpen));
  QVERIFY(!lib.IsOpen(4));
  // The description comes from the table's pin, so it is there for a port that cannot be opened.
  QCOMPARE(lib.PortDescription(4), QStringLiteral("/dev/tavrin-no-such-device (nothing here)"));
  QCOMPARE(lib.PortDescription(5), QString());
}

void TestQtSerialLibrary::writeTimeoutsPerPort() {
  PortTable table(PortTable::Naming::Listed);
  QtSerialLibrary lib(table);
  // Starts at a value no successful call should leave, so the default below must have been written
  // by the call.
  std::int32_t ms = -1;
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, QtSerialLibrary::DefaultWriteTimeoutMs);
  QCOMPARE(lib.sio_SetWriteTimeouts(7, 512), int(sio::Ok));
  // Zero is a setting of its own, read back as 0 and not replaced by the default.
  QCOMPARE(lib.sio_SetWriteTimeouts(8, 0), int(sio::Ok));
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, 512);
  QCOMPARE(lib.sio_GetWriteTimeouts(8, &ms), int(sio::Ok));
  QCOMPARE(ms, 0);
  QCOMPARE(lib.sio_SetWriteTimeouts(7, -1), int(sio::BadParameter));
  QCOMPARE(lib.sio_SetWriteTimeouts(101, 100), int(sio::NoSuchPort));
  QCOMPARE(lib.sio_GetWriteTimeouts(0, &ms), int(sio::NoSuchPort));
  QCOMPARE(lib.sio_GetWriteTimeouts(7, nullptr), int(sio::BadParameter));
  // The refused calls above must leave port 7 at its earlier 512.
  QCOMPARE(lib.sio_GetWriteTimeouts(7, &ms), int(sio::Ok));
  QCOMPARE(ms, 512);
}

QTEST_GUILESS_MAIN(TestQtSerialLibrary)
#include "test_qtseriallibrary.moc"
