// Tolerances of the checks: the IEC 60751 classes against their formulas, and
// the forms a profile gives a tolerance in.

#include "commission/Tolerance.h"

#include <QJsonArray>
#include <QTest>

using namespace commission;

// Checks the commissioning tolerances in three table-driven tests: the class limits against worked
// numbers, the verdict on either side of a limit, and the parsing of a tolerance from JSON. Each
// test slot runs once for every row its _data slot adds and fetches the columns by name. The
// verdict test takes its tolerances through ParseTolerance, so it covers the whole path from a
// tolerance's text to Passes. The two enums are declared as metatypes so that test columns can
// hold them.
Q_DECLARE_METATYPE(commission::ToleranceKind)
Q_DECLARE_METATYPE(commission::Quantity)

class TestTolerance : public QObject {
  Q_OBJECT
 private slots:
  void classes_data();
  void classes();
  void passesAtTheEdges_data();
  void passesAtTheEdges();
  void parse_data();
  void parse();
};

void TestTolerance::classes_data() {
  QTest::addColumn<ToleranceKind>("kind");
  QTest::addColumn<double>("t");
  QTest::addColumn<double>("limit");
  // AA: 0.1 + 0.0017|t|, A: 0.15 + 0.002|t|, B: 0.3 + 0.005|t|
  QTest::newRow("AA 0") << ToleranceKind::ClassAA << 0.0 << 0.1;
  QTest::newRow("AA 100") << ToleranceKind::ClassAA << 100.0 << 0.27;
  // 0.1 + 0.0017 * 50 = 0.185. Without the absolute value the limit would shrink to 0.015 here,
  // which is what the rows below zero guard against.
  QTest::newRow("AA -50") << ToleranceKind::ClassAA << -50.0 << 0.185;
  QTest::newRow("A 0") << ToleranceKind::ClassA << 0.0 << 0.15;
  QTest::newRow("A 25") << ToleranceKind::ClassA << 25.0 << 0.2;
  QTest::newRow("A -100") << ToleranceKind::ClassA << -100.0 << 0.35;
  QTest::newRow("A 450") << ToleranceKind::ClassA << 450.0 << 1.05;
  QTest::newRow("B 0") << ToleranceKind::ClassB << 0.0 << 0.3;
  QTest::newRow("B 25") << ToleranceKind::ClassB << 25.0 << 0.425;
  QTest::newRow("B -196") << ToleranceKind::ClassB << -196.0 << 1.28;
  QTest::newRow("B 600") << ToleranceKind::ClassB << 600.0 << 3.3;
}

void TestTolerance::classes() {
  QFETCH(ToleranceKind, kind);
  QFETCH(double, t);
  QFETCH(double, limit);
  // The products and sums are rounded in binary, so 1e-12 is allowed instead of asking for equal
  // doubles.
  QVERIFY(qAbs(ClassLimit(kind, t) - limit) < 1e-12);
  // A class has no number of its own, hence the 0: AllowedDeviation has to derive the limit from
  // the reference t and agree with ClassLimit.
  const Check c{Quantity::Temperature, t, Tolerance{kind, 0}};
  QVERIFY(qAbs(AllowedDeviation(c) - limit) < 1e-12);
}

void TestTolerance::passesAtTheEdges_data() {
  QTest::addColumn<Quantity>("quantity");
  QTest::addColumn<double>("reference");
  QTest::addColumn<QString>("tolerance");
  QTest::addColumn<double>("reading");
  QTest::addColumn<bool>("passes");
  QTest::newRow("25 ± 0.2, at the top") << Quantity::Temperature << 25.0 << "±0.2 °C" << 25.2 << true;
  QTest::newRow("25 ± 0.2, just above") << Quantity::Temperature << 25.0 << "±0.2 °C" << 25.21 << false;
  // A bare "0.2" means ±0.2 too, and the limit holds below the reference as well: 25 - 24.8 = 0.2.
  QTest::newRow("25 ± 0.2, at the bottom") << Quantity::Temperature << 25.0 << "0.2" << 24.8 << true;
  QTest::newRow("class A at 25, 25.20") << Quantity::Temperature << 25.0 << "A" << 25.2 << true;
  QTest::newRow("class A at 25, 25.21") << Quantity::Temperature << 25.0 << "class A" << 25.21 << false;
  // The limit at -50 is 0.185, so a deviation of 0.18 passes and the 0.19 of the next row fails.
  QTest::newRow("class AA at -50, -50.18") << Quantity::Temperature << -50.0 << "AA" << -50.18 << true;
  QTest::newRow("class AA at -50, -50.19") << Quantity::Temperature << -50.0 << "AA" << -50.19 << false;
  // The percentage is taken of the reference: 1 % of 10000 is 100 ohm. 10100 sits at that limit,
  // 9899 is 101 away.
  QTest::newRow("NTC 1 % of 10k, 10100") << Quantity::Resistance << 10000.0 << "1 %" << 10100.0 << true;
  QTest::newRow("NTC 1 % of 10k, 9899") << Quantity::Resistance << 10000.0 << "±1%" << 9899.0 << false;
  QTest::newRow("PT100 ± 0.1 %, 100.1") << Quantity::Resistance << 100.0 << "+-0.1 %" << 100.1 << true;
  // An absolute limit, not a percentage: 1005.5 is 5.5 ohm away and fails, though 5 % of 1000
  // would allow 50.
  QTest::newRow("5 ohm") << Quantity::Resistance << 1000.0 << "5 Ω" << 1005.5 << false;
  // Limits that are no exact binary fraction: the reading at the limit passes.
  QTest::newRow("25.00 ± 0.3, 25.30") << Quantity::Temperature << 25.0 << "±0.3 °C" << 25.30 << true;
  // In doubles 25 - 24.70 comes out slightly above 0.3, so a bare comparison with the limit would
  // fail this reading.
  QTest::newRow("25.00 ± 0.3, 24.70") << Quantity::Temperature << 25.0 << "±0.3 °C" << 24.70 << true;
  QTest::newRow("25.00 ± 0.1, 25.10") << Quantity::Temperature << 25.0 << "±0.1" << 25.10 << true;
  QTest::newRow("25.00 ± 0.1, 24.90") << Quantity::Temperature << 25.0 << "0.1 °C" << 24.90 << true;
  // Whatever slack covers the rounding has to stay below 0.01 here: 0.11 against 0.1 is a failure.
  QTest::newRow("25.00 ± 0.1, 25.11") << Quantity::Temperature << 25.0 << "±0.1" << 25.11 << false;
  // The widest tolerances still fail a reading beyond them.
  QTest::newRow("± 100 °C, 125.01") << Quantity::Temperature << 25.0 << "±100 °C" << 125.01 << false;
  // The limit is 10000 ohm and the reading is 10000.1 away, so slack that grows with the limit
  // must stay under 1e-5 of it.
  QTest::newRow("100 %, 20000.1") << Quantity::Resistance << 10000.0 << "100 %" << 20000.1 << false;
}

