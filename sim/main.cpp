// tavrin-sim: the simulated module on a pseudo-terminal, a serial device or TCP.

#include "sim/SimArgs.h"
#include "sim/SimServer.h"

#include "TavrinVersion.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// No log line grows past this many bytes of hex, whatever arrives.
constexpr std::size_t kLoggedBytes = 260;
// A signal ends the program within this bound, even if the server's thread
// is stuck writing its log (a terminal paused with Ctrl-S, a pipe nobody
// reads): a tool's test waits for the simulator to go before its next case.
constexpr auto kStopBound = std::chrono::milliseconds(150);

std::mutex printing;
// Set at the stop signal: the log says no more, and what is said after it
// never waits for the output.
std::atomic<bool> stopping{false};
// The server's thread is in a log line's write.
std::atomic<int> inLog{0};

bool OutputTakes(int fd) {
  // A pipe with room takes a short line whole (PIPE_BUF) without waiting.
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

void PrintLine(const std::string& text) {
  std::lock_guard lock(printing);
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A last line, written only when the output takes it now.
void PrintLast(const std::string& text) {
  std::unique_lock lock(printing, std::try_to_lock);
  if (lock.owns_lock() && OutputTakes(STDOUT_FILENO)) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
}

std::string Timestamp(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

void Log(const sim::Exchange& e) {
  std::string line = Timestamp(e.at);
  switch (e.kind) {
    case sim::Exchange::Kind::Request:
      line += " rx " + sim::HexText(e.bytes, kLoggedBytes);
      break;
    case sim::Exchange::Kind::Reply:
      line += " tx " + sim::HexText(e.bytes, kLoggedBytes);
      if (!e.note.empty()) line += "  (" + e.note + ")";
      break;
    case sim::Exchange::Kind::Ignored:
      line += " -- no reply: " + e.note;
      break;
    case sim::Exchange::Kind::Event:
      line += " -- " + e.note;
      break;
  }
  if (stopping) return;
  ++inLog;
  PrintLine(line);
  --inLog;
}

// A link we made replaces only an earlier link, never a file.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(link.c_str());
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    error = link + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
  char points[4096];
  const ssize_t n = ::readlink(link.c_str(), points, sizeof points - 1);
  if (n >= 0 && std::string(points, static_cast<std::size_t>(n)) == target) ::unlink(link.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("tavrin-sim " TAVRIN_VERSION);
      return 0;
    }

  sim::SimCommandLine command;
  std::string error;
  if (!sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), command, error)) {
    std::fprintf(stderr, "tavrin-sim: %s\nTry 'tavrin-sim --help'.\n", error.c_str());
    return 1;
  }
  if (command.help) {
    std::fputs(sim::Usage().c_str(), stdout);
    return 0;
  }

  // Blocked before the server's thread exists, so that only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::SimServer server(command.options);
  server.SetListener(Log);
  std::string path;
  if (!command.port.empty()) {
    if (server.StartOnDevice(command.port)) path = command.port;
  } else if (command.tcpPort >= 0) {
    if (server.StartTcp(command.tcpHost, static_cast<std::uint16_t>(command.tcpPort), command.modbusTcp))
      path = server.Path();
  } else {
    path = server.Start();
  }
  if (path.empty()) {
    std::fprintf(stderr, "tavrin-sim: %s\n", server.Error().c_str());
    return 1;
  }
  if (!command.link.empty() && !MakeLink(command.link, path, error)) {
    server.Stop();
    std::fprintf(stderr, "tavrin-sim: %s\n", error.c_str());
    return 1;
  }

  const sim::CommSettings comm = server.ActiveComm();
  std::string serving = "serving " + (command.link.empty() ? path : command.link + " -> " + path) + " at " +
                        comm.LineText() + ", address " + std::to_string(comm.address);
  if (command.options.bench.count > 0) {
    serving += ", a bench of " + std::to_string(command.options.bench.count) + " modules";
  } else if (!command.options.more.empty()) {
    serving += ", and stations";
    for (const sim::ModuleOptions& m : command.options.more) serving += " " + std::to_string(m.comm.address);
  }
  PrintLine(serving);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  stopping = true;

  std::mutex guard;
  std::condition_variable stopped;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(guard);
    const auto until = std::chrono::steady_clock::now() + kStopBound;
    // Held by a log line that the output does not take, the server's thread
    // will not let go soon: the program ends as asked, at once.
    bool heldByLog = false;
    while (!done && !heldByLog && std::chrono::steady_clock::now() < until) {
      stopped.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
      heldByLog = !done && inLog > 0 && !OutputTakes(STDOUT_FILENO);
    }
    if (done) return;
    if (!command.link.empty()) RemoveLink(command.link, path);
    if (heldByLog) ::_exit(0);
    static const char kMessage[] = "tavrin-sim: the line did not let go in time; ended anyway\n";
    if (OutputTakes(STDERR_FILENO)) [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(1);
  });
  server.Stop();
  if (!command.link.empty()) RemoveLink(command.link, path);
  PrintLast("stopped");
  {
    std::lock_guard lock(guard);
    done = true;
  }
  stopped.notify_one();
  watchdog.join();
  return 0;
}
