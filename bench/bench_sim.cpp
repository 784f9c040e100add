// How long the simulated module takes to answer on a pty, against the time a
// real line needs: the request's bytes, the module's 3.5-character silence
// and the reply's bytes (8N1: 10 bits a byte). A one-register read
// (03 0028 0001, 8 bytes out, 7 back) is written by a plain termios client and
// timed from the write to the last reply byte read.
//
// Counters: "turnaround_us" (mean), "worst_us", "wire_us" and "ratio"
// (mean turnaround / wire). BM_FirstExchange opens the port anew for every
// exchange, so that it times the first exchange after an open.
// BM_NoLineTime is the simulator's own latency, with --no-line-time.

#include "sim/SimServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using SteadyClock = std::chrono::steady_clock;

const sim::Bytes kRequest = {0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
constexpr std::size_t kReplySize = 7;

speed_t Speed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

// The silence is fixed at 1.75 ms above 19200 bit/s, as the Modbus line rules have it.
double WireUs(int baud) {
  const double silenceUs = baud > 19200 ? 1750.0 : 3.5 * 10 * 1e6 / baud;
  return (kRequest.size() + kReplySize) * 10 * 1e6 / baud + silenceUs;
}

std::unique_ptr<sim::SimServer> StartModule(int baud, bool lineTime) {
  sim::SimOptions o;
  o.module.comm.baudCode = static_cast<std::uint16_t>(sim::CodeOfBaud(static_cast<unsigned>(baud)));
  o.emulateLineTime = lineTime;
  auto server = std::make_unique<sim::SimServer>(o);
  if (server->Start().empty()) return nullptr;
  return server;
}

int OpenPort(const std::string& path, int baud) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&t, Speed(baud));
  ::cfsetospeed(&t, Speed(baud));
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Microseconds from the write to the last reply byte, or a negative value
// when the reply did not come within a second.
double Exchange(int fd) {
  const auto start = SteadyClock::now();
  if (::write(fd, kRequest.data(), kRequest.size()) != static_cast<ssize_t>(kRequest.size())) return -1;
  std::size_t got = 0;
  std::uint8_t buffer[64];
  while (got < kReplySize) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return -1;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
}

struct Tally {
  double sum = 0;
  double worst = 0;
  std::int64_t count = 0;
  std::int64_t failed = 0;

  void Add(double us) {
    if (us < 0) {
      ++failed;
      return;
    }
    sum += us;
    worst = std::max(worst, us);
    ++count;
  }

  void Report(benchmark::State& state, double wireUs) const {
    const double mean = count > 0 ? sum / count : 0;
    state.counters["turnaround_us"] = mean;
    state.counters["worst_us"] = worst;
    state.counters["failed"] = double(failed);
    if (wireUs > 0) {
      state.counters["wire_us"] = wireUs;
      state.counters["ratio"] = mean / wireUs;
    }
  }
};

void BM_Turnaround(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud, true);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const int fd = OpenPort(server->Path(), baud);
  if (fd < 0) return state.SkipWithError("cannot open the pty");
  Tally tally;
  for (auto _ : state) tally.Add(Exchange(fd));
  ::close(fd);
  tally.Report(state, WireUs(baud));
}
BENCHMARK(BM_Turnaround)
    ->Arg(1200)
    ->Arg(2400)
    ->Arg(4800)
    ->Arg(9600)
    ->Arg(19200)
    ->Arg(38400)
    ->Arg(57600)
    ->Arg(115200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FirstExchange(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  auto server = StartModule(baud, true);
  if (!server) return state.SkipWithError("no pty for the simulator");
  Tally tally;
  for (auto _ : state) {
    const int fd = OpenPort(server->Path(), baud);
    if (fd < 0) return state.SkipWithError("cannot open the pty");
    tally.Add(Exchange(fd));
    ::close(fd);
  }
  tally.Report(state, WireUs(baud));
}
BENCHMARK(BM_FirstExchange)->Arg(9600)->Arg(115200)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_NoLineTime(benchmark::State& state) {
  const int baud = 115200;
  auto server = StartModule(baud, false);
  if (!server) return state.SkipWithError("no pty for the simulator");
  const int fd = OpenPort(server->Path(), baud);
  if (fd < 0) return state.SkipWithError("cannot open the pty");
  Tally tally;
  for (auto _ : state) tally.Add(Exchange(fd));
  ::close(fd);
  tally.Report(state, 0);
}
BENCHMARK(BM_NoLineTime)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
