#pragma once

#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/ExchangeTiming.h"
#include "serial/SerialLibrary.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

// The one way to the serial line: lists, opens and configures ports, writes
// frames, polls for bytes on a lent 50 ms timer and raises OnComm when more
// than 100 ms of silence have followed the last poll that read bytes. Each
// poll drains what has arrived, so that a stream faster than the poll cannot
// pile up below; OnLost tells the owner that the open port's device went away.
class cComm : public QObject {
  Q_OBJECT
 public:
  // The port's settings as the serial library's codes (serial/Global.h).
  struct PortSettings {
    std::int16_t BaudCode = 12;  // 9600 bit/s
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3;  // 8 data bits, always
    std::int16_t StopBitsCode = 0;
    // Never changed: no flow control, DTR and RTS raised.
    std::int16_t HwFlow = 0;
    std::int16_t SwFlow = 0;
    std::int16_t DtrOn = 1;
    std::int16_t RtsOn = 1;
    // The line-settings word of sio_ioctl.
    int Mode() const { return ParityCode | DataBitsCode | StopBitsCode; }
    // The flow-control mask of sio_flowctrl.
    int FlowMask() const { return (HwFlow == 1 ? 3 : 0) | (SwFlow == 1 ? 12 : 0); }
  };

  static constexpr std::int32_t RxBufSize = 20480;
  static constexpr std::int32_t RxChunkSize = 1024;
  // Reads per poll at most: 256 KiB, far beyond what any line brings in 50 ms,
  // yet a bound on the poll's time under a flood that never pauses.
  static constexpr int MaxReadsPerPoll = 256;

  cComm(SerialLibrary& lib, TickCounter& ticks, QObject* parent = nullptr);
  ~cComm() override;

  void InitObject(WindowTimer* oFrmTimer);
  // Replaces the list with 100 entries, the openable ports first; returns their count.
  std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
  // 0 opened, 1 the port failed to open or to take a setting, 2 already open
  // (or an open under way, called from the events its connect runs), 3 the
  // rate is not in BaudTable.
  std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit, std::int32_t Parity);
  void CloseComm();
  // Lent to the library for the time of each OpenComm's sio_open, and taken
  // back after (SerialLibrary::SetOpenInterrupt): whoever opens through this
  // object, the window's "打开" or a detection, waits a network connect out in
  // slices that run the owner's events. Empty: the open waits out its time.
  void SetOpenInterrupt(std::function<bool()> interrupted) { openInterrupt_ = std::move(interrupted); }
  void SendData(ByteArray& arrData);
  ByteArray GetData();
  std::int32_t DataLen() const { return dataLen_; }
  bool PortOpen() const { return portOpen_; }
  // An OpenComm is on the stack: its sio_open waits a connect out.
  bool Opening() const { return opening_; }

  // Ports that the last GetComPortList found but could not open for lack of
  // permission (so "no port" can say why).
  const std::vector<std::int32_t>& DeniedPorts() const { return denied_; }
  // The library's description of a port number, for tooltips.
  QString PortDescription(std::int32_t port) const { return lib_.PortDescription(port); }
  bool PortPinned(std::int32_t port) const { return lib_.IsPinnedPort(port); }
  // What sio_open answered at the last OpenComm that got that far (sio::Ok
  // before any), so that the window can tell a missing device from a refusal.
  int LastOpenResult() const { return openResult_; }
  std::int32_t Port() const { return port_; }
  const PortSettings& Settings() const { return settings_; }
  // The open port's line settings, and what paces its frames.
  line::Settings LineSettings() const;
  SerialLibrary::Pace Pace() const { return lib_.LinePace(port_); }

  // A prompt exchange's reader (modbus/CommMaster): while one is set, every
  // byte read goes to it instead of to the reception that ends in OnComm, so
  // the request cycle sees none of them. Setting one hands back what the
  // reception held (and ends it unsignalled); clearing starts afresh.
  using Sink = std::function<void(const std::uint8_t* bytes, int n)>;
  ByteArray SetSink(Sink sink);
  bool HasSink() const { return static_cast<bool>(sink_); }
  // Reads what has arrived at once, between polls (into the sink, if any).
  void ReadNow();
  // Told from the event loop when the open port has bytes to read, where its
  // line can tell (line::ByteLine::SetArrival); forgotten when it closes.
  void SetArrival(std::function<void()> arrived) {
    if (portOpen_) lib_.SetArrival(port_, std::move(arrived));
  }

 signals:
  void OnComm();
  void OnSend(ByteArray& SendBytes);
  // The open port's device went away (unplugged, hung up): raised once, from
  // a poll tick, while PortOpen is still true; the owner decides to close.
  void OnLost();

 private:
  bool ConfigurePort();
  void PollTick();
  // Reads into the reception or the sink; returns the last read's result.
  int Read();

  SerialLibrary& lib_;
  TickCounter& ticks_;

  std::vector<char> rxChunk_;
  std::uint32_t lastRxTick_ = 0;
  bool rxIdle_ = true;
  const std::int32_t rxGapMs_ = timing::kSilenceMs;
  ByteArray rxBuf_;
  std::int32_t dataLen_ = 0;
  // Bytes were dropped at the buffer's end since the last GetData: what it
  // holds is a flood, not a reply.
  bool overflowed_ = false;
  bool lostRaised_ = false;
  bool portOpen_ = false;
  bool opening_ = false;
  std::int32_t port_ = 1;
  PortSettings settings_;
  // Lent, not owned: if the window destroys it first, this forgets it.
  QPointer<WindowTimer> oTimer_;
  QMetaObject::Connection tickConnection_;
  std::vector<std::int32_t> denied_;
  Sink sink_;
  std::function<bool()> openInterrupt_;
  int openResult_ = sio::Ok;
};
