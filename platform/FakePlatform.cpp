/*
 * Simulates time for tests: timers and scheduled actions fire only while Advance moves the virtual
 * clock, one at a time and in time order. Each timer enters itself in the clock's list by pointer
 * and leaves it on destruction, so the clock must outlive its timers. The other doubles record
 * what they are given, and some call a test's hook so that it can act in the middle of a call.
 */
#include "platform/FakePlatform.h"

#include <algorithm>
#include <limits>

void VirtualClock::Register(FakeTimer* t) { timers_.push_back(t); }

void VirtualClock::Unregister(FakeTimer* t) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

void VirtualClock::At(std::uint64_t time, std::function<void()> action) {
  // A time already past is raised to now, so the clock never steps back to run an action.
  actions_.push_back(Action{std::max(time, now_), seq_++, std::move(action)});
}

void VirtualClock::Advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  for (;;) {
    // The earliest action, then the earliest timer; ties go to the one
    // registered first, so that runs are repeatable.
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    auto action = actions_.end();
    for (auto it = actions_.begin(); it != actions_.end(); ++it)
      if (it->time < best || (it->time == best && action != actions_.end() && it->seq < action->seq)) {
        best = it->time;
        action = it;
      }
    FakeTimer* timer = nullptr;
    for (FakeTimer* t : timers_)
      if (t->WillTick() && t->Due() < best) {
        best = t->Due();
        timer = t;
      }
    // With nothing pending, best still holds the maximum and ends the loop.
    if (best > target) break;
    now_ = best;
    if (timer) {
      timer->Fire();
    } else {
      auto run = std::move(action->run);
      // Erased before it runs: the action may call At, which can reallocate actions_ and
      // invalidate the iterator.
      actions_.erase(action);
      run();
    }
  }
  now_ = target;
}

bool VirtualClock::AdvanceUntil(const std::function<bool()>& done, std::uint64_t limitMs, std::uint64_t stepMs) {
  // Whole steps only: a limit of 10 with a step of 4 advances up to 12.
  for (std::uint64_t spent = 0; spent < limitMs; spent += stepMs) {
    if (done()) return true;
    Advance(stepMs);
  }
  return done();
}

FakeTimer::FakeTimer(VirtualClock& clock) : clock_(clock) { clock_.Register(this); }

FakeTimer::~FakeTimer() { clock_.Unregister(this); }

void FakeTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  if (enabled_) due_ = clock_.Now() + static_cast<std::uint64_t>(interval_);
}

void FakeTimer::SetEnabled(bool on) {
  enabled_ = on;
  if (on) due_ = clock_.Now() + static_cast<std::uint64_t>(interval_);
}

void FakeTimer::Fire() {
  // Moved on before Tick, so that a handler that restarts the timer has the last word on due_.
  due_ += static_cast<std::uint64_t>(interval_);
  ++ticks_;
  emit Tick();
}

std::unique_ptr<WindowTimer> FakeTimerFactory::CreateTimer() {
  auto t = std::make_unique<FakeTimer>(clock_);
  made.push_back(t.get());
  return t;
}

void FakeMessageBox::Show(const QString& text, const QString& title, bool informationIcon) {
  shown.push_back(Shown{text, title, informationIcon});
  if (onShow) onShow(shown.back());
}

void FakeMessageBox::Notify(const QString& text, const QString& title, bool informationIcon) {
  shown.push_back(Shown{text, title, informationIcon, false});
}

QString FakeSettingsStore::Read(const QString& section, const QString& key, const QString& defaultValue) {
  return values.value(section + QLatin1Char('/') + key, defaultValue);
}

void FakeSettingsStore::Write(const QString& section, const QString& key, const QString& value) {
  values.insert(section + QLatin1Char('/') + key, value);
}

void FakeEventPump::ProcessEvents() {
  ++calls;
  if (onPump) onPump();
}
