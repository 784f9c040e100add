#pragma once

// The Qt-backed services that need no window system: timers, the tick
// counter, the settings store and the event pump. The message box and the
// shell open, which do, are in QtDesktop.h.

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QTimer>

class QtWindowTimer final : public WindowTimer {
  Q_OBJECT
 public:
  explicit QtWindowTimer(QObject* parent = nullptr);
  void SetInterval(int ms) override;
  int Interval() const override { return interval_; }
  void SetEnabled(bool on) override;
  bool Enabled() const override { return enabled_; }

 private:
  QTimer timer_;
  int interval_ = 0;
  bool enabled_ = false;
};

class QtTimerFactory final : public TimerFactory {
 public:
  std::unique_ptr<WindowTimer> CreateTimer() override;
};

class QtTickCounter final : public TickCounter {
 public:
  QtTickCounter();
  std::uint32_t GetTickCount() override;

 private:
  QElapsedTimer elapsed_;
  std::uint32_t base_;
};

class QtSettingsStore final : public SettingsStore {
 public:
  // Empty name: the running executable's base name.
  explicit QtSettingsStore(const QString& applicationName = QString());
  QString Read(const QString& section, const QString& key, const QString& defaultValue) override;
  void Write(const QString& section, const QString& key, const QString& value) override;
  const QString& ApplicationName() const { return appName_; }

 private:
  QString appName_;
};

class QtEventPump final : public EventPump {
 public:
  void ProcessEvents() override;
};
