// The bus view's window over a fake bus on the virtual clock: the marked
// cell, sorting by a header, a bad station list, copy and CSV export.

#include "app/busview/BusView.h"
#include "tests/bus/FakeBusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using bus::Column;

namespace {

// Three fake modules, stations 1 to 3, sit on a fake line that shares the virtual clock with the
// scheduler, so a test moves time only through `Advance`. The members are built in the order
// declared, and each takes references to earlier ones: `view` needs `table` and `rounds`, `rounds`
// needs `table` and `line`. Reordering them would bind to objects not yet constructed.
struct Rig {
  FakePlatform fake;
  bus::BusTable table;
  FakeBusLine line{fake.clock};
  bus::BusScheduler rounds{table, line, fake.timers, fake.ticks};
  BusView view{table, rounds, fake.messages};

  Rig() {
    for (int s : {1, 2, 3}) {
      line.modules[s] = FakeBusModule::Make(40000 + s);
      line.modules[s].registers[0x1E] = std::uint16_t(s);
    }
    // The odd one out: with station 1 as the reference, this is the CH1 sensor type cell that gets
    // marked.
    line.modules[3].registers[0xDC] = 2;  // CH1 a PT1000
    line.modules[1].readings[0] = 30.5f;  // the warmest CH1
    view.StationsBox()->setText(QStringLiteral("1-3"));
    view.ApplyStationList();
    view.ReadAllButton()->click();
    // The click only starts the round; the replies need virtual time to pass, so without this the
    // rows would hold no readings.
    fake.clock.Advance(5000);
  }
  // The row counts in the order now shown, so after a sort row 0 need not be station 1.
  QString At(int row, Column c) { return view.Model().index(row, int(c)).data().toString(); }
};

}  // namespace

class TestBusView : public QObject {
  Q_OBJECT
 private slots:
  void marksSortsAndKeepsTheSelection() {
    Rig r;
    QCOMPARE(r.view.Model().rowCount(), 3);
    QCOMPARE(r.At(2, Column::Ch1SensorType), QStringLiteral("PT1000"));
    const QModelIndex marked = r.view.Model().index(2, int(Column::Ch1SensorType));
    QCOMPARE(marked.data(Qt::BackgroundRole).value<QColor>(), BusModel::kDiffers);
    QVERIFY(marked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("站地址 1")));
    // Station 2 has the reference's sensor type, so its cell carries no background at all.
    QVERIFY(!r.view.Model().index(1, int(Column::Ch1SensorType)).data(Qt::BackgroundRole).isValid());
    QCOMPARE(r.view.Model().index(0, 0).data(Qt::BackgroundRole).value<QColor>(), BusModel::kReference);

    // Station 3 as the reference: now 1 and 2 differ from it.
    r.view.ChooseReference(3);
    QCOMPARE(r.view.Model().index(0, int(Column::Ch1SensorType)).data(Qt::BackgroundRole).value<QColor>(),
             BusModel::kDiffers);
    QCOMPARE(r.view.Model().index(2, int(Column::Ch1SensorType)).data(Qt::BackgroundRole).value<QColor>(),
             BusModel::kReference);

    // A header click sorts; the selected station stays selected.
    r.view.View()->selectRow(0);
    r.view.View()->horizontalHeader()->setSortIndicator(int(Column::Ch1Temperature), Qt::DescendingOrder);
    QCOMPARE(r.At(0, Column::Station), QStringLiteral("1"));  // 30.5 first
    r.view.View()->horizontalHeader()->setSortIndicator(int(Column::Ch1Temperature), Qt::AscendingOrder);
    QCOMPARE(r.At(2, Column::Station), QStringLiteral("1"));
    // Station 1 was selected at row 0 and ascending order puts its 30.5 last, so the selection
    // must have moved to row 2 with it.
    const QModelIndexList selected = r.view.View()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().row(), 2);
  }

  void closedItReadsNoMore() {
    Rig r;
    r.view.show();
    r.view.LiveBox()->setChecked(true);
    r.fake.clock.Advance(10);
    r.view.close();
    QVERIFY(!r.view.LiveBox()->isChecked());
    // Counted after the close, so a request sent during the 5 seconds that follow would show as a
    // difference.
    const std::size_t sent = r.line.log.size();
    r.fake.clock.Advance(5000);
    QCOMPARE(r.line.log.size(), sent);
    QCOMPARE(r.rounds.CurrentState(), bus::BusScheduler::State::Idle);
  }

  void aBadListChangesNothing() {
    Rig r;
    r.view.StationsBox()->setText(QStringLiteral("1-300"));
    QVERIFY(!r.view.ApplyStationList());
    QVERIFY(r.view.Note()->text().contains(QStringLiteral("300")));
    QCOMPARE(r.view.Model().rowCount(), 3);
    QCOMPARE(r.At(0, Column::Id), QStringLiteral("40001"));
    // A good one keeps the rows of the stations still listed.
    r.view.StationsBox()->setText(QStringLiteral("3,9"));
    QVERIFY(r.view.ApplyStationList());
    QCOMPARE(r.view.Model().rowCount(), 2);
    // Station 3 moves from row 2 to row 0 with the ID already read; station 9 is new and no time
    // has passed to read it, so its ID is empty.
    QCOMPARE(r.At(0, Column::Id), QStringLiteral("40003"));
    QVERIFY(r.At(1, Column::Id).isEmpty());
  }

  void copiesTheSelectionAndExportsCsv() {
    Rig r;
    r.view.View()->selectRow(1);
    // The clipboard outlives a `Rig`, so text left from before could otherwise pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(r.view.View(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].startsWith(QStringLiteral("2\t40002\t")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bus.csv"));
    QVERIFY(r.view.ExportCsv(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    QVERIFY(rows[0].startsWith("station,hardware ID,"));
    // One heading row comes first, so station 3 is at index 3.
    QVERIFY(rows[3].startsWith("3,40003,"));
    // A path that cannot be written is said in a box.
    QVERIFY(!r.view.ExportCsv(dir.path()));
    // A directory cannot be opened as a file to write. Exactly one box also shows that the
    // successful export before it raised none.
    QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
    QVERIFY(r.fake.messages.shown[0].text.contains(dir.path()));
  }
};

QTEST_MAIN(TestBusView)
#include "test_BusView.moc"
