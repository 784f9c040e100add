#include "platform/QtPlatform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>

QtWindowTimer::QtWindowTimer(QObject* parent) : WindowTimer(parent) {
  // Coarse timers may drift by 5 %, which the 10 ms detector step cannot afford.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &WindowTimer::Tick);
}

void QtWindowTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  timer_.setInterval(interval_);
  if (enabled_) SetEnabled(true);
}

void QtWindowTimer::SetEnabled(bool on) {
  enabled_ = on;
  // QTimer fires continuously at interval 0; a window timer stays silent.
  if (on && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

std::unique_ptr<WindowTimer> QtTimerFactory::CreateTimer() { return std::make_unique<QtWindowTimer>(); }

QtTickCounter::QtTickCounter() {
  elapsed_.start();
  // Start where the system's own counter would be, so that wraps happen at
  // the same arbitrary moments as the system tick counter does.
  base_ = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
}

std::uint32_t QtTickCounter::GetTickCount() { return base_ + static_cast<std::uint32_t>(elapsed_.elapsed()); }

static QString ExecutableBaseName() {
  const QString path = QCoreApplication::applicationFilePath();
  const QString base = path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
  return base.isEmpty() ? QStringLiteral("tavrin-tool") : base;
}

QtSettingsStore::QtSettingsStore(const QString& applicationName)
    : appName_(applicationName.isEmpty() ? ExecutableBaseName() : applicationName) {}

static QString SettingsKey(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

QString QtSettingsStore::Read(const QString& section, const QString& key, const QString& defaultValue) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, appName_);
  const QVariant v = store.value(SettingsKey(section, key));
  return v.isValid() ? v.toString() : defaultValue;
}

void QtSettingsStore::Write(const QString& section, const QString& key, const QString& value) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, appName_);
  store.setValue(SettingsKey(section, key), value);
}

void QtEventPump::ProcessEvents() { QCoreApplication::processEvents(); }
