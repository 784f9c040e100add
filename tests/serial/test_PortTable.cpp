// Port numbering: the order of listed devices, pins from the settings and
// the command line, the --port parser, and descriptions through by-id links.

#include "platform/FakePlatform.h"
#include "serial/PortTable.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

using Devices = QList<PortTable::ListedDevice>;

namespace {

// Wraps plain paths as listed devices with an empty description, for the tests where only numbers
// and paths matter. descriptions() builds its list by hand, because there the second field shows
// up in the result.
Devices Listed(const QStringList& paths) {
  Devices out;
  for (const QString& p : paths) out << PortTable::ListedDevice{p, QString()};
  return out;
}

// The table as "n=path" for every number that has a device.
QStringList Numbers(const PortTable& table) {
  QStringList out;
  // Walks the whole range rather than stopping at the first empty number, since pins leave gaps. A
  // number without a device adds nothing, so an expected list states both which numbers are taken
  // and which are not, in ascending order.
  for (int n = 1; n <= PortTable::MaxPort; ++n)
    if (!table.DevicePath(n).isEmpty()) out << QStringLiteral("%1=%2").arg(n).arg(table.DevicePath(n));
  return out;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. Each test builds its own table, so the tests share no state and can
// run singly.
class TestPortTable : public QObject {
  Q_OBJECT

 private slots:
  void listedOrder_data();
  void listedOrder();
  void pins_data();
  void pins();
  void lowestFreeNumber_data();
  void lowestFreeNumber();
  void pinsFromSettingsThenCommandLine();
  void parsePortPin_data();
  void parsePortPin();
  void parsePortArguments();
  void descriptions();
  void networkEntriesFromSettings();
  void pinnedLinkFollowsItsDeviceOnRefresh();
};

void TestPortTable::listedOrder_data() {
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QStringList>("numbers");

  // ttyACM counts as a USB adapter here. A plain sort by name would give ttyS0 a lower number than
  // ttyUSB0, because S comes before U.
  QTest::newRow("USB adapters first, then the rest, each by name")
      << QStringList{"/dev/ttyS1", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}
      << QStringList{"1=/dev/ttyACM0", "2=/dev/ttyUSB0", "3=/dev/ttyUSB1", "4=/dev/ttyS0", "5=/dev/ttyS1"};
  // Compared as text, ttyUSB10 would come before ttyUSB2, and plugging in a tenth adapter would
  // shift the numbers of the others.
  QTest::newRow("numbers in names compare as numbers")
      << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyS9"}
      << QStringList{"1=/dev/ttyUSB1", "2=/dev/ttyUSB2", "3=/dev/ttyUSB10", "4=/dev/ttyS9", "5=/dev/ttyS10"};
  QTest::newRow("a device listed twice is numbered once")
      << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB0"} << QStringList{"1=/dev/ttyUSB0"};
  QStringList many, first100;
  for (int i = 0; i < 105; ++i) many << QStringLiteral("/dev/ttyS%1").arg(i);
  // Port numbers start at 1 and the names at 0, so the last expected entry is 100=/dev/ttyS99, and
  // ttyS100 to ttyS104 get no number.
  for (int i = 0; i < 100; ++i) first100 << QStringLiteral("%1=/dev/ttyS%2").arg(i + 1).arg(i);
  QTest::newRow("no more than 100") << many << first100;
}

void TestPortTable::listedOrder() {
  QFETCH(QStringList, listed);
  QFETCH(QStringList, numbers);

  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices(Listed(listed));
  QCOMPARE(Numbers(table), numbers);
}

void TestPortTable::pins_data() {
  // The naming travels as an int, which Qt's test data handles without registering the enum as a
  // meta type; pins() casts it back.
  QTest::addColumn<int>("naming");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QStringList>("pins");  // "n=path", applied in order
  QTest::addColumn<QStringList>("numbers");

  const int listedNames = int(PortTable::Naming::Listed);
  const QStringList usb{"/dev/ttyUSB0", "/dev/ttyUSB1"};
  QTest::newRow("automatic numbers skip a pinned one")
      << listedNames << usb << QStringList{"1=/dev/pts/5"}
      << QStringList{"1=/dev/pts/5", "2=/dev/ttyUSB0", "3=/dev/ttyUSB1"};
  // Pinning ttyUSB0 to 5 takes it out of the automatic numbering, and ttyUSB1 closes up from 2 to
  // 1.
  QTest::newRow("a pinned listed device is not numbered twice")
      << listedNames << usb << QStringList{"5=/dev/ttyUSB0"} << QStringList{"1=/dev/ttyUSB1", "5=/dev/ttyUSB0"};
  QTest::newRow("pins leave gaps") << listedNames << usb << QStringList{"10=/dev/pts/1"}
                                   << QStringList{"1=/dev/ttyUSB0", "2=/dev/ttyUSB1", "10=/dev/pts/1"};
  QTest::newRow("a later pin of the same number wins")
      << listedNames << QStringList{} << QStringList{"3=/dev/pts/1", "3=/dev/pts/2"} << QStringList{"3=/dev/pts/2"};
  // A device has at most one number: the pin to 4 also clears 3, which then counts as free.
  QTest::newRow("a later pin of the same device wins")
      << listedNames << QStringList{} << QStringList{"3=/dev/pts/1", "4=/dev/pts/1"} << QStringList{"4=/dev/pts/1"};
  QTest::newRow("a bare name is a device in /dev")
      << listedNames << QStringList{} << QStringList{"2=ttyUSB7"} << QStringList{"2=/dev/ttyUSB7"};
  QTest::newRow("a URL is kept as given, not taken for a device in /dev")
      << listedNames << usb << QStringList{"1=modbus-tcp://192.0.2.20:502"}
      << QStringList{"1=modbus-tcp://192.0.2.20:502", "2=/dev/ttyUSB0", "3=/dev/ttyUSB1"};
  // The two URLs are compared without regard to case, so the second pin moves the entry from 3 to
  // 4. The text stays as the later pin spelled it.
  QTest::newRow("one URL, one number, whatever its case")
      << listedNames << QStringList{} << QStringList{"3=tcp://gw.local:4001", "4=TCP://GW.local:4001"}
      << QStringList{"4=TCP://GW.local:4001"};
  QTest::newRow("two ports of one host are two entries")
      << listedNames << QStringList{} << QStringList{"3=tcp://192.0.2.10:4001", "4=tcp://192.0.2.10:4002"}
      << QStringList{"3=tcp://192.0.2.10:4001", "4=tcp://192.0.2.10:4002"};
  // A refused pin leaves the table unchanged, so the expected list is empty. pins() also checks
  // that Pin() returns false for each of the three.
  QTest::newRow("refused: number 0, 101, empty path")
      << listedNames << QStringList{} << QStringList{"0=/dev/a", "101=/dev/a", "5="} << QStringList{};

  // Windows: n is COMn; a pin moves a COM port to another number.
  QStringList com;
  // One arg() call replaces both occurrences of %1, giving 1=COM1 up to 100=COM100.
  for (int n = 1; n <= 100; ++n) com << QStringLiteral("%1=COM%1").arg(n);
  QStringList moved = com;
  // Indexes are one below the port numbers: entry 2 is port 3 and entry 6 is port 7. COM7 moves to
  // 3, so COM3 loses its place there and number 7 is left without a device.
  moved[2] = QStringLiteral("3=COM7");
  moved.removeAt(6);
  // Only COM3 is listed, yet all 100 numbers have a path: with COM names the path follows from the
  // number, not from the list.
  QTest::newRow("COM names") << int(PortTable::Naming::ComNames) << QStringList{"COM3"} << QStringList{} << com;
  QTest::newRow("COM names, COM7 pinned to 3")
      << int(PortTable::Naming::ComNames) << QStringList{} << QStringList{"3=com7"} << moved;
  QStringList withUrl = com;
  // Written in capitals because pins() turns the table's entries into capitals for this naming
  // before it compares; the pin itself is given in small letters.
  withUrl[4] = QStringLiteral("5=TCP://192.0.2.10:4001");
  QTest::newRow("COM names, a URL pinned to 5")
      << int(PortTable::Naming::ComNames) << QStringList{} << QStringList{"5=tcp://192.0.2.10:4001"} << withUrl;
}

void TestPortTable::pins() {
  QFETCH(int, naming);
  QFETCH(QStringList, listed);
  QFETCH(QStringList, pins);
  QFETCH(QStringList, numbers);

  PortTable table(static_cast<PortTable::Naming>(naming));
  table.SetListedDevices(Listed(listed));
  for (const QString& pin : pins) {
    // Splits at the first '='. For "5=" eq is 1 and mid(2) is empty, which is how the row with the
    // empty path reaches Pin().
    const qsizetype eq = pin.indexOf(QLatin1Char('='));
    const int n = pin.left(eq).toInt();
    const bool taken = table.Pin(n, pin.mid(eq + 1));
    // The expected answer is worked out from the row itself: the number lies in 1 to 100 and at
    // least one character follows the '='. For "5=" that is 2 < 2, so a refusal is expected.
    QCOMPARE(taken, n >= 1 && n <= 100 && eq + 1 < pin.size());
  }
  QStringList got = Numbers(table);
  // Case of a Windows name is kept as pinned; compare without it.
  if (naming == int(PortTable::Naming::ComNames))
    for (QString& s : got) s = s.toUpper();
  QCOMPARE(got, numbers);
  // The way back from path to number must agree with the table. It looks up the expected spelling,
  // so in the COM rows "COM7" has to find a device that was pinned as "com7".
  for (const QString& entry : numbers) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    QCOMPARE(table.NumberOf(entry.mid(eq + 1)), entry.left(eq).toInt());
  }
}

void TestPortTable::lowestFreeNumber_data() {
  QTest::addColumn<int>("naming");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QList<int>>("pinned");
  QTest::addColumn<int>("free");

  const int listedNames = int(PortTable::Naming::Listed);
  const int comNames = int(PortTable::Naming::ComNames);
  QTest::newRow("nothing") << listedNames << QStringList{} << QList<int>{} << 1;
  QTest::newRow("after the listed and pinned")
      << listedNames << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"} << QList<int>{3} << 4;
  // ttyUSB0 takes 1 and the pin takes 3, so the answer is the gap at 2, not the number after the
  // highest one.
  QTest::newRow("a gap below a pin") << listedNames << QStringList{"/dev/ttyUSB0"} << QList<int>{3} << 2;
  // With COM names each number has a path, so a path alone does not make a number taken. What
  // counts is a port that is listed or a pin: 1, 2 and 4 are present, which leaves 3.
  QTest::newRow("COM ports present") << comNames << QStringList{"COM1", "COM2", "COM4"} << QList<int>{} << 3;
  QTest::newRow("COM ports present and a pin") << comNames << QStringList{"COM1", "COM2"} << QList<int>{3} << 4;
  QList<int> all;
  for (int n = 1; n <= 100; ++n) all << n;
  // 0 is no valid port number and therefore serves as the answer when nothing is free.
  QTest::newRow("all taken") << listedNames << QStringList{} << all << 0;
}

void TestPortTable::lowestFreeNumber() {
  QFETCH(int, naming);
  QFETCH(QStringList, listed);
  QFETCH(QList<int>, pinned);
  QFETCH(int, free);

  PortTable table(static_cast<PortTable::Naming>(naming));
  table.SetListedDevices(Listed(listed));
  // Each number gets a path of its own, since pinning one device again would take it away from its
  // earlier number.
  for (int n : pinned) QVERIFY(table.Pin(n, QStringLiteral("/dev/pts/%1").arg(n)));
  QCOMPARE(table.LowestFreeNumber(), free);
  if (free > 0) {
    // The demo pins there, and the next free number moves on.
    QVERIFY(table.Pin(free, QStringLiteral("/dev/pts/demo")));
    QVERIFY(table.LowestFreeNumber() != free);
  }
}

void TestPortTable::pinsFromSettingsThenCommandLine() {
  FakeSettingsStore settings;
  // Four entries are written, but LoadPins() counts two: the blank value for COM5 is passed over,
  // and COM6 stands in another section.
  settings.Write(QStringLiteral("Ports"), QStringLiteral("COM2"), QStringLiteral("/dev/pts/4"));
  // The bare name becomes /dev/ttyUSB9, which is also a listed device. It therefore leaves the
  // automatic numbers and appears at 100 only.
  settings.Write(QStringLiteral("Ports"), QStringLiteral("COM100"), QStringLiteral("ttyUSB9"));
  settings.Write(QStringLiteral("Ports"), QStringLiteral("COM5"), QStringLiteral("  "));
  settings.Write(QStringLiteral("Config"), QStringLiteral("COM6"), QStringLiteral("/dev/other-section"));

  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices(Listed({"/dev/ttyUSB9", "/dev/ttyUSB0"}));
  QCOMPARE(table.LoadPins(settings), 2);
  QCOMPARE(Numbers(table), (QStringList{"1=/dev/ttyUSB0", "2=/dev/pts/4", "100=/dev/ttyUSB9"}));

  // The command line comes after the settings and wins.
  const PortPinArguments args = ParsePortArguments({"--port", "2=/dev/pts/9", "--port=1=/dev/pts/4"});
  QVERIFY(args.errors.isEmpty());
  // The pins apply in order. 2=/dev/pts/9 displaces /dev/pts/4 from the settings, then /dev/pts/4
  // is pinned anew to 1, which pushes the automatic ttyUSB0 from 1 to 3.
  table.Pin(args.pins);
  QCOMPARE(Numbers(table), (QStringList{"1=/dev/pts/4", "2=/dev/pts/9", "3=/dev/ttyUSB0", "100=/dev/ttyUSB9"}));
  QVERIFY(table.IsPinned(1) && table.IsPinned(2) && !table.IsPinned(3));

  // /dev/pts/9 was known only through its pin and disappears with it. Number 2 is free again, so
  // the listed ttyUSB0 moves down from 3.
  table.Unpin(2);
  QCOMPARE(Numbers(table), (QStringList{"1=/dev/pts/4", "2=/dev/ttyUSB0", "100=/dev/ttyUSB9"}));
}

void TestPortTable::parsePortPin_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("number");  // 0: refused
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("error");  // part of the message

