/*
 * Checks the bus table on its own: marking settings that differ from a reference row, keeping rows
 * when the station list changes, sorting, and writing text and CSV. No scheduler or line takes
 * part; the tests put cells straight into the rows and then ask the table. They begin with three
 * stations that agree in their settings, so whatever a test changes is the one cause of what it
 * sees. Rows are mostly looked up by station, because sorting or a new station list moves them.
 */
#include "bus/BusTable.h"

#include <QTest>

using bus::BusTable;
using bus::Cell;
using bus::Column;

namespace {

// A list setting carries its entry's index and no number; a cell made by Number carries a value
// and index -1. The tests tell the two apart by `index >= 0`.
Cell List(device::Quantity q, int index) { return Cell{ChoiceText(q, index), std::nullopt, index, false}; }
Cell Number(double v, const QString& text) { return Cell{text, v, -1, false}; }

// Writes the cell alone; the row's status and read time stay as they were. The station has to be
// in the table's list.
void Put(BusTable& t, int station, Column c, const Cell& cell) {
  t.RowAt(t.RowOf(station)).cells[static_cast<std::size_t>(c)] = cell;
}

// Three stations alike but for what a test changes: PT100 on CH1, B 3950 on CH1, 9600 baud.
BusTable ThreeAlike() {
  // Hardware IDs 1001 to 1003, addresses 1 to 3 and temperatures 21 to 23 differ on purpose: they
  // belong to each module and must not be marked. Columns not filled here stay unread.
  BusTable t;
  t.SetStations({1, 2, 3});
  for (int s : {1, 2, 3}) {
    Put(t, s, Column::Id, Number(1000 + s, QString::number(1000 + s)));
    Put(t, s, Column::Address, Number(s, QString::number(s)));
    // Entry 5 of the baud list shows as 9600, entry 1 of the sensor types as PT100.
    Put(t, s, Column::Baud, List(device::Quantity::Baud, 5));
    Put(t, s, Column::Ch1SensorType, List(device::Quantity::SensorType, 1));
    Put(t, s, Column::Ch1BValue, Number(3950, QStringLiteral("3950")));
    Put(t, s, Column::Ch1Temperature, Number(20 + s, QString::number(20 + s)));
  }
  return t;
}

std::vector<int> Order(const BusTable& t) { return t.Stations(); }

}  // namespace

