// The serial device line on a real pseudo-terminal: how opens fail, what it
// finds and sets on the device, the pty's parity rule, hang-ups seen by a
// read, a write and a wait, and the wait's bound. Real time, bounded.

#include "serial/DeviceLock.h"
#include "serial/Line.h"

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

// A pty pair: the test speaks on the master side, the line opens the slave.
struct Pty {
  // -1 stands for "not open"; HangUp skips such a descriptor.
  int master = -1;
  // Held open by the test so that it can read and set the terminal's settings itself, also while
  // the line under test is closed.
  int slave = -1;
  QString path;
  Pty() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Filled in only when openpty succeeded, so an empty path is how the tests recognise that
    // there is no pty.
    path = QString::fromLocal8Bit(name);
  }
  ~Pty() { HangUp(); }
  // Resetting both to -1 makes a second call harmless. The destructor calls this again after a
  // test has hung up, and by then the old descriptor numbers may belong to something else.
  void HangUp() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    master = slave = -1;
  }
  // Read through the test's own slave descriptor. Settings belong to the terminal and not to a
  // descriptor, so this shows what the line under test has set.
  termios Line() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
};

// Runs `body` as an ordinary user: root opens and removes anything. The
// exit status of the body, or -1 when root cannot be given up here.
int AsOrdinaryUser(const std::function<int()>& body) {
  // Without root the body runs in this process; with root it runs in a forked child. A body must
  // therefore not count on its changes to captured variables being seen by the caller.
  if (::geteuid() != 0) return body();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The group goes first, because a process that has given up its user may no longer change its
    // group. Status 255 is reserved for this failure, so a body has to return 0 to 254. _exit
    // leaves out the exit handlers and static destructors the child inherited from the test
    // program.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  // A failed wait, a child killed by a signal and the reserved 255 all become -1, which the
  // callers turn into a skip or a failed comparison.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

// A process number that has just ended.
pid_t EndedPid() {
  const pid_t p = ::fork();
  if (p == 0) ::_exit(0);
  ::waitpid(p, nullptr, 0);
  // The wait above matters: until it is reaped, an ended child still holds its process number and
  // would look as if it were there.
  return p;
}

}  // namespace

// Tests that need a device make their own Pty and declare it before the line, so the line is
// destroyed while the pty still exists. Nothing is shared between tests except the system's lock
// directory, which staleLockIsNamed cleans up itself.
class TestSerialLinePty : public QObject {
  Q_OBJECT

 private slots:
  void openFailures_data();
  void openFailures();
  void accessDeniedNamesTheGroup();
  void staleLockIsNamed();
  void findsALockAndWhetherItIsStale();
  void opensWithTheDeviceSettings();
  void configureRefusalKeepsTheLine();
  void ptyParityIsWhatThePeerSees();
  void bytesBothWays();
  void hangUp_data();
  void hangUp();
  void waitForBytesIsBounded();
  void floodStaysBounded();
  void namesOfLines_data();
  void namesOfLines();
};

void TestSerialLinePty::openFailures_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<int>("failure");
  QTest::newRow("missing device") << "missing" << int(line::OpenFailure::NoSuchDevice);
  QTest::newRow("a file that is no serial device") << "file" << int(line::OpenFailure::NoSuchDevice);
  QTest::newRow("held by another line") << "held" << int(line::OpenFailure::Busy);
  QTest::newRow("through a link") << "link" << int(line::OpenFailure::None);
}

