#pragma once

// Test doubles of the platform services, all driven by one VirtualClock, so
// that a 300 ms settle or a counter wrap is tested in microseconds.

#include "platform/Platform.h"

#include <QMap>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class FakeTimer;

class VirtualClock {
 public:
  // Virtual milliseconds since the clock was made.
  std::uint64_t Now() const { return now_; }
  // Runs every due tick in time order, one at a time, then sets the clock to
  // Now() + ms. Timers enabled by a tick handler count from that tick's time.
  void Advance(std::uint64_t ms);
  // Runs ticks until `done` holds or `limitMs` have passed; true when done.
  bool AdvanceUntil(const std::function<bool()>& done, std::uint64_t limitMs, std::uint64_t stepMs = 1);

  // Things a test wants to happen at a virtual time (bytes arriving, say).
  // They run in time order with the ticks; at equal times, before them.
  void At(std::uint64_t time, std::function<void()> action);

 private:
  friend class FakeTimer;
  void Register(FakeTimer* t);
  void Unregister(FakeTimer* t);
  std::uint64_t now_ = 0;
  std::vector<FakeTimer*> timers_;
  struct Action {
    std::uint64_t time;
    std::uint64_t seq;
    std::function<void()> run;
  };
  std::vector<Action> actions_;
  std::uint64_t seq_ = 0;
};

class FakeTimer final : public WindowTimer {
  Q_OBJECT
 public:
  explicit FakeTimer(VirtualClock& clock);
  ~FakeTimer() override;
  void SetInterval(int ms) override;
  int Interval() const override { return interval_; }
  void SetEnabled(bool on) override;
  bool Enabled() const override { return enabled_; }
  // Virtual time of the next tick; meaningful only while it will tick.
  std::uint64_t Due() const { return due_; }
  bool WillTick() const { return enabled_ && interval_ > 0; }
  int TickCount() const { return ticks_; }

 private:
  friend class VirtualClock;
  void Fire();
  VirtualClock& clock_;
  int interval_ = 0;
  bool enabled_ = false;
  std::uint64_t due_ = 0;
  int ticks_ = 0;
};

class FakeTimerFactory final : public TimerFactory {
 public:
  explicit FakeTimerFactory(VirtualClock& clock) : clock_(clock) {}
  std::unique_ptr<WindowTimer> CreateTimer() override;
  // Every timer made so far, in order of creation (still owned by the caller).
  std::vector<FakeTimer*> made;

 private:
  VirtualClock& clock_;
};

class FakeTickCounter final : public TickCounter {
 public:
  explicit FakeTickCounter(VirtualClock& clock) : clock_(clock) {}
  // The counter's value at virtual time 0; set near 2^32 to test a wrap.
  void SetStart(std::uint32_t start) { start_ = start; }
  std::uint32_t GetTickCount() override { return start_ + static_cast<std::uint32_t>(clock_.Now()); }

 private:
  VirtualClock& clock_;
  std::uint32_t start_ = 0;
};

class FakeMessageBox final : public MessageBoxService {
 public:
  struct Shown {
    QString text;
    QString title;  // as passed: empty means the application's title
    bool informationIcon;
    bool modal = true;  // false: by Notify
  };
  void Show(const QString& text, const QString& title, bool informationIcon) override;
  void Notify(const QString& text, const QString& title, bool informationIcon) override;
  std::vector<Shown> shown;
  // Runs while a modal box is "open", before Show returns.
  std::function<void(const Shown&)> onShow;
};

class FakeSettingsStore final : public SettingsStore {
 public:
  QString Read(const QString& section, const QString& key, const QString& defaultValue) override;
  void Write(const QString& section, const QString& key, const QString& value) override;
  QMap<QString, QString> values;  // "section/key" -> text
};

class FakeShellOpen final : public ShellOpen {
 public:
  void Open(const QString& address) override { opened << address; }
  QStringList opened;
};

class FakeEventPump final : public EventPump {
 public:
  void ProcessEvents() override;
  int calls = 0;
  std::function<void()> onPump;
};

// Everything a test needs in one object.
class FakePlatform {
 public:
  FakePlatform() : timers(clock), ticks(clock) {}
  Platform Services() { return Platform{timers, ticks, messages, settings, shell, pump}; }

  VirtualClock clock;
  FakeTimerFactory timers;
  FakeTickCounter ticks;
  FakeMessageBox messages;
  FakeSettingsStore settings;
  FakeShellOpen shell;
  FakeEventPump pump;
};