  QTest::newRow("number and path") << "3=/dev/ttyUSB0" << 3 << "/dev/ttyUSB0"
                                   << "";
  QTest::newRow("COM prefix") << "COM12=/dev/pts/3" << 12 << "/dev/pts/3"
                              << "";
  // The parser hands the bare name on unchanged; it is Pin() that puts /dev in front.
  QTest::newRow("com prefix, bare name") << "com7=ttyS0" << 7 << "ttyS0"
                                         << "";
  QTest::newRow("lowest") << "1=/dev/a" << 1 << "/dev/a"
                          << "";
  QTest::newRow("highest") << "100=/dev/a" << 100 << "/dev/a"
                           << "";
  QTest::newRow("leading zeros") << "007=/dev/a" << 7 << "/dev/a"
                                 << "";
  QTest::newRow("blanks around") << " 4 = /dev/a " << 4 << "/dev/a"
                                 << "";
  // Only the first '=' separates number and path, so later ones stay part of the path.
  QTest::newRow("'=' in the path") << "3=/tmp/a=b" << 3 << "/tmp/a=b"
                                   << "";
  QTest::newRow("0") << "0=/dev/a" << 0 << ""
                     << "port number 0 is outside 1 to 100";
  QTest::newRow("101") << "101=/dev/a" << 0 << ""
                       << "port number 101 is outside 1 to 100";
  // The value does not fit into a 32-bit int. It must still be reported as out of range, not as
  // something that is no number.
  QTest::newRow("huge") << "99999999999=/dev/a" << 0 << ""
                        << "is outside 1 to 100";
  // A sign is not accepted as part of a number, so the message differs from the one for 0, which
  // is a number outside the range.
  QTest::newRow("negative") << "-1=/dev/a" << 0 << ""
                            << "\"-1\" is not a port number";
  QTest::newRow("not a number") << "x=/dev/a" << 0 << ""
                                << "\"x\" is not a port number";
  QTest::newRow("no number") << "=/dev/a" << 0 << ""
                             << "is not a port number";
  QTest::newRow("COM alone") << "COM=/dev/a" << 0 << ""
                             << "is not a port number";
  QTest::newRow("empty path") << "3=" << 0 << ""
                              << "the device path for port 3 is empty";
  QTest::newRow("blank path") << "3=   " << 0 << ""
                              << "the device path for port 3 is empty";
  QTest::newRow("RTU over TCP") << "3=tcp://192.0.2.10:4001" << 3 << "tcp://192.0.2.10:4001"
                                << "";
  QTest::newRow("Modbus TCP, COM prefix") << "COM5=modbus-tcp://192.0.2.20:502" << 5 << "modbus-tcp://192.0.2.20:502"
                                          << "";
  // A URL is checked while parsing, so a bad address is reported with the argument itself and not
  // when the port is opened.
  QTest::newRow("URL without a port") << "3=tcp://192.0.2.10" << 0 << ""
                                      << "tcp://192.0.2.10: expected HOST:PORT";
  QTest::newRow("URL with port 0") << "3=modbus-tcp://192.0.2.10:0" << 0 << ""
                                   << "the TCP port must be 1 to 65535";
  QTest::newRow("no '='") << "/dev/ttyUSB0" << 0 << ""
                          << "expected N=PATH";
  QTest::newRow("empty") << "" << 0 << ""
                         << "expected N=PATH";
}