void TestSerialLinePty::openFailures() {
  QFETCH(QString, setup);
  QFETCH(int, failure);
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  QString device = pty.path;
  QTemporaryFile file;
  QTemporaryDir dir;
  // Declared outside the if so that the holding line stays open until the second open has been
  // tried.
  std::unique_ptr<line::ByteLine> holder;
  if (setup == QLatin1String("missing")) device = QStringLiteral("/dev/tavrin-no-such-device");
  if (setup == QLatin1String("file")) {
    QVERIFY(file.open());
    device = file.fileName();
  }
  if (setup == QLatin1String("held")) {
    holder = line::MakeLine(pty.path);
    QVERIFY(holder->Open().ok());
  }
  if (setup == QLatin1String("link")) {
    device = dir.filePath(QStringLiteral("usb-TAVRIN-if00"));
    QVERIFY(QFile::link(pty.path, device));
  }

  const std::unique_ptr<line::ByteLine> l = line::MakeLine(device);
  // The name stays the one given: for the link row it is the link's path and not the pty it leads
  // to.
  QCOMPARE(l->Name(), device);
  const line::OpenResult r = l->Open();
  QCOMPARE(int(r.failure), failure);
  QCOMPARE(l->IsOpen(), r.ok());
  // A reason is present exactly when the open failed, and ErrorString then repeats it.
  QCOMPARE(r.reason.isEmpty(), r.ok());
  if (!r.ok()) QCOMPARE(l->ErrorString(), r.reason);
}

void TestSerialLinePty::accessDeniedNamesTheGroup() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  QCOMPARE(::fchmod(pty.slave, 0600), 0);
  // The failure travels back as an exit status, hence the int. A negative value is the helper's
  // own and has to be sorted out before the comparison.
  const int failure = AsOrdinaryUser([&] { return int(line::MakeLine(pty.path)->Open().failure); });
  if (failure < 0) QSKIP("cannot give up root here");
  QCOMPARE(failure, int(line::OpenFailure::AccessDenied));
  const QString text = line::AccessDeniedText(pty.path);
  QVERIFY2(text.contains(pty.path) && text.contains(line::DialoutHint()) && text.contains("dialout group"),
           qPrintable(text));
  // The note on denied devices must carry the same hint as the text of a single refusal.
  QVERIFY(line::DeniedDevicesNote(pty.path).contains(line::DialoutHint()));
}

// A lock file left by a process that has ended, in a directory where this
// user may not remove it: Qt refuses the device, and the reason says why.
void TestSerialLinePty::staleLockIsNamed() {
  if (::geteuid() != 0) QSKIP("needs root to leave a lock that an ordinary user cannot remove");
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  // Opens the device's permissions to everyone. Otherwise the open could be refused for lack of
  // access, and the lock would not be what is tested.
  QCOMPARE(::fchmod(pty.slave, 0666), 0);
  const QString lockDir = QStringLiteral("/var/lock");
  if (!QFileInfo(lockDir).isDir()) QSKIP("no /var/lock here");
  // Uses the layer's own naming, so the file lies where the open will look for it.
  const QString lock = lockDir + QLatin1Char('/') + line::LockFileName(pty.path);
  QFile f(lock);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // The process number stands on the first line, followed by program and host. The process has
  // ended, which is what makes the lock stale.
  f.write(QByteArray::number(EndedPid()) + "\ntavrin\nhost\n");
  f.close();
  // The body runs in a child process, so a QString filled in there would be lost to the parent;
  // the reason text comes back through this file.
  QTemporaryFile reasonFile;
  QVERIFY(reasonFile.open());
  // The file belongs to root, and the child must be able to write it after giving root up.
  QCOMPARE(::fchmod(reasonFile.handle(), 0666), 0);
  const int failure = AsOrdinaryUser([&] {
    const line::OpenResult r = line::MakeLine(pty.path)->Open();
    QFile out(reasonFile.fileName());
    if (out.open(QIODevice::WriteOnly)) out.write(r.reason.toUtf8());
    return int(r.failure);
  });
  // Removed before the skip and the comparisons below, which leave the test early and would
  // otherwise let the lock stay in the system's directory. The last open in this test also needs
  // it gone.
  QFile::remove(lock);
  if (failure < 0) QSKIP("cannot give up root here");
  QCOMPARE(failure, int(line::OpenFailure::StaleLock));
  const QString reason = QString::fromUtf8(reasonFile.readAll());
  QVERIFY2(reason.contains(lock) && reason.contains("stale"), qPrintable(reason));
  // Without the lock the same user opens it.
  QCOMPARE(AsOrdinaryUser([&] { return int(line::MakeLine(pty.path)->Open().failure); }), int(line::OpenFailure::None));
}

