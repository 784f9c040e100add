// The bus view end to end: three simulated modules on one pty, the window's
// real timers and QSerialPort; the view reads every station's configuration
// through the window's cycle and marks the one setting changed on a module.

#include "WindowRig.h"

#include "app/busview/BusView.h"
#include "app/exchange/LiveScheduler.h"
#include "sim/SimArgs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using bus::Column;
using e2e::WindowRig;

class TestBusE2E : public QObject {
  Q_OBJECT
 private slots:
  // The bus view live over 40 stations, 37 of them silent, and the main
  // window's continuous reading: its rounds go on, one a second or so.
  void mainRoundsGoOnBesideTheBusView() {
    WindowRig rig(sim::DemoOptions(3, 0, true));
    QVERIFY2(rig.Start(), qPrintable(rig.Error()));
    QVERIFY(rig.Open(QStringLiteral("9600")));
    frmMain& w = rig.Window();
    rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
    QVERIFY(rig.Click(QStringLiteral("cmdBus")));
    BusView* view = w.Bus();
    QVERIFY(view);
    view->StationsBox()->setText(QStringLiteral("1-40"));
    QVERIFY(view->ApplyStationList());
    view->LiveBox()->setChecked(true);
    QTest::qWait(300);  // the bus view's round is under way
    std::vector<Round> rounds;
    QObject::connect(w.Live(), &LiveScheduler::RoundDone, [&](const Round& r) { rounds.push_back(r); });
    rig.Tick(QStringLiteral("chkLive"), true);
    QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 5, 9000);
    rig.Tick(QStringLiteral("chkLive"), false);
    view->LiveBox()->setChecked(false);
    for (const Round& round : rounds) {
      QCOMPARE(round.temperatures, Outcome::Answered);
      QCOMPARE(round.resistances, Outcome::Answered);
    }
    // The bus view went on meanwhile: past its three modules into the silent stations.
    bus::BusTable& t = view->Model().Table();
    QCOMPARE(t.RowAt(2).status, bus::RowStatus::Ok);
    QCOMPARE(t.RowAt(3).status, bus::RowStatus::NoAnswer);
  }

  void threeModulesOneChanged() {
    WindowRig rig(sim::DemoOptions(3, 0, true));
    QVERIFY2(rig.Start(), qPrintable(rig.Error()));
    QVERIFY(rig.Open(QStringLiteral("9600")));
    // Station 2's CH1 becomes a PT1000, through the main window's own button.
    rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("2"));
    rig.Choose(QStringLiteral("CHx"), 0);
    rig.Choose(QStringLiteral("Array_type"), 2);
    QVERIFY(rig.Request(QStringLiteral("Command14")));

    frmMain& w = rig.Window();
    QVERIFY(rig.Click(QStringLiteral("cmdBus")));
    BusView* view = w.Bus();
    QVERIFY(view && view->isVisible());
    QVERIFY(!view->isModal());
    QVERIFY(view->windowTitle().contains(QStringLiteral("总线")));
    view->StationsBox()->setText(QStringLiteral("1-3"));
    QVERIFY(view->ApplyStationList());
    view->ReadAllButton()->click();
    bus::BusTable& t = view->Model().Table();
    QTRY_VERIFY_WITH_TIMEOUT(t.RowAt(2).status != bus::RowStatus::Unread, 60000);

    QStringList ids;
    for (int r = 0; r < 3; ++r) {
      QCOMPARE(t.RowAt(r).station, r + 1);
      QCOMPARE(t.RowAt(r).status, bus::RowStatus::Ok);
      ids << t.CellText(r, Column::Id);
      QCOMPARE(t.CellText(r, Column::Address), QString::number(r + 1));
      QCOMPARE(t.CellText(r, Column::Baud), QStringLiteral("9600"));
      QVERIFY(t.RowAt(r).cells[std::size_t(Column::Ch1Temperature)].value.has_value());
      QVERIFY(t.RowAt(r).cells[std::size_t(Column::Ch2Resistance)].value.has_value());
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 3);
    QVERIFY(!ids.contains(QString()));
    QCOMPARE(t.CellText(0, Column::Ch1SensorType), QStringLiteral("PT100"));
    QCOMPARE(t.CellText(1, Column::Ch1SensorType), QStringLiteral("PT1000"));
    // Station 1 is the reference unless chosen otherwise: station 2's changed cell alone is marked.
    QCOMPARE(t.Reference(), 1);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < bus::kColumnCount; ++c)
        QCOMPARE(t.Differs(r, Column(c)), r == 1 && Column(c) == Column::Ch1SensorType);
    const QModelIndex marked = view->Model().index(1, int(Column::Ch1SensorType));
    QCOMPARE(marked.data(Qt::BackgroundRole).value<QColor>(), BusModel::kDiffers);
    QVERIFY(marked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("PT100")));

    // Live rounds refresh the temperatures; the main window's fields are left alone.
    const QDateTime before = t.RowAt(0).lastRead;
    rig.SetText(QStringLiteral("CH1"), QString());
    view->LiveBox()->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(t.RowAt(2).lastRead > before && t.RowAt(0).lastRead > before, 15000);
    view->LiveBox()->setChecked(false);
    QVERIFY(rig.Text(QStringLiteral("CH1")).isEmpty());

    // A row chosen in the view is the main window's station.
    view->View()->selectRow(2);
    QCOMPARE(rig.Text(QStringLiteral("Slaveaddr")), QStringLiteral("3"));
  }
};

QTEST_MAIN(TestBusE2E)
#include "test_bus_e2e.moc"
