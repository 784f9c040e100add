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

std::vector<ModuleOptions> ModulesOf(const SimOptions& o) {
  std::vector<ModuleOptions> modules{o.module};
  modules.insert(modules.end(), o.more.begin(), o.more.end());
  return modules;
}

}  // namespace

SimServer::SimServer(SimOptions options, Clock clock)
    : options_(std::move(options)),
      bus_(ModulesOf(options_), options_.bench, std::move(clock)),
      noise_(options_.noiseSeed) {}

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
    line = bus_.Front().ConfiguredComm();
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
    line = bus_.Front().ConfiguredComm();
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
    bus_.PowerUp();
    path_ = path;
    error_.clear();
  }
  peers_.clear();
  if (fd >= 0) peers_.push_back(std::make_unique<Peer>(fd, FrameSilence(ActiveComm())));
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
  for (const auto& peer : peers_) ::close(peer->fd);
  peers_.clear();
  for (int* owned : {&listen_, &openWatch_, &wakeRead_, &wakeWrite_}) {
    if (*owned >= 0) ::close(*owned);
    *owned = -1;
  }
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
  return bus_.Front().ActiveComm();
}

CommSettings SimServer::ConfiguredComm() const {
  std::lock_guard lock(mutex_);
  return bus_.Front().ConfiguredComm();
}

std::optional<std::uint16_t> SimServer::Register(std::uint16_t address) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> values;
  if (bus_.Front().Read(address, 1, values) != Exception::None) return std::nullopt;
  return values.front();
}

void SimServer::SetTemperature(int ch, double celsius) {
  std::lock_guard lock(mutex_);
  bus_.Front().SetTemperature(ch, celsius);
}

std::size_t SimServer::ModuleCount() const {
  std::lock_guard lock(mutex_);
  return bus_.Count();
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

bool SimServer::PeerClosed(const Peer& peer) const {
  if (kind_ != LineKind::Pty) return peer.fd < 0 || !peer.drop.empty();
  pollfd line{peer.fd, POLLOUT, 0};
  return ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
}

bool SimServer::WritePaced(Peer& peer, const Bytes& bytes, SteadyTime first, Duration byte) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!PauseUntil(first + byte * static_cast<std::int64_t>(i))) return false;
    if (!WriteAll(peer, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                              bytes.begin() + static_cast<std::ptrdiff_t>(i + 1))))
      return false;
  }
  return true;
}

