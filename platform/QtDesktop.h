#pragma once

// The services that need the window system (Qt Widgets and Gui), and the
// production bundle of all of them. Linked by the windows alone, so that the
// command line and the layers below stay free of widget libraries.

#include "platform/QtPlatform.h"

class QtMessageBox final : public MessageBoxService {
 public:
  void Show(const QString& text, const QString& title, bool informationIcon) override;
  void Notify(const QString& text, const QString& title, bool informationIcon) override;
};

class QtShellOpen final : public ShellOpen {
 public:
  void Open(const QString& address) override;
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
