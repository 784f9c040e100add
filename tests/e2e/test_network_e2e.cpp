// The window on a pinned network entry, in real time: the simulator serves
// RTU over TCP and Modbus TCP on 127.0.0.1, the window lists the entry with
// its URL as tooltip, opens it whatever rate is chosen, and "读CH1" shows the
// module's value.

#include "tests/e2e/WindowRig.h"

#include "device/Numbers.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using e2e::WindowRig;

namespace {

constexpr int kNetworkPort = 3;

}  // namespace

class TestNetworkE2E : public QObject {
  Q_OBJECT
 private slots:
  void readsCh1OverThePinnedUrl_data();
  void readsCh1OverThePinnedUrl();
};

void TestNetworkE2E::readsCh1OverThePinnedUrl_data() {
  QTest::addColumn<bool>("modbusTcp");
  QTest::newRow("RTU over TCP") << false;
  QTest::newRow("Modbus TCP") << true;
}

void TestNetworkE2E::readsCh1OverThePinnedUrl() {
  QFETCH(bool, modbusTcp);
  sim::SimOptions options;
  options.module.channels[0].temperature = 42.3;
  sim::SimServer remote(options);
  QVERIFY2(remote.StartTcp("127.0.0.1", 0, modbusTcp), remote.Error().c_str());
  const QString url = QString::fromStdString(remote.Path());

  WindowRig rig;
  rig.PinBeforeStart(kNetworkPort, url);
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  QComboBox* ports = w.ComboPort();
  const int entry = ports->findText(QStringLiteral("COM%1").arg(kNetworkPort));
  QVERIFY2(entry >= 0, "the network entry is not listed");
  QCOMPARE(ports->itemData(entry, Qt::ToolTipRole).toString(), url);

  // A rate and a parity that the pty's module would not answer: they do not apply here.
  ports->setCurrentIndex(entry);
  QCOMPARE(ports->toolTip(), url);
  w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("19200")));
  w.Parity()->setCurrentIndex(1);
  w.cmdOpenPort()->click();
  QVERIFY2(w.oComm() && w.oComm()->PortOpen(), qPrintable(rig.Shown().join('\n')));

  QVERIFY2(rig.Request(QStringLiteral("Command8")), qPrintable(rig.Monitor()));
  const QString expected =
      remote.WithModule([](const sim::SimulatedModule& m) { return SingleText(float(m.ExpectedTenths(0)) / 10.0f); });
  QCOMPARE(expected, QStringLiteral("42.3"));
  QCOMPARE(rig.Text(QStringLiteral("CH1")), expected);
  // The monitor shows the RTU form, a CRC included, whatever carried it.
  QVERIFY2(rig.LastReply().startsWith(QStringLiteral("01 03 02 01 A7 ")), qPrintable(rig.LastReply()));
  QVERIFY(rig.Shown().isEmpty());
  rig.Close();
  QVERIFY(!w.oComm()->PortOpen());
}

QTEST_MAIN(TestNetworkE2E)
#include "test_network_e2e.moc"
