// A poll tick of cComm, driven by its lent timer on the virtual clock: with
// nothing to read, and reading a full 1024-byte chunk. Neither may allocate;
// the "allocs/tick" counter counts operator new calls made during ticks.

#include "platform/FakePlatform.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// Shared by the replaced operators and PollTick. A plain long is enough as long as only one thread
// allocates while counting is true.
long allocations = 0;
bool counting = false;

// A request for 0 bytes becomes 1, because malloc(0) may return null, which here would be taken
// for a failure and throw.
void* Allocate(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t align) {
  if (counting) ++allocations;
  const auto a = static_cast<std::size_t>(align);
#ifdef _WIN32
  void* p = _aligned_malloc(n ? n : 1, a);
#else
  // std::aligned_alloc is given a multiple of the alignment, so the size is rounded up: 20 bytes
  // at alignment 16 become (20 + 15) / 16 * 16 = 32.
  void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
#endif
  if (p) return p;
  throw std::bad_alloc();
}

// Must mirror AllocateAligned: on Windows, _aligned_malloc memory may not go to free, hence the
// separate align_val_t deletes below.
void FreeAligned(void* p) {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

// Replacing the global operators makes allocations inside cComm and the fakes count too, not just
// those written here.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// These go to malloc directly: Allocate throws on failure, and an exception leaving a noexcept
// function ends the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }

namespace {

// A port that always has `pending` bytes waiting: the cost is cComm's, not a double's.
class SteadyPort final : public SerialLibrary {
 public:
  // Must stay between 0 and RxChunkSize, as sio_read copies up to this many bytes out of data.
  int pending = 0;
  char data[cComm::RxChunkSize] = {};

  int sio_open(int) override { return sio::Ok; }
  int sio_close(int) override { return sio::Ok; }
  int sio_ioctl(int, int, int) override { return sio::Ok; }
  int sio_flowctrl(int, int) override { return sio::Ok; }
  int sio_DTR(int, int) override { return sio::Ok; }
  int sio_RTS(int, int) override { return sio::Ok; }
  int sio_getbaud(int) override { return 9600; }
  // Leaves pending as it is, so the next tick finds the same amount again.
  int sio_read(int, char* buf, int len) override {
    const int n = std::min(pending, len);
    std::memcpy(buf, data, static_cast<std::size_t>(n));
    return n;
  }
  int sio_write(int, const char*, int len) override { return len; }
  int sio_GetWriteTimeouts(int, std::int32_t* ms) override {
    *ms = 100;
    return sio::Ok;
  }
  int sio_SetWriteTimeouts(int, std::int32_t) override { return sio::Ok; }
  QString PortDescription(int) const override { return QString(); }
};

void PollTick(benchmark::State& state, int bytesPerTick) {
  FakePlatform platform;
  SteadyPort port;
  port.pending = bytesPerTick;
  // Declared before comm, and so destroyed after it: comm uses the timer, the port and the tick
  // counter without owning them.
  std::unique_ptr<WindowTimer> timer = platform.timers.CreateTimer();
  cComm comm(port, platform.ticks);
  comm.InitObject(timer.get());
  if (comm.OpenComm(1, 9600, 0, 0) != 0) state.SkipWithError("OpenComm failed");
  const auto* fake = static_cast<FakeTimer*>(timer.get());

  // The library may call this function several times while it settles the iteration count; each
  // run starts from zero.
  allocations = 0;
  for (auto _ : state) {
    // Counting is on for the clock step alone, which keeps GetData's copy and the library's own
    // work out of the figure.
    counting = true;
    platform.clock.Advance(50);  // exactly one tick
    counting = false;
    if (comm.DataLen() == cComm::RxBufSize) {
      // Taking the bytes allocates the copy; that is GetData's cost, not the tick's.
      state.PauseTiming();
      benchmark::DoNotOptimize(comm.GetData());
      state.ResumeTiming();
    }
  }
  // Per-iteration figures mean per-tick figures only if this holds; a changed poll interval would
  // make the 50 ms step fire no tick or several.
  if (fake->TickCount() != static_cast<int>(state.iterations())) state.SkipWithError("not one tick per iteration");
  // kAvgIterations divides by the iterations: 30 allocations in 10 ticks show as 3.
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytesPerTick);
}

void BM_PollTickNothingToRead(benchmark::State& state) { PollTick(state, 0); }
void BM_PollTickReading1024(benchmark::State& state) { PollTick(state, cComm::RxChunkSize); }

}  // namespace

BENCHMARK(BM_PollTickNothingToRead);
BENCHMARK(BM_PollTickReading1024);

BENCHMARK_MAIN();