void TestPortTable::parsePortPin() {
  QFETCH(QString, value);
  QFETCH(int, number);
  QFETCH(QString, path);
  QFETCH(QString, error);

  const PortPinArgument r = ParsePortPin(value);
  // A refused value leaves number at 0 and path empty, so the columns of the row describe the
  // whole result in both cases.
  QCOMPARE(r.ok, number != 0);
  QCOMPARE(r.number, number);
  QCOMPARE(r.path, path);
  if (number != 0) {
    QVERIFY(r.error.isEmpty());
  } else {
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    // The message names what was given.
    QVERIFY2(r.error.startsWith(QStringLiteral("--port \"%1\"").arg(value)), qPrintable(r.error));
  }
}

void TestPortTable::parsePortArguments() {
  // Both spellings are mixed here, "--port VALUE" and "--port=VALUE". "0=/dev/c" is used up as a
  // value and yields an error, and the last "--port" has nothing after it, which gives the second
  // one.
  const PortPinArguments r = ParsePortArguments(
      {"tavrin-tool", "--demo", "--port", "3=/dev/a", "--port=4=/dev/b", "--port", "0=/dev/c", "--portx", "--port"});
  QCOMPARE(r.pins.size(), 2);
  QCOMPARE(r.pins[0].number, 3);
  QCOMPARE(r.pins[0].path, QStringLiteral("/dev/a"));
  QCOMPARE(r.pins[1].number, 4);
  QCOMPARE(r.pins[1].path, QStringLiteral("/dev/b"));
  QCOMPARE(r.errors.size(), 2);
  QVERIFY(r.errors[0].contains(QStringLiteral("outside 1 to 100")));
  QVERIFY(r.errors[1].contains(QStringLiteral("--port needs a value")));
  // What the parser does not use stays in its order, program name included. "--portx" merely
  // begins like the option and must be left for others.
  QCOMPARE(r.rest, (QStringList{"tavrin-tool", "--demo", "--portx"}));
}

