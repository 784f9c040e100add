/*
 * Paints the splash picture and the window icon with QPainter. The painters in the unnamed
 * namespace use fixed logical coordinates, and SplashPicture runs them from back to front over one
 * pixmap whose device pixel ratio does the scaling. The chart takes its curves, rated points and
 * tick marks from the splash_chart functions, which all map through the plot rectangle kPlot, so
 * they stay aligned when it moves. WindowIcon and IconImage share PaintIcon, which draws on a
 * 24-unit grid scaled to the size wanted.
 */
#include "app/look/Artwork.h"

#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

const QColor kNavyTop(0x0d, 0x2a, 0x4a);
const QColor kNavyBottom(0x06, 0x16, 0x2b);
const QColor kAccent(0xf5, 0xa6, 0x23);
// This colour and the next tie each curve to its axis numbers, unit, rated point and legend entry,
// so a reader can tell which axis belongs to which sensor.
const QColor kPt100(0xff, 0x9f, 0x43);
const QColor kNtc(0x4d, 0xd0, 0xe1);
const QColor kPaleBlue(0x9c, 0xc9, 0xff);

// Sized in pixels, not points, so that text keeps its proportion to the fixed rectangles whatever
// the screen's DPI. No family is named, so the application's default font is used.
QFont SansPx(int px, bool bold = false) {
  QFont f;
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

QFont MonoPx(int px, bool bold = false) {
  QFont f(QStringLiteral("monospace"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// The grid lines start at 0 rather than at the corner of r, so r has to begin at the origin, as
// SplashPicture's does.
void PaintBackground(QPainter& p, const QRectF& r) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, kNavyTop);
  g.setColorAt(1, kNavyBottom);
  p.fillRect(r, g);
  // A faint drawing-office grid.
  for (int x = 0; x <= r.width(); x += 20) {
    // Every fifth line (0, 100, 200 and so on) is stronger, with alpha 20 against 9. The
    // half-pixel offset below centres a one-pixel line on a pixel column, where antialiasing would
    // otherwise smear it over two.
    p.setPen(QPen(QColor(255, 255, 255, x % 100 == 0 ? 20 : 9), 1));
    p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, r.height()));
  }
  for (int y = 0; y <= r.height(); y += 20) {
    p.setPen(QPen(QColor(255, 255, 255, y % 100 == 0 ? 20 : 9), 1));
    p.drawLine(QPointF(0, y + 0.5), QPointF(r.width(), y + 0.5));
  }
}

void PaintHeader(QPainter& p) {
  p.setPen(Qt::white);
  p.setFont(SansPx(46, true));
  p.drawText(QPointF(48, 82), QStringLiteral("TAVRIN"));
  p.setPen(kPaleBlue);
  p.setFont(SansPx(24));
  // Translated at the moment of painting, so a translator has to be installed before SplashPicture
  // is called; the words are fixed in the pixmap afterwards.
  p.drawText(QPointF(50, 120), QCoreApplication::translate("Artwork", "温度/电阻变送模块调试软件"));
  p.setFont(SansPx(15));
  p.setPen(QColor(0xb8, 0xc7, 0xd9));
  p.drawText(QRectF(400, 52, 352, 36), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Modbus RTU  ·  RS-485"));
  p.drawText(QRectF(400, 92, 352, 36), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("NTC  ·  PT100  ·  PT1000"));
  p.fillRect(QRectF(48, 140, 704, 3), kAccent);
}

// The highlight sits a third of the radius up and left of the centre. The slot ends 0.6 r away on
// both axes, about 0.85 r from the centre, and so stays inside the rim.
void PaintScrew(QPainter& p, QPointF c, qreal r) {
  QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
  g.setColorAt(0, QColor(0xf4, 0xf6, 0xf8));
  g.setColorAt(1, QColor(0x8a, 0x94, 0x9e));
  p.setPen(QPen(QColor(0x3a, 0x44, 0x4e), 1.2));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  p.setPen(QPen(QColor(0x3a, 0x44, 0x4e), 2));
  p.drawLine(c + QPointF(-r * 0.6, r * 0.6), c + QPointF(r * 0.6, -r * 0.6));
}

// Spreads the terminals evenly: a width of 204 with four labels gives steps of 51, the first
// centre 25.5 from the left edge. labelsBelow mirrors the block: wire entries at the top, screws
// near the bottom and text underneath, or the reverse.
void PaintTerminalBlock(QPainter& p, const QRectF& r, const QStringList& labels, bool labelsBelow) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0x3f, 0x9a, 0x5e));
  g.setColorAt(1, QColor(0x23, 0x6b, 0x3e));
  p.setPen(QPen(QColor(0x16, 0x40, 0x26), 1.5));
  p.setBrush(g);
  p.drawRoundedRect(r, 4, 4);
  const qreal step = r.width() / labels.size();
  p.setFont(SansPx(12, true));
  for (int i = 0; i < labels.size(); ++i) {
    const qreal cx = r.left() + step * (i + 0.5);
    // Wire entry, then the clamp screw.
    p.setPen(Qt::NoPen);
    // Pen and brush are set anew for each terminal because PaintScrew leaves its own behind. It
    // does not touch the font, which is why that is set once before the loop.
    p.setBrush(QColor(0x10, 0x2a, 0x18));
    p.drawRect(QRectF(cx - 7, labelsBelow ? r.top() + 5 : r.bottom() - 15, 14, 10));
    PaintScrew(p, QPointF(cx, labelsBelow ? r.bottom() - 17 : r.top() + 17), 10);
    p.setPen(QColor(0x22, 0x2c, 0x36));
    const QRectF text(cx - step / 2, labelsBelow ? r.bottom() + 4 : r.top() - 20, step, 16);
    p.drawText(text, Qt::AlignCenter, labels[i]);
  }
}

