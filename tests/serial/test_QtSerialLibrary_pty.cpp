// The serial layer on a real pseudo-terminal: cComm with QtSerialLibrary and
// the Qt timers sends a frame and takes a reply; the layer's results and line
// settings as the device sees them. Real time, bounded to a few seconds.

#include "platform/QtPlatform.h"
#include "serial/Global.h"
#include "serial/Line.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

QByteArray Q(const ByteArray& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// A pty pair. The test speaks on the master side; the layer opens the slave
// by its path. The slave descriptor stays open so that the line does not
// hang up between opens.
struct Pty {
  int master = -1;
  int slave = -1;
  QString path;

  Pty() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    path = QString::fromLocal8Bit(name);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  bool Ok() const { return !path.isEmpty(); }

  termios Line() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  void Write(const QByteArray& bytes) const {
    QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
  }
  // What the layer wrote, once `count` bytes are there or the time is up.
  QByteArray Read(qsizetype count, int ms = 2000) const {
    QByteArray out;
    QDeadlineTimer deadline(ms);
    while (out.size() < count && !deadline.hasExpired()) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, n);
    }
    return out;
  }
  void Drain() const {
    char buf[65536];
    while (::read(master, buf, sizeof buf) > 0) {
    }
  }
};

// One table with the pty pinned to the lowest free number, as the demo does.
struct Layer {
  PortTable table{PortTable::Naming::Listed};
  QtSerialLibrary lib{table};
  int number = 0;
  explicit Layer(const Pty& pty) {
    table.SetListedDevices({});
    number = table.LowestFreeNumber();
    table.Pin(number, pty.path, QStringLiteral("pty"));
  }
};

}  // namespace

class TestQtSerialPty : public QObject {
  Q_OBJECT

 private slots:
  void frameOutReplyInOneOnComm();
  void ioctlSetsTheLine_data();
  void ioctlSetsTheLine();
  void opensWithTheDeviceSettings();
  void openResults_data();
  void openResults();
  void modemLinesOnPtyAreNoFailure();
  void readNeedsNoEventLoop();
  void writeGivesUpAtItsTimeOut();
  void accessDenied();
  void deviceThatGoesAway_data();
  void deviceThatGoesAway();
};

void TestQtSerialPty::frameOutReplyInOneOnComm() {
  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  QtTimerFactory timers;
  QtTickCounter ticks;
  std::unique_ptr<WindowTimer> timer = timers.CreateTimer();
  cComm comm(layer.lib, ticks);
  comm.InitObject(timer.get());
  int onComm = 0;
  connect(&comm, &cComm::OnComm, [&] { ++onComm; });

  QCOMPARE(comm.OpenComm(layer.number, 9600, 0, 0), 0);
  QVERIFY(comm.PortOpen());
  const termios line = pty.Line();
  QCOMPARE(cfgetospeed(&line), speed_t(B9600));
  QVERIFY(!(line.c_cflag & CSTOPB));
  QCOMPARE(comm.PortDescription(layer.number), pty.path + QStringLiteral(" (pty)"));

  ByteArray frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
  comm.SendData(frame);
  QCOMPARE(pty.Read(qsizetype(frame.size())), Q(frame));

  const QByteArray reply = QByteArray::fromHex("01030a00fa00fb0000000000009c6c");
  pty.Write(reply);
  QTRY_COMPARE_WITH_TIMEOUT(onComm, 1, 2000);
  QCOMPARE(Q(comm.GetData()), reply);
  // Six more polls, three silence windows of 100 ms: still the one OnComm.
  int polls = 0;
  connect(timer.get(), &WindowTimer::Tick, [&] { ++polls; });
  QTRY_VERIFY_WITH_TIMEOUT(polls >= 6, 5000);
  QCOMPARE(onComm, 1);
  comm.CloseComm();
  QVERIFY(!layer.lib.IsOpen(layer.number));
}

