#include "serial/SerialLine.h"

#include "serial/DeviceLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

#include <cerrno>
#include <cstring>
#endif

namespace line {
namespace {

// A device that is gone or broken, as opposed to one that refuses a value.
bool DeviceFailed(QSerialPort::SerialPortError e) {
  return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError || e == QSerialPort::NotOpenError;
}

QSerialPort::Parity QtParity(Parity p) {
  switch (p) {
    case Parity::Odd:
      return QSerialPort::OddParity;
    case Parity::Even:
      return QSerialPort::EvenParity;
    case Parity::Mark:
      return QSerialPort::MarkParity;
    case Parity::Space:
      return QSerialPort::SpaceParity;
    case Parity::None:
      break;
  }
  return QSerialPort::NoParity;
}

Parity ParityOf(QSerialPort::Parity p) {
  switch (p) {
    case QSerialPort::OddParity:
      return Parity::Odd;
    case QSerialPort::EvenParity:
      return Parity::Even;
    case QSerialPort::MarkParity:
      return Parity::Mark;
    case QSerialPort::SpaceParity:
      return Parity::Space;
    default:
      return Parity::None;
  }
}

QSerialPort::StopBits QtStopBits(StopBits s) {
  return s == StopBits::Two ? QSerialPort::TwoStop
                            : (s == StopBits::OneAndHalf ? QSerialPort::OneAndHalfStop : QSerialPort::OneStop);
}

StopBits StopBitsOf(QSerialPort::StopBits s) {
  return s == QSerialPort::TwoStop ? StopBits::Two
                                   : (s == QSerialPort::OneAndHalfStop ? StopBits::OneAndHalf : StopBits::One);
}

QSerialPort::FlowControl QtFlow(FlowControl f) {
  return f == FlowControl::Hardware
             ? QSerialPort::HardwareControl
             : (f == FlowControl::Software ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl);
}

FlowControl FlowOf(QSerialPort::FlowControl f) {
  return f == QSerialPort::HardwareControl
             ? FlowControl::Hardware
             : (f == QSerialPort::SoftwareControl ? FlowControl::Software : FlowControl::None);
}

#ifndef _WIN32
// The latency timer an FTDI-style adapter reports in sysfs, when it does
// (set lower by a user who tuned it); the default of such adapters otherwise.
int AdapterLatencyMs(const QString& devicePath) {
  QFile f(QStringLiteral("/sys/class/tty/%1/device/latency_timer").arg(QFileInfo(devicePath).fileName()));
  if (!f.open(QIODevice::ReadOnly)) return kAdapterLatencyMs;
  bool ok = false;
  const int ms = f.readAll().trimmed().toInt(&ok);
  return ok && ms >= 0 && ms <= 255 ? ms : kAdapterLatencyMs;
}

OpenFailure FailureOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return OpenFailure::NoSuchDevice;
    case EACCES:
    case EPERM:
      return OpenFailure::AccessDenied;
    case EBUSY:
      return OpenFailure::Busy;
    default:
      return OpenFailure::Other;
  }
}

struct Speed {
  speed_t code;
  qint32 rate;
};

constexpr Speed kSpeeds[] = {
    {B50, 50},         {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},       {B200, 200},
    {B300, 300},       {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},     {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
#ifdef B230400
    {B230400, 230400},
#endif
#ifdef B460800
    {B460800, 460800},
#endif
#ifdef B921600
    {B921600, 921600},
#endif
};

// QSerialPort applies its own properties when it opens; giving it the
// device's present settings first opens the device as it stands. A pty's
// parity stays Qt's "none", which leaves PARODD as it is (see SetPtyParity).
void TakeDeviceSettings(QSerialPort& port, const termios& tio, bool pty) {
  const speed_t speed = cfgetospeed(&tio);
  for (const Speed& s : kSpeeds)
    if (s.code == speed) port.setBaudRate(s.rate);
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      port.setDataBits(QSerialPort::Data5);
      break;
    case CS6:
      port.setDataBits(QSerialPort::Data6);
      break;
    case CS7:
      port.setDataBits(QSerialPort::Data7);
      break;
    default:
      port.setDataBits(QSerialPort::Data8);
      break;
  }
  QSerialPort::Parity parity = QSerialPort::NoParity;
  if ((tio.c_cflag & PARENB) && !pty) {
    const bool odd = (tio.c_cflag & PARODD) != 0;
#ifdef CMSPAR
    if (tio.c_cflag & CMSPAR)
      parity = odd ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    else
#endif
      parity = odd ? QSerialPort::OddParity : QSerialPort::EvenParity;
  }
  port.setParity(parity);
  port.setStopBits((tio.c_cflag & CSTOPB) ? QSerialPort::TwoStop : QSerialPort::OneStop);
  if (tio.c_cflag & CRTSCTS)
    port.setFlowControl(QSerialPort::HardwareControl);
  else if (tio.c_iflag & (IXON | IXOFF))
    port.setFlowControl(QSerialPort::SoftwareControl);
  else
    port.setFlowControl(QSerialPort::NoFlowControl);
}
#endif