void TestSerialLinePty::findsALockAndWhetherItIsStale() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The leading /dev/ is dropped and a slash that remains becomes an underscore, so pts/3 gives
  // pts_3.
  QCOMPARE(line::LockFileName(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("LCK..ttyUSB0"));
  QCOMPARE(line::LockFileName(QStringLiteral("/dev/pts/3")), QStringLiteral("LCK..pts_3"));
  // The search is confined to the temporary directory, so locks that really exist on the machine
  // cannot change the result.
  const QStringList dirs{dir.path()};
  QVERIFY(!line::FindDeviceLock(QStringLiteral("/dev/ttyUSB0"), dirs));

  const auto write = [&](const QByteArray& content) {
    QFile f(dir.filePath(QStringLiteral("LCK..ttyUSB0")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
  };
  // UUCP's format, a process that runs (this one).
  write(QByteArray::number(::getpid()).rightJustified(10, ' ') + "\n");
  auto lock = line::FindDeviceLock(QStringLiteral("/dev/ttyUSB0"), dirs);
  QVERIFY(lock);
  QCOMPARE(*lock->pid, std::int64_t(::getpid()));
  QVERIFY(lock->running && !lock->Stale() && lock->removable);
  QVERIFY(line::LockReason(*lock).contains(QString::number(::getpid())));

  // Qt's format, a process that has ended, in a directory closed to this user.
  write(QByteArray::number(EndedPid()) + "\nprogram\nhost\n");
  // Removing a file takes write permission on its directory, not on the file. Mode 0555 still lets
  // the other user look in and read the lock.
  QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
  // Each check has its own exit status, so a failure shows which one it was: 1 not found, 2 not
  // stale, 3 removable, 4 wrong reason.
  const int seen = AsOrdinaryUser([&] {
    const auto l = line::FindDeviceLock(QStringLiteral("/dev/ttyUSB0"), dirs);
    if (!l) return 1;
    if (!l->Stale()) return 2;
    if (l->removable) return 3;
    return line::LockReason(*l).contains(QStringLiteral("stale lock file ") + l->file) ? 0 : 4;
  });
  // Given back before the skip and the comparison, so that the lock can be reached again below and
  // QTemporaryDir can delete its contents.
  QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
  if (seen < 0) QSKIP("cannot give up root here");
  QCOMPARE(seen, 0);
  // An open directory lets the owner clear it: stale, but not in the way.
  lock = line::FindDeviceLock(QStringLiteral("/dev/ttyUSB0"), dirs);
  QVERIFY(lock && lock->Stale() && lock->removable);
}

void TestSerialLinePty::opensWithTheDeviceSettings() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  termios t = pty.Line();
  cfmakeraw(&t);
  cfsetospeed(&t, B19200);
  cfsetispeed(&t, B19200);
  // PARODD is set without PARENB, which is how odd parity shows on a pty.
  t.c_cflag |= CSTOPB | PARODD;
  QCOMPARE(::tcsetattr(pty.slave, TCSANOW, &t), 0);

  const auto l = line::MakeLine(pty.path);
  QVERIFY(l->Open().ok());
  // Nothing has been configured through the line yet, so these values can only come from the
  // device.
  const line::Settings s = l->CurrentSettings();
  QCOMPARE(s.baud, 19200);
  QCOMPARE(s.dataBits, 8);
  QVERIFY(s.stopBits == line::StopBits::Two);
  QVERIFY(s.parity == line::Parity::Odd);  // what the peer sees on a pty
  QVERIFY(s.flow == line::FlowControl::None);
  QVERIFY(!l->IsNetwork());
  // Setting what stands changes nothing on the device.
  QVERIFY(l->Configure(s));
  const termios after = pty.Line();
  QCOMPARE(cfgetospeed(&after), speed_t(B19200));
  QVERIFY((after.c_cflag & CSTOPB) && (after.c_cflag & PARODD));
}

void TestSerialLinePty::configureRefusalKeepsTheLine() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  // A closed line refuses settings; they are not kept for a later open.
  QVERIFY(!l->Configure({}));  // not open
  QVERIFY(l->Open().ok());
  line::Settings s = l->CurrentSettings();
  s.baud = 115200;
  QVERIFY(l->Configure(s));
  // cfgetospeed wants an address, and Line() returns a temporary. The cast to a const reference
  // makes it addressable, and the temporary lives until the end of the full expression.
  QCOMPARE(cfgetospeed(&static_cast<const termios&>(pty.Line())), speed_t(B115200));

  // A pty holds 8 data bits.
  line::Settings seven = s;
  // Valid framing that this device cannot hold, unlike the 9 data bits and the rate of 0 below,
  // which are no settings at all. All three must be refused with 115200 still standing.
  seven.dataBits = 7;
  QVERIFY(!l->Configure(seven));
  QVERIFY(!l->ErrorString().isEmpty());
  QVERIFY(l->IsOpen());
  QCOMPARE(l->CurrentSettings(), s);
  line::Settings nonsense = s;
  nonsense.dataBits = 9;
  QVERIFY(!l->Configure(nonsense));
  nonsense = s;
  nonsense.baud = 0;
  QVERIFY(!l->Configure(nonsense));
  QCOMPARE(l->CurrentSettings(), s);
  QVERIFY(l->IsOpen());
  // A refused setting must not be taken for a lost device.
  QVERIFY(!l->HungUp());
  // No modem lines on a pty: no failure.
  QVERIFY(l->SetModemLines(true, true));
  // An empty optional means "leave this line as it is".
  QVERIFY(l->SetModemLines(std::nullopt, false));
}