void TestPortTable::networkEntriesFromSettings() {
  // A relative directory named like a URL's first part must not make it a file.
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("tcp:/192.0.2.10:4001")));
  const QString before = QDir::currentPath();
  QVERIFY(QDir::setCurrent(tmp.path()));

  FakeSettingsStore settings;
  settings.Write(QStringLiteral("Ports"), QStringLiteral("COM5"), QStringLiteral("modbus-tcp://192.0.2.20:502"));
  settings.Write(QStringLiteral("Ports"), QStringLiteral("COM6"), QStringLiteral("tcp://192.0.2.10:4001"));
  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices(Listed({"/dev/ttyUSB0"}));
  QCOMPARE(table.LoadPins(settings), 2);
  // The current directory belongs to the whole process, so it is set back once the pins are
  // loaded.
  QDir::setCurrent(before);

  QCOMPARE(Numbers(table), (QStringList{"1=/dev/ttyUSB0", "5=modbus-tcp://192.0.2.20:502", "6=tcp://192.0.2.10:4001"}));
  // The tooltip of a network entry is its URL.
  QCOMPARE(table.Description(5), QStringLiteral("modbus-tcp://192.0.2.20:502"));
  QCOMPARE(table.Description(6), QStringLiteral("tcp://192.0.2.10:4001"));
  QCOMPARE(table.NumberOf(QStringLiteral("Modbus-TCP://192.0.2.20:502")), 5);
  // A URL is never "present": the number is not free, yet nothing listed takes it.
  QCOMPARE(table.LowestFreeNumber(), 2);
  table.Pin(7, QStringLiteral("tcp://192.0.2.30:4001"), QStringLiteral("cabinet 3"));
  QCOMPARE(table.Description(7), QStringLiteral("tcp://192.0.2.30:4001 (cabinet 3)"));
}