void PaintRail(QPainter& p) {
  const QRectF rail(36, 318, 388, 36);
  QLinearGradient g(rail.topLeft(), rail.bottomLeft());
  g.setColorAt(0, QColor(0xd9, 0xdd, 0xe2));
  g.setColorAt(0.5, QColor(0x9a, 0xa3, 0xad));
  g.setColorAt(1, QColor(0x6b, 0x74, 0x7e));
  p.setPen(QPen(QColor(0x4a, 0x52, 0x5a), 1));
  p.setBrush(g);
  p.drawRect(rail);
  p.setBrush(QColor(0x2a, 0x31, 0x38));
  // Slots are 20 wide at a pitch of 36. The bound keeps the last one whole: it starts at 376 and
  // ends at 396, inside the rail's right edge at 424.
  for (qreal x = 52; x < rail.right() - 20; x += 36) p.drawRoundedRect(QRectF(x, 330, 20, 12), 6, 6);
}

void PaintModule(QPainter& p) {
  const QRectF body(112, 176, 236, 392);
  // Shadow on the grid, then the housing.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawRoundedRect(body.translated(8, 10), 12, 12);
  // Runs from left to right, darker at both edges, which makes the flat housing look rounded.
  QLinearGradient g(body.topLeft(), body.topRight());
  g.setColorAt(0, QColor(0xcf, 0xd5, 0xdc));
  g.setColorAt(0.15, QColor(0xf1, 0xf3, 0xf5));
  g.setColorAt(0.85, QColor(0xe6, 0xe9, 0xed));
  g.setColorAt(1, QColor(0xb9, 0xc1, 0xca));
  p.setPen(QPen(QColor(0x5b, 0x66, 0x72), 1.5));
  p.setBrush(g);
  p.drawRoundedRect(body, 12, 12);

  // The upper block's labels span 250 to 266 and the lower block's 478 to 494, so both clear the
  // front label, which runs from 272 to 472.
  PaintTerminalBlock(p, QRectF(128, 190, 204, 56),
                     {QStringLiteral("CH1+"), QStringLiteral("CH1-"), QStringLiteral("CH2+"), QStringLiteral("CH2-")},
                     true);
  PaintTerminalBlock(p, QRectF(128, 498, 204, 56),
                     {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("V+"), QStringLiteral("V-")}, false);

  // Front label with the product name, a small display and the LEDs.
  const QRectF front(132, 272, 196, 200);
  p.setPen(QPen(QColor(0x0f, 0x22, 0x38), 1));
  p.setBrush(QColor(0x1c, 0x3d, 0x63));
  p.drawRoundedRect(front, 6, 6);
  p.setPen(Qt::white);
  p.setFont(SansPx(24, true));
  p.drawText(QRectF(front.left(), 280, front.width(), 30), Qt::AlignCenter, QStringLiteral("TAVRIN"));
  p.setPen(kPaleBlue);
  p.setFont(SansPx(12));
  p.drawText(QRectF(front.left(), 308, front.width(), 18), Qt::AlignCenter,
             QStringLiteral("2-CH RTD / NTC  ·  RS-485"));

  const QRectF lcd(148, 334, 164, 74);
  p.setPen(QPen(QColor(0x0b, 0x18, 0x10), 2));
  p.setBrush(QColor(0xb5, 0xe3, 0xc4));
  p.drawRoundedRect(lcd, 4, 4);
  p.setPen(QColor(0x12, 0x33, 0x1f));
  // The fixed pitch lines up the two readings: the extra blank in the CH1 text stands for the
  // missing hundreds digit, so the decimal points fall under each other.
  p.setFont(MonoPx(17, true));
  // A 25 degree PT100 reads 109.73 ohm.
  p.drawText(QRectF(lcd.left() + 10, lcd.top() + 8, lcd.width() - 20, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("CH1  25.37℃"));
  p.drawText(QRectF(lcd.left() + 10, lcd.top() + 38, lcd.width() - 20, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("CH2 109.73Ω"));

  const struct {
    qreal x;
    QColor on;
    const char* text;
  } leds[] = {{170, QColor(0x3c, 0xe0, 0x6a), "PWR"},
              {230, QColor(0xff, 0xb3, 0x2e), "COM"},
              {290, QColor(0x3c, 0xe0, 0x6a), "RUN"}};
  p.setFont(SansPx(11, true));
  for (const auto& led : leds) {
    QRadialGradient glow(QPointF(led.x, 432), 12);
    glow.setColorAt(0, led.on.lighter(140));
    glow.setColorAt(0.5, led.on);
    // The LED's own colour at zero alpha: the glow fades out at radius 12, just where its ellipse
    // ends, and shows no rim.
    glow.setColorAt(1, QColor(led.on.red(), led.on.green(), led.on.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(led.x, 432), 12, 12);
    p.setBrush(led.on);
    p.drawEllipse(QPointF(led.x, 432), 5, 5);
    p.setPen(QColor(0xc8, 0xd6, 0xe6));
    p.drawText(QRectF(led.x - 20, 446, 40, 16), Qt::AlignCenter, QString::fromLatin1(led.text));
  }
}

using namespace splash_chart;

// Spans x 474 to 706 and y 232 to 496. The panel around it leaves 54 pixels on either side for the
// axis numbers.
const QRectF kPlot(474, 232, 232, 264);

// Each sensor over the range its model holds: the simulator trusts a
// B-value curve only up to 150 degrees, as NTC probe data sheets do.
constexpr double kPtFrom = -50, kPtTo = 200;
constexpr double kNtcFrom = -50, kNtcTo = 150;

// Samples the curve every 2.5 degrees, so -50 to 200 gives 101 points. The 0.01 keeps the end
// point if the steps add up with rounding error; a range that is no multiple of 2.5 would stop
// short of its end.
QPainterPath Curve(QPointF (*point)(double), double from, double to) {
  QPainterPath path(point(from));
  for (double t = from + 2.5; t <= to + 0.01; t += 2.5) path.lineTo(point(t));
  return path;
}

void PaintChart(QPainter& p) {
  const QRectF panel(420, 176, 340, 392);
  p.setPen(QPen(QColor(255, 255, 255, 50), 1));
  p.setBrush(QColor(255, 255, 255, 14));
  p.drawRoundedRect(panel, 8, 8);
  p.setPen(Qt::white);
  p.setFont(SansPx(17, true));
  p.drawText(QRectF(438, 186, 300, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("Artwork", "R-T 特性曲线"));

  const QRectF& plot = kPlot;
  p.setFont(SansPx(11));
  // For these ticks `at` is an x; for the two resistance axes below it is a y. Marks stand 46.4
  // pixels apart, so the 40-pixel text boxes do not overlap.
  for (const Tick& t : TemperatureTicks()) {
    p.setPen(QPen(QColor(255, 255, 255, 28), 1, Qt::DashLine));
    p.drawLine(QPointF(t.at, plot.top()), QPointF(t.at, plot.bottom()));
    p.setPen(QColor(0xb8, 0xc7, 0xd9));
    p.drawText(QRectF(t.at - 20, plot.bottom() + 4, 40, 14), Qt::AlignCenter, t.text);
  }
  for (const Tick& t : LeftAxisTicks()) {
    p.setPen(QPen(QColor(255, 255, 255, 28), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), t.at), QPointF(plot.right(), t.at));
    p.setPen(kPt100);
    p.drawText(QRectF(plot.left() - 40, t.at - 7, 34, 14), Qt::AlignRight | Qt::AlignVCenter, t.text);
  }
  // The right axis draws no grid lines of its own. Five decades and five steps of 20 ohms both
  // divide the height into 52.8 pixels, so 1k stands on the line of 120 ohms. Changing either
  // range breaks this match.
  p.setPen(kNtc);
  for (const Tick& t : RightAxisTicks())
    p.drawText(QRectF(plot.right() + 5, t.at - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter, t.text);
  p.setPen(QPen(QColor(0xb8, 0xc7, 0xd9), 1.5));
  // Without this the panel's translucent brush would fill the plot a second time, and the open
  // curves below would be filled as if closed.
  p.setBrush(Qt::NoBrush);
  p.drawRect(plot);
  p.setPen(QColor(0xb8, 0xc7, 0xd9));
  p.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 16), Qt::AlignCenter,
             QCoreApplication::translate("Artwork", "温度 T / ℃"));
  p.setPen(kPt100);
  p.drawText(QRectF(plot.left() - 44, plot.top() - 22, 60, 16), Qt::AlignLeft, QStringLiteral("R / Ω"));
  p.setPen(kNtc);
  p.drawText(QRectF(plot.right() - 16, plot.top() - 22, 60, 16), Qt::AlignRight, QStringLiteral("R / Ω"));

  p.save();
  // Keeps the thick strokes and round caps inside the plot, since the mapping functions do not
  // clamp. The restore further down lifts the clip again.
  p.setClipRect(plot);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPt100, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Curve(Pt100Point, kPtFrom, kPtTo));
  p.setPen(QPen(kNtc, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Curve(NtcPoint, kNtcFrom, kNtcTo));
  // Each sensor's rated point: 100 ohms at 0 degrees, 10 kOhm at 25.
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(kPt100);
  p.drawEllipse(Pt100Point(0), 4, 4);
  p.setBrush(kNtc);
  p.drawEllipse(NtcPoint(25), 4, 4);
  p.restore();

  // Legend in the gap above both curves, left of where the PT100 line ends.
  const QRectF legend(plot.left() + 34, plot.top() + 8, 146, 44);
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  p.setBrush(QColor(6, 22, 43, 200));
  p.drawRoundedRect(legend, 4, 4);
  p.setFont(SansPx(12, true));
  p.setPen(QPen(kPt100, 3));
  p.drawLine(QPointF(legend.left() + 10, legend.top() + 14), QPointF(legend.left() + 34, legend.top() + 14));
  p.drawText(QPointF(legend.left() + 42, legend.top() + 18), QStringLiteral("PT100"));
  p.setPen(QPen(kNtc, 3));
  p.drawLine(QPointF(legend.left() + 10, legend.top() + 33), QPointF(legend.left() + 34, legend.top() + 33));
  p.drawText(QPointF(legend.left() + 42, legend.top() + 37), QStringLiteral("NTC 10k B3950"));
}

void PaintFooter(QPainter& p) {
  p.fillRect(QRectF(48, 590, 704, 1), QColor(255, 255, 255, 40));
  p.setPen(QColor(0x8f, 0xa6, 0xbf));
  p.setFont(SansPx(14));
  p.drawText(QRectF(48, 598, 704, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("Artwork", "双通道温度/电阻变送器  ·  Modbus RTU 从站"));
  p.drawText(QRectF(48, 598, 704, 28), Qt::AlignRight | Qt::AlignVCenter,
             QCoreApplication::translate("Artwork", "设置 · 测试 · 监视"));
}

// The scale stays on the painter, so each call needs a fresh one. No text is drawn here: fonts
// need an application object, and the icon tool creates none.
void PaintIcon(QPainter& p, int size) {
  p.scale(size / 24.0, size / 24.0);
  QLinearGradient g(0, 0, 0, 24);
  g.setColorAt(0, QColor(0x2b, 0x7b, 0xd8));
  g.setColorAt(1, QColor(0x0d, 0x3c, 0x7a));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
  // Thermometer: white tube and bulb, red column.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(8.5, 2.5, 5, 14), 2.5, 2.5);
  p.drawEllipse(QPointF(11, 17.5), 4.5, 4.5);
  p.setBrush(QColor(0xe5, 0x39, 0x35));
  p.drawRoundedRect(QRectF(10, 8, 2, 9), 1, 1);
  p.drawEllipse(QPointF(11, 17.5), 3, 3);
  p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
  // The marks at 8 and 14 are longer, like the main divisions of a scale.
  for (qreal y : {5.0, 8.0, 11.0, 14.0}) p.drawLine(QPointF(15.5, y), QPointF(y == 8.0 || y == 14.0 ? 19.5 : 18, y));
}

}  // namespace

namespace splash_chart {

// The same sensor models as the simulator's; the windows do not link it.
double Pt100Ohms(double celsius) {
  // Gives about 80.3 ohms at -50 degrees and 175.9 at 200, so the whole curve fits the left axis.
  constexpr double a = 3.9083e-3, b = -5.775e-7, c = -4.183e-12;
  const double t = celsius;
  double ratio = 1.0 + a * t + b * t * t;
  if (t < 0.0) ratio += c * (t - 100.0) * t * t * t;
  return 100.0 * ratio;
}

// At 25 degrees the exponent is zero and the result exactly 10 kOhm. It gives about 859 kOhm at
// -50 and 200 ohms at 150, within the right axis. The temperature must stay above absolute zero.
double Ntc10kOhms(double celsius) {
  constexpr double b = 3950.0, r25 = 10000.0, t25 = 298.15, kelvin = 273.15;
  return r25 * std::exp(b * (1.0 / (celsius + kelvin) - 1.0 / t25));
}

namespace {
// The tick functions below repeat these limits as their own loop bounds and labels, so change both
// together.
constexpr double kTMin = -50, kTMax = 200;
constexpr double kROhmMin = 80, kROhmMax = 180;
constexpr double kLogMin = 1.0, kLogMax = 6.0;  // 10 ohm .. 1 Mohm
}  // namespace

double TemperatureX(double celsius) { return kPlot.left() + (celsius - kTMin) / (kTMax - kTMin) * kPlot.width(); }
// Screen y grows downwards, hence the subtraction from the bottom: 100 ohms is a fifth of the
// range and lands at 496 - 52.8 = 443.2.
double LeftAxisY(double ohms) { return kPlot.bottom() - (ohms - kROhmMin) / (kROhmMax - kROhmMin) * kPlot.height(); }
// Linear in the logarithm, so ohms must be above zero. 10 kOhm is three decades of five up, at 496
// - 158.4 = 337.6.
double RightAxisY(double ohms) {
  return kPlot.bottom() - (std::log10(ohms) - kLogMin) / (kLogMax - kLogMin) * kPlot.height();
}

QPointF Pt100Point(double celsius) { return {TemperatureX(celsius), LeftAxisY(Pt100Ohms(celsius))}; }
QPointF NtcPoint(double celsius) { return {TemperatureX(celsius), RightAxisY(Ntc10kOhms(celsius))}; }

QList<Tick> TemperatureTicks() {
  QList<Tick> ticks;
  for (int t = -50; t <= 200; t += 50) ticks.append({double(t), QString::number(t), TemperatureX(t)});
  return ticks;
}

QList<Tick> LeftAxisTicks() {
  QList<Tick> ticks;
  for (int r = 80; r <= 180; r += 20) ticks.append({double(r), QString::number(r), LeftAxisY(r)});
  return ticks;
}

QList<Tick> RightAxisTicks() {
  QList<Tick> ticks;
  // Each label is paired with a value that starts at 10 and grows tenfold per step, so the order
  // matters and no decade may be skipped.
  const char* decades[] = {"10", "100", "1k", "10k", "100k", "1M"};
  double ohms = 10;
  for (const char* d : decades) {
    ticks.append({ohms, QString::fromLatin1(d), RightAxisY(ohms)});
    ohms *= 10;
  }
  return ticks;
}

}  // namespace splash_chart

QPixmap SplashPicture(qreal devicePixelRatio) {
  // A ratio of zero or less counts as 1. At 1.5 the pixmap has 1200 x 962 device pixels, the
  // height rounded from 961.5.
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap pix(qRound(kSplashPictureWidth * dpr), qRound(kSplashPictureHeight * dpr));
  pix.setDevicePixelRatio(dpr);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A new pixmap has undefined contents, so the opaque background comes first. The rail precedes
  // the module, whose housing then covers its middle.
  PaintBackground(p, QRectF(0, 0, kSplashPictureWidth, kSplashPictureHeight));
  PaintHeader(p);
  PaintRail(p);
  PaintModule(p);
  PaintChart(p);
  PaintFooter(p);
  return pix;
}

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pix(size, size);
    // The rounded corners leave part of the square unpainted, which would otherwise show undefined
    // pixels.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    PaintIcon(p, size);
    p.end();
    icon.addPixmap(pix);
  }
  return icon;
}

// Returns a QImage because a QPixmap needs a running GUI application, which the icon tool does
// without. The size must be positive; that tool accepts 1 to 1024.
QImage IconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  PaintIcon(p, size);
  return image;
}
