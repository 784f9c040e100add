#include "cli/RtuLink.h"

#include "modbus/Codec.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

#ifndef _WIN32
#include <termios.h>
#endif

namespace {

// The longest RTU frame; more bytes than this without a valid reply is a
// line full of noise, and the exchange gives up instead of reading forever.
constexpr int kMaxFrame = 256;

// A Linux pseudo-terminal clears PARENB of every setting, and the C library,
// which reads it back, refuses any parity there. PARODD survives, so it alone
// is set, for the simulated module on the other side to see what the line
// is meant to carry.
bool SetPseudoTerminalParity(QSerialPort& port, const QString& device, QSerialPort::Parity parity) {
#ifdef _WIN32
  Q_UNUSED(port);
  Q_UNUSED(device);
  Q_UNUSED(parity);
  return false;
#else
  if (!QFileInfo(device).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"))) return false;
  termios t{};
  const int fd = static_cast<int>(port.handle());
  if (::tcgetattr(fd, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
  if (parity == QSerialPort::OddParity) t.c_cflag |= PARODD;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
#endif
}

}  // namespace

RtuLink::RtuLink(Settings settings) : settings_(std::move(settings)) { clock_.start(); }

RtuLink::~RtuLink() = default;

bool RtuLink::IsOpen() const { return port_ && port_->isOpen(); }

void RtuLink::Close() { port_.reset(); }

RtuLink::OpenError RtuLink::Open(QString* message) {
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(settings_.device);
  // Set before the open, so that the port goes straight to the line's
  // settings. A parity goes on after it: a pty takes none (SetLine).
  port_->setBaudRate(settings_.baud);
  port_->setDataBits(QSerialPort::Data8);
  port_->setParity(QSerialPort::NoParity);
  port_->setStopBits(settings_.stopBits);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!port_->open(QIODevice::ReadWrite)) {
    const auto err = port_->error();
    if (message) *message = port_->errorString();
    port_.reset();
    switch (err) {
      case QSerialPort::DeviceNotFoundError:
        return OpenError::NotFound;
      case QSerialPort::PermissionError: {
        // Qt reports a device that another program holds (its lock file, or
        // EBUSY) as a permission error too; only an unwritable device is one.
        const QFileInfo info(settings_.device);
        if (info.exists() && !(info.isReadable() && info.isWritable())) return OpenError::PermissionDenied;
        return OpenError::Busy;
      }
      case QSerialPort::OpenError:
        return OpenError::Busy;
      case QSerialPort::UnsupportedOperationError:
        return OpenError::BadSettings;
      default:
        return OpenError::Other;
    }
  }
  if (settings_.parity != QSerialPort::NoParity && !SetLine(settings_.baud, settings_.parity, settings_.stopBits)) {
    if (message) *message = lastError_;
    port_.reset();
    return OpenError::BadSettings;
  }
  // A pty has no modem lines and refuses them; the line works without.
  port_->setDataTerminalReady(true);
  port_->setRequestToSend(true);
  port_->clearError();
  port_->clear();
  lastFrameEndNs_ = -1;
  return OpenError::None;
}

bool RtuLink::SetLine(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits) {
  if (!port_) return false;
  bool ok = port_->setBaudRate(baud) && port_->setStopBits(stopBits);
  if (ok && !port_->setParity(parity)) {
    const QString why = port_->errorString();
    port_->clearError();
    ok = SetPseudoTerminalParity(*port_, settings_.device, parity);
    if (!ok) lastError_ = why;
  } else if (!ok) {
    lastError_ = port_->errorString();
  }
  port_->clearError();
  if (!ok) return false;
  settings_.baud = baud;
  settings_.parity = parity;
  settings_.stopBits = stopBits;
  port_->clear();
  lastFrameEndNs_ = -1;
  return true;
}

int RtuLink::ExpectedReplyLength(const ByteArray& request) {
  if (request.size() < 2) return -1;
  switch (request[1]) {
    case 0x03:
    case 0x04:
      if (request.size() < 6) return -1;
      // station, function, byte count, two bytes per register, CRC
      return 5 + 2 * ((request[4] << 8) | request[5]);
    case 0x06:
    case 0x10:
      return 8;
    default:
      return -1;
  }
}

int RtuLink::BitsPerChar(QSerialPort::Parity parity, QSerialPort::StopBits stopBits) {
  return 1 + 8 + (parity == QSerialPort::NoParity ? 0 : 1) + (stopBits == QSerialPort::TwoStop ? 2 : 1);
}

int RtuLink::InterFrameGapMicros(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits) {
  if (baud <= 0) return 0;
  if (baud > 19200) return 1750;
  // Rounded up: a gap a microsecond short may join two frames at the slave.
  const qint64 num = 35LL * BitsPerChar(parity, stopBits) * 1000000;
  const qint64 den = 10LL * baud;
  return static_cast<int>((num + den - 1) / den);
}

qint64 RtuLink::LineTimeNanos(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits, int bytes) {
  if (baud <= 0) return 0;
  return qint64(bytes) * BitsPerChar(parity, stopBits) * 1000000000LL / baud;
}

qint64 RtuLink::LineTime(int bytes) const {
  return LineTimeNanos(settings_.baud, settings_.parity, settings_.stopBits, bytes);
}

void RtuLink::WaitGap() {
  if (lastFrameEndNs_ < 0) return;
  const qint64 gapNs = qint64(InterFrameGapMicros(settings_.baud, settings_.parity, settings_.stopBits)) * 1000;
  const qint64 waited = clock_.nsecsElapsed() - lastFrameEndNs_;
  if (waited < gapNs) QThread::usleep(static_cast<unsigned long>((gapNs - waited + 999) / 1000));
}

void RtuLink::Trace(const char* direction, const ByteArray& bytes) {
  if (!trace) return;
  const double ms = double(clock_.nsecsElapsed()) / 1e6;
  trace(QStringLiteral("%1 ms %2 %3").arg(ms, 10, 'f', 3).arg(QLatin1String(direction), GetHEXString(bytes)));
}

RtuLink::Reply RtuLink::Transact(const ByteArray& frame, int expectedLength) {
  Reply r;
  for (int attempt = 0; attempt <= std::max(0, settings_.retries); ++attempt) {
    r = TransactOnce(frame, expectedLength);
    if (r.status != Status::Timeout) break;
  }
  return r;
}

RtuLink::Reply RtuLink::TransactOnce(const ByteArray& frame, int expectedLength) {
  Reply reply;
  if (!IsOpen() || frame.size() < 2) return reply;
  WaitGap();
  port_->clear(QSerialPort::Input);  // a late reply to an earlier request is not this one's
  Trace("TX", frame);
  port_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  const qint64 sendNs = LineTime(static_cast<int>(frame.size()));
  port_->waitForBytesWritten(std::max<int>(settings_.timeoutMs, static_cast<int>(sendNs / 1000000) + 1));

  const qint64 timeoutNs = qint64(settings_.timeoutMs) * 1000000;
  const qint64 start = clock_.nsecsElapsed();
  // The written bytes may still be on their way out of a real UART: silence
  // counts from when the request has left the line.
  qint64 deadline = start + sendNs + timeoutNs;
  const std::uint8_t station = frame[0];
  const std::size_t normal = static_cast<std::size_t>(std::max(expectedLength, 5));
  ByteArray in;
  ByteArray all;  // for the trace of a failed exchange
  for (;;) {
    // Station 0 is answered with the module's own address, so any station goes then.
    while (!in.empty() && station != 0 && in[0] != station) in.erase(in.begin());
    const std::size_t want = in.size() >= 2 && (in[1] & 0x80) ? 5 : normal;
    if (in.size() >= want) {
      ByteArray candidate(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(want));
      if (CheckCRC(candidate, static_cast<int>(candidate.size())) && (candidate[1] & 0x7F) == frame[1]) {
        Trace("RX", candidate);
        lastFrameEndNs_ = clock_.nsecsElapsed();
        reply.bytes = std::move(candidate);
        if (reply.bytes[1] & 0x80) {
          reply.status = Status::Exception;
          reply.exceptionCode = reply.bytes[2];
        } else {
          reply.status = Status::Ok;
        }
        return reply;
      }
      // Noise or a damaged frame: drop a byte and look for a reply behind it.
      in.erase(in.begin());
      continue;
    }
    if (all.size() > kMaxFrame + normal) break;
    if (port_->bytesAvailable() == 0) {
      const qint64 left = deadline - clock_.nsecsElapsed();
      if (left <= 0) break;
      if (!port_->waitForReadyRead(static_cast<int>((left + 999999) / 1000000))) {
        if (port_->error() != QSerialPort::NoError && port_->error() != QSerialPort::TimeoutError) break;
        port_->clearError();
        continue;
      }
    }
    const QByteArray chunk = port_->readAll();
    if (chunk.isEmpty()) continue;
    all.insert(all.end(), reinterpret_cast<const std::uint8_t*>(chunk.constData()),
               reinterpret_cast<const std::uint8_t*>(chunk.constData()) + chunk.size());
    in.insert(in.end(), reinterpret_cast<const std::uint8_t*>(chunk.constData()),
              reinterpret_cast<const std::uint8_t*>(chunk.constData()) + chunk.size());
    deadline = clock_.nsecsElapsed() + timeoutNs;
  }
  reply.garbled = !all.empty();
  if (!all.empty()) Trace("RX?", all);
  lastFrameEndNs_ = clock_.nsecsElapsed();
  return reply;
}
