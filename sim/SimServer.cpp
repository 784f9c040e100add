#include "sim/SimServer.h"

#include "sim/LineTermios.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sim {

namespace {

using namespace std::chrono_literals;

// A frame of unknown length ends after 3.5 characters of silence, but never
// sooner than this: the other side's writes reach a pty (or a socket) at the
// scheduler's pace, not the line's.
constexpr Duration kMinFrameGap = 5ms;
// While nobody has the pty open, the open itself wakes the thread; this bounds
// the wait should that notice never come (a device that is gone, no inotify).
constexpr Duration kPeerAwayBound = 1s;
// Without inotify the open is noticed only by looking again.
constexpr Duration kPeerAwayRecheck = 10ms;
// Bytes taken per wake-up, so that a flood cannot keep the thread from Stop().
constexpr std::size_t kReadChunk = 4096;
constexpr int kReadsPerWake = 16;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// The silence a module keeps before it answers: 3.5 characters, fixed at
// 1.75 ms above 19200 bit/s, where the Modbus line rules stop scaling it.
Duration AnswerSilence(const CommSettings& line) {
  return line.Baud() > 19200 ? Duration(1'750'000) : ByteTime(line) * 7 / 2;
}

Duration FrameSilence(const CommSettings& line) { return std::max<Duration>(kMinFrameGap, ByteTime(line) * 7 / 2); }

// poll() with a time-out in nanoseconds (none: wait for ever).
int PollFor(pollfd* fds, nfds_t count, std::optional<Duration> timeout) {
  if (timeout && *timeout < Duration::zero()) timeout = Duration::zero();
#ifdef __linux__
  timespec ts{};
  if (timeout) {
    ts.tv_sec = static_cast<time_t>(timeout->count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(timeout->count() % 1'000'000'000);
  }
  return ::ppoll(fds, count, timeout ? &ts : nullptr, nullptr);
#else
  const int ms = timeout ? static_cast<int>((timeout->count() + 999'999) / 1'000'000) : -1;
  return ::poll(fds, count, ms);
#endif
}

std::string AddressText(const sockaddr* address) {
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  const socklen_t size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::getnameinfo(address, size, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  const bool v6 = std::strchr(host, ':') != nullptr;
  return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + port;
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
#ifdef __linux__
  // Watched before serving starts, so that no opening can slip between a look and the wait.
  openWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (openWatch_ >= 0 && ::inotify_add_watch(openWatch_, name, IN_OPEN) < 0) {
    ::close(openWatch_);
    openWatch_ = -1;
  }
#endif
  return Begin(master, LineKind::Pty, name) ? Path() : std::string{};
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
  return Begin(fd, LineKind::Device, path);
}

bool SimServer::StartTcp(const std::string& host, std::uint16_t port, bool modbusTcp) {
  if (Running()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int e = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); e != 0) {
    Fail(host + ": " + ::gai_strerror(e));
    return false;
  }
  int fd = -1;
  std::string error = host + ": no address";
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    // A restarted simulator gets its port back while the last connection lingers.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
      error = SystemError((host + ":" + service).c_str());
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    Fail(error);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  listen_ = fd;
  const std::string url =
      std::string(modbusTcp ? "modbus-tcp://" : "tcp://") + AddressText(reinterpret_cast<sockaddr*>(&bound));
  return Begin(-1, modbusTcp ? LineKind::ModbusTcp : LineKind::RtuTcp, url);
}

bool SimServer::Begin(int fd, LineKind kind, const std::string& path) {
  const auto abandon = [&](std::string error) {
    Fail(std::move(error));
    for (int* owned : {&fd, &listen_, &openWatch_}) {
      if (*owned >= 0) ::close(*owned);
      *owned = -1;
    }
    return false;
  };
  if (!responder_.Ok()) return abandon(responder_.Error());
  int wake[2];
  if (::pipe(wake) != 0) return abandon(SystemError("pipe"));
  if (!SetNonBlocking(wake[0]) || !SetNonBlocking(wake[1])) {
    ::close(wake[0]);
    ::close(wake[1]);
    return abandon(SystemError("pipe"));
  }
  {
    std::lock_guard lock(mutex_);
    module_.Restart();  // power-up
    path_ = path;
    error_.clear();
  }
  fd_ = fd;
  kind_ = kind;
  peerAway_ = fd < 0;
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
  for (int* owned : {&fd_, &listen_, &openWatch_, &wakeRead_, &wakeWrite_}) {
    if (*owned >= 0) ::close(*owned);
    *owned = -1;
  }
  client_.clear();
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

void SimServer::Count(unsigned ServerStats::*field) {
  std::lock_guard lock(mutex_);
  ++(stats_.*field);
}

void SimServer::Notify(Exchange::Kind kind, Bytes bytes, std::string note) {
  if (!listener_) return;
  listener_(Exchange{std::chrono::system_clock::now(), kind, std::move(bytes), std::move(note)});
}

bool SimServer::PauseUntil(SteadyTime until) {
  for (;;) {
    if (stop_) return false;
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) return true;
    // Only Stop() writes to the wake pipe.
    pollfd wake{wakeRead_, POLLIN, 0};
    if (PollFor(&wake, 1, left) > 0) return false;
  }
}

bool SimServer::PeerClosed() const {
  if (kind_ != LineKind::Pty) return fd_ < 0;
  pollfd line{fd_, POLLOUT, 0};
  return ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
}

bool SimServer::WriteAll(const Bytes& bytes) {
  const bool socket = kind_ == LineKind::RtuTcp || kind_ == LineKind::ModbusTcp;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop_) return false;
    const std::uint8_t* from = bytes.data() + done;
    const std::size_t left = bytes.size() - done;
    // A socket whose client has gone must not end the program with SIGPIPE.
    const ssize_t n = socket ? ::send(fd_, from, left, MSG_NOSIGNAL) : ::write(fd_, from, left);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
      if (PollFor(fds, 2, std::nullopt) < 0 && errno != EINTR) return false;
      if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) return false;
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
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
#ifdef __linux__
  // A reply is due at a point in microseconds; the default slack of 50 us is a third of a byte at 115200.
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
  RtuFramer framer(FrameSilence(ActiveComm()));
  MbapReader mbap;
  std::optional<SteadyTime> recheck;
  while (!stop_) {
    if (auto received = framer.Next()) {
      Serve(*received);
      continue;
    }
    if (Adu adu; mbap.Next(adu)) {
      Received timing;
      timing.first = timing.last = std::chrono::steady_clock::now();
      HandleFrame(adu.bytes, RtuOfAdu(adu), timing, adu.transaction);
      continue;
    }
    if (!mbap.Broken().empty()) {
      DropClient(mbap.Broken());
      mbap.Reset();
      continue;
    }

    // What to wait for: Stop(), the line while someone is there, a newcomer, a frame's silence.
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {wakeRead_, POLLIN, 0};
    const int lineAt = fd_ >= 0 && !peerAway_ ? static_cast<int>(count) : -1;
    if (lineAt >= 0) fds[count++] = {fd_, POLLIN, 0};
    int comerAt = -1;
    if (listen_ >= 0) {
      comerAt = static_cast<int>(count);
      fds[count++] = {listen_, POLLIN, 0};
    } else if (peerAway_ && openWatch_ >= 0) {
      comerAt = static_cast<int>(count);
      fds[count++] = {openWatch_, POLLIN, 0};
    }
    // A restart may have changed the rate.
    framer.SetSilence(FrameSilence(ActiveComm()));
    const SteadyTime now = std::chrono::steady_clock::now();
    std::optional<SteadyTime> until = framer.Deadline();
    if (peerAway_ && listen_ < 0) {
      const bool watched = openWatch_ >= 0 || kind_ == LineKind::Device;
      if (!recheck) recheck = now + (watched ? kPeerAwayBound : kPeerAwayRecheck);
      until = until ? std::min(*until, *recheck) : *recheck;
    }
    std::optional<Duration> timeout;
    if (until) timeout = *until - now;

    if (PollFor(fds, count, timeout) < 0) {
      if (errno == EINTR) continue;
      Fail(SystemError("poll"));
      return;
    }
    if (fds[0].revents != 0) continue;  // Stop()
    const SteadyTime after = std::chrono::steady_clock::now();
    // The line first: a client that closed just before the next one connected has gone by then.
    if (lineAt >= 0 && fds[lineAt].revents != 0 && !ReadSome(framer, mbap)) {
      if (kind_ == LineKind::RtuTcp || kind_ == LineKind::ModbusTcp) {
        DropClient("gone");
        framer.Reset();
        mbap.Reset();
      } else {
        peerAway_ = true;
      }
    }
    if (comerAt >= 0 && fds[comerAt].revents != 0) {
      if (listen_ >= 0) {
        Accept(framer, mbap);
      } else {
        char events[4096];
        while (::read(openWatch_, events, sizeof events) > 0) {
        }
        peerAway_ = false;
        recheck.reset();
      }
    }
    if (recheck && after >= *recheck) {
      // Look at the line again: it is polled once more, and hangs up at once if still nobody is there.
      peerAway_ = false;
      recheck.reset();
    }
    framer.Tick(std::chrono::steady_clock::now());
  }
}

// Takes what has arrived, a bounded amount per call. False when the other side
// has gone (pty: nobody has the slave side open; socket: closed; device: gone).
bool SimServer::ReadSome(RtuFramer& framer, MbapReader& mbap) {
  std::uint8_t buffer[kReadChunk];
  for (int i = 0; i < kReadsPerWake && !stop_; ++i) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (kind_ == LineKind::ModbusTcp)
        mbap.Push(buffer, static_cast<std::size_t>(n));
      else
        framer.Push(buffer, static_cast<std::size_t>(n), now);
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    return false;  // 0 (end of stream) or an error such as EIO (pty hung up)
  }
  return true;
}

void SimServer::Accept(RtuFramer& framer, MbapReader& mbap) {
  sockaddr_storage from{};
  socklen_t size = sizeof from;
  const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  const std::string who = AddressText(reinterpret_cast<sockaddr*>(&from));
  if (fd_ >= 0) {
    // Its close may still be on its way behind what it sent last.
    std::uint8_t byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      DropClient("gone");
      framer.Reset();
      mbap.Reset();
    }
  }
  if (fd_ >= 0) {
    // One line, one master: a second client would interleave its requests with the first's.
    ::close(fd);
    Notify(Exchange::Kind::Event, {}, "client " + who + " refused: " + client_ + " is connected");
    return;
  }
  const int on = 1;
  // A reply is one small write that must leave at once.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A client that vanished without closing frees the line in a minute or so.
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPIDLE
  const int idle = 30, interval = 10, probes = 3;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
  fd_ = fd;
  client_ = who;
  peerAway_ = false;
  framer.Reset();
  mbap.Reset();
  Count(&ServerStats::clients);
  Notify(Exchange::Kind::Event, {}, "client " + who + " connected");
}

void SimServer::DropClient(const std::string& why) {
  if (fd_ < 0 || listen_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  peerAway_ = true;
  Notify(Exchange::Kind::Event, {}, "client " + client_ + " " + why);
  client_.clear();
}

void SimServer::Serve(const Received& received) {
  if (received.frame.empty()) {
    {
      std::lock_guard lock(mutex_);
      ++stats_.garbageRuns;
      stats_.garbageBytes += received.dropped;
    }
    Notify(Exchange::Kind::Ignored, {},
           "garbage: " + std::to_string(received.dropped) + " bytes without a pause, longer than any request");
    return;
  }
  HandleFrame(received.frame, received.frame, received, std::nullopt);
}

void SimServer::HandleFrame(const Bytes& logged, const Bytes& frame, const Received& timing,
                            std::optional<std::uint16_t> transaction) {
  CommSettings line;
  {
    std::lock_guard lock(mutex_);
    ++stats_.frames;
    line = module_.ActiveComm();
  }
  Notify(Exchange::Kind::Request, logged, {});

  if (kind_ == LineKind::Pty) {
    LineView view;
    std::string why;
    if (!ReadLine(fd_, view) || !LineMatches(view, line, why)) {
      Count(&ServerStats::lineMismatches);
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

  // A real line: the request's bytes, the module's silence that ends it, then the reply's bytes.
  // A device spends the bytes' time itself; a pty or a socket delivers them at once.
  SteadyTime release = std::chrono::steady_clock::now();
  if (options_.emulateLineTime) {
    const Duration byte = ByteTime(line);
    const Duration silence = AnswerSilence(line);
    release = kind_ == LineKind::Device
                  ? timing.last + silence
                  : timing.first + byte * static_cast<std::int64_t>(frame.size() + response.reply.size()) + silence;
  }
  release += std::chrono::milliseconds(options_.replyDelayMs);
  if (!PauseUntil(release)) return;

  std::string note = response.note;
  const auto addNote = [&note](const char* text) { note += note.empty() ? text : std::string(", ") + text; };
  const bool spoil = Spoil();
  if (spoil) {
    response.reply.back() ^= 0xFF;
    addNote("spoilt CRC");
  }
  Bytes sent = response.reply;
  if (transaction) {
    sent = AduOfRtu(*transaction, response.reply);
    // Modbus TCP carries no CRC: a gateway drops a reply whose CRC fails on its line.
    if (spoil) sent.clear();
  }
  {
    // Counted before it leaves: a client that has read the reply reads a count that includes it.
    std::lock_guard lock(mutex_);
    ++stats_.replies;
    if (spoil) ++stats_.spoilt;
  }
  if (PeerClosed()) {
    addNote(kind_ == LineKind::Pty ? "port closed, reply lost" : "client gone, reply lost");
  } else if (sent.empty()) {
    addNote("not sent");
  } else if (!WriteAll(sent)) {
    addNote("write failed, reply lost");
  } else if (kind_ == LineKind::Device) {
    // The reply must leave at the old settings before a restart changes them.
    ::tcdrain(fd_);
  }
  Notify(Exchange::Kind::Reply, sent.empty() ? response.reply : sent, note);

  if (response.effect != Effect::None) {
    CommSettings now;
    {
      std::lock_guard lock(mutex_);
      module_.Apply(response.effect);
      now = module_.ActiveComm();
    }
    if (kind_ == LineKind::Device) ConfigureLine(fd_, now);
    Notify(Exchange::Kind::Event, {},
           std::string(response.effect == Effect::ResetComm ? "reset" : "restart") + ": now " + now.LineText() +
               ", address " + std::to_string(now.address));
  }
}

}  // namespace sim
