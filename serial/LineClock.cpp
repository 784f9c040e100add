#include "serial/LineClock.h"

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <time.h>

#include <cerrno>
#endif

namespace line {
namespace {

class Steady final : public LineClock {
 public:
  std::int64_t NowNanos() const override {
#if defined(__linux__)
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
  }

  void SleepUntilNanos(std::int64_t nanos) override {
    if (nanos <= NowNanos()) return;
#if defined(__linux__)
    const timespec t{static_cast<time_t>(nanos / 1000000000LL), static_cast<long>(nanos % 1000000000LL)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
#else
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanos)));
#endif
  }
};

}  // namespace

LineClock& SteadyClock() {
  static Steady clock;
  return clock;
}

}  // namespace line
