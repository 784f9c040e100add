/*
 * Imitates a serial port library for tests, driven by a virtual clock. ports_ holds what a test
 * scripts for a port number, and state_ holds what calls and events have made of it. Arrivals,
 * unplugs and replugs are clock callbacks that change these maps when their time comes. Settings,
 * reads and writes need an open port; closing clears the input, the hang-up mark and the arrival
 * callback but keeps the line settings and write timeout. The sio_ calls other than sio_read are
 * logged with their results.
 */
#include "serial/FakeSerialLibrary.h"

#include "serial/Global.h"

#include <algorithm>

FakeSerialLibrary::PortScript& FakeSerialLibrary::AddPort(int port, int openResult) {
  // Adding a known port again changes only its open result. The returned reference stays valid as
  // more ports are added, because std::map does not move its elements.
  PortScript& s = ports_[port];
  s.openResult = openResult;
  return s;
}

void FakeSerialLibrary::Arrive(int port, std::uint64_t at, ByteArray bytes) {
  // Whether the port is open is decided when the callback runs, not when it is scheduled. The
  // callback captures this, so the object must still exist then.
  clock_.At(at, [this, port, bytes = std::move(bytes)] {
    PortState& st = state_[port];
    if (!st.open) return;
    st.input.insert(st.input.end(), bytes.begin(), bytes.end());
    // Told after the bytes are stored, so the callback can read them at once.
    if (st.arrived) st.arrived();
  });
}

void FakeSerialLibrary::SetArrival(int port, std::function<void()> arrived) {
  auto it = state_.find(port);
  // Ignored for a port that is not open. Since sio_close drops the callback, it must be set again
  // after each open.
  if (it != state_.end() && it->second.open) it->second.arrived = std::move(arrived);
}

bool FakeSerialLibrary::TellsArrival(int port) const {
  auto it = state_.find(port);
  return it != state_.end() && static_cast<bool>(it->second.arrived);
}

void FakeSerialLibrary::Unplug(int port, std::uint64_t at) {
  clock_.At(at, [this, port] {
    ports_[port].openResult = sio::NoSuchPort;
    PortState& st = state_[port];
    st.input.clear();
    if (st.open) st.hungUp = true;
  });
}

void FakeSerialLibrary::Plug(int port, std::uint64_t at) {
  // The hang-up mark stays: a port held open across the unplug keeps failing until it is closed
  // and opened again.
  clock_.At(at, [this, port] { ports_[port].openResult = sio::Ok; });
}

bool FakeSerialLibrary::IsOpen(int port) const {
  auto it = state_.find(port);
  return it != state_.end() && it->second.open;
}

std::size_t FakeSerialLibrary::Pending(int port) const {
  auto it = state_.find(port);
  return it == state_.end() ? 0 : it->second.input.size();
}

QStringList FakeSerialLibrary::CallsOf(const QString& prefix) const {
  QStringList out;
  for (const QString& c : calls)
    if (c.startsWith(prefix)) out << c;
  return out;
}

int FakeSerialLibrary::Record(const QString& call, int result) {
  calls << QStringLiteral("%1=%2").arg(call).arg(result);
  return result;
}

int FakeSerialLibrary::sio_open(int port) {
  auto it = ports_.find(port);
  int r = it == ports_.end() ? sio::NoSuchPort : it->second.openResult;
  if (r == sio::Ok && state_[port].open) r = sio::PortBusy;
  // Each slice asks the interrupt once, and the first yes ends the loop: with 3 slices and a yes
  // at the second, the third is not asked. The loop itself does not advance the virtual clock.
  for (int slice = 0; it != ports_.end() && slice < it->second.connectSlices && r == sio::Ok; ++slice)
    if (openInterrupt_ && openInterrupt_()) r = sio::IoError;
  if (r == sio::Ok) {
    state_[port].open = true;
    state_[port].input.clear();
  }
  return Record(QStringLiteral("sio_open(%1)").arg(port), r);
}

int FakeSerialLibrary::sio_close(int port) {
  auto it = state_.find(port);
  const bool wasOpen = it != state_.end() && it->second.open;
  if (wasOpen) {
    it->second.open = false;
    it->second.hungUp = false;
    it->second.input.clear();
    it->second.arrived = nullptr;
  }
  return Record(QStringLiteral("sio_close(%1)").arg(port), wasOpen ? sio::Ok : sio::NotOpen);
}

int FakeSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
  int r = IsOpen(port) ? ports_[port].ioctlResult : sio::NotOpen;
  // Only accepted settings are stored, so after a refusal BaudCode and Mode still give the former
  // ones.
  if (r == sio::Ok) {
    state_[port].baudCode = baudCode;
    state_[port].mode = mode;
  }
  return Record(QStringLiteral("sio_ioctl(%1,%2,%3)").arg(port).arg(baudCode).arg(mode), r);
}

