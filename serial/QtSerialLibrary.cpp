#include "serial/QtSerialLibrary.h"

#include "serial/Global.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

bool ValidNumber(int port) { return port >= 1 && port <= PortTable::MaxPort; }

// A device that is gone or broken, as opposed to one that refuses a value.
bool DeviceFailed(QSerialPort::SerialPortError e) {
  return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError || e == QSerialPort::NotOpenError;
}

#ifndef _WIN32
// A line that has hung up: its device is gone (a USB adapter pulled out) or,
// for a pty, the other side has closed.
bool HungUp(const QSerialPort& port) {
  pollfd p{static_cast<int>(port.handle()), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int ResultOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return sio::NoSuchPort;
    case EACCES:
    case EPERM:
      return sio::AccessDenied;
    case EBUSY:
      return sio::PortBusy;
    default:
      return sio::IoError;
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
// device's present settings first opens the device as it stands.
void TakeDeviceSettings(QSerialPort& port, const termios& tio) {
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
  if (tio.c_cflag & PARENB) {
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
#else
bool HungUp(const QSerialPort&) { return false; }
#endif

// Qt's read notifier fires without end on a hung-up line, so the device is
// closed at once; its number stays open here, failing every call, until
// sio_close.
int Lost(QSerialPort& port) {
  port.close();
  return sio::IoError;
}

}  // namespace

std::optional<LineSettings> DecodeLineSettings(int mode) {
  if ((mode & ~0x3F) != 0) return std::nullopt;
  LineSettings s{static_cast<QSerialPort::DataBits>(5 + (mode & 3)), QSerialPort::NoParity,
                 (mode & 4) ? QSerialPort::TwoStop : QSerialPort::OneStop};
  switch (mode & 0x38) {
    case 0:
      break;
    case 8:
      s.parity = QSerialPort::OddParity;
      break;
    case 24:
      s.parity = QSerialPort::EvenParity;
      break;
    case 40:
      s.parity = QSerialPort::MarkParity;
      break;
    case 56:
      s.parity = QSerialPort::SpaceParity;
      break;
    default:
      return std::nullopt;
  }
  return s;
}

QtSerialLibrary::QtSerialLibrary(PortTable& ports) : ports_(ports) { writeTimeouts_.fill(DefaultWriteTimeoutMs); }

QtSerialLibrary::~QtSerialLibrary() {
  for (auto& [number, port] : open_) port->close();
}

QSerialPort* QtSerialLibrary::Find(int port) const {
  auto it = open_.find(port);
  return it == open_.end() ? nullptr : it->second.get();
}

int QtSerialLibrary::sio_open(int port) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  if (Find(port)) return sio::PortBusy;
  const QString path = ports_.DevicePath(port);
  if (path.isEmpty()) return sio::NoSuchPort;

  auto serial = std::make_unique<QSerialPort>();
#ifndef _WIN32
  // Through a by-id link, the device itself: QSerialPort's lock file is
  // named after the path, and two names for one device must meet there.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  serial->setPortName(canonical.isEmpty() ? path : canonical);
  // Opening the device ourselves first tells a missing device, a refusal
  // (EACCES) and a device held exclusively by another program (EBUSY) apart,
  // which QSerialPort reports alike; and it reads the present settings. The
  // descriptor stays open until QSerialPort has its own, so that its close
  // is not the last one (which would drop DTR on a line with HUPCL).
  const int probe = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) return ResultOfErrno(errno);
  termios tio{};
  if (::tcgetattr(probe, &tio) != 0) {
    const int e = errno;
    ::close(probe);
    return e == ENOTTY ? sio::NoSuchPort : ResultOfErrno(e);  // a file that is no serial device
  }
  TakeDeviceSettings(*serial, tio);
  const bool opened = serial->open(QIODevice::ReadWrite);
  ::close(probe);
#else
  serial->setPortName(path);
  const bool opened = serial->open(QIODevice::ReadWrite);
#endif
  if (!opened) {
    switch (serial->error()) {
      case QSerialPort::DeviceNotFoundError:
        return sio::NoSuchPort;
      // Past the probe above, a permission error is the lock of another
      // program; on Windows, a port in use is refused with "access denied".
      case QSerialPort::PermissionError:
      case QSerialPort::OpenError:
        return sio::PortBusy;
      default:
        return sio::IoError;
    }
  }
  serial->clearError();
  open_[port] = std::move(serial);
  return sio::Ok;
}

int QtSerialLibrary::sio_close(int port) {
  auto it = open_.find(port);
  if (it == open_.end()) return sio::NotOpen;
  it->second->close();
  open_.erase(it);
  return sio::Ok;
}

int QtSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  const std::int32_t rate = CodeToBaud(baudCode);
  const std::optional<LineSettings> line = DecodeLineSettings(mode);
  if (rate <= 0 || !line) return sio::BadParameter;
  p->clearError();
  if (p->setBaudRate(rate) && p->setDataBits(line->dataBits) && p->setParity(line->parity) &&
      p->setStopBits(line->stopBits))
    return sio::Ok;
  return DeviceFailed(p->error()) ? sio::IoError : sio::BadParameter;
}