void TestPortTable::descriptions() {
#ifdef _WIN32
  QSKIP("by-id links are a udev matter");
#endif
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  // Compare against link-free paths, whatever the temporary directory is.
  const QString root = QFileInfo(tmp.path()).canonicalFilePath();
  QVERIFY(QDir(root).mkpath(QStringLiteral("dev")));
  QVERIFY(QDir(root).mkpath(QStringLiteral("by-id")));
  const QString usb0 = root + QStringLiteral("/dev/ttyUSB0");
  const QString usb1 = root + QStringLiteral("/dev/ttyUSB1");
  const QString pty = root + QStringLiteral("/dev/pty7");
  // Empty files stand in for the devices. They have to exist so that the links below can be
  // resolved to a real path.
  for (const QString& device : {usb0, usb1, pty}) {
    QFile f(device);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  const QString byId = root + QStringLiteral("/by-id/");
  // udev makes relative links; absolute ones lead there as well.
  QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB0"), byId + QStringLiteral("usb-FTDI_A-if00-port0")));
  QVERIFY(QFile::link(usb0, byId + QStringLiteral("usb-FTDI_B-if00-port0")));
  QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB1"), byId + QStringLiteral("usb-Prolific-if00-port0")));
  // This link leads nowhere, and its name must not turn up in any description below.
  QVERIFY(QFile::link(QStringLiteral("../dev/gone"), byId + QStringLiteral("usb-Dangling")));

  PortTable table(PortTable::Naming::Listed);
  // Points the table at the test's own links, so the adapters of the machine running the test have
  // no influence.
  table.SetByIdDirectory(root + QStringLiteral("/by-id"));
  table.SetListedDevices({{usb0, QStringLiteral("FT232R USB UART")}, {usb1, QString()}});
  // The parentheses hold the listed description first, then the links that lead to the device, by
  // name. The form of arg() with several arguments fills them in one pass, so a percent sign in a
  // path is not taken for a placeholder.
  QCOMPARE(table.Description(1),
           QStringLiteral("%1 (FT232R USB UART, %2usb-FTDI_A-if00-port0, %2usb-FTDI_B-if00-port0)").arg(usb0, byId));
  QCOMPARE(table.Description(2), QStringLiteral("%1 (%2usb-Prolific-if00-port0)").arg(usb1, byId));

  // A device with no link, labelled by whoever pinned it.
  QVERIFY(table.Pin(3, pty, QStringLiteral("TAVRIN demo")));
  QCOMPARE(table.Description(3), QStringLiteral("%1 (TAVRIN demo)").arg(pty));

  // Pinned by its by-id name: the same device, so it leaves its listed
  // number, and the description says where the link leads.
  const QString stable = byId + QStringLiteral("usb-FTDI_A-if00-port0");
  QVERIFY(table.Pin(5, stable));
  // The pin names the link, yet asking for the device behind it finds the same number. Without
  // resolving links, usb0 would hold both 1 and 5.
  QCOMPARE(table.NumberOf(usb0), 5);
  QCOMPARE(table.DevicePath(1), usb1);
  // 0x2192 is the arrow to the right. The link used for the pin stands in front and is not
  // repeated among the others, so only the second link to usb0 follows.
  QCOMPARE(table.Description(5),
           QStringLiteral("%1 (%2 %3, %4usb-FTDI_B-if00-port0)").arg(stable, QChar(0x2192), usb0, byId));

  // usb1 has moved from 2 to 1, so number 2 has no device. Such a number gives an empty
  // description, and so do 0 and 101 outside the range.
  QCOMPARE(table.Description(2), QString());
  QCOMPARE(table.Description(0), QString());
  QCOMPARE(table.Description(101), QString());
}

// A by-id link keeps its name when an adapter is plugged in anew, but may
// lead to another device; the next look at the system's list follows it.
void TestPortTable::pinnedLinkFollowsItsDeviceOnRefresh() {
#ifdef _WIN32
  QSKIP("symbolic links to devices are a UNIX matter");
#endif
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString root = QFileInfo(tmp.path()).canonicalFilePath();
  const QString a = root + QStringLiteral("/ttyUSB0"), b = root + QStringLiteral("/ttyUSB1");
  for (const QString& device : {a, b}) {
    QFile f(device);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  const QString stable = root + QStringLiteral("/usb-FTDI_A-if00-port0");
  QVERIFY(QFile::link(a, stable));

  PortTable table(PortTable::Naming::Listed);
  table.SetListedDevices(Listed({a, b}));
  QVERIFY(table.Pin(5, stable));
  // The table shows the link as pinned, not its target. The target a is still left out of the
  // automatic numbers, so b gets 1.
  QCOMPARE(Numbers(table), (QStringList{"1=" + b, "5=" + stable}));
  QCOMPARE(table.NumberOf(a), 5);

  // QFile::link() does not replace an existing file, so the old link has to go first.
  QVERIFY(QFile::remove(stable));
  QVERIFY(QFile::link(b, stable));
  // The list is the same as before; what changed is where the link leads. The pin must be resolved
  // again here, after which a and b swap places: b belongs to 5 and a returns to 1.
  table.SetListedDevices(Listed({a, b}));
  QCOMPARE(Numbers(table), (QStringList{"1=" + a, "5=" + stable}));
  QCOMPARE(table.NumberOf(b), 5);
  QCOMPARE(table.NumberOf(a), 1);
  QCOMPARE(table.Description(5), QStringLiteral("%1 (%2 %3)").arg(stable, QChar(0x2192), b));
}

// Starts the tests with a QCoreApplication, so they need no display. The moc file is included
// below because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// file.
QTEST_GUILESS_MAIN(TestPortTable)
#include "test_PortTable.moc"