bool SimServer::WriteAll(Peer& peer, const Bytes& bytes) {
  if (Tcp()) {
    // Never waits: what the client does not take now waits for it, within bounds (see Run).
    if (peer.unread.empty()) peer.unreadSince = std::chrono::steady_clock::now();
    peer.unread.insert(peer.unread.end(), bytes.begin(), bytes.end());
    Flush(peer);
    if (peer.unread.size() > kMaxUnreadBytes)
      peer.drop = "dropped: " + std::to_string(peer.unread.size()) + " bytes of replies not read";
    return peer.drop.empty();
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop_) return false;
    const ssize_t n = ::write(peer.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[2] = {{peer.fd, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
      if (PollFor(fds, 2, std::nullopt) < 0 && errno != EINTR) return false;
      if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) return false;
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void SimServer::Flush(Peer& peer) {
  while (!peer.unread.empty() && peer.drop.empty()) {
    // A client that has gone must not end the program with SIGPIPE.
    const ssize_t n = ::send(peer.fd, peer.unread.data(), peer.unread.size(), MSG_NOSIGNAL);
    if (n > 0) {
      peer.unread.erase(peer.unread.begin(), peer.unread.begin() + n);
      peer.unreadSince = std::chrono::steady_clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) peer.drop = "gone";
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
#ifdef __linux__
  // A reply is due at a point in microseconds; the default slack of 50 us is a third of a byte at 115200.
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
  std::optional<SteadyTime> recheck;
  std::vector<pollfd> fds;
  while (!stop_) {
    BenchEvents();
    // One request of each peer in turn: they share the line.
    bool served = false;
    for (const auto& peer : peers_) served = ServeOne(*peer) || served;
    DropClients();
    if (served) continue;

    // What to wait for: Stop(), the line while someone is there, a newcomer, a frame's silence.
    fds.clear();
    fds.push_back({wakeRead_, POLLIN, 0});
    const bool linePolled = Tcp() || !peerAway_;
    if (linePolled) {
      for (const auto& peer : peers_)
        fds.push_back({peer->fd, static_cast<short>(POLLIN | (peer->unread.empty() ? 0 : POLLOUT)), 0});
    }
    int comerAt = -1;
    if (listen_ >= 0) {
      comerAt = static_cast<int>(fds.size());
      fds.push_back({listen_, POLLIN, 0});
    } else if (peerAway_ && openWatch_ >= 0) {
      comerAt = static_cast<int>(fds.size());
      fds.push_back({openWatch_, POLLIN, 0});
    }
    const SteadyTime now = std::chrono::steady_clock::now();
    std::optional<SteadyTime> until = BenchDeadline();
    const auto sooner = [&until](std::optional<SteadyTime> at) {
      if (at && (!until || *at < *until)) until = at;
    };
    // A restart may have changed the rate.
    const Duration silence = FrameSilence(ActiveComm());
    for (const auto& peer : peers_) {
      peer->framer.SetSilence(silence);
      sooner(peer->framer.Deadline());
      if (!peer->unread.empty()) sooner(peer->unreadSince + kMaxUnreadAge);
    }
    if (peerAway_ && !Tcp()) {
      const bool watched = openWatch_ >= 0 || kind_ == LineKind::Device;
      if (!recheck) recheck = now + (watched ? kPeerAwayBound : kPeerAwayRecheck);
      sooner(recheck);
    }
    std::optional<Duration> timeout;
    if (until) timeout = *until - now;

    if (PollFor(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      Fail(SystemError("poll"));
      return;
    }
    if (fds[0].revents != 0) continue;  // Stop()
    const SteadyTime after = std::chrono::steady_clock::now();
    // The line first: a client that closed just before the next one connected has gone by then.
    if (linePolled) {
      for (std::size_t i = 0; i < peers_.size(); ++i) {
        Peer& peer = *peers_[i];
        const short events = fds[1 + i].revents;
        if ((events & POLLOUT) != 0) Flush(peer);
        if ((events & ~POLLOUT) == 0 || ReadSome(peer)) continue;
        if (Tcp())
          peer.drop = "gone";
        else
          peerAway_ = true;
      }
    }
    DropClients();
    if (comerAt >= 0 && fds[comerAt].revents != 0) {
      if (listen_ >= 0) {
        Accept();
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
    const SteadyTime later = std::chrono::steady_clock::now();
    for (const auto& peer : peers_) {
      peer->framer.Tick(later);
      if (!peer->unread.empty() && later - peer->unreadSince >= kMaxUnreadAge && peer->drop.empty())
        peer->drop = "dropped: its replies not read for " + std::to_string(kMaxUnreadAge.count()) + " ms";
    }
    DropClients();
  }
}

bool SimServer::ServeOne(Peer& peer) {
  if (!peer.drop.empty()) return false;
  if (auto received = peer.framer.Next()) {
    Serve(peer, *received);
    return true;
  }
  if (Adu adu; peer.mbap.Next(adu)) {
    Received timing;
    timing.first = timing.last = std::chrono::steady_clock::now();
    HandleFrame(peer, adu.bytes, RtuOfAdu(adu), timing, adu.transaction);
    return true;
  }
  if (!peer.mbap.Broken().empty()) peer.drop = peer.mbap.Broken();
  return false;
}

void SimServer::BenchEvents() {
  std::vector<std::string> events;
  {
    std::lock_guard lock(mutex_);
    events = bus_.Update();
  }
  for (std::string& e : events) Notify(Exchange::Kind::Event, {}, std::move(e));
}

std::optional<SteadyTime> SimServer::BenchDeadline() {
  std::optional<std::int64_t> ms;
  {
    std::lock_guard lock(mutex_);
    ms = bus_.UntilNextChange();
  }
  if (!ms) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(*ms);
}

// Takes what has arrived, a bounded amount per call. False when the other side
// has gone (pty: nobody has the slave side open; socket: closed; device: gone).
bool SimServer::ReadSome(Peer& peer) {
  std::uint8_t buffer[kReadChunk];
  for (int i = 0; i < kReadsPerWake && !stop_; ++i) {
    const ssize_t n = ::read(peer.fd, buffer, sizeof buffer);
    if (n > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (options_.echo && !Tcp()) WriteAll(peer, Bytes(buffer, buffer + n));
      if (kind_ == LineKind::ModbusTcp)
        peer.mbap.Push(buffer, static_cast<std::size_t>(n));
      else
        peer.framer.Push(buffer, static_cast<std::size_t>(n), now);
      if (Tcp() && peer.framer.Ready() + peer.mbap.Ready() > kMaxWaitingRequests) {
        peer.drop = "dropped: more than " + std::to_string(kMaxWaitingRequests) +
                    " requests waiting, it does not wait for its answers";
        return true;
      }
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    return false;  // 0 (end of stream) or an error such as EIO (pty hung up)
  }
  return true;
}

void SimServer::Accept() {
  sockaddr_storage from{};
  socklen_t size = sizeof from;
  const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  const std::string who = AddressText(reinterpret_cast<sockaddr*>(&from));
  if (peers_.size() >= kMaxClients) {
    ::close(fd);
    Notify(Exchange::Kind::Event, {},
           "client " + who + " refused: " + std::to_string(peers_.size()) + " clients are connected");
    return;
  }
  const int on = 1;
  // A reply is one small write that must leave at once.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A client that vanished without closing frees its place in a minute or so.
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPIDLE
  const int idle = 30, interval = 10, probes = 3;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
  auto peer = std::make_unique<Peer>(fd, FrameSilence(ActiveComm()));
  peer->who = who;
  peers_.push_back(std::move(peer));
  Count(&ServerStats::clients);
  Notify(Exchange::Kind::Event, {}, "client " + who + " connected");
}

void SimServer::DropClients() {
  if (!Tcp()) return;
  for (auto it = peers_.begin(); it != peers_.end();) {
    if ((*it)->drop.empty()) {
      ++it;
      continue;
    }
    ::close((*it)->fd);
    if ((*it)->drop != "gone") Count(&ServerStats::dropped);
    Notify(Exchange::Kind::Event, {}, "client " + (*it)->who + " " + (*it)->drop);
    it = peers_.erase(it);
  }
}

void SimServer::Serve(Peer& peer, const Received& received) {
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
  HandleFrame(peer, received.frame, received.frame, received, std::nullopt);
}

void SimServer::HandleFrame(Peer& peer, const Bytes& logged, const Bytes& frame, const Received& timing,
                            std::optional<std::uint16_t> transaction) {
  CommSettings line;
  SimulatedModule* module = nullptr;
  bool several = false;
  {
    std::lock_guard lock(mutex_);
    ++stats_.frames;
    module = bus_.Addressed(frame.empty() ? 0 : frame.front());
    const std::vector<SimulatedModule*> on = bus_.OnLine();
    // Another station's request goes to the first module, which declines it as today.
    if (module == nullptr && !on.empty()) module = on.front();
    if (module != nullptr) line = module->ActiveComm();
    several = bus_.Count() > 1;
    if (module == nullptr) ++stats_.notAnswered;
  }
  Notify(Exchange::Kind::Request, logged, {});
  if (module == nullptr) {
    Notify(Exchange::Kind::Ignored, {}, "no module on the line");
    return;
  }
  if (const auto boot = booting_.find(module->HardwareId()); boot != booting_.end()) {
    if (std::chrono::steady_clock::now() < boot->second) {
      Count(&ServerStats::notAnswered);
      Notify(Exchange::Kind::Ignored, {}, "restarting");
      return;
    }
    booting_.erase(boot);
  }

  if (kind_ == LineKind::Pty) {
    LineView view;
    std::string why;
    if (!ReadLine(peer.fd, view) || !LineMatches(view, line, why)) {
      Count(&ServerStats::lineMismatches);
      Notify(Exchange::Kind::Ignored, {}, why.empty() ? std::string("line settings unreadable") : why);
      return;
    }
  }

  Response response;
  {
    std::lock_guard lock(mutex_);
    response = responder_.Respond(*module, frame);
    if (!response.answered) ++stats_.notAnswered;
  }
  if (!response.answered) {
    Notify(Exchange::Kind::Ignored, {}, response.note);
    return;
  }

  // A real line: the request's bytes, the module's silence that ends it, then the reply's bytes.
  // A device spends the bytes' time itself; a pty or a socket delivers them at once.
  SteadyTime release = std::chrono::steady_clock::now();
  const Duration byte = ByteTime(line);
  // Paced: a UART hands each byte over once its stop bit is in. Modbus TCP's
  // answer is one ADU, and a device's UART paces the bytes itself.
  const bool paced = options_.emulateLineTime && options_.delivery == SimOptions::Delivery::Paced &&
                     kind_ != LineKind::Device && !transaction;
  if (options_.emulateLineTime) {
    const Duration silence = AnswerSilence(line);
    const std::size_t until = frame.size() + (paced ? 1 : response.reply.size());
    release = kind_ == LineKind::Device ? timing.last + silence
                                        : timing.first + byte * static_cast<std::int64_t>(until) + silence;
  }
  release += std::chrono::milliseconds(options_.replyDelayMs);
  if (!paced && !PauseUntil(release)) return;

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
  if (PeerClosed(peer)) {
    addNote(kind_ == LineKind::Pty ? "port closed, reply lost" : "client gone, reply lost");
  } else if (sent.empty()) {
    addNote("not sent");
  } else if (!(paced ? WritePaced(peer, sent, release, byte) : WriteAll(peer, sent))) {
    addNote("write failed, reply lost");
  } else if (kind_ == LineKind::Device) {
    // The reply must leave at the old settings before a restart changes them.
    ::tcdrain(peer.fd);
  }
  Notify(Exchange::Kind::Reply, sent.empty() ? response.reply : sent, note);

  if (response.effect != Effect::None) {
    CommSettings now;
    std::uint16_t id = 0;
    {
      std::lock_guard lock(mutex_);
      module->Apply(response.effect);
      bus_.Applied(*module, response.effect);
      now = module->ActiveComm();
      id = module->HardwareId();
    }
    if (options_.restartMs > 0)
      booting_[id] = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.restartMs);
    if (kind_ == LineKind::Device) ConfigureLine(peer.fd, now);
    Notify(Exchange::Kind::Event, {},
           std::string(response.effect == Effect::ResetComm ? "reset" : "restart") + ": now " + now.LineText() +
               ", address " + std::to_string(now.address) + (several ? " (ID " + std::to_string(id) + ")" : ""));
  }
}

}  // namespace sim