class TestBusTable : public QObject {
  Q_OBJECT
 private slots:
  void differences_from_the_reference_row_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("marked");
    QTest::newRow("sensor type changed") << int(Column::Ch1SensorType) << true;
    QTest::newRow("B value changed") << int(Column::Ch1BValue) << true;
    QTest::newRow("baud changed") << int(Column::Baud) << true;
    // Each module has its own: never a difference.
    QTest::newRow("hardware ID") << int(Column::Id) << false;
    QTest::newRow("address") << int(Column::Address) << false;
    QTest::newRow("a reading") << int(Column::Ch1Temperature) << false;
  }
  // Changes one cell of station 2 and looks at it from both sides: with station 1 as the
  // reference, then with station 2 itself.
  void differences_from_the_reference_row() {
    QFETCH(int, column);
    QFETCH(bool, marked);
    const Column c = static_cast<Column>(column);
    BusTable t = ThreeAlike();
    t.SetReference(1);
    // Before any change only identity and readings differ, and none is marked.
    for (int r = 0; r < 3; ++r) QVERIFY(!t.RowDiffers(r));
    Cell changed = t.RowAt(t.RowOf(2)).cells[static_cast<std::size_t>(c)];
    // The change has to give another valid value for either kind of cell: sensor type entry 1
    // becomes 2, baud entry 5 becomes 1, and a B value of 3950 becomes 3957.
    if (changed.index >= 0)
      changed = List(InfoOf(c).quantity, changed.index == 1 ? 2 : 1);
    else
      changed = Number(*changed.value + 7, QString::number(*changed.value + 7));
    Put(t, 2, c, changed);
    QCOMPARE(t.Differs(t.RowOf(2), c), marked);
    // One cell was changed, so the row is marked exactly when that column is.
    QCOMPARE(t.RowDiffers(t.RowOf(2)), marked);
    // The reference row and the unchanged one are not marked.
    QVERIFY(!t.Differs(t.RowOf(1), c));
    QVERIFY(!t.Differs(t.RowOf(3), c));
    // Seen from station 2 it is the other two that differ.
    t.SetReference(2);
    QCOMPARE(t.Differs(t.RowOf(1), c), marked);
    QCOMPARE(t.Differs(t.RowOf(3), c), marked);
    QVERIFY(!t.Differs(t.RowOf(2), c));
  }

  // A scaled setting differing by less than one whole unit is a difference:
  // the module holds hundredths of an ohm.
  void scaled_settings_differ_below_a_whole_unit_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("other");
    QTest::addColumn<bool>("marked");
    // Cut to whole ohms, both values would be 0 and the difference would be lost.
    QTest::newRow("CH1 line loss 0.10 against 0.15") << int(Column::Ch1LineLoss) << 0.10 << 0.15 << true;
    QTest::newRow("CH2 line loss 0.10 against 0.11") << int(Column::Ch2LineLoss) << 0.10 << 0.11 << true;
    // The sign counts too: one hundredth below zero is not zero.
    QTest::newRow("CH1 line loss -0.01 against 0") << int(Column::Ch1LineLoss) << -0.01 << 0.0 << true;
    QTest::newRow("CH1 line loss 0.1 against 0.10") << int(Column::Ch1LineLoss) << 0.1 << 0.10 << false;
    // 0.29 x 100 is slightly less than 29 in a double. Equal settings must still compare equal,
    // however they are scaled.
    QTest::newRow("CH2 line loss 0.29 against 0.29") << int(Column::Ch2LineLoss) << 0.29 << 0.29 << false;
  }
  void scaled_settings_differ_below_a_whole_unit() {
    QFETCH(int, column);
    QFETCH(double, reference);
    QFETCH(double, other);
    QFETCH(bool, marked);
    const Column c = static_cast<Column>(column);
    BusTable t = ThreeAlike();
    Put(t, 1, c, Number(reference, QString::number(reference, 'f', 2)));
    Put(t, 2, c, Number(other, QString::number(other, 'f', 2)));
    t.SetReference(1);
    QCOMPARE(t.Differs(t.RowOf(2), c), marked);
    QCOMPARE(t.RowDiffers(t.RowOf(2)), marked);
    // The bus file's comparison says the same.
    const std::vector<config::Difference> d = config::Differences(t.ConfigOf(t.RowOf(2)), t.ConfigOf(t.RowOf(1)));
    // The two stations have different IDs and addresses, yet the list is expected to be empty when
    // the line loss agrees, so identity does not count in this comparison either.
    QCOMPARE(!d.empty(), marked);
  }

  void nothing_marked_without_both_cells_or_a_reference() {
    BusTable t = ThreeAlike();
    Put(t, 2, Column::Ch1SensorType, List(device::Quantity::SensorType, 0));
    QVERIFY(!t.RowDiffers(t.RowOf(2)));  // no reference chosen
    t.SetReference(1);
    QVERIFY(t.Differs(t.RowOf(2), Column::Ch1SensorType));
    // A cell not read yet is not a difference, on either side.
    Put(t, 1, Column::Ch1SensorType, Cell{});
    QVERIFY(!t.Differs(t.RowOf(2), Column::Ch1SensorType));
    // A station that leaves the list takes the reference with it.
    t.SetReference(1);
    t.SetStations({2, 3});
    // 0 means that no reference is chosen; stations start at 1. Naming a station that is not in
    // the list, as with 9 below, gives 0 as well.
    QCOMPARE(t.Reference(), 0);
    t.SetReference(9);
    QCOMPARE(t.Reference(), 0);
  }

  void a_kept_station_keeps_its_row() {
    BusTable t = ThreeAlike();
    t.SetReference(3);
    // Station 3 moves from row 2 to row 0 and takes its cells along, while station 4 starts with
    // unread ones. The reference is kept as a station number, so the move does not disturb it.
    t.SetStations({3, 4});
    QCOMPARE(t.RowCount(), 2);
    QCOMPARE(t.CellText(0, Column::Id), QStringLiteral("1003"));
    QVERIFY(!t.RowAt(1).cells[static_cast<std::size_t>(Column::Id)].Read());
    QCOMPARE(t.Reference(), 3);
  }

  void sorts_by_value_with_unread_last() {
    BusTable t = ThreeAlike();
    // Stations 1 to 3 keep their cells; station 4 is added with nothing read.
    t.SetStations({1, 2, 3, 4});
    Put(t, 1, Column::Ch1Temperature, Number(100, QStringLiteral("100")));  // "100" < "21" as text
    Cell error{QStringLiteral("错误"), std::nullopt, -1, true};
    Put(t, 3, Column::Ch1Temperature, error);
    t.Sort(Column::Ch1Temperature, true);
    // By value 22 comes before 100. The error cell and the unread one have no value to sort by and
    // go last, in descending order as well.
    QCOMPARE(Order(t), (std::vector<int>{2, 1, 3, 4}));
    t.Sort(Column::Ch1Temperature, false);
    QCOMPARE(Order(t), (std::vector<int>{1, 2, 3, 4}));
    // A list by its entry; ties keep the order they had (stable).
    Put(t, 4, Column::Ch1SensorType, List(device::Quantity::SensorType, 0));
    t.Sort(Column::Ch1SensorType, true);
    // Station 4 holds entry 0, the others entry 1, so 4 moves to the front and 1, 2, 3 stay in the
    // order of the previous sort.
    QCOMPARE(Order(t), (std::vector<int>{4, 1, 2, 3}));
    t.Sort(Column::Station, false);
    QCOMPARE(Order(t), (std::vector<int>{4, 3, 2, 1}));
  }

  void copies_as_tab_separated_text() {
    BusTable t = ThreeAlike();
    const QStringList lines = t.ToText({t.RowOf(2)}).split(u'\n');
    QCOMPARE(lines.size(), 3);  // header, one row, the last line's end
    QCOMPARE(lines[0].split(u'\t').size(), bus::kColumnCount);
    QCOMPARE(lines[0].split(u'\t').first(), QStringLiteral("站地址"));
    const QStringList cells = lines[1].split(u'\t');
    QCOMPARE(cells.size(), bus::kColumnCount);
    // Columns are written in the order of the enum, so a Column also serves as the index into a
    // line's cells.
    QCOMPARE(cells[int(Column::Station)], QStringLiteral("2"));
    QCOMPARE(cells[int(Column::Baud)], QStringLiteral("9600"));
    QCOMPARE(cells[int(Column::Ch1SensorType)], QStringLiteral("PT100"));
    // Without row numbers the whole table is copied: the header and three rows, each with its line
    // end.
    QCOMPARE(t.ToText().count(u'\n'), 4);
  }

  void exports_csv_with_units_and_the_utc_offset() {
    BusTable t = ThreeAlike();
    bus::Row& row = t.RowAt(0);
    row.status = bus::RowStatus::Exception;
    row.exceptionCode = 2;
    row.lastRead = QDateTime(QDate(2026, 12, 31), QTime(8, 0, 1), Qt::OffsetFromUTC, 8 * 3600);
    // The same moment as in row 0, 08:00:01+08:00 being 00:00:01Z: each time is written with the
    // offset it carries, not converted to a common one.
    t.RowAt(1).lastRead = QDateTime(QDate(2026, 12, 31), QTime(0, 0, 1), Qt::UTC);
    const QList<QByteArray> lines = t.ToCsv().split('\n');
    // The header, three rows and the empty piece after the last line end.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith("station,hardware ID,module temperature (°C),"));
    QVERIFY(lines[0].contains(",CH2 resistance (ohm),status,read at"));
    QVERIFY2(lines[1].endsWith(",异常 02,2026-12-31T08:00:01+08:00"), lines[1].constData());
    QVERIFY2(lines[2].endsWith(",2026-12-31T00:00:01Z"), lines[2].constData());
    QVERIFY(lines[3].endsWith(",,"));  // not read: no status, no time
    // Holds because none of these cells contains a comma.
    QCOMPARE(lines[1].count(','), bus::kColumnCount - 1);
  }
};

QTEST_GUILESS_MAIN(TestBusTable)
#include "test_BusTable.moc"
