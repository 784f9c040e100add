/*
 * Serves the sio_ calls by port number on top of line::ByteLine objects. sio_open asks the
 * PortTable for the device path, has the factory make a line, wraps it in a TwoWireLine and keeps
 * it in open_. Until sio_close, the read, write and setting calls reach it through Find, which
 * turns a missing or hung-up line into a result code. Write time-outs and two-wire choices are
 * kept by number, apart from open_, so they outlast a close.
 */
#include "serial/QtSerialLibrary.h"

#include "serial/Global.h"

#include <utility>

namespace {

bool ValidNumber(int port) { return port >= 1 && port <= PortTable::MaxPort; }

int ResultOf(line::OpenFailure f) {
  switch (f) {
    case line::OpenFailure::None:
      return sio::Ok;
    case line::OpenFailure::NoSuchDevice:
      return sio::NoSuchPort;
    case line::OpenFailure::AccessDenied:
      return sio::AccessDenied;
    case line::OpenFailure::Busy:
    case line::OpenFailure::StaleLock:
      return sio::PortBusy;
    // These have no code of their own here and share IoError below.
    case line::OpenFailure::Refused:
    case line::OpenFailure::BadSettings:
    case line::OpenFailure::Other:
      break;
  }
  return sio::IoError;
}

}  // namespace

QtSerialLibrary::QtSerialLibrary(PortTable& ports, LineFactory makeLine)
    : ports_(ports), makeLine_(std::move(makeLine)) {
  writeTimeouts_.fill(DefaultWriteTimeoutMs);
}

QtSerialLibrary::~QtSerialLibrary() {
  for (auto& [number, l] : open_) l->Close();
}

// The line stays owned by open_, so the pointer is good only until sio_close erases it. On null,
// *result holds the code for the caller to return.
line::ByteLine* QtSerialLibrary::Find(int port, int* result) const {
  auto it = open_.find(port);
  if (it == open_.end()) {
    *result = sio::NotOpen;
    return nullptr;
  }
  // A line that hung up stays under its number, failing, until sio_close.
  if (!it->second->IsOpen()) {
    *result = sio::IoError;
    return nullptr;
  }
  *result = sio::Ok;
  return it->second.get();
}

int QtSerialLibrary::sio_open(int port) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  // A hung-up line still holds its number, so opening again gives PortBusy until sio_close has
  // been called.
  if (open_.count(port)) return sio::PortBusy;
  const QString path = ports_.DevicePath(port);
  if (path.isEmpty()) return sio::NoSuchPort;
  std::unique_ptr<line::ByteLine> l = makeLine_(path);
  if (!l) return sio::NoSuchPort;
  // Every line is watched for an echo, so that one is told even without suppression.
  const auto choice = twoWire_.find(port);
  l = choice == twoWire_.end()
          ? std::make_unique<line::TwoWireLine>(std::move(l), line::TwoWire{})
          : std::make_unique<line::TwoWireLine>(std::move(l), choice->second.options, choice->second.noticed);
  // Has to come before Open, or this opening would run without it.
  l->SetInterrupt(openInterrupt_);
  // The line is stored only after a successful Open; a failed one is destroyed on return and the
  // number stays free for another try.
  if (const line::OpenResult r = l->Open(); !r.ok()) return ResultOf(r.failure);
  open_[port] = std::move(l);
  return sio::Ok;
}

void QtSerialLibrary::SetTwoWire(int port, const line::TwoWire& options,
                                 std::function<void(line::EchoSeen)> noticed) {
  // Read only in sio_open: a line that is already open keeps the options it was made with.
  twoWire_[port] = TwoWireChoice{options, std::move(noticed)};
}

int QtSerialLibrary::sio_close(int port) {
  // Looks in open_ itself, not through Find, which would refuse a hung-up line and so leave its
  // number taken.
  auto it = open_.find(port);
  if (it == open_.end()) return sio::NotOpen;
  it->second->Close();
  open_.erase(it);
  return sio::Ok;
}

int QtSerialLibrary::Configure(line::ByteLine& l, const line::Settings& s) const {
  if (l.Configure(s)) return sio::Ok;
  // A device that failed while being set is closed by its line.
  return l.IsOpen() ? sio::BadParameter : sio::IoError;
}

int QtSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  const std::int32_t rate = CodeToBaud(baudCode);
  const std::optional<LineSettings> word = DecodeLineSettings(mode);
  if (rate <= 0 || !word) return sio::BadParameter;
  // Starting from the current settings keeps the flow control that sio_flowctrl chose.
  line::Settings s = l->CurrentSettings();
  s.baud = rate;
  s.dataBits = word->dataBits;
  s.parity = word->parity;
  s.stopBits = word->stopBits;
  return Configure(*l, s);
}

int QtSerialLibrary::sio_flowctrl(int port, int mode) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  // Either of bits 0 and 1 asks for hardware, either of bits 2 and 3 for software. Mode 3 is
  // hardware and 12 software; 5 sets one bit of each pair and is refused, as is 16, which lies
  // outside the four bits.
  const bool hardware = (mode & 3) != 0, software = (mode & 12) != 0;
  // A line has one flow control at a time.
  if ((mode & ~0xF) != 0 || (hardware && software)) return sio::BadParameter;
  line::Settings s = l->CurrentSettings();
  s.flow = hardware ? line::FlowControl::Hardware : (software ? line::FlowControl::Software : line::FlowControl::None);
  return Configure(*l, s);
}

int QtSerialLibrary::ModemLine(int port, int mode, bool dtr) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  if (mode != 0 && mode != 1) return sio::BadParameter;
  const bool on = mode == 1;
  // Names only the line asked for and passes nullopt for the other.
  const bool done = dtr ? l->SetModemLines(on, std::nullopt) : l->SetModemLines(std::nullopt, on);
  return done ? sio::Ok : sio::IoError;
}

int QtSerialLibrary::sio_DTR(int port, int mode) { return ModemLine(port, mode, true); }

int QtSerialLibrary::sio_RTS(int port, int mode) { return ModemLine(port, mode, false); }

void QtSerialLibrary::SetArrival(int port, std::function<void()> arrived) {
  int r = sio::Ok;
  // Without an open line the callback is dropped. Each sio_open makes a new line, so it has to be
  // set again after reopening.
  if (line::ByteLine* l = Find(port, &r)) l->SetArrival(std::move(arrived));
}

int QtSerialLibrary::sio_getbaud(int port) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  // The rate itself, not the code that sio_ioctl takes.
  return l->CurrentSettings().baud;
}

int QtSerialLibrary::sio_read(int port, char* buf, int len) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  if (!buf || len < 0) return sio::BadParameter;
  const std::int64_t n = l->Read(buf, len);
  return n < 0 ? sio::IoError : static_cast<int>(n);
}

int QtSerialLibrary::sio_write(int port, const char* buf, int len) {
  int r = sio::Ok;
  line::ByteLine* l = Find(port, &r);
  if (!l) return r;
  // A null buffer is accepted with length 0, which returns 0 without touching the line.
  if (len < 0 || (!buf && len > 0)) return sio::BadParameter;
  if (len == 0) return 0;
  // Find succeeded, so sio_open has passed this number through ValidNumber and the index is in
  // range.
  const std::int64_t n = l->Write(buf, len, writeTimeouts_[static_cast<std::size_t>(port)]);
  return n < 0 ? sio::IoError : static_cast<int>(n);
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, std::int32_t* ms) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  if (!ms) return sio::BadParameter;
  *ms = writeTimeouts_[static_cast<std::size_t>(port)];
  return sio::Ok;
}

// Needs no open line; the next sio_write on this number uses the new value.
int QtSerialLibrary::sio_SetWriteTimeouts(int port, std::int32_t ms) {
  if (!ValidNumber(port)) return sio::NoSuchPort;
  if (ms < 0) return sio::BadParameter;
  writeTimeouts_[static_cast<std::size_t>(port)] = ms;
  return sio::Ok;
}

QString QtSerialLibrary::PortDescription(int port) const { return ports_.Description(port); }

bool QtSerialLibrary::IsNetworkPort(int port) const {
  // Asks the table, not the open line, so it also answers for a closed port.
  return ValidNumber(port) && line::IsNetworkName(ports_.DevicePath(port));
}

SerialLibrary::Pace QtSerialLibrary::LinePace(int port) const {
  // Goes by open_ alone, so a hung-up line is still asked for its own values; with no line the
  // base class answers.
  const auto it = open_.find(port);
  if (it == open_.end()) return SerialLibrary::LinePace(port);
  return {it->second->IsNetwork(), it->second->FarLineBaud(), it->second->ReceiveLatencyMs(),
          it->second->TellsArrival()};
}