// The kernel drops PARENB on a pty; PARODD alone tells the peer "odd".
void TestSerialLinePty::ptyParityIsWhatThePeerSees() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  QVERIFY(l->Open().ok());
  line::Settings s = l->CurrentSettings();
  // The order takes PARODD through its changes: set, cleared by None, left clear by Even, set
  // again, and cleared straight from Odd to Even. A Configure that only ever sets the flag would
  // fail at the second step.
  for (const line::Parity p :
       {line::Parity::Odd, line::Parity::None, line::Parity::Even, line::Parity::Odd, line::Parity::Even}) {
    s.parity = p;
    QVERIFY(l->Configure(s));
    // None and Even look the same on the device, since both leave PARODD clear. The line has to
    // remember which one was asked for.
    QVERIFY(l->CurrentSettings().parity == p);
    QCOMPARE(bool(pty.Line().c_cflag & PARODD), p == line::Parity::Odd);
  }
  // A later open finds what was left.
  l->Close();
  QVERIFY(!l->IsOpen());
  QVERIFY(l->Open().ok());
  // The last setting was Even, but the new open can only go by the device, where a clear PARODD
  // reads as None.
  QVERIFY(l->CurrentSettings().parity == line::Parity::None);
}

void TestSerialLinePty::bytesBothWays() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  char buf[64];
  // -1 means the line is not open; once it is open with nothing waiting, the same read gives 0.
  QCOMPARE(l->Read(buf, sizeof buf), std::int64_t(-1));
  QCOMPARE(l->Write("x", 1, 100), std::int64_t(-1));
  QVERIFY(l->Open().ok());
  QCOMPARE(l->Read(buf, sizeof buf), std::int64_t(0));
  QCOMPARE(l->Write("\x01\x03", 2, 1000), std::int64_t(2));
  QByteArray out;
  QElapsedTimer w;
  w.start();
  // The master does not block, so a read with nothing there returns at once and the loop goes
  // round until both bytes or the time limit arrive.
  while (out.size() < 2 && w.elapsed() < 5000) {
    char in[8];
    const ssize_t n = ::read(pty.master, in, sizeof in);
    if (n > 0) out.append(in, n);
  }
  QCOMPARE(out, QByteArray("\x01\x03"));

  QCOMPARE(::write(pty.master, "reply", 5), ssize_t(5));
  QVERIFY(l->WaitForBytes(5000));
  QByteArray got;
  QElapsedTimer t;
  t.start();
  // With at most 2 bytes a call, the five bytes take at least three reads, 2 + 2 + 1. The rest
  // must be kept between calls.
  while (got.size() < 5 && t.elapsed() < 5000) {
    const std::int64_t n = l->Read(buf, 2);  // at most max per call
    QVERIFY(n >= 0 && n <= 2);
    got.append(buf, qsizetype(n));
    // Waits only after an empty read; bytes the line already holds are fetched without delay.
    if (n == 0) l->WaitForBytes(100);
  }
  QCOMPARE(got, QByteArray("reply"));
}

