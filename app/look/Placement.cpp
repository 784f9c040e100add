#include "app/look/Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QScreen* ScreenOf(const QWidget& window) {
  return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

QRect UsableArea(const QWidget& window) {
  QScreen* screen = ScreenOf(window);
  return screen ? WholePixelArea(screen->availableGeometry(), screen->devicePixelRatio()) : QRect();
}

// Refits its window when it is shown, when the window manager has framed it
// and when it moves to another screen.
class ScreenKeeper final : public QObject {
 public:
  explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(&window) {
    setObjectName(QStringLiteral("screenKeeper"));
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (watched == window_ && (t == QEvent::Show || t == QEvent::ScreenChangeInternal)) {
      FitToScreen(*window_);
      // The frame is known only once the window manager has put it up.
      QTimer::singleShot(0, this, [w = QPointer<QWidget>(window_)] {
        if (w && w->isVisible()) FitToScreen(*w);
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void CentreOnScreen(QWidget& window) {
  const QRect area = UsableArea(window);
  if (area.isEmpty()) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(area.center());
  window.move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

QSize ScrollingWindowSize(QSize client, QSize room, int bar) {
  bool vertical = client.height() > room.height();
  bool horizontal = client.width() > room.width();
  if (vertical && !horizontal) horizontal = client.width() + bar > room.width();
  if (horizontal && !vertical) vertical = client.height() + bar > room.height();
  const int width = horizontal ? room.width() : client.width() + (vertical ? bar : 0);
  const int height = vertical ? room.height() : client.height() + (horizontal ? bar : 0);
  return QSize(width, height);
}

QRect WholePixelArea(QRect area, double dpr) {
  if (dpr <= 0) return area;
  // The screen's device size is not given: a side that is no whole number
  // of device pixels was rounded from one, of the fewest pixels that round
  // to it. A few parts in a million are the ratio's own rounding.
  constexpr double kSlack = 1e-6;
  const auto whole = [dpr](int logical) {
    const double exact = logical * dpr;
    if (std::abs(exact - std::round(exact)) < kSlack) return logical;
    const double device = std::ceil((logical - 0.5) * dpr - kSlack);
    return static_cast<int>(std::floor(device / dpr + kSlack));
  };
  return QRect(area.topLeft(), QSize(whole(area.width()), whole(area.height())));
}

QRect FitInto(QRect frame, QRect area) {
  frame.setSize(frame.size().boundedTo(area.size()));
  const int x = std::max(std::min(frame.left(), area.right() + 1 - frame.width()), area.left());
  const int y = std::max(std::min(frame.top(), area.bottom() + 1 - frame.height()), area.top());
  frame.moveTo(x, y);
  return frame;
}

QSize ClientRoom(const QWidget& window) {
  const QSize frame = window.frameGeometry().size() - window.size();
  return UsableArea(window).size() - frame;
}

void FitToScreen(QWidget& window) {
  const QRect area = UsableArea(window);
  if (area.isEmpty()) return;
  const QSize room = ClientRoom(window);
  // A fixed window (the main window) has sized itself to the room already.
  if (window.minimumSize() != window.maximumSize()) {
    window.setMaximumSize(room);
    if (window.width() > room.width() || window.height() > room.height()) window.resize(window.size().boundedTo(room));
  }
  const QRect frame = window.frameGeometry();
  const QRect fitted = FitInto(frame, area);
  if (fitted.topLeft() != frame.topLeft()) window.move(fitted.topLeft());
}

void KeepOnScreen(QWidget& window) {
  if (!window.findChild<QObject*>(QStringLiteral("screenKeeper"), Qt::FindDirectChildrenOnly)) new ScreenKeeper(window);
}