// A pty keeps rate and stop bits; it has no framing, and the kernel holds
// it at 8 data bits without parity (some kernels refuse other values, some
// ignore them), so those are left to test_QtSerialLibrary's word table.
void TestQtSerialPty::ioctlSetsTheLine_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("result");
  QTest::addColumn<uint>("speed");
  QTest::addColumn<bool>("twoStop");

  QTest::newRow("9600 8N1") << 12 << 3 << int(sio::Ok) << uint(B9600) << false;
  QTest::newRow("115200 8N2") << 16 << 7 << int(sio::Ok) << uint(B115200) << true;
  QTest::newRow("300 8N1") << 5 << 3 << int(sio::Ok) << uint(B300) << false;
  QTest::newRow("50 8N2") << 0 << 7 << int(sio::Ok) << uint(B50) << true;
#ifdef B921600
  QTest::newRow("921600 8N1") << 19 << 3 << int(sio::Ok) << uint(B921600) << false;
#endif
  QTest::newRow("code past the table") << 20 << 3 << int(sio::BadParameter) << 0u << false;
  QTest::newRow("negative code") << -1 << 3 << int(sio::BadParameter) << 0u << false;
  QTest::newRow("parity bits 16") << 16 << 23 << int(sio::BadParameter) << 0u << false;
  QTest::newRow("bit 6 set") << 16 << 71 << int(sio::BadParameter) << 0u << false;
}

void TestQtSerialPty::ioctlSetsTheLine() {
  QFETCH(int, code);
  QFETCH(int, mode);
  QFETCH(int, result);
  QFETCH(uint, speed);
  QFETCH(bool, twoStop);

  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  const int n = layer.number;
  QCOMPARE(layer.lib.sio_ioctl(n, code, mode), int(sio::NotOpen));
  QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));
  QCOMPARE(layer.lib.sio_ioctl(n, 12, 3), int(sio::Ok));
  const termios before = pty.Line();

  QCOMPARE(layer.lib.sio_ioctl(n, code, mode), result);
  const termios after = pty.Line();
  if (result == sio::Ok) {
    QCOMPARE(uint(cfgetospeed(&after)), speed);
    QCOMPARE(uint(cfgetispeed(&after)), speed);
    QCOMPARE(bool(after.c_cflag & CSTOPB), twoStop);
    QCOMPARE(layer.lib.sio_getbaud(n), CodeToBaud(code));
  } else {
    // A refused word changes nothing.
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(uint(cfgetospeed(&after)), uint(B9600));
    QCOMPARE(layer.lib.sio_getbaud(n), 9600);
  }
  QVERIFY(layer.lib.IsOpen(n));
}

void TestQtSerialPty::opensWithTheDeviceSettings() {
  Pty pty;
  QVERIFY(pty.Ok());
  termios t = pty.Line();
  cfmakeraw(&t);
  cfsetospeed(&t, B19200);
  cfsetispeed(&t, B19200);
  t.c_cflag |= CSTOPB;
  QCOMPARE(::tcsetattr(pty.slave, TCSANOW, &t), 0);

  // QSerialPort alone would open at 9600 with one stop bit.
  Layer layer(pty);
  QCOMPARE(layer.lib.sio_open(layer.number), int(sio::Ok));
  QCOMPARE(layer.lib.sio_getbaud(layer.number), 19200);
  const termios line = pty.Line();
  QCOMPARE(cfgetospeed(&line), speed_t(B19200));
  QVERIFY(line.c_cflag & CSTOPB);
}

void TestQtSerialPty::openResults_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<int>("result");

  QTest::newRow("number with no device") << "unmapped" << int(sio::NoSuchPort);
  QTest::newRow("number 0") << "zero" << int(sio::NoSuchPort);
  QTest::newRow("number 101") << "101" << int(sio::NoSuchPort);
  QTest::newRow("pinned device missing") << "missing" << int(sio::NoSuchPort);
  QTest::newRow("a file that is no serial device") << "file" << int(sio::NoSuchPort);
  QTest::newRow("already open here") << "twice" << int(sio::PortBusy);
  QTest::newRow("held by another program") << "held" << int(sio::PortBusy);
  QTest::newRow("held, pinned through a link") << "held via link" << int(sio::PortBusy);
  QTest::newRow("pinned through a link") << "link" << int(sio::Ok);
}