void TestTolerance::passesAtTheEdges() {
  QFETCH(Quantity, quantity);
  QFETCH(double, reference);
  QFETCH(QString, tolerance);
  QFETCH(double, reading);
  QFETCH(bool, passes);
  const auto t = ParseTolerance(tolerance, quantity);
  // QVERIFY leaves the test when nothing was parsed, so the dereference below is reached only with
  // a value.
  QVERIFY(t);
  QCOMPARE(Passes(Check{quantity, reference, *t}, reading), passes);
}

void TestTolerance::parse_data() {
  QTest::addColumn<QJsonValue>("value");
  QTest::addColumn<Quantity>("quantity");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<ToleranceKind>("kind");
  QTest::addColumn<double>("number");
  const auto T = Quantity::Temperature;
  const auto R = Quantity::Resistance;
  // A JSON number without a unit is an absolute tolerance.
  QTest::newRow("number") << QJsonValue(0.3) << T << true << ToleranceKind::Absolute << 0.3;
  QTest::newRow("± °C") << QJsonValue("±0.3 °C") << T << true << ToleranceKind::Absolute << 0.3;
  QTest::newRow("℃") << QJsonValue("0.5℃") << T << true << ToleranceKind::Absolute << 0.5;
  QTest::newRow("percent") << QJsonValue("±0.1 %") << R << true << ToleranceKind::Percent << 0.1;
  QTest::newRow("ohm") << QJsonValue("2 ohm") << R << true << ToleranceKind::Absolute << 2.0;
  // A class leaves the number at 0. parse() compares the whole Tolerance, so any other leftover
  // would fail the row.
  QTest::newRow("class B") << QJsonValue("class B") << T << true << ToleranceKind::ClassB << 0.0;
  QTest::newRow("aa") << QJsonValue("aa") << T << true << ToleranceKind::ClassAA << 0.0;
  // The class formulas take a temperature, so a class is refused for a resistance. The kind and
  // number of a refused row only fill the columns; parse() does not look at them.
  QTest::newRow("class of a resistance") << QJsonValue("A") << R << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("negative") << QJsonValue(-0.1) << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("class C") << QJsonValue("C") << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("ohm for a temperature") << QJsonValue("2 Ω") << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("a list") << QJsonValue(QJsonArray{0.1}) << T << false << ToleranceKind::Absolute << 0.0;
  // Bounds: a tolerance so wide that every reading passes is no check.
  QTest::newRow("1e308 %") << QJsonValue("1e308 %") << R << false << ToleranceKind::Percent << 0.0;
  // 1e308 is still a finite double, so a test for infinity alone would let it through; the 1e999
  // below does not fit a double at all.
  QTest::newRow("1e308 °C") << QJsonValue("1e308 °C") << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("1e308, a number") << QJsonValue(1e308) << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("1e999") << QJsonValue("1e999") << T << false << ToleranceKind::Absolute << 0.0;
  // The bound itself is accepted: 100 % parses, 100.5 % does not.
  QTest::newRow("100 %, the widest") << QJsonValue("100 %") << R << true << ToleranceKind::Percent << 100.0;
  QTest::newRow("100.5 %") << QJsonValue("100.5%") << R << false << ToleranceKind::Percent << 0.0;
  QTest::newRow("100 °C, the widest") << QJsonValue("±100 °C") << T << true << ToleranceKind::Absolute << 100.0;
  QTest::newRow("100.01 °C") << QJsonValue(100.01) << T << false << ToleranceKind::Absolute << 0.0;
  QTest::newRow("1 Mohm, the widest") << QJsonValue("1000000 ohm") << R << true << ToleranceKind::Absolute << 1e6;
  // The bound depends on the quantity: 150 is over the 100 allowed for a temperature but well
  // under the 1000000 ohm allowed for a resistance.
  QTest::newRow("a temperature's bound for a resistance") << QJsonValue(150.0) << R << true
                                                          << ToleranceKind::Absolute << 150.0;
}

void TestTolerance::parse() {
  QFETCH(QJsonValue, value);
  QFETCH(Quantity, quantity);
  QFETCH(bool, ok);
  QFETCH(ToleranceKind, kind);
  QFETCH(double, number);
  const auto t = ParseTolerance(value, quantity);
  QCOMPARE(t.has_value(), ok);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  if (ok) QCOMPARE(*t, (Tolerance{kind, number}));
}

QTEST_GUILESS_MAIN(TestTolerance)
#include "test_Tolerance.moc"
