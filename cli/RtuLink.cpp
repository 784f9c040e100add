#include "cli/RtuLink.h"

#include "modbus/Codec.h"

#include <QThread>

#include <algorithm>

RtuLink::RtuLink(Settings settings) : settings_(std::move(settings)) { clock_.start(); }

RtuLink::~RtuLink() = default;

bool RtuLink::IsOpen() const { return port_ && port_->isOpen(); }

RtuLink::OpenError RtuLink::Open(QString* message) {
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(settings_.device);
  if (!port_->open(QIODevice::ReadWrite)) {
    const auto err = port_->error();
    if (message) *message = port_->errorString();
    port_.reset();
    switch (err) {
      case QSerialPort::DeviceNotFoundError:
        return OpenError::NotFound;
      case QSerialPort::PermissionError:
        return OpenError::PermissionDenied;
      case QSerialPort::OpenError:
        return OpenError::Busy;
      default:
        return OpenError::Other;
    }
  }
  const bool ok = port_->setBaudRate(settings_.baud) && port_->setDataBits(QSerialPort::Data8) &&
                  port_->setParity(settings_.parity) && port_->setStopBits(settings_.stopBits) &&
                  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    if (message) *message = port_->errorString();
    port_.reset();
    return OpenError::BadSettings;
  }
  // A pty has no modem lines; the module does not need them either.
  port_->setDataTerminalReady(true);
  port_->setRequestToSend(true);
  port_->clear();
  return OpenError::None;
}

int RtuLink::ExpectedReplyLength(const ByteArray& request) {
  if (request.size() < 2) return -1;
  switch (request[1]) {
    case 0x03:
    case 0x04:
      if (request.size() < 6) return -1;
      return 5 + 2 * ((request[4] << 8) | request[5]);
    case 0x06:
    case 0x10:
      return 8;
    default:
      return -1;
  }
}

int RtuLink::InterFrameGapMicros(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits) {
  if (baud <= 0) return 0;
  if (baud > 19200) return 1750;
  const int bitsPerChar = 1 + 8 + (parity == QSerialPort::NoParity ? 0 : 1) + (stopBits == QSerialPort::TwoStop ? 2 : 1);
  return static_cast<int>(3.5 * bitsPerChar * 1e6 / baud + 0.5);
}

void RtuLink::WaitGap() {
  if (lastFrameEndNs_ < 0) return;
  const qint64 gapNs = qint64(InterFrameGapMicros(settings_.baud, settings_.parity, settings_.stopBits)) * 1000;
  const qint64 waited = clock_.nsecsElapsed() - lastFrameEndNs_;
  if (waited < gapNs) QThread::usleep(static_cast<unsigned long>((gapNs - waited) / 1000 + 1));
}

void RtuLink::Trace(const char* direction, const ByteArray& bytes) {
  if (!trace) return;
  const double ms = clock_.nsecsElapsed() / 1e6;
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
  if (!IsOpen()) return reply;
  WaitGap();
  port_->clear(QSerialPort::Input);  // a late reply to an earlier request is not this one's
  Trace("TX", frame);
  port_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  port_->waitForBytesWritten(settings_.timeoutMs);

  const std::uint8_t station = frame.empty() ? 0 : frame[0];
  ByteArray in;
  for (;;) {
    // Station 0 is answered with the module's own address.
    while (!in.empty() && station != 0 && in[0] != station) in.erase(in.begin());
    std::size_t want = static_cast<std::size_t>(std::max(expectedLength, 5));
    if (in.size() >= 2 && (in[1] & 0x80)) want = 5;
    if (in.size() >= want) {
      ByteArray candidate(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(want));
      if (CheckCRC(candidate, static_cast<int>(candidate.size())) && (frame.size() < 2 || (candidate[1] & 0x7F) == frame[1])) {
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
      // Noise or a damaged frame: drop a byte and look for a frame behind it.
      in.erase(in.begin());
      continue;
    }
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(settings_.timeoutMs)) break;
    const QByteArray chunk = port_->readAll();
    in.insert(in.end(), reinterpret_cast<const std::uint8_t*>(chunk.constData()),
              reinterpret_cast<const std::uint8_t*>(chunk.constData()) + chunk.size());
  }
  if (!in.empty()) Trace("RX?", in);
  lastFrameEndNs_ = clock_.nsecsElapsed();
  return reply;
}
