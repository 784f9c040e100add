// Sensor curves against published values, and their inverses.

#include "sim/SensorModel.h"

#include <QTest>

#include <cmath>

using namespace sim;

// Checks the resistance curves of platinum and NTC sensors in both directions. A row's temperature
// goes through the forward function, the result is compared with the row's ohms, and that same
// result goes through the inverse, which must return to the starting temperature. A last table
// enters from the other side, with resistances that no temperature in the sensor's range can
// produce, and expects an empty optional.
class TestSensorModel : public QObject {
  Q_OBJECT
 private slots:
  void platinumTable_data();
  void platinumTable();
  void ntcCurve_data();
  void ntcCurve();
  void outOfRangeHasNoTemperature_data();
  void outOfRangeHasNoTemperature();
};

// IEC 60751 table, ohms to two places.
void TestSensorModel::platinumTable_data() {
  QTest::addColumn<double>("r0");
  QTest::addColumn<double>("celsius");
  QTest::addColumn<double>("ohms");
  QTest::newRow("PT100 -200") << 100.0 << -200.0 << 18.52;
  QTest::newRow("PT100 -100") << 100.0 << -100.0 << 60.26;
  QTest::newRow("PT100 -50") << 100.0 << -50.0 << 80.31;
  QTest::newRow("PT100 0") << 100.0 << 0.0 << 100.00;
  QTest::newRow("PT100 25") << 100.0 << 25.0 << 109.73;
  QTest::newRow("PT100 100") << 100.0 << 100.0 << 138.51;
  QTest::newRow("PT100 200") << 100.0 << 200.0 << 175.86;
  QTest::newRow("PT100 850") << 100.0 << 850.0 << 390.48;
  QTest::newRow("PT1000 -100") << 1000.0 << -100.0 << 602.56;
  // Three decimals, because the tabled 1385.06 lies 0.005 from this value, right on the limit that
  // platinumTable allows.
  QTest::newRow("PT1000 100") << 1000.0 << 100.0 << 1385.055;  // tabled as 1385.06
}

void TestSensorModel::platinumTable() {
  QFETCH(double, r0);
  QFETCH(double, celsius);
  QFETCH(double, ohms);
  const double r = PtResistance(r0, celsius);
  // Half a unit of the table's last place: 109.73 stands for anything from 109.725 to 109.735.
  QVERIFY2(std::fabs(r - ohms) <= 0.005, qPrintable(QString::number(r, 'f', 4)));
  // The inverse gets the computed r and not the tabled ohms. Near 0 degrees a PT100 changes by
  // about 0.39 ohms per degree, so a rounding of 0.005 ohms alone would shift the result by some
  // 0.013 degrees, far over the limit below.
  const auto back = PtTemperature(r0, r);
  QVERIFY(back.has_value());
  QVERIFY2(std::fabs(*back - celsius) < 1e-6, qPrintable(QString::number(*back, 'f', 9)));
}

// R = K exp(B (1/T - 1/298.15)); values worked out apart from this code.
void TestSensorModel::ntcCurve_data() {
  QTest::addColumn<double>("b");
  QTest::addColumn<double>("k");
  QTest::addColumn<double>("celsius");
  QTest::addColumn<double>("ohms");
  // At 25 degrees T is 298.15 K, the exponent is 0 and R equals K whatever B is.
  QTest::newRow("25 is K") << 3950.0 << 10000.0 << 25.0 << 10000.0;
  QTest::newRow("0") << 3950.0 << 10000.0 << 0.0 << 33620.604;
  QTest::newRow("-20") << 3950.0 << 10000.0 << -20.0 << 105384.690;
  QTest::newRow("B 3435, 100") << 3435.0 << 10000.0 << 100.0 << 987.037;
}

void TestSensorModel::ntcCurve() {
  QFETCH(double, b);
  QFETCH(double, k);
  QFETCH(double, celsius);
  QFETCH(double, ohms);
  const double r = NtcResistance(b, k, celsius);
  QVERIFY2(std::fabs(r - ohms) <= 0.001, qPrintable(QString::number(r, 'f', 4)));
  const auto back = NtcTemperature(b, k, r);
  QVERIFY(back.has_value());
  // Tighter than for platinum: the NTC formula can be solved for T directly with a logarithm.
  QVERIFY(std::fabs(*back - celsius) < 1e-9);
}

void TestSensorModel::outOfRangeHasNoTemperature_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<double>("ohms");
  // Just outside the table's ends, 18.52 ohms at -200 and, in the next row, 390.48 at 850.
  QTest::newRow("PT100 below -200") << int(SensorType::Pt100) << 18.0;
  QTest::newRow("PT100 above 850") << int(SensorType::Pt100) << 391.0;
  QTest::newRow("PT100 open") << int(SensorType::Pt100) << 0.0;
  // The formula gives a resistance above 0 at any temperature, and 0 has no logarithm to invert.
  QTest::newRow("NTC shorted") << int(SensorType::Ntc) << 0.0;
  // An NTC falls as it warms: with B 3950 and K 10000 it has about 200 ohms at 150 degrees, so 150
  // ohms is hotter still. At -55 it has about 1.29 megohms, so the next row's 1.5 is colder.
  QTest::newRow("NTC above 150") << int(SensorType::Ntc) << 150.0;
  QTest::newRow("NTC below -55") << int(SensorType::Ntc) << 1500000.0;
}

void TestSensorModel::outOfRangeHasNoTemperature() {
  QFETCH(int, type);
  QFETCH(double, ohms);
  QVERIFY(!SensorTemperature(static_cast<SensorType>(type), 3950.0, 10000.0, ohms).has_value());
}

QTEST_GUILESS_MAIN(TestSensorModel)
#include "test_SensorModel.moc"