class SerialLine final : public ByteLine {
 public:
  explicit SerialLine(QString device) : device_(std::move(device)) {}
  ~SerialLine() override { Close(); }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  OpenResult Open() override;
  void Close() override {
    if (port_) port_->close();
    port_.reset();
  }
  bool IsOpen() const override { return port_ && port_->isOpen(); }
  bool Configure(const Settings& settings) override;
  Settings CurrentSettings() const override { return settings_; }
  bool SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) override;
  std::int64_t Read(char* buf, std::int64_t max) override;
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override;
  bool WaitForBytes(int timeoutMs) override;
  bool HungUp() const override { return hungUp_; }
  std::int64_t Buffered() const override { return port_ ? port_->bytesAvailable() : 0; }
  QString Name() const override { return device_; }
  QString ErrorString() const override { return error_; }
  int ReceiveLatencyMs() const override { return latencyMs_; }
  void SetArrival(std::function<void()> arrived) override { arrived_ = std::move(arrived); }
  bool SetDriverDirection(bool rtsHighWhileSending, int delayAfterMs) override;
  bool Drain() override;
  bool TellsArrival() const override { return true; }

 private:
  OpenResult Fail(OpenFailure failure, const QString& reason) {
    port_.reset();
    error_ = reason;
    return {failure, reason};
  }
  bool SetParity(Parity parity);
  bool Refused();
  bool PollHungUp() const;
  std::int64_t Lost();

  QString device_;
  std::unique_ptr<QSerialPort> port_;
  Settings settings_;
  bool pty_ = false;
  int latencyMs_ = kAdapterLatencyMs;
  bool hungUp_ = false;
  QString error_;
  std::function<void()> arrived_;
};

