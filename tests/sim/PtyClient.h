#pragma once

// Plain clients for end-to-end tests: a termios master that opens the
// simulator's port and sets the line, and a TCP client on 127.0.0.1. Both
// write frames and read what comes back within a bound.

#include "sim/Frames.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Long enough for a loaded machine; an answer that comes returns at once.
inline constexpr int kAnswerWithinMs = 10000;

struct LineSetup {
  speed_t speed = B9600;
  char parity = 'N';  // N, O or E
  int stopBits = 1;
};

class FdClient {
 public:
  FdClient() = default;
  FdClient(const FdClient&) = delete;
  FdClient& operator=(const FdClient&) = delete;
  ~FdClient() { Close(); }

  // Takes over a descriptor opened elsewhere (closed with the client).
  void Adopt(int fd) {
    Close();
    fd_ = fd;
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int Fd() const { return fd_; }

  bool Send(const sim::Bytes& frame) {
    return ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }

  // What arrives until `count` bytes are in or `ms` have passed.
  sim::Bytes Receive(std::size_t count, int ms = kAnswerWithinMs) {
    sim::Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      if (n == 0) break;  // end of stream
    }
    return got;
  }

 protected:
  int fd_ = -1;
};

class PtyClient : public FdClient {
 public:
  bool Open(const std::string& path, const LineSetup& line) {
    Close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return fd_ >= 0 && Set(line);
  }

  bool Set(const LineSetup& line) {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    if (line.parity != 'N') t.c_cflag |= PARENB;
    if (line.parity == 'O') t.c_cflag |= PARODD;
    if (line.stopBits == 2) t.c_cflag |= CSTOPB;
    ::cfsetispeed(&t, line.speed);
    ::cfsetospeed(&t, line.speed);
    if (::tcsetattr(fd_, TCSANOW, &t) == 0) return true;
    // The pty driver drops PARENB; when nothing else changed, glibc calls that EINVAL.
    // What the simulator can see must still be in place.
    termios now{};
    return errno == EINVAL && line.parity != 'N' && ::tcgetattr(fd_, &now) == 0 && ::cfgetospeed(&now) == line.speed &&
           (now.c_cflag & (PARODD | CSTOPB)) == (t.c_cflag & (PARODD | CSTOPB));
  }
};

class TcpClient : public FdClient {
 public:
  bool Connect(int port) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }

  // True when the other side closes the connection within `ms`.
  bool ClosedByPeer(int ms = kAnswerWithinMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    std::uint8_t byte;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
  }
};

// Polls `done` until it holds or `ms` pass; for end-to-end waits only.
inline bool WaitUntil(const std::function<bool()>& done, int ms = kAnswerWithinMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline sim::Bytes HexFrame(const std::string& text) {
  sim::Bytes frame;
  for (std::size_t i = 0; i < text.size(); i += 3)
    frame.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  sim::AppendCrc(frame);
  return frame;
}

inline sim::Bytes HexBytes(const std::string& text) {
  sim::Bytes bytes = HexFrame(text);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

// Writes `total` bytes that no request starts with (0x30.. is no function
// code) into `fd` as fast as the reader takes them, or until `stop` is set;
// `progress` counts them as they go.
inline std::size_t Flood(int fd, std::size_t total, const std::atomic<bool>* stop = nullptr,
                         std::atomic<std::size_t>* progress = nullptr) {
  std::uint8_t chunk[4096];
  for (std::size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<std::uint8_t>(0x30 + i % 7);
  std::size_t written = 0;
  while (written < total && !(stop && *stop)) {
    const ssize_t n = ::write(fd, chunk, std::min(sizeof chunk, total - written));
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      if (progress) *progress = written;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      break;  // the other side is gone
    }
  }
  return written;
}
