// The hidden "自动查找" against the simulated module over a pty, in real
// time: the scan finds the module's port and rate, chooses them in the
// connection group, and the choice opens a line the module answers.

#include "tests/e2e/WindowRig.h"

#include "device/Numbers.h"
#include "sim/Registers.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

using e2e::SilentPty;
using e2e::WindowRig;

namespace {
// COM1 answers at 9600 on the 6th rate (~2.7 s into the scan) or at 115200
// on the 11th (~3.3 s), then 300 ms settle; twice that for a loaded machine.
constexpr int kScanWithinMs = 8000;
}  // namespace

class TestDetectE2E : public QObject {
  Q_OBJECT
 private slots:
  void findsTheModule_data();
  void findsTheModule();
};

void TestDetectE2E::findsTheModule_data() {
  QTest::addColumn<int>("baud");
  QTest::newRow("module at 9600") << 9600;
  QTest::newRow("module at 115200") << 115200;
}

void TestDetectE2E::findsTheModule() {
  QFETCH(int, baud);
  sim::SimOptions o;
  o.module.comm.baudCode = static_cast<std::uint16_t>(sim::CodeOfBaud(static_cast<unsigned>(baud)));
  // A second entry in the port list, chosen before the scan, so that the
  // scan's choice of COM1 shows; the scan stops at COM1 and never reaches it.
  SilentPty other;
  QVERIFY(!other.Path().isEmpty());
  WindowRig rig(o);
  rig.PinBeforeStart(2, other.Path());
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  QCOMPARE(w.ComboPort()->count(), 2);
  w.ComboPort()->setCurrentIndex(w.ComboPort()->findText(QStringLiteral("COM2")));
  w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("300")));
  QVERIFY(w.Command1()->isHidden());

  QElapsedTimer took;
  took.start();
  w.Command1()->click();
  QVERIFY(!w.Command1()->isEnabled());
  QCOMPARE(w.Exchange()->PendingCmd(), -1);
  QTRY_COMPARE_WITH_TIMEOUT(rig.Count(QStringLiteral("检测完成!")), 1, kScanWithinMs);
  qInfo("scan took %lld ms", static_cast<long long>(took.elapsed()));

  QCOMPARE(w.ComboPort()->currentText(), QStringLiteral("COM1"));
  QCOMPARE(w.Combt()->currentText(), QString::number(baud));
  QVERIFY(rig.Monitor().contains(QStringLiteral("完成检测: COM-1, 波特率 = %1, 通讯正常").arg(baud)));
  QCOMPARE(rig.Count(QStringLiteral("通讯正常")), 1);
  QCOMPARE(rig.Count(QStringLiteral("开始检测: COM-2")), 0);
  // The module's identification block, from its own station address.
  QVERIFY2(rig.LineAfter(QStringLiteral("收到: ")).startsWith(QStringLiteral("01 03 0A ")),
           qPrintable(rig.LineAfter(QStringLiteral("收到: "))));
  QVERIFY(w.Command1()->isEnabled());
  QVERIFY(!w.oComm()->PortOpen());
  QVERIFY(w.cmdOpenPort()->isEnabled());

  // "打开" on what the scan chose gives a line the module answers.
  w.cmdOpenPort()->click();
  QVERIFY(w.oComm()->PortOpen());
  QVERIFY(rig.Request(QStringLiteral("Command8")));
  const QString expected = rig.Module().WithModule(
      [](const sim::SimulatedModule& m) { return SingleText(static_cast<float>(m.ExpectedTenths(0)) / 10.0f); });
  QCOMPARE(rig.Text(QStringLiteral("CH1")), expected);
}

QTEST_MAIN(TestDetectE2E)
#include "test_detect_e2e.moc"
