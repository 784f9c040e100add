#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Moves a top-level window to the middle of its screen's available area
// (never above or left of it, so a title bar stays reachable).
void CentreOnScreen(QWidget& window);

// The size of a window whose client area of `client` scrolls inside it when
// the room (the screen's available area less the window's frame) is smaller:
// the client size where it fits, else the room in the direction that does not
// fit, with a scroll bar of `bar` pixels across in the other direction; a bar
// that takes room there may call for the other bar too.
QSize ScrollingWindowSize(QSize client, QSize room, int bar);

// The part of a screen's available area `area` (in the windows' pixels)
// that whole device pixels at the ratio `dpr` surely cover: at 1.5 a screen
// 1024 device pixels high is 682.67 of the windows' pixels, which the
// screen's geometry rounds to 683, one device pixel more than there is.
QRect WholePixelArea(QRect area, double dpr);

// `frame` brought inside `area`: a side longer than the area's becomes as
// long as the area's, then the frame moves by as little as puts it inside,
// its top-left corner last (so that a title bar stays reachable).
QRect FitInto(QRect frame, QRect area);

// The room a top-level window's client area has on the screen it is on: the
// screen's available area in whole device pixels, less the window's frame.
QSize ClientRoom(const QWidget& window);

// Fits a top-level window to the screen it is on: at most the room it has
// there (its maximum size becomes that room, so a layout whose content is
// larger must let it scroll), and moved inside the available area.
void FitToScreen(QWidget& window);

// FitToScreen at every showing of `window`, again once its frame is known,
// and when it goes to another screen.
void KeepOnScreen(QWidget& window);
