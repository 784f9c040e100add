#pragma once

// A plain termios master for end-to-end tests: opens the simulator's port,
// sets the line, writes frames and reads what comes back within a bound.

#include "sim/Frames.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

struct LineSetup {
  speed_t speed = B9600;
  char parity = 'N';  // N, O or E
  int stopBits = 1;
};

class PtyClient {
 public:
  PtyClient() = default;
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;
  ~PtyClient() { Close(); }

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

  // Takes over a descriptor opened elsewhere (closed with the client).
  void Adopt(int fd) {
    Close();
    fd_ = fd;
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool Send(const sim::Bytes& frame) {
    return ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }

  // What arrives until `count` bytes are in or `ms` have passed.
  sim::Bytes Receive(std::size_t count, int ms) {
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
    }
    return got;
  }

 private:
  int fd_ = -1;
};

// Polls `done` until it holds or `ms` pass; for end-to-end waits only.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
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
