/*
 * Checks that ParseGuard reads four hex digits of either case, with blanks around them allowed,
 * and returns the caller's fallback for the malformed texts in the table.
 */
#include "device/Guards.h"

#include <QTest>

class GuardsTest : public QObject {
  Q_OBJECT
 private slots:
  void parseGuard_data();
  void parseGuard();
};

void GuardsTest::parseGuard_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");

  // Must equal the literal parseGuard() passes in. No valid row expects 0xBEEF, so that result can
  // only mean the text was refused.
  constexpr int fallback = 0xBEEF;
  QTest::newRow("upper case") << "55AA" << 0x55AA;
  QTest::newRow("lower case") << "5aa5" << 0x5AA5;
  QTest::newRow("blanks around") << " 1234 " << 0x1234;
  QTest::newRow("all ones") << "FFFF" << 0xFFFF;
  QTest::newRow("leading zeros") << "0001" << 0x0001;
  QTest::newRow("empty") << "" << fallback;
  QTest::newRow("three digits") << "123" << fallback;
  QTest::newRow("five digits") << "12345" << fallback;
  QTest::newRow("0x prefix") << "0x12" << fallback;
  QTest::newRow("not hex") << "12G4" << fallback;
  QTest::newRow("blank inside") << "12 4" << fallback;
}

void GuardsTest::parseGuard() {
  QFETCH(QString, text);
  QFETCH(int, expected);
  QCOMPARE(int(ParseGuard(text, 0xBEEF)), expected);
}

QTEST_APPLESS_MAIN(GuardsTest)
#include "test_Guards.moc"
