#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>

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

// The splash's R-T chart, in the picture's logical pixels: temperature
// across (-50 to 200 degrees), the PT100 curve against the left axis (80 to
// 180 ohms, linear), the NTC curve against the right one (10 ohms to 1 Mohm,
// logarithmic). Its curves are the sensors the simulated module models.
namespace splash_chart {

// PT100 by Callendar-Van Dusen (IEC 60751; the C term below 0 degrees).
double Pt100Ohms(double celsius);
// NTC 10k B3950: 10 kOhm at 25 degrees, R = R25 * exp(B * (1/T - 1/T25)).
double Ntc10kOhms(double celsius);

double TemperatureX(double celsius);
double LeftAxisY(double ohms);
double RightAxisY(double ohms);

QPointF Pt100Point(double celsius);
QPointF NtcPoint(double celsius);

// A labelled mark on an axis: the text shown and where it stands along the axis.
struct Tick {
  double value;
  QString text;
  double at;
};
QList<Tick> TemperatureTicks();
QList<Tick> LeftAxisTicks();
QList<Tick> RightAxisTicks();

}  // namespace splash_chart