OpenResult SerialLine::Open() {
  Close();
  hungUp_ = false;
  error_.clear();
  // A fresh object each time: Qt's buffers and error state start empty.
  port_ = std::make_unique<QSerialPort>();
  // Qt's read buffer is unbounded by default, and Qt fills it from the event
  // loop whatever the reader takes: a flood would grow it without end. Past
  // the bound the driver holds the rest, and a pty's writer waits.
  port_->setReadBufferSize(kReadBufferBytes);
  QObject::connect(port_.get(), &QIODevice::readyRead, port_.get(), [this] {
    if (arrived_) arrived_();
  });
#ifndef _WIN32
  // Through a by-id link, the device itself: QSerialPort's lock file is
  // named after the path, and two names for one device must meet there.
  const QString canonical = QFileInfo(device_).canonicalFilePath();
  const QString path = canonical.isEmpty() ? device_ : canonical;
  port_->setPortName(path);
  pty_ = path.startsWith(QLatin1String("/dev/pts/")) || path.startsWith(QLatin1String("/dev/ttys"));
  latencyMs_ = pty_ ? 0 : AdapterLatencyMs(path);
  // Opening the device ourselves first tells a missing device, a refusal
  // (EACCES) and a device held exclusively by another program (EBUSY) apart,
  // which QSerialPort reports alike; and it reads the present settings. The
  // descriptor stays open until QSerialPort has its own, so that its close
  // is not the last one (which would drop DTR on a line with HUPCL).
  const int probe = ::open(QFile::encodeName(device_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) {
    const int e = errno;
    return Fail(FailureOfErrno(e), QString::fromLocal8Bit(std::strerror(e)));
  }
  termios tio{};
  if (::tcgetattr(probe, &tio) != 0) {
    const int e = errno;
    ::close(probe);
    if (e == ENOTTY) return Fail(OpenFailure::NoSuchDevice, QStringLiteral("not a serial device"));
    return Fail(FailureOfErrno(e), QString::fromLocal8Bit(std::strerror(e)));
  }
  TakeDeviceSettings(*port_, tio, pty_);
  const bool opened = port_->open(QIODevice::ReadWrite);
  ::close(probe);
#else
  port_->setPortName(device_);
  const bool opened = port_->open(QIODevice::ReadWrite);
#endif
  if (!opened) {
    const QString why = port_->errorString();
    switch (port_->error()) {
      case QSerialPort::DeviceNotFoundError:
        return Fail(OpenFailure::NoSuchDevice, why);
      // Past the probe above, a permission error is the lock of another
      // program; on Windows, a port in use is refused with "access denied".
      case QSerialPort::PermissionError:
      case QSerialPort::OpenError:
#ifndef _WIN32
        if (const std::optional<DeviceLock> lock = FindDeviceLock(path))
          return Fail(lock->Stale() && !lock->removable ? OpenFailure::StaleLock : OpenFailure::Busy,
                      LockReason(*lock));
#endif
        return Fail(OpenFailure::Busy, why);
      default:
        return Fail(OpenFailure::Other, why);
    }
  }
  port_->clearError();
  settings_.baud = port_->baudRate();
  settings_.dataBits = static_cast<int>(port_->dataBits());
  settings_.parity = ParityOf(port_->parity());
  settings_.stopBits = StopBitsOf(port_->stopBits());
  settings_.flow = FlowOf(port_->flowControl());
#ifndef _WIN32
  // What the peer of a pty sees (the simulator reads PARODD alone as odd).
  if (pty_) settings_.parity = (tio.c_cflag & PARODD) ? Parity::Odd : Parity::None;
#endif
  return {};
}

bool SerialLine::Refused() {
  error_ = port_->errorString();
  if (DeviceFailed(port_->error()) && PollHungUp()) Lost();
  port_->clearError();
  return false;
}

// A Linux pseudo-terminal clears PARENB of every setting, and even parity is
// refused there outright. PARODD survives, so odd (and mark) set it alone,
// for the simulated module on the other side to see what the line is meant
// to carry; even and none look alike there.
bool SerialLine::SetParity(Parity parity) {
#ifndef _WIN32
  if (pty_) {
    termios t{};
    const int fd = static_cast<int>(port_->handle());
    if (::tcgetattr(fd, &t) == 0) {
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
#ifdef CMSPAR
      t.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
      if (parity == Parity::Odd || parity == Parity::Mark) t.c_cflag |= PARODD;
      if (::tcsetattr(fd, TCSANOW, &t) == 0) return true;
    }
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
#endif
  return port_->setParity(QtParity(parity)) || Refused();
}

bool SerialLine::Configure(const Settings& s) {
  if (!IsOpen()) {
    error_ = QStringLiteral("the line is not open");
    return false;
  }
  port_->clearError();
  // Only what changes goes to the device: each setting is a round trip to
  // the driver, and a USB adapter may glitch the line on every one.
  if (s.baud != settings_.baud) {
    if (s.baud <= 0) {
      error_ = QStringLiteral("no such rate: %1").arg(s.baud);
      return false;
    }
    if (!port_->setBaudRate(s.baud)) return Refused();
    settings_.baud = s.baud;
  }
  if (s.dataBits != settings_.dataBits) {
    if (s.dataBits < 5 || s.dataBits > 8) {
      error_ = QStringLiteral("no such data bits: %1").arg(s.dataBits);
      return false;
    }
    if (!port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))) return Refused();
    settings_.dataBits = s.dataBits;
  }
  if (s.parity != settings_.parity) {
    if (!SetParity(s.parity)) return false;
    settings_.parity = s.parity;
  }
  if (s.stopBits != settings_.stopBits) {
    if (!port_->setStopBits(QtStopBits(s.stopBits))) return Refused();
    settings_.stopBits = s.stopBits;
  }
  if (s.flow != settings_.flow) {
    if (!port_->setFlowControl(QtFlow(s.flow))) return Refused();
    settings_.flow = s.flow;
  }
  return true;
}

bool SerialLine::SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) {
  if (!IsOpen()) {
    error_ = QStringLiteral("the line is not open");
    return false;
  }
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    const std::optional<bool> on = i == 0 ? dtr : rts;
    if (!on) continue;
    port_->clearError();
    const bool done = i == 0 ? port_->setDataTerminalReady(*on) : port_->setRequestToSend(*on);
    // A pty has no modem lines ("Inappropriate ioctl for device"): nothing to
    // set is no failure. The line stays open whatever happened.
    if (done || port_->error() == QSerialPort::UnsupportedOperationError) continue;
    error_ = port_->errorString();
    ok = false;
  }
  port_->clearError();
  return ok;
}