void TestSerialLinePty::hangUp_data() {
  QTest::addColumn<QString>("by");
  QTest::newRow("seen by a read") << "read";
  QTest::newRow("seen by a write") << "write";
  QTest::newRow("seen by a wait") << "wait";
}

// Closing a pty's master hangs its line up, as pulling out a USB adapter does.
void TestSerialLinePty::hangUp() {
  QFETCH(QString, by);
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  QVERIFY(l->Open().ok());
  pty.HangUp();

  char buf[16];
  QElapsedTimer t;
  t.start();
  // One of these three runs per row, so that each kind of call is the first to meet the dead line.
  if (by == QLatin1String("read")) QCOMPARE(l->Read(buf, sizeof buf), std::int64_t(-1));
  if (by == QLatin1String("write")) QCOMPARE(l->Write("abc", 3, 5000), std::int64_t(-1));
  // The bound is 20 seconds but the check below allows 5, so the wait has to end because of the
  // hang-up and not by running out.
  if (by == QLatin1String("wait")) QVERIFY(!l->WaitForBytes(20000));
  QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));  // not the wait's bound
  QVERIFY(l->HungUp());
  QVERIFY(!l->IsOpen());
  QVERIFY(!l->ErrorString().isEmpty());
  // Whichever call noticed the loss, all later ones must fail as well.
  QCOMPARE(l->Read(buf, sizeof buf), std::int64_t(-1));
  QCOMPARE(l->Write("abc", 3, 100), std::int64_t(-1));
  QVERIFY(!l->WaitForBytes(10));
  QVERIFY(!l->Configure(l->CurrentSettings()));
  QVERIFY(l->HungUp());  // until the next open
}

void TestSerialLinePty::waitForBytesIsBounded() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  QVERIFY(l->Open().ok());
  QElapsedTimer t;
  t.start();
  QVERIFY(!l->WaitForBytes(60));
  // Five milliseconds of slack for timer rounding; a wait that returns at once still fails here.
  QVERIFY2(t.elapsed() >= 55, qPrintable(QString::number(t.elapsed())));
  QVERIFY(!l->HungUp() && l->IsOpen());
  // A bound of zero only asks whether something is there.
  QVERIFY(!l->WaitForBytes(0));
  QCOMPARE(::write(pty.master, "z", 1), ssize_t(1));
  QVERIFY(l->WaitForBytes(20000));
  char c = 0;
  QCOMPARE(l->Read(&c, 1), std::int64_t(1));
  QCOMPARE(c, 'z');
}