void TestQtSerialPty::openResults() {
  QFETCH(QString, setup);
  QFETCH(int, result);

  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  int n = layer.number;
  QTemporaryFile file;
  QTemporaryDir dir;
  std::unique_ptr<line::ByteLine> holder;
  if (setup == QLatin1String("unmapped")) n = layer.number + 1;
  if (setup == QLatin1String("zero")) n = 0;
  if (setup == QLatin1String("101")) n = 101;
  if (setup == QLatin1String("missing")) layer.table.Pin(n, QStringLiteral("/dev/tavrin-no-such-device"));
  if (setup == QLatin1String("file")) {
    QVERIFY(file.open());
    layer.table.Pin(n, file.fileName());
  }
  if (setup == QLatin1String("twice")) QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));
  if (setup.startsWith(QLatin1String("held"))) {
    holder = line::MakeLine(pty.path);
    QVERIFY(holder->Open().ok());
  }
  if (setup.endsWith(QLatin1String("link"))) {
    const QString link = dir.filePath(QStringLiteral("usb-TAVRIN-if00"));
    QVERIFY(QFile::link(pty.path, link));
    layer.table.Pin(n, link);
  }

  QCOMPARE(layer.lib.sio_open(n), result);
  QCOMPARE(layer.lib.IsOpen(n), setup == QLatin1String("twice") || result == sio::Ok);
  if (setup == QLatin1String("twice")) {
    QCOMPARE(layer.lib.sio_close(n), int(sio::Ok));
    QCOMPARE(layer.lib.sio_close(n), int(sio::NotOpen));
  }
}

void TestQtSerialPty::modemLinesOnPtyAreNoFailure() {
  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  const int n = layer.number;
  QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));
  QCOMPARE(layer.lib.sio_DTR(n, 1), int(sio::Ok));
  QCOMPARE(layer.lib.sio_RTS(n, 1), int(sio::Ok));
  QCOMPARE(layer.lib.sio_DTR(n, 0), int(sio::Ok));
  QCOMPARE(layer.lib.sio_RTS(n, 2), int(sio::BadParameter));
  QCOMPARE(layer.lib.sio_flowctrl(n, 0), int(sio::Ok));
  QCOMPARE(layer.lib.sio_flowctrl(n, 15), int(sio::BadParameter));
  // Still open and working.
  QVERIFY(layer.lib.IsOpen(n));
  QCOMPARE(layer.lib.sio_write(n, "abc", 3), 3);
  QCOMPARE(pty.Read(3), QByteArray("abc"));
}

void TestQtSerialPty::readNeedsNoEventLoop() {
  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  const int n = layer.number;
  char buf[1024];
  QCOMPARE(layer.lib.sio_read(n, buf, int(sizeof buf)), int(sio::NotOpen));
  QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));
  QCOMPARE(layer.lib.sio_read(n, buf, int(sizeof buf)), 0);

  pty.Write(QByteArray("hello, module"));
  // No event processing in this loop: only the layer's own fetch brings them.
  QByteArray got;
  QDeadlineTimer deadline(2000);
  while (got.size() < 13 && !deadline.hasExpired()) {
    const int r = layer.lib.sio_read(n, buf, 4);  // at most len per call
    QVERIFY(r >= 0 && r <= 4);
    got.append(buf, r);
  }
  QCOMPARE(got, QByteArray("hello, module"));
}

