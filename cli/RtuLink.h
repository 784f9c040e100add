#pragma once

// A blocking Modbus RTU master link for the command line. Unlike the window's
// cycle, which waits for 100 ms of silence and a 300 ms settle, it knows how
// long each reply is and returns as soon as the reply (or a 5-byte exception
// reply) is in with a correct CRC; the time-out only ends a silence.

#include "platform/Bytes.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <memory>

class RtuLink {
 public:
  struct Settings {
    QString device;
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int timeoutMs = 1000;  // silence after the request has left the line, or within a reply
    int retries = 0;       // further tries after no (valid) reply; never after an exception
  };

  enum class Status {
    Ok,
    Timeout,    // no complete reply with a correct CRC came
    Exception,  // the module answered with a Modbus exception
  };

  struct Reply {
    Status status = Status::Timeout;
    ByteArray bytes;        // the whole reply, CRC included
    int exceptionCode = 0;  // Exception only
    bool garbled = false;   // Timeout: bytes came, but no valid reply among them
  };

  enum class OpenError { None, NotFound, PermissionDenied, Busy, BadSettings, Other };

  explicit RtuLink(Settings settings);
  ~RtuLink();
  RtuLink(const RtuLink&) = delete;
  RtuLink& operator=(const RtuLink&) = delete;

  // `message` gets the system's reason on failure.
  OpenError Open(QString* message);
  bool IsOpen() const;
  void Close();

  // Changes the line of an open port (the detector's scan); false when the port refuses.
  bool SetLine(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);
  const Settings& CurrentSettings() const { return settings_; }

  // Sends `frame` (CRC included) and waits for its reply. `expectedLength` is
  // the length of a normal reply (ExpectedReplyLength); bytes before the
  // request's station (noise, another station's frame) are skipped. A request
  // to station 0 takes a reply from any station.
  Reply Transact(const ByteArray& frame, int expectedLength);

  // Each frame with a millisecond timestamp and its direction: "TX", "RX", or
  // "RX?" for bytes that made no valid reply.
  std::function<void(const QString& line)> trace;

  // Length of the normal reply to a request frame (functions 03, 04, 06, 10),
  // or -1 when the request is not one of those.
  static int ExpectedReplyLength(const ByteArray& request);

  // Bits on the line per character: start, 8 data, parity, stop.
  static int BitsPerChar(QSerialPort::Parity parity, QSerialPort::StopBits stopBits);
  // The silence of 3.5 characters that ends a frame; a fixed 1750 us above
  // 19200 bit/s, as the Modbus line rules fix it there.
  static int InterFrameGapMicros(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits);
  // Time that `bytes` characters take on the line.
  static qint64 LineTimeNanos(qint32 baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits, int bytes);

 private:
  Reply TransactOnce(const ByteArray& frame, int expectedLength);
  void Trace(const char* direction, const ByteArray& bytes);
  void WaitGap();
  qint64 LineTime(int bytes) const;

  Settings settings_;
  std::unique_ptr<QSerialPort> port_;
  QElapsedTimer clock_;
  qint64 lastFrameEndNs_ = -1;
  QString lastError_;
};
