#pragma once

#include <QIcon>
#include <QPixmap>

// The splash picture and the window icon are painted at start-up instead of
// shipped as bitmaps, so that they stay sharp at any scale factor.

// 800 x 641 logical pixels: a two-channel transmitter module on its DIN rail
// beside the resistance/temperature curves of its sensors.
QPixmap SplashPicture(qreal devicePixelRatio = 1.0);
inline constexpr int kSplashPictureWidth = 800;
inline constexpr int kSplashPictureHeight = 641;

// The window icon at any size, for the desktop's icon theme.
QImage IconImage(int size);

// 24 x 24 (plus larger renderings for high-density screens): a thermometer on
// the module's blue.
QIcon WindowIcon();