// A peer that writes without pause: what the line holds stays bounded while
// nobody reads (the event loop and the waits take in what they may), and the
// request after the flood is answered.
void TestSerialLinePty::floodStaysBounded() {
  Pty pty;
  QVERIFY(!pty.path.isEmpty());
  const auto l = line::MakeLine(pty.path);
  QVERIFY(l->Open().ok());
  // Read by the writing thread and cleared by this one, hence atomic.
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const QByteArray zeros(4096, '\0');
    while (flooding) {
      // The master does not block: when the pty is full the write fails, the thread rests 200
      // microseconds and looks at the flag again. A blocking write could hang there and keep
      // join() from returning.
      if (::write(pty.master, zeros.constData(), std::size_t(zeros.size())) < 0) ::usleep(200);
    }
  });
  std::int64_t most = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) {
    // Gives the line its chance to take in bytes through the event loop as well; nothing in this
    // loop reads them out.
    QCoreApplication::processEvents();
    l->WaitForBytes(10);
    most = std::max(most, l->Buffered());
  }
  flooding = false;
  // No check may stand between the start of the thread and this join: a failing one returns from
  // the test, and destroying a thread that is still joinable ends the whole program.
  flood.join();
  QVERIFY2(most > 0, "the flood never came");
  QVERIFY2(most <= line::kReadBufferBytes, qPrintable(QString::number(most)));

  QCOMPARE(l->Write("\x01\x03", 2, 1000), std::int64_t(2));
  QByteArray asked;
  clock.restart();
  // Compares only the end, so bytes ahead of the request do not matter.
  while (!asked.endsWith("\x01\x03") && clock.elapsed() < 5000) {
    char in[64];
    const ssize_t n = ::read(pty.master, in, sizeof in);
    if (n > 0) asked.append(in, n);
  }
  QVERIFY(asked.endsWith("\x01\x03"));
  QCOMPARE(::write(pty.master, "reply", 5), ssize_t(5));
  QByteArray tail;
  char buf[4096];
  clock.restart();
  // Zeros left over from the flood come out before the reply and have to be read through first.
  while (!tail.endsWith("reply") && clock.elapsed() < 5000) {
    const std::int64_t n = l->Read(buf, sizeof buf);
    QVERIFY(n >= 0);
    // Reading makes room for more to flow in, and the limit must hold during that too.
    QVERIFY(l->Buffered() <= line::kReadBufferBytes);
    if (n == 0) l->WaitForBytes(10);
    // Keeps the last five bytes over all reads, so a reply split in two is still found: a read
    // that ends in "re" and a next one of "ply" give "reply".
    tail = (tail + QByteArray(buf, qsizetype(n))).right(5);
  }
  QCOMPARE(tail, QByteArray("reply"));
}

void TestSerialLinePty::namesOfLines_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("network");
  QTest::newRow("device path") << "/dev/ttyUSB0" << false;
  QTest::newRow("by-id link") << "/dev/serial/by-id/usb-FTDI-if00-port0" << false;
  QTest::newRow("Windows port") << "COM3" << false;
  QTest::newRow("RTU over TCP") << "tcp://192.168.1.20:4001" << true;
  QTest::newRow("Modbus TCP") << "modbus-tcp://127.0.0.1:502" << true;
  // The case of the scheme does not count, but the "://" does: the row below has tcp without it
  // and is taken for a device name.
  QTest::newRow("upper case") << "TCP://gateway:502" << true;
  QTest::newRow("no scheme separator") << "tcp:gateway" << false;
}

void TestSerialLinePty::namesOfLines() {
  QFETCH(QString, name);
  QFETCH(bool, network);
  QCOMPARE(line::IsNetworkName(name), network);
  // For network names only the recognition is tested; no line is made.
  if (network) return;
  const auto l = line::MakeLine(name);
  QVERIFY(l);
  QCOMPARE(l->Name(), name);
  // Making a line opens nothing, so names of devices that do not exist here, such as COM3, will
  // do.
  QVERIFY(!l->IsOpen() && !l->HungUp());
}

// The event loop used in the flood test needs a QCoreApplication, which this main provides without
// a display.
QTEST_GUILESS_MAIN(TestSerialLinePty)
#include "test_SerialLine_pty.moc"
