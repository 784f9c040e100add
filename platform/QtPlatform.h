#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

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

class QtMessageBox final : public MessageBoxService {
 public:
  void Show(const QString& text, const QString& title, bool informationIcon) override;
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

class QtShellOpen final : public ShellOpen {
 public:
  void Open(const QString& address) override;
};

class QtEventPump final : public EventPump {
 public:
  void ProcessEvents() override;
};

// The production bundle; one per process.
class QtPlatform {
 public:
  QtPlatform();
  Platform Services();

 private:
  QtTimerFactory timers_;
  QtTickCounter ticks_;
  QtMessageBox messages_;
  QtSettingsStore settings_;
  QtShellOpen shell_;
  QtEventPump pump_;
};