int FakeSerialLibrary::sio_flowctrl(int port, int mode) {
  return Record(QStringLiteral("sio_flowctrl(%1,%2)").arg(port).arg(mode),
                IsOpen(port) ? ports_[port].flowctrlResult : sio::NotOpen);
}

int FakeSerialLibrary::sio_DTR(int port, int mode) {
  return Record(QStringLiteral("sio_DTR(%1,%2)").arg(port).arg(mode),
                IsOpen(port) ? ports_[port].dtrResult : sio::NotOpen);
}

int FakeSerialLibrary::sio_RTS(int port, int mode) {
  return Record(QStringLiteral("sio_RTS(%1,%2)").arg(port).arg(mode),
                IsOpen(port) ? ports_[port].rtsResult : sio::NotOpen);
}

int FakeSerialLibrary::sio_getbaud(int port) {
  int r = sio::NotOpen;
  // A nonzero baudReport wins, which lets a script report a rate other than the one set.
  if (IsOpen(port)) r = ports_[port].baudReport != 0 ? ports_[port].baudReport : CodeToBaud(state_[port].baudCode);
  return Record(QStringLiteral("sio_getbaud(%1)").arg(port), r);
}

int FakeSerialLibrary::sio_read(int port, char* buf, int len) {
  if (!IsOpen(port)) return sio::NotOpen;  // not recorded: it runs every 50 ms
  if (state_[port].hungUp) return sio::IoError;
  std::deque<std::uint8_t>& in = state_[port].input;
  // With 8 bytes waiting and len 5, 5 are handed out and 3 stay for the next read; an empty input
  // gives 0.
  const int n = std::min<int>(len, static_cast<int>(in.size()));
  std::copy_n(in.begin(), n, buf);
  in.erase(in.begin(), in.begin() + n);
  return n;
}

int FakeSerialLibrary::sio_write(int port, const char* buf, int len) {
  if (!IsOpen(port)) return Record(QStringLiteral("sio_write(%1,%2)").arg(port).arg(len), sio::NotOpen);
  if (state_[port].hungUp) return Record(QStringLiteral("sio_write(%1,%2)").arg(port).arg(len), sio::IoError);
  ByteArray bytes(reinterpret_cast<const std::uint8_t*>(buf), reinterpret_cast<const std::uint8_t*>(buf) + len);
  // The timeout is stored with the write because a later sio_SetWriteTimeouts may change it.
  writes.push_back(Write{port, bytes, state_[port].writeTimeout});
  Record(QStringLiteral("sio_write(%1,%2)").arg(port).arg(len), len);
  // Comes after the log entry, so calls made by the script's reply are listed after this write.
  if (onWrite) onWrite(port, bytes);
  return len;
}

int FakeSerialLibrary::sio_GetWriteTimeouts(int port, std::int32_t* ms) {
  // Needs no open port; one whose timeout was never set reports 0.
  if (ms) *ms = state_[port].writeTimeout;
  return Record(QStringLiteral("sio_GetWriteTimeouts(%1)").arg(port), sio::Ok);
}

int FakeSerialLibrary::sio_SetWriteTimeouts(int port, std::int32_t ms) {
  state_[port].writeTimeout = ms;
  timeoutsSet.push_back(ms);
  return Record(QStringLiteral("sio_SetWriteTimeouts(%1,%2)").arg(port).arg(ms), sio::Ok);
}

bool FakeSerialLibrary::IsPinnedPort(int port) const {
  auto it = ports_.find(port);
  return it != ports_.end() && it->second.pinned;
}

bool FakeSerialLibrary::IsNetworkPort(int port) const {
  auto it = ports_.find(port);
  return it != ports_.end() && it->second.network;
}

QString FakeSerialLibrary::PortDescription(int port) const {
  auto it = ports_.find(port);
  if (it == ports_.end()) return QString();
  return it->second.description.isEmpty() ? QStringLiteral("/dev/fake%1").arg(port) : it->second.description;
}

int FakeSerialLibrary::BaudCode(int port) const {
  auto it = state_.find(port);
  // -1 means that no state exists for the port yet. State outlives a close, so the last accepted
  // code can still be asked for.
  return it == state_.end() ? -1 : it->second.baudCode;
}

int FakeSerialLibrary::Mode(int port) const {
  auto it = state_.find(port);
  return it == state_.end() ? -1 : it->second.mode;
}

SerialLibrary::Pace FakeSerialLibrary::LinePace(int port) const {
  const auto it = ports_.find(port);
  if (it == ports_.end()) return {};
  return {it->second.network, it->second.farBaud, it->second.receiveLatencyMs, it->second.tellsArrival};
}
