#include "app/start/Main.h"

#include "app/main/frmMain.h"

Main::Main(Platform platform, MainWindowFactory makeMainWindow, QObject* parent)
    : QObject(parent), platform_(platform), makeMainWindow_(std::move(makeMainWindow)) {}

Main::~Main() {
  // The main window goes first: its unload closes the port.
  main_.reset();
  splash_.reset();
}

void Main::Run() {
  state_.SplashTimerOn = true;
  splash_ = std::make_unique<frmSplash>(platform_, state_);
  connect(splash_.get(), &frmSplash::MainWindowWanted, this, &Main::ShowMainWindow);
  connect(splash_.get(), &frmSplash::Closed, this, [this] {
    splashOpen_ = false;
    EndWhenNoWindowIsLeft();
  });
  splashOpen_ = true;
  splash_->show();
}

void Main::ShowMainWindow() {
  if (main_) return;
  main_ = makeMainWindow_();
  if (!main_) return;
  connect(main_.get(), &frmMain::Closed, this, [this] {
    mainOpen_ = false;
    EndWhenNoWindowIsLeft();
  });
  // The load runs before the window is seen, so that its message box, if
  // any, stands over the splash.
  main_->Load();
  mainOpen_ = true;
  main_->show();
}

void Main::EndWhenNoWindowIsLeft() {
  if (splashOpen_ || mainOpen_ || ended_) return;
  ended_ = true;
  emit Ended();
}
