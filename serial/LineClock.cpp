#include "serial/LineClock.h"

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#endif

namespace line {
namespace {

#if defined(__linux__)
// The scheduler wakes a sleeper 20 to 50 us late (with a 1 us timer slack;
// 70 us with the default 50 us): the sleep ends this much early and the rest
// is spun, so that a 1.75 ms silence is not a tenth longer. Short enough that
// the spin costs about 1 % of a core at 115200 bit/s.
constexpr std::int64_t kSpinNanos = 50000;
#endif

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
    // Once per thread: the default slack would let the kernel add 50 us to every sleep.
    thread_local const bool slackSet = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)slackSet;
    const std::int64_t wake = nanos - kSpinNanos;
    if (wake > NowNanos()) {
      const timespec t{static_cast<time_t>(wake / 1000000000LL), static_cast<long>(wake % 1000000000LL)};
      while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
      }
    }
    while (NowNanos() < nanos) {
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
