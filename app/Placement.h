#pragma once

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
