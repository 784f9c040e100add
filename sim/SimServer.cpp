#include "sim/SimServer.h"

#include "sim/LineTermios.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace sim {

namespace {

// A frame ends after 3.5 characters of silence, but never sooner than this:
// the other side's writes reach a pty at the scheduler's pace, not the line's.
constexpr double kMinFrameGapMs = 5.0;
// How often to look again while nobody has the pty's slave side open.
constexpr int kIdlePollMs = 10;

using SteadyTime = std::chrono::steady_clock::time_point;

double ByteMs(const CommSettings& line) { return line.BitsPerByte() * 1000.0 / std::max(line.Baud(), 1u); }

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

SimServer::SimServer(SimOptions options, Clock clock)
    : options_(std::move(options)), module_(options_.module, std::move(clock)), noise_(options_.noiseSeed) {}

SimServer::~SimServer() { Stop(); }

std::string SimServer::Start() {
  if (Running()) return Path();
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    Fail(SystemError("openpty"));
    return {};
  }
  char name[256] = {};
  const bool named = ::ttyname_r(slave, name, sizeof name) == 0;
  CommSettings line;
  {
    std::lock_guard lock(mutex_);
    line = module_.ConfiguredComm();
  }
  // Raw from the start: with the default echo the slave side would hand every reply back to us.
  const bool configured = ConfigureLine(slave, line);
  // The slave side stays closed until the tool opens it, as a real port would be.
  ::close(slave);
  if (!named || !configured || !SetNonBlocking(master)) {
    Fail(!named ? SystemError("ttyname") : !configured ? SystemError("pty settings") : SystemError("fcntl"));
    ::close(master);
    return {};
  }
  return Begin(master, true, name) ? Path() : std::string{};
}

bool SimServer::StartOnDevice(const std::string& path) {
  if (Running()) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(SystemError(path.c_str()));
    return false;
  }
  CommSettings line;
  {
    std::lock_guard lock(mutex_);
    line = module_.ConfiguredComm();
  }
  if (!ConfigureLine(fd, line)) {
    Fail(SystemError((path + ": line settings").c_str()));
    ::close(fd);
    return false;
  }
  ::tcflush(fd, TCIOFLUSH);
  return Begin(fd, false, path);
}

bool SimServer::Begin(int fd, bool pty, const std::string& path) {
  if (!responder_.Ok()) {
    Fail(responder_.Error());
    ::close(fd);
    return false;
  }
  int wake[2];
  if (::pipe(wake) != 0 || !SetNonBlocking(wake[0]) || !SetNonBlocking(wake[1])) {
    Fail(SystemError("pipe"));
    ::close(fd);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    module_.Restart();  // power-up
    path_ = path;
    error_.clear();
  }
  fd_ = fd;
  pty_ = pty;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void SimServer::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
  thread_.join();
  ::close(fd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  fd_ = wakeRead_ = wakeWrite_ = -1;
}

std::string SimServer::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

std::string SimServer::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void SimServer::Fail(std::string error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

CommSettings SimServer::ActiveComm() const {
  std::lock_guard lock(mutex_);
  return module_.ActiveComm();
}

CommSettings SimServer::ConfiguredComm() const {
  std::lock_guard lock(mutex_);
  return module_.ConfiguredComm();
}

std::optional<std::uint16_t> SimServer::Register(std::uint16_t address) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> values;
  if (module_.Read(address, 1, values) != Exception::None) return std::nullopt;
  return values.front();
}

void SimServer::SetTemperature(int ch, double celsius) {
  std::lock_guard lock(mutex_);
  module_.SetTemperature(ch, celsius);
}

ServerStats SimServer::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void SimServer::Notify(Exchange::Kind kind, Bytes bytes, std::string note) {
  if (!listener_) return;
  listener_(Exchange{std::chrono::system_clock::now(), kind, std::move(bytes), std::move(note)});
}

bool SimServer::Pause(int ms) {
  if (ms > 0) {
    pollfd wake{wakeRead_, POLLIN, 0};
    ::poll(&wake, 1, ms);
  }
  return !stop_;
}

bool SimServer::PeerClosed() const {
  if (!pty_) return false;
  pollfd line{fd_, POLLOUT, 0};
  return ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
}

void SimServer::WriteAll(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !stop_) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd line{fd_, POLLOUT, 0};
      ::poll(&line, 1, kIdlePollMs);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

bool SimServer::Spoil() {
  std::lock_guard lock(mutex_);
  const unsigned nth = options_.noiseEveryNth;
  bool spoil = nth != 0 && (stats_.replies + 1) % nth == 0;
  if (options_.noiseProbability > 0.0) {
    const double draw = static_cast<double>(noise_()) / (static_cast<double>(std::mt19937::max()) + 1.0);
    spoil = spoil || draw < options_.noiseProbability;
  }
  return spoil;
}

void SimServer::Run() {
  Bytes pending;
  SteadyTime lastByte;
  const auto quietMs = [&lastByte] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - lastByte).count();
  };
  const auto frameGapMs = [this] { return std::max(kMinFrameGapMs, 3.5 * ByteMs(ActiveComm())); };
  while (!stop_) {
    if (!pending.empty() && quietMs() >= frameGapMs()) {
      HandleFrame(std::exchange(pending, {}));
      continue;
    }
    const int timeout = pending.empty() ? -1 : static_cast<int>(std::ceil(frameGapMs() - quietMs()));
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      Fail(SystemError("poll"));
      return;
    }
    if (fds[1].revents != 0) {
      char drain[16];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
      continue;
    }
    if (fds[0].revents == 0) continue;
    bool got = false;
    std::uint8_t buffer[512];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      pending.insert(pending.end(), buffer, buffer + n);
      got = true;
    }
    if (got) {
      lastByte = std::chrono::steady_clock::now();
      continue;
    }
    // Ready without data: nobody has the slave side open (or the device is gone); look again soon.
    if (!Pause(kIdlePollMs)) return;
  }
}

