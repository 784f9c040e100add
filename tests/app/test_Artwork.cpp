// The splash's R-T chart: the sensor curves it plots, on the axes as
// labelled, and in the painted picture.

#include "app/look/Artwork.h"

#include <QImage>
#include <QTest>

#include <cmath>

using namespace splash_chart;

namespace {

const Tick* Find(const QList<Tick>& ticks, const QString& text) {
  for (const Tick& t : ticks)
    if (t.text == text) return &t;
  return nullptr;
}

}  // namespace

class TestArtwork : public QObject {
  Q_OBJECT
 private slots:
  void pt100_data();
  void pt100();
  void ntcFollowsItsBValue();
  void ratedPointsLieOnTheLabelledAxes();
  void curvesArePainted();
};

void TestArtwork::pt100_data() {
  // IEC 60751 table, ohms to 0.01.
  QTest::addColumn<double>("celsius");
  QTest::addColumn<double>("ohms");
  QTest::newRow("-100") << -100.0 << 60.26;
  QTest::newRow("-50") << -50.0 << 80.31;
  QTest::newRow("0") << 0.0 << 100.00;
  QTest::newRow("25") << 25.0 << 109.73;
  QTest::newRow("100") << 100.0 << 138.51;
  QTest::newRow("200") << 200.0 << 175.86;
}

void TestArtwork::pt100() {
  QFETCH(double, celsius);
  QFETCH(double, ohms);
  QVERIFY2(std::fabs(Pt100Ohms(celsius) - ohms) < 0.005, qPrintable(QString::number(Pt100Ohms(celsius), 'f', 4)));
}

void TestArtwork::ntcFollowsItsBValue() {
  QCOMPARE(Ntc10kOhms(25), 10000.0);
  // B = ln(R1 / R2) / (1/T1 - 1/T2) between any two temperatures.
  for (double t : {-40.0, 0.0, 50.0, 100.0, 150.0}) {
    const double b = std::log(Ntc10kOhms(t) / Ntc10kOhms(25)) / (1 / (t + 273.15) - 1 / 298.15);
    QVERIFY2(std::fabs(b - 3950) < 1e-6, qPrintable(QString::number(t)));
  }
  QVERIFY(Ntc10kOhms(0) > Ntc10kOhms(25) && Ntc10kOhms(25) > Ntc10kOhms(50));
}

void TestArtwork::ratedPointsLieOnTheLabelledAxes() {
  const QList<Tick> across = TemperatureTicks(), left = LeftAxisTicks(), right = RightAxisTicks();
  const Tick* t0 = Find(across, QStringLiteral("0"));
  const Tick* t50 = Find(across, QStringLiteral("50"));
  const Tick* r100 = Find(left, QStringLiteral("100"));
  const Tick* r10k = Find(right, QStringLiteral("10k"));
  QVERIFY(t0 && t50 && r100 && r10k);
  // 100 ohm at 0 degrees: on the "0" and the "100" marks.
  QCOMPARE(Pt100Point(0).x(), t0->at);
  QVERIFY(std::fabs(Pt100Point(0).y() - r100->at) < 1e-9);
  // 10 kOhm at 25 degrees: on the "10k" mark, half-way from "0" to "50".
  QVERIFY(std::fabs(NtcPoint(25).x() - (t0->at + t50->at) / 2) < 1e-9);
  QVERIFY(std::fabs(NtcPoint(25).y() - r10k->at) < 1e-9);
  // The right axis is logarithmic: decades evenly spaced, upwards.
  QCOMPARE(right.size(), 6);
  for (int i = 1; i < right.size(); ++i) {
    QCOMPARE(right[i].value, right[i - 1].value * 10);
    QVERIFY(std::fabs((right[i - 1].at - right[i].at) - (right[0].at - right[1].at)) < 1e-9);
    QVERIFY(right[i].at < right[i - 1].at);
  }
}

void TestArtwork::curvesArePainted() {
  const QImage img = SplashPicture(1.0).toImage();
  auto orange = [](const QColor& c) { return c.red() > 200 && c.blue() < 120; };
  auto cyan = [](const QColor& c) { return c.blue() > 180 && c.red() < 140; };
  // Each curve runs through its mark, halfway between the two ends of the plot.
  for (double t : {-25.0, 50.0, 150.0})
    QVERIFY2(orange(img.pixelColor(Pt100Point(t).toPoint())), qPrintable(QString::number(t)));
  for (double t : {0.0, 25.0, 100.0})
    QVERIFY2(cyan(img.pixelColor(NtcPoint(t).toPoint())), qPrintable(QString::number(t)));
  // A 10 kOhm point at 50 degrees would be off the NTC curve.
  const QList<Tick> right = RightAxisTicks();
  QVERIFY(!cyan(img.pixelColor(QPointF(TemperatureX(50), Find(right, QStringLiteral("10k"))->at).toPoint())));
}

QTEST_MAIN(TestArtwork)
#include "test_Artwork.moc"
