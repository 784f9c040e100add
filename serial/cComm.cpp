#include "serial/cComm.h"

#include "platform/Rounding.h"
#include "serial/Global.h"

#include <algorithm>

cComm::cComm(SerialLibrary& lib, TickCounter& ticks, QObject* parent)
    : QObject(parent), lib_(lib), ticks_(ticks), rxChunk_(RxChunkSize, 0), rxBuf_(RxBufSize, 0) {
  InitCodeTables();
}

cComm::~cComm() {
  if (oTimer_) {
    oTimer_->SetEnabled(false);
    disconnect(tickConnection_);
  }
  CloseComm();
}

void cComm::InitObject(WindowTimer* oFrmTimer) {
  if (oTimer_) disconnect(tickConnection_);
  oTimer_ = oFrmTimer;
  if (!oTimer_) return;
  oTimer_->SetEnabled(false);
  oTimer_->SetInterval(50);
  tickConnection_ = connect(oTimer_, &WindowTimer::Tick, this, &cComm::PollTick, Qt::DirectConnection);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
  outComPortList.assign(100, 0);
  denied_.clear();
  std::int32_t count = 0;
  for (int port = 1; port <= 100; ++port) {
    const int r = lib_.sio_open(port);
    if (r == sio::Ok)
      outComPortList[static_cast<std::size_t>(count++)] = port;
    else if (r == sio::AccessDenied)
      denied_.push_back(port);
    lib_.sio_close(port);
  }
  return count;
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit, std::int32_t Parity) {
  if (portOpen_) return 2;
  port_ = ComPort;
  baudCode_ = BaudToCode(Baudrate);
  dataBitsCode_ = 3;
  if (StopBit == 0) stopBitsCode_ = 0;
  if (StopBit == 1) stopBitsCode_ = 4;
  if (Parity == 0) parityCode_ = 0;
  if (Parity == 1) parityCode_ = 8;
  if (Parity == 2) parityCode_ = 24;
  if (baudCode_ == -1) return 3;
  if (oTimer_) oTimer_->SetEnabled(false);
  if (lib_.sio_open(port_) == sio::Ok && ConfigurePort()) {
    portOpen_ = true;
    if (oTimer_) oTimer_->SetEnabled(true);
    return 0;
  }
  lib_.sio_close(port_);
  return 1;
}

bool cComm::ConfigurePort() {
  if (lib_.sio_ioctl(port_, baudCode_, parityCode_ | dataBitsCode_ | stopBitsCode_) != sio::Ok) return false;
  const int flowMask = (hwFlow_ == 1 ? 3 : 0) | (swFlow_ == 1 ? 12 : 0);
  if (lib_.sio_flowctrl(port_, flowMask) != sio::Ok) return false;
  if (lib_.sio_DTR(port_, dtrOn_) != sio::Ok) return false;
  if (hwFlow_ == 0 && lib_.sio_RTS(port_, rtsOn_) != sio::Ok) return false;
  const int b = lib_.sio_getbaud(port_);
  double d = b > 0 ? RoundHalfEven(1000.0 / b) : 1;  // an error counts as 1 ms per bit
  if (d <= 0) d = 1;
  d *= 3;
  lib_.sio_SetWriteTimeouts(port_, d > 99 ? static_cast<std::int32_t>(d) : 100);
  return true;
}

void cComm::CloseComm() {
  lib_.sio_close(port_);
  portOpen_ = false;
}

void cComm::SendData(ByteArray& arrData) {
  std::int32_t old = 0;
  lib_.sio_GetWriteTimeouts(port_, &old);
  const int b = lib_.sio_getbaud(port_);
  double t = b > 0 ? 1000.0 / b : 1.0;
  if (t < 1) t = 1;
  const auto w = static_cast<std::int32_t>(RoundHalfEven(t * 256 * 2));
  lib_.sio_SetWriteTimeouts(port_, w);
  lib_.sio_write(port_, reinterpret_cast<const char*>(arrData.data()), static_cast<int>(arrData.size()));
  lib_.sio_SetWriteTimeouts(port_, old);
  emit OnSend(arrData);
}

ByteArray cComm::GetData() {
  ByteArray out = dataLen_ == 0 ? ByteArray{rxBuf_[0]} : ByteArray(rxBuf_.begin(), rxBuf_.begin() + dataLen_);
  dataLen_ = 0;
  return out;
}

void cComm::PollTick() {
  const int n = lib_.sio_read(port_, rxChunk_.data(), RxChunkSize);
  if (n > 0) {
    // Beyond the buffer's end the surplus is dropped: the oldest bytes are the
    // start of the reply, which is what a reader can still make sense of.
    const std::int32_t room = RxBufSize - dataLen_;
    const std::int32_t take = std::min<std::int32_t>(std::min(n, RxChunkSize), room);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(rxChunk_.data()), take, rxBuf_.begin() + dataLen_);
    dataLen_ += take;
    rxIdle_ = false;
    lastRxTick_ = ticks_.GetTickCount();
  }
  if (!rxIdle_) {
    const std::uint32_t elapsed = ticks_.GetTickCount() - lastRxTick_;
    if (elapsed > static_cast<std::uint32_t>(rxGapMs_)) {
      rxIdle_ = true;
      emit OnComm();
    }
  }
}

std::int32_t cComm::LineTimeMs(std::int32_t bytes) const {
  const std::int64_t baud = CodeToBaud(baudCode_);
  if (baud <= 0 || bytes <= 0) return 0;
  const std::int64_t bits = 1 + 8 + (parityCode_ != 0 ? 1 : 0) + (stopBitsCode_ != 0 ? 2 : 1);
  return static_cast<std::int32_t>((bytes * bits * 1000 + baud - 1) / baud);
}
