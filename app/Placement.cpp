/*
 * Works out where a window goes and how large it may be: one function centres it on its screen,
 * the other finds the size at which its scroll bars fit.
 */
#include "app/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  frame.moveCenter(area.center());
  window.move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
}

QSize ScrollingWindowSize(QSize client, QSize room, int bar) {
  bool vertical = client.height() > room.height();
  bool horizontal = client.width() > room.width();
  // With client 100x50, room 105x40 and bar 10, the vertical bar makes 110 > 105, so both bars
  // show and the result is 105x40.
  if (vertical && !horizontal) horizontal = client.width() + bar > room.width();
  if (horizontal && !vertical) vertical = client.height() + bar > room.height();
  const int width = horizontal ? room.width() : client.width() + (vertical ? bar : 0);
  const int height = vertical ? room.height() : client.height() + (horizontal ? bar : 0);
  return QSize(width, height);
}
