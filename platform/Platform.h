#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Services every waiting, ticking or talking class receives in its constructor.
// Production passes the Qt-backed ones (QtPlatform.h, QtDesktop.h); tests pass the doubles
// driven by one VirtualClock (FakePlatform.h).

// A window timer. Enabling starts a fresh countdown of Interval; disabling
// stops it; interval 0 gives no ticks. Every connected listener runs once per
// tick, in no fixed order. Interval is only changed while disabled.
class WindowTimer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~WindowTimer() override = default;

  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() const = 0;

 signals:
  void Tick();
};

// The system's 32-bit millisecond counter; wraps after about 49.7 days, so
// elapsed times are differences taken modulo 2^32.
class TickCounter {
 public:
  virtual ~TickCounter() = default;
  virtual std::uint32_t GetTickCount() = 0;
};

// Modal message box with an "OK" button (not "MessageBox": a Windows macro). An empty title means the
// application's title. Returns when the user has pressed "OK".
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual void Show(const QString& text, const QString& title, bool informationIcon) = 0;
  // The same box without modality: returns at once, and the box closes at
  // "OK". For reports that must not hold up what runs meanwhile (the live
  // view's rounds).
  virtual void Notify(const QString& text, const QString& title, bool informationIcon) = 0;
};

// Per-user store of text values by section and key, under the application
// name (the executable's base name).
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual QString Read(const QString& section, const QString& key, const QString& defaultValue) = 0;
  virtual void Write(const QString& section, const QString& key, const QString& value) = 0;
};

// Hands an address to the desktop's registered handler; the result is ignored.
class ShellOpen {
 public:
  virtual ~ShellOpen() = default;
  virtual void Open(const QString& address) = 0;
};

// Handles every window event already waiting, then returns.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessEvents() = 0;
};

// Makes the window timers a form owns.
class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<WindowTimer> CreateTimer() = 0;
};

struct Platform {
  TimerFactory& timers;
  TickCounter& ticks;
  MessageBoxService& messages;
  SettingsStore& settings;
  ShellOpen& shell;
  EventPump& pump;
};

// The application's title, shown by message boxes without a title of their own.
QString ApplicationTitle();
