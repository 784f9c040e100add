/*
 * Shows the start-up picture and counts timer ticks in the SplashState it shares with its owner,
 * first to ask for the main window and then to close. FitScreen sets scale_, which decides how the
 * band at the bottom works. At full size the band is made of live child widgets whose mouse events
 * eventFilter takes; scaled down they are hidden, paintEvent draws them, and the splash's own
 * mouse handlers find the place with SpotAt. A change to the link's behaviour has to be made in
 * both paths.
 */
#include "app/look/frmSplash.h"

#include "app/look/Artwork.h"
#include "app/look/ClassicGroupFrame.h"
#include "app/look/Fonts.h"
#include "app/look/Maker.h"
#include "app/look/Placement.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kLinkHover(0, 0, 255);
const QColor kBandHover(0, 0, 0);

void SetTextColour(QLabel* label, const QColor& c) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, c);
  label->setPalette(p);
}

// Guards the cast to QMouseEvent in eventFilter: events of these four types are of that class.
bool IsMouseEvent(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
         t == QEvent::MouseMove;
}

}  // namespace

frmSplash::frmSplash(Platform platform, SplashState& state, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), platform_(platform), state_(state) {
  InstallFontSubstitutes();
  setObjectName(QStringLiteral("frmSplash"));
  setWindowIcon(WindowIcon());
  setFixedSize(kWidth, kHeight);
  setFont(SongTi(9));
  setMouseTracking(true);

  timer1_ = platform_.timers.CreateTimer();
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->SetEnabled(false);
  timer1_->SetInterval(100);
  connect(timer1_.get(), &WindowTimer::Tick, this, &frmSplash::OnTick, Qt::DirectConnection);

  picture_ = SplashPicture(devicePixelRatioF());

  frame1_ = new QGroupBox(tr("版权信息"), this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  frame1_->setFont(SongTi(9));
  frame1_->setGeometry(0, 642, 802, 67);

  label1_ = new QLabel(frame1_);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setFont(SongTi(9));
  label1_->setGeometry(9, 18, 484, 19);

  labURL_ = new QLabel(kMakerAddress, frame1_);
  labURL_->setObjectName(QStringLiteral("labURL"));
  labURL_->setFont(SongTi(9));
  labURL_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labURL_->setCursor(Qt::PointingHandCursor);
  // Sized to its text, its right edge where the layout puts it (346 + 144).
  const QSize fit = labURL_->sizeHint();
  labURL_->setGeometry(490 - fit.width(), 36, fit.width(), fit.height());

  // Without tracking, moves arrive only while a button is down, and the link's colour would not
  // follow the pointer.
  for (QWidget* w : {static_cast<QWidget*>(frame1_), static_cast<QWidget*>(label1_), static_cast<QWidget*>(labURL_)}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }

  ApplyClassicGroupFrames(*this);
  Load();
  FitScreen();
}

void frmSplash::FitScreen() {
  const QSize room = ClientRoom(*this);
  // In a room of 1024 x 534 the height decides: 534 / 712 = 0.75, so the window becomes 600 x 534
  // (801 * 0.75 = 600.75). The 1.0 keeps the picture from growing on a large screen.
  const double scale = std::min({1.0, double(room.width()) / kWidth, double(room.height()) / kHeight});
  // An empty room would make the scale zero or negative, and SpotAt divides by it; the last scale
  // is kept then.
  if (room.isEmpty() || scale == scale_) {
    CentreOnScreen(*this);
    return;
  }
  scale_ = scale;
  frame1_->setVisible(scale_ >= 1.0);
  // Rounded down: a pixel short of the picture, never one past the screen.
  setFixedSize(int(kWidth * scale_), int(kHeight * scale_));
  CentreOnScreen(*this);
  update();
}

frmSplash::Spot frmSplash::SpotAt(QPointF at) const {
  // At scale 0.75 the point (300, 500) is (400, 667) on the full picture and (400, 25) in the
  // band, which starts at y = 642: inside Label1.
  const QPoint full = (at / scale_).toPoint();
  if (!frame1_->geometry().contains(full)) return Spot::Picture;
  const QPoint inBand = full - frame1_->pos();
  // The link is asked first: both labels cover row 36 of the band, and at full size the link lies
  // on top there.
  if (labURL_->geometry().contains(inBand)) return Spot::Link;
  if (label1_->geometry().contains(inBand)) return Spot::Label;
  return Spot::Band;
}

frmSplash::~frmSplash() = default;

void frmSplash::Load() {
  label1_->setText(tr("TAVRIN 温度/电阻变送模块调试软件 MORVELD") + QLatin1Char(' ') + QStringLiteral("V1.1"));
}

void frmSplash::OnActivate() {
  if (timer1_->Enabled() != state_.SplashTimerOn) timer1_->SetEnabled(state_.SplashTimerOn);
}

void frmSplash::OnTick() {
  ++state_.SplashTicks;
  if (state_.SplashTicks == kMainWindowTick) {
    // Cleared before the signal, because slots connected directly run inside it and may read the
    // flag. The timer is not stopped here, as the closing tick is still to come.
    state_.SplashTimerOn = false;
    emit MainWindowWanted();
  } else if (state_.SplashTicks == kCloseTick) {
    timer1_->SetEnabled(false);
    state_.SplashTicks = 0;
    close();
  }
}

void frmSplash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitScreen();
  // A window manager may never activate a splash; its first showing counts
  // as its first activation, so that the ticks start either way.
  if (!shownOnce_) {
    shownOnce_ = true;
    OnActivate();
  }
}