int QtSerialLibrary::sio_flowctrl(int port, int mode) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  const bool hardware = (mode & 3) != 0, software = (mode & 12) != 0;
  // QSerialPort has one flow control at a time.
  if ((mode & ~0xF) != 0 || (hardware && software)) return sio::BadParameter;
  p->clearError();
  const QSerialPort::FlowControl flow =
      hardware ? QSerialPort::HardwareControl : (software ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl);
  if (p->setFlowControl(flow)) return sio::Ok;
  return DeviceFailed(p->error()) ? sio::IoError : sio::BadParameter;
}

int QtSerialLibrary::ModemLine(int port, int mode, bool dtr) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  if (mode != 0 && mode != 1) return sio::BadParameter;
  p->clearError();
  const bool done = dtr ? p->setDataTerminalReady(mode == 1) : p->setRequestToSend(mode == 1);
  // A pty has no modem lines ("Inappropriate ioctl for device"): nothing to
  // set is no failure. The port stays open whatever happened.
  if (done || p->error() == QSerialPort::UnsupportedOperationError) return sio::Ok;
  return sio::IoError;
}

int QtSerialLibrary::sio_DTR(int port, int mode) { return ModemLine(port, mode, true); }

int QtSerialLibrary::sio_RTS(int port, int mode) { return ModemLine(port, mode, false); }

int QtSerialLibrary::sio_getbaud(int port) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  return p->baudRate();
}

int QtSerialLibrary::sio_read(int port, char* buf, int len) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  if (!buf || len < 0) return sio::BadParameter;
  p->clearError();
  // QSerialPort fetches from the device when the event loop sees it readable;
  // a zero wait fetches what has arrived since, without blocking.
  if (p->bytesAvailable() < len) p->waitForReadyRead(0);
  const qint64 n = p->read(buf, len);
  if (n > 0) return static_cast<int>(n);
  if (HungUp(*p)) return Lost(*p);
  return n < 0 || DeviceFailed(p->error()) ? sio::IoError : 0;
}

int QtSerialLibrary::sio_write(int port, const char* buf, int len) {
  QSerialPort* p = Find(port);
  if (!p) return sio::NotOpen;
  if (!p->isOpen()) return sio::IoError;
  if (len < 0 || (!buf && len > 0)) return sio::BadParameter;
  if (len == 0) return 0;
  p->clearError();
  if (p->write(buf, len) != len) return sio::IoError;
  const std::int32_t timeout = writeTimeouts_[static_cast<std::size_t>(port)];
  QElapsedTimer clock;
  clock.start();
  do {
    const qint64 left = timeout - clock.elapsed();
    if (!p->waitForBytesWritten(static_cast<int>(left > 0 ? left : 0))) break;
  } while (p->bytesToWrite() > 0 && clock.elapsed() < timeout);
  const qint64 unwritten = p->bytesToWrite();
  if (unwritten > 0) {
    // What missed the time-out is dropped, so that it does not trail into
    // the line behind a later frame.
    const bool failed = DeviceFailed(p->error()) || p->error() == QSerialPort::WriteError;
    p->clear(QSerialPort::Output);
    if (HungUp(*p)) return Lost(*p);
    if (failed) return sio::IoError;
  }
  return static_cast<int>(len - unwritten);
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, std::int32_t* ms) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  if (!ms) return sio::BadParameter;
  *ms = writeTimeouts_[static_cast<std::size_t>(port)];
  return sio::Ok;
}

int QtSerialLibrary::sio_SetWriteTimeouts(int port, std::int32_t ms) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  if (ms < 0) return sio::BadParameter;
  writeTimeouts_[static_cast<std::size_t>(port)] = ms;
  return sio::Ok;
}

QString QtSerialLibrary::PortDescription(int port) const { return ports_.Description(port); }