void SimServer::HandleFrame(const Bytes& frame) {
  CommSettings line;
  {
    std::lock_guard lock(mutex_);
    ++stats_.frames;
    line = module_.ActiveComm();
  }
  Notify(Exchange::Kind::Request, frame, {});

  if (pty_) {
    LineView view;
    std::string why;
    if (!ReadLine(fd_, view) || !LineMatches(view, line, why)) {
      {
        std::lock_guard lock(mutex_);
        ++stats_.lineMismatches;
      }
      Notify(Exchange::Kind::Ignored, {}, why.empty() ? std::string("line settings unreadable") : why);
      return;
    }
  }

  Response response;
  {
    std::lock_guard lock(mutex_);
    response = responder_.Respond(module_, frame);
    if (!response.answered) ++stats_.notAnswered;
  }
  if (!response.answered) {
    Notify(Exchange::Kind::Ignored, {}, response.note);
    return;
  }

  double waitMs = options_.replyDelayMs;
  if (options_.emulateLineTime) waitMs += (frame.size() + response.reply.size()) * ByteMs(line);
  if (!Pause(static_cast<int>(std::lround(waitMs)))) return;

  std::string note = response.note;
  const bool spoil = Spoil();
  if (spoil) {
    response.reply.back() ^= 0xFF;
    note += note.empty() ? "spoilt CRC" : ", spoilt CRC";
  }
  {
    // Counted before it leaves: a client that has read the reply reads a count that includes it.
    std::lock_guard lock(mutex_);
    ++stats_.replies;
    if (spoil) ++stats_.spoilt;
  }
  if (PeerClosed()) {
    note += note.empty() ? "port closed, reply lost" : ", port closed, reply lost";
  } else {
    WriteAll(response.reply);
    // The reply must leave at the old settings before a restart changes them.
    if (!pty_) ::tcdrain(fd_);
  }
  Notify(Exchange::Kind::Reply, response.reply, note);

  if (response.effect != Effect::None) {
    CommSettings now;
    {
      std::lock_guard lock(mutex_);
      module_.Apply(response.effect);
      now = module_.ActiveComm();
    }
    if (!pty_) ConfigureLine(fd_, now);
    Notify(Exchange::Kind::Event, {},
           std::string(response.effect == Effect::ResetComm ? "reset" : "restart") + ": now " + now.LineText() +
               ", address " + std::to_string(now.address));
  }
}

}  // namespace sim
