#pragma once

#include "app/look/frmSplash.h"
#include "platform/Platform.h"

#include <QObject>

#include <functional>
#include <memory>

class frmMain;

// Start-up: shows the splash, which hands over to the main window, and
// reports the end of the application when its last window has closed.
class Main : public QObject {
  Q_OBJECT
 public:
  // Builds the main window when the splash asks for it; whatever else the
  // window needs is wired there.
  using MainWindowFactory = std::function<std::unique_ptr<frmMain>()>;

  Main(Platform platform, MainWindowFactory makeMainWindow, QObject* parent = nullptr);
  ~Main() override;

  // The application's entry: SplashTimerOn set, the splash shown without
  // waiting for it. Returns at once; the windows live on.
  void Run();

  const SplashState& State() const { return state_; }
  frmSplash* Splash() const { return splash_.get(); }
  // Null until the splash's 15th tick.
  frmMain* MainWindow() const { return main_.get(); }
  // True once the last window has closed.
  bool HasEnded() const { return ended_; }

 signals:
  // The last window has closed: the application ends.
  void Ended();

 private:
  void ShowMainWindow();
  void EndWhenNoWindowIsLeft();

  Platform platform_;
  MainWindowFactory makeMainWindow_;
  SplashState state_;
  std::unique_ptr<frmSplash> splash_;
  std::unique_ptr<frmMain> main_;
  bool splashOpen_ = false;
  bool mainOpen_ = false;
  bool ended_ = false;
};
