#pragma once

#include "platform/Platform.h"

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;

// Application-wide start-up state, shared by Main and the splash.
struct SplashState {
  // True from Main until the splash's 15th tick; the splash copies it into
  // its timer whenever it becomes the active window.
  bool SplashTimerOn = false;
  std::int32_t SplashTicks = 0;
};

// The borderless start-up picture. Its 100 ms timer asks for the main window
// at the 15th tick and closes the splash at the 20th; a click on the picture
// closes it at once.
class frmSplash : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 801;
  static constexpr int kHeight = 712;
  static constexpr int kMainWindowTick = 15;
  static constexpr int kCloseTick = 20;

  frmSplash(Platform platform, SplashState& state, QWidget* parent = nullptr);
  ~frmSplash() override;

  WindowTimer& Timer1() const { return *timer1_; }
  QGroupBox* Frame1() const { return frame1_; }
  QLabel* Label1() const { return label1_; }
  QLabel* labURL() const { return labURL_; }

 public slots:
  // The activation rule: Timer1 runs exactly while SplashTimerOn holds.
  void OnActivate();

 signals:
  // The 15th tick: show the main window (its load runs inside this signal).
  void MainWindowWanted();
  void Closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnTick();
  void Load();
  // On a screen too small for it the splash is drawn scaled down, its
  // proportions kept, the band with it: then the band is drawn, not shown,
  // and the pointer's place is looked up on the full-size picture.
  void FitScreen();
  enum class Spot { Picture, Band, Label, Link };
  Spot SpotAt(QPointF at) const;

  Platform platform_;
  SplashState& state_;
  std::unique_ptr<WindowTimer> timer1_;
  QPixmap picture_;
  QGroupBox* frame1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* labURL_ = nullptr;
  bool pressedOnPicture_ = false;
  bool pressedOnLink_ = false;
  bool shownOnce_ = false;
  double scale_ = 1.0;  // below 1 where the screen is smaller than the splash
};
