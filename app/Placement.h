#pragma once

class QWidget;

// Moves a top-level window to the middle of its screen's available area
// (never above or left of it, so a title bar stays reachable).
void CentreOnScreen(QWidget& window);
