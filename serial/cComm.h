#pragma once

#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/SerialLibrary.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

// The one way to the serial line: lists, opens and configures ports, writes
// frames, polls for bytes on a lent 50 ms timer and raises OnComm when more
// than 100 ms of silence have followed the last poll that read bytes.
class cComm : public QObject {
  Q_OBJECT
 public:
  static constexpr std::int32_t RxBufSize = 20480;
  static constexpr std::int32_t RxChunkSize = 1024;

  cComm(SerialLibrary& lib, TickCounter& ticks, QObject* parent = nullptr);
  ~cComm() override;

  void InitObject(WindowTimer* oFrmTimer);
  // Replaces the list with 100 entries, the openable ports first; returns their count.
  std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
  // 0 opened, 1 the port failed to open or to take a setting, 2 already open,
  // 3 the rate is not in BaudTable.
  std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit, std::int32_t Parity);
  void CloseComm();
  void SendData(ByteArray& arrData);
  ByteArray GetData();
  std::int32_t DataLen() const { return dataLen_; }
  bool PortOpen() const { return portOpen_; }

  // Ports that the last GetComPortList found but could not open for lack of
  // permission (so "no port" can say why).
  const std::vector<std::int32_t>& DeniedPorts() const { return denied_; }
  // The library's description of a port number, for tooltips.
  QString PortDescription(std::int32_t port) const { return lib_.PortDescription(port); }
  std::int32_t Port() const { return port_; }
  // Milliseconds, rounded up, that `bytes` characters take on the line at the
  // settings of the last open (start bit, 8 data bits, parity, stop bits).
  std::int32_t LineTimeMs(std::int32_t bytes) const;

 signals:
  void OnComm();
  void OnSend(ByteArray& SendBytes);

 private:
  bool ConfigurePort();
  void PollTick();

  SerialLibrary& lib_;
  TickCounter& ticks_;

  std::vector<char> rxChunk_;
  std::uint32_t lastRxTick_ = 0;
  bool rxIdle_ = true;
  const std::int32_t rxGapMs_ = 100;
  ByteArray rxBuf_;
  std::int32_t dataLen_ = 0;
  bool portOpen_ = false;
  std::int32_t port_ = 1;
  std::int16_t baudCode_ = 12;
  std::int16_t parityCode_ = 0;
  std::int16_t dataBitsCode_ = 3;
  std::int16_t stopBitsCode_ = 0;
  const std::int16_t hwFlow_ = 0;
  const std::int16_t swFlow_ = 0;
  const std::int16_t dtrOn_ = 1;
  const std::int16_t rtsOn_ = 1;
  // Lent, not owned: if the window destroys it first, this forgets it.
  QPointer<WindowTimer> oTimer_;
  QMetaObject::Connection tickConnection_;
  std::vector<std::int32_t> denied_;
};
