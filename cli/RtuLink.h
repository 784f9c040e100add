#pragma once

#include "platform/Bytes.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <memory>

// A blocking Modbus RTU master link for the command line. Unlike the window's
// cycle, which waits for silence and a settle time, it knows how long each
// reply is and returns as soon as the reply (or an exception reply) is in.
class RtuLink {
 public:
  struct Settings {
    QString device;
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int timeoutMs = 1000;  // silence that gives up on a reply
    int retries = 0;       // further tries after a time-out or a bad reply
  };

  enum class Status {
    Ok,
    Timeout,    // no (complete, valid) reply within the silence time-out
    Exception,  // the module answered with a Modbus exception
  };

  struct Reply {
    Status status = Status::Timeout;
    ByteArray bytes;  // the whole reply, CRC included
    int exceptionCode = 0;
  };

  enum class OpenError { None, NotFound, PermissionDenied, Busy, BadSettings, Other };

  explicit RtuLink(Settings settings);
  ~RtuLink();

  OpenError Open(QString* message);
  bool IsOpen() const;

  // Sends `frame` (CRC included) and waits for its reply. `expectedLength` is
  // the length of a normal reply; an exception reply is always 5 bytes.
  Reply Transact(const ByteArray& frame, int expectedLength);

  // Each frame with a millisecond timestamp and its direction.
  std::function<void(const QString& line)> trace;

  // Length of the normal reply to a request frame (functions 03, 06, 10), or
  // -1 when the request is not one of those.
  static int ExpectedReplyLength(const ByteArray& request);

  // Silence of 3.5 characters between frames (1.75 ms above 19200 bit/s).
  static int InterFrameGapMicros(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);

 private:
  Reply TransactOnce(const ByteArray& frame, int expectedLength);
  void Trace(const char* direction, const ByteArray& bytes);
  void WaitGap();

  Settings settings_;
  std::unique_ptr<QSerialPort> port_;
  QElapsedTimer clock_;
  qint64 lastFrameEndNs_ = -1;
};