bool SerialLine::SetDriverDirection(bool rtsHighWhileSending, int delayAfterMs) {
#if defined(__linux__) && defined(TIOCSRS485)
  if (!IsOpen() || pty_) return false;
  serial_rs485 rs{};
  rs.flags = SER_RS485_ENABLED | (rtsHighWhileSending ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND);
  rs.delay_rts_after_send = static_cast<__u32>(std::max(0, delayAfterMs));
  // Most USB adapters and on-board UARTs refuse it (ENOTTY, EINVAL): then RTS is set by hand.
  return ::ioctl(static_cast<int>(port_->handle()), TIOCSRS485, &rs) == 0;
#else
  (void)rtsHighWhileSending;
  (void)delayAfterMs;
  return false;
#endif
}

bool SerialLine::Drain() {
  if (!IsOpen()) return false;
#ifndef _WIN32
  if (pty_) return true;
  return ::tcdrain(static_cast<int>(port_->handle())) == 0;
#else
  return port_->flush();
#endif
}

bool SerialLine::PollHungUp() const {
#ifndef _WIN32
  if (!port_) return false;
  pollfd p{static_cast<int>(port_->handle()), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
  return false;
#endif
}

// Qt's read notifier fires without end on a hung-up line, so the device is
// closed at once.
std::int64_t SerialLine::Lost() {
  if (port_) port_->close();
  hungUp_ = true;
  error_ = QStringLiteral("the device went away");
  return -1;
}

std::int64_t SerialLine::Read(char* buf, std::int64_t max) {
  if (!IsOpen()) return -1;
  if (!buf || max <= 0) return 0;
  port_->clearError();
  // QSerialPort fetches from the device when the event loop sees it readable;
  // a zero wait fetches what has arrived since, without blocking.
  if (port_->bytesAvailable() < max) port_->waitForReadyRead(0);
  const qint64 n = port_->read(buf, max);
  if (n > 0) return n;
  if (PollHungUp() || !port_->isOpen()) return Lost();
  if (n < 0 || DeviceFailed(port_->error())) {
    error_ = port_->errorString();
    return -1;
  }
  return 0;
}

std::int64_t SerialLine::Write(const char* buf, std::int64_t len, int timeoutMs) {
  if (!IsOpen()) return -1;
  if (len <= 0) return 0;
  port_->clearError();
  // A full read buffer is a flood nobody took, and no reply to this request.
  // Kept, it would also stall the write: Qt's wait gives up while it cannot
  // take in more.
  if (port_->bytesAvailable() >= kReadBufferBytes) port_->clear(QSerialPort::Input);
  if (port_->write(buf, len) != len) {
    error_ = port_->errorString();
    return -1;
  }
  QElapsedTimer clock;
  clock.start();
  do {
    const qint64 left = timeoutMs - clock.elapsed();
    if (!port_->waitForBytesWritten(static_cast<int>(left > 0 ? left : 0))) break;
  } while (port_->bytesToWrite() > 0 && clock.elapsed() < timeoutMs);
  const qint64 unwritten = port_->bytesToWrite();
  if (unwritten > 0) {
    // What missed the time-out is dropped, so that it does not trail into
    // the line behind a later frame.
    const bool failed = DeviceFailed(port_->error()) || port_->error() == QSerialPort::WriteError;
    error_ = port_->errorString();
    port_->clear(QSerialPort::Output);
    if (PollHungUp() || !port_->isOpen()) return Lost();
    if (failed) return -1;
  }
  return len - unwritten;
}

bool SerialLine::WaitForBytes(int timeoutMs) {
  if (!IsOpen()) return false;
  if (port_->bytesAvailable() > 0) return true;
#ifndef _WIN32
  pollfd p{static_cast<int>(port_->handle()), POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : 0);
  if (r <= 0) return false;  // the time is up, or a signal came: the caller looks at its clock
  if (!(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return (p.revents & POLLIN) != 0;
  // A hung-up line reports itself readable too; bytes that came before the
  // hang-up are still read first.
  port_->waitForReadyRead(0);
  if (port_->isOpen() && port_->bytesAvailable() > 0) return true;
  Lost();
  return false;
#else
  return port_->waitForReadyRead(timeoutMs > 0 ? timeoutMs : 0);
#endif
}

}  // namespace

std::unique_ptr<ByteLine> MakeSerialLine(const QString& device) { return std::make_unique<SerialLine>(device); }

}  // namespace line
