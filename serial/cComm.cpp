#include "serial/cComm.h"

#include "platform/Rounding.h"
#include "serial/ExchangeTiming.h"
#include "serial/Global.h"
#include "serial/LineTiming.h"

#include <algorithm>

cComm::cComm(SerialLibrary& lib, TickCounter& ticks, QObject* parent)
    : QObject(parent), lib_(lib), ticks_(ticks), rxChunk_(RxChunkSize, 0), rxBuf_(RxBufSize, 0) {}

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
  oTimer_->SetInterval(timing::kPollMs);
  tickConnection_ = connect(oTimer_, &WindowTimer::Tick, this, &cComm::PollTick, Qt::DirectConnection);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
  outComPortList.assign(100, 0);
  denied_.clear();
  std::int32_t count = 0;
  for (int port = 1; port <= 100; ++port) {
    if (lib_.IsNetworkPort(port)) {
      outComPortList[static_cast<std::size_t>(count++)] = port;
      continue;
    }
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
  if (portOpen_ || opening_) return 2;
  port_ = ComPort;
  PortSettings& s = settings_;
  s.BaudCode = BaudToCode(Baudrate);
  s.DataBitsCode = 3;
  if (StopBit == 0) s.StopBitsCode = 0;
  if (StopBit == 1) s.StopBitsCode = 4;
  if (Parity == 0) s.ParityCode = 0;
  if (Parity == 1) s.ParityCode = 8;
  if (Parity == 2) s.ParityCode = 24;
  if (s.BaudCode == -1) return 3;
  if (oTimer_) oTimer_->SetEnabled(false);
  lib_.SetOpenInterrupt(openInterrupt_);
  opening_ = true;
  openResult_ = lib_.sio_open(port_);
  opening_ = false;
  // Asked only while this open waits; its owner may be gone by the next.
  lib_.SetOpenInterrupt({});
  if (openResult_ == sio::Ok && ConfigurePort()) {
    portOpen_ = true;
    lostRaised_ = false;
    if (oTimer_) oTimer_->SetEnabled(true);
    return 0;
  }
  lib_.sio_close(port_);
  return 1;
}

bool cComm::ConfigurePort() {
  const PortSettings& s = settings_;
  if (lib_.sio_ioctl(port_, s.BaudCode, s.Mode()) != sio::Ok) return false;
  if (lib_.sio_flowctrl(port_, s.FlowMask()) != sio::Ok) return false;
  if (lib_.sio_DTR(port_, s.DtrOn) != sio::Ok) return false;
  if (s.HwFlow == 0 && lib_.sio_RTS(port_, s.RtsOn) != sio::Ok) return false;
  // Three bit times in whole milliseconds, never under 100 ms: 100 ms at
  // every rate of the table.
  const double d = RoundHalfEven(line::MsPerBit(lib_.sio_getbaud(port_))) * 3;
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
  // 512 bit times, a bit never under 1 ms: 512 ms from 1000 bit/s up.
  const auto w = static_cast<std::int32_t>(RoundHalfEven(line::MsPerBit(lib_.sio_getbaud(port_)) * 256 * 2));
  lib_.sio_SetWriteTimeouts(port_, w);
  lib_.sio_write(port_, reinterpret_cast<const char*>(arrData.data()), static_cast<int>(arrData.size()));
  lib_.sio_SetWriteTimeouts(port_, old);
  emit OnSend(arrData);
}

ByteArray cComm::GetData() {
  ByteArray out = dataLen_ == 0 ? ByteArray{rxBuf_[0]} : ByteArray(rxBuf_.begin(), rxBuf_.begin() + dataLen_);
  dataLen_ = 0;
  overflowed_ = false;
  return out;
}

line::Settings cComm::LineSettings() const {
  line::Settings s;
  s.baud = CodeToBaud(settings_.BaudCode);
  if (const std::optional<::LineSettings> word = DecodeLineSettings(settings_.Mode())) {
    s.dataBits = word->dataBits;
    s.parity = word->parity;
    s.stopBits = word->stopBits;
  }
  return s;
}

ByteArray cComm::SetSink(Sink sink) {
  ByteArray held;
  if (sink && !sink_ && dataLen_ > 0) held.assign(rxBuf_.begin(), rxBuf_.begin() + dataLen_);
  dataLen_ = 0;
  overflowed_ = false;
  rxIdle_ = true;
  sink_ = std::move(sink);
  return held;
}

void cComm::ReadNow() {
  if (!portOpen_) return;
  Read();
}

int cComm::Read() {
  bool got = false;
  int n = 0;
  for (int reads = 0; reads < MaxReadsPerPoll; ++reads) {
    n = lib_.sio_read(port_, rxChunk_.data(), RxChunkSize);
    if (n <= 0) break;
    got = true;
    if (sink_) {
      sink_(reinterpret_cast<const std::uint8_t*>(rxChunk_.data()), std::min(n, RxChunkSize));
      if (n < RxChunkSize) break;
      continue;
    }
    if (reads == 0 && rxIdle_ && overflowed_) {
      // A new reception behind a flood nobody took: the flood is no reply,
      // and keeping it would leave no room for the reply that follows.
      dataLen_ = 0;
      overflowed_ = false;
    }
    // Beyond the buffer's end the surplus is dropped: the oldest bytes are the
    // start of the reply, which is what a reader can still make sense of.
    const std::int32_t room = RxBufSize - dataLen_;
    const std::int32_t take = std::min<std::int32_t>(std::min(n, RxChunkSize), room);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(rxChunk_.data()), take, rxBuf_.begin() + dataLen_);
    dataLen_ += take;
    if (take < n) overflowed_ = true;
    if (n < RxChunkSize) break;  // drained
  }
  // The reception's silence counts from here; a sink's bytes are no reception.
  if (got && !sink_) {
    rxIdle_ = false;
    lastRxTick_ = ticks_.GetTickCount();
  }
  return n;
}

void cComm::PollTick() {
  const int n = Read();
  if (!rxIdle_ && !sink_) {
    const std::uint32_t elapsed = ticks_.GetTickCount() - lastRxTick_;
    if (elapsed > static_cast<std::uint32_t>(rxGapMs_)) {
      rxIdle_ = true;
      emit OnComm();
    }
  }
  // The layer gives IoError for a device that failed or went away; a closed
  // port (NotOpen) is polled on by design and is no loss.
  if (n == sio::IoError && portOpen_ && !lostRaised_) {
    lostRaised_ = true;
    emit OnLost();
  }
}