void TestQtSerialPty::writeGivesUpAtItsTimeOut() {
  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  const int n = layer.number;
  std::int32_t ms = 0;
  QCOMPARE(layer.lib.sio_GetWriteTimeouts(n, &ms), int(sio::Ok));
  QCOMPARE(ms, QtSerialLibrary::DefaultWriteTimeoutMs);
  QCOMPARE(layer.lib.sio_SetWriteTimeouts(n, 50), int(sio::Ok));
  QCOMPARE(layer.lib.sio_SetWriteTimeouts(n, -1), int(sio::BadParameter));
  QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));

  // Nobody reads the master side: the pty fills up and the write stops at
  // its time-out with what went through.
  const QByteArray big(1 << 20, 'x');
  const int written = layer.lib.sio_write(n, big.constData(), int(big.size()));
  QVERIFY2(written > 0 && written < big.size(), qPrintable(QString::number(written)));

  pty.Drain();
  QCOMPARE(layer.lib.sio_write(n, "end", 3), 3);
  QVERIFY(pty.Read(4096, 300).endsWith("end"));
}

void TestQtSerialPty::accessDenied() {
  Pty pty;
  QVERIFY(pty.Ok());
  if (::geteuid() != 0) {
    QCOMPARE(::fchmod(pty.slave, 0), 0);
    Layer layer(pty);
    QCOMPARE(layer.lib.sio_open(layer.number), int(sio::AccessDenied));
    return;
  }
  // Root opens anything; a child that gives up root meets the refusal.
  QCOMPARE(::fchmod(pty.slave, 0600), 0);
  const pid_t child = ::fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    Layer layer(pty);
    ::_exit(-layer.lib.sio_open(layer.number));
  }
  int status = 0;
  QCOMPARE(::waitpid(child, &status, 0), child);
  QVERIFY(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) QSKIP("cannot give up root here");
  QCOMPARE(-WEXITSTATUS(status), int(sio::AccessDenied));
}

// Counts the read notifications that reach any object.
struct SocketActivations : QObject {
  int count = 0;
  SocketActivations() { QCoreApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::SockAct) ++count;
    return QObject::eventFilter(o, e);
  }
};

void TestQtSerialPty::deviceThatGoesAway_data() {
  QTest::addColumn<bool>("readFirst");
  QTest::newRow("noticed by a read") << true;
  QTest::newRow("noticed by a write") << false;
}

// Closing a pty's master hangs its line up, as pulling out a USB adapter
// does. The number then fails every call, without the event loop spinning
// on the dead line, until it is closed as usual.
void TestQtSerialPty::deviceThatGoesAway() {
  QFETCH(bool, readFirst);
  Pty pty;
  QVERIFY(pty.Ok());
  Layer layer(pty);
  const int n = layer.number;
  QCOMPARE(layer.lib.sio_open(n), int(sio::Ok));
  QCOMPARE(layer.lib.sio_ioctl(n, 12, 3), int(sio::Ok));
  ::close(pty.master);
  ::close(pty.slave);
  pty.master = pty.slave = -1;

  char buf[64];
  if (readFirst)
    QCOMPARE(layer.lib.sio_read(n, buf, int(sizeof buf)), int(sio::IoError));
  else
    QCOMPARE(layer.lib.sio_write(n, "abc", 3), int(sio::IoError));
  SocketActivations activations;
  QTest::qWait(100);
  QVERIFY2(activations.count < 10, qPrintable(QString::number(activations.count)));

  QCOMPARE(layer.lib.sio_read(n, buf, int(sizeof buf)), int(sio::IoError));
  QCOMPARE(layer.lib.sio_write(n, "abc", 3), int(sio::IoError));
  QCOMPARE(layer.lib.sio_ioctl(n, 12, 3), int(sio::IoError));
  QCOMPARE(layer.lib.sio_flowctrl(n, 0), int(sio::IoError));
  QCOMPARE(layer.lib.sio_DTR(n, 1), int(sio::IoError));
  QVERIFY(layer.lib.sio_getbaud(n) <= 0);
  QCOMPARE(layer.lib.sio_open(n), int(sio::PortBusy));
  QCOMPARE(layer.lib.sio_close(n), int(sio::Ok));
  QCOMPARE(layer.lib.sio_read(n, buf, int(sizeof buf)), int(sio::NotOpen));
}

QTEST_GUILESS_MAIN(TestQtSerialPty)
#include "test_QtSerialLibrary_pty.moc"