void frmSplash::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The event comes when the window loses activation too; isActiveWindow leaves only the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) OnActivate();
}

void frmSplash::paintEvent(QPaintEvent*) {
  // The picture is made for one pixel ratio, so a screen with another ratio needs a new one.
  if (!qFuzzyCompare(picture_.devicePixelRatio(), devicePixelRatioF())) picture_ = SplashPicture(devicePixelRatioF());
  QPainter p(this);
  if (scale_ >= 1.0) {
    p.drawPixmap(0, 0, picture_);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.scale(scale_, scale_);
  p.drawPixmap(0, 0, picture_);
  // DrawChildren alone leaves out the window background, so that the picture stays visible behind
  // the band. The painter's scale applies here too, so the position is the full-size one.
  frame1_->render(&p, frame1_->pos(), QRegion(), QWidget::DrawChildren);
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // At full size eventFilter takes presses on the band, so one that arrives here is on the
  // picture.
  const Spot spot = scale_ < 1.0 ? SpotAt(event->position()) : Spot::Picture;
  if (spot == Spot::Link) pressedOnLink_ = event->button() == Qt::LeftButton;
  if (spot == Spot::Picture) pressedOnPicture_ = event->button() == Qt::LeftButton;
}

void frmSplash::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (scale_ >= 1.0) return;
  const Spot spot = SpotAt(event->position());
  if (spot == Spot::Link) SetTextColour(labURL_, kLinkHover);
  if (spot == Spot::Band) SetTextColour(labURL_, kBandHover);
  // The hidden label is drawn by paintEvent, so its new colour shows only after a repaint of the
  // splash.
  update();
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event) {
  // A press on the picture that is let go on the band closes nothing: both flags are cleared and
  // the click is dropped.
  if (scale_ < 1.0 && SpotAt(event->position()) != Spot::Picture) {
    event->accept();
    const bool link = pressedOnLink_ && event->button() == Qt::LeftButton && SpotAt(event->position()) == Spot::Link;
    pressedOnLink_ = false;
    pressedOnPicture_ = false;
    if (link) platform_.shell.Open(labURL_->text());
    return;
  }
  // The widget pressed gets the release even when the pointer has left it, hence the test against
  // rect().
  const bool click =
      pressedOnPicture_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressedOnPicture_ = false;
  event->accept();
  if (!click) return;
  timer1_->SetEnabled(false);
  close();
}

void frmSplash::closeEvent(QCloseEvent* event) {
  // However it is closed, a closed splash hands over nothing any more.
  timer1_->SetEnabled(false);
  QWidget::closeEvent(event);
  emit Closed();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (!IsMouseEvent(t)) return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (watched == labURL_) {
    if (t == QEvent::MouseMove) {
      SetTextColour(labURL_, kLinkHover);
    } else if (t == QEvent::MouseButtonPress) {
      pressedOnLink_ = mouse->button() == Qt::LeftButton;
    } else if (t == QEvent::MouseButtonRelease) {
      const bool click = pressedOnLink_ && labURL_->rect().contains(mouse->position().toPoint());
      pressedOnLink_ = false;
      if (click) platform_.shell.Open(labURL_->text());
    }
    return true;
  }
  if (watched == frame1_) {
    if (t == QEvent::MouseMove) SetTextColour(labURL_, kBandHover);
    // Taken here, or a click on the band would pass to the splash and close it.
    return true;
  }
  // Label1: neither a colour nor a click; the event must not reach the
  // picture underneath either.
  return watched == label1_;
}
