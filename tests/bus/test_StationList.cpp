/*
 * Checks how a typed station list such as "1-10,20" becomes station numbers from 1 to 247, and how
 * those are written back as text. A table of inputs gives for each either the normalised text or a
 * piece of the error message, and a single test function runs them all. A last test looks at the
 * numbers themselves.
 */
#include "bus/StationList.h"

#include <QTest>

using bus::ParseStationList;

class TestStationList : public QObject {
  Q_OBJECT
 private slots:
  void parses_data() {
    QTest::addColumn<QString>("text");
    // A row fills either this column or `error`; parses() decides by `error` which outcome to
    // check.
    QTest::addColumn<QString>("stations");  // StationListText of the result; empty on an error
    QTest::addColumn<QString>("error");     // a word of the reason
    QTest::newRow("one") << "5"
                         << "5"
                         << "";
    QTest::newRow("range and one") << "1-10,20"
                                   << "1-10,20"
                                   << "";
    // Blanks are allowed around numbers, commas and dashes. Station 3 and the range 1-2 touch, so
    // they are written back as one range.
    QTest::newRow("blanks") << " 3 , 1 - 2 "
                            << "1-3"
                            << "";
    QTest::newRow("overlap merged, sorted") << "5-7,1,6-9"
                                            << "1,5-9"
                                            << "";
    // A range of one station, at either end of the bus too.
    QTest::newRow("5-5") << "5-5"
                         << "5"
                         << "";
    QTest::newRow("247-247") << "247-247"
                             << "247"
                             << "";
    QTest::newRow("1-1 and 247-247") << "247-247,1-1"
                                     << "1,247"
                                     << "";
    QTest::newRow("whole bus") << "1-247"
                               << "1-247"
                               << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "为空";
    QTest::newRow("blank") << "  "
                           << ""
                           << "为空";
    QTest::newRow("empty item") << "1,,2"
                                << ""
                                << "缺少";
    QTest::newRow("trailing comma") << "1,"
                                    << ""
                                    << "缺少";
    // One end out of range refuses the whole item; it is not trimmed to 1-3.
    QTest::newRow("station 0") << "0-3"
                               << ""
                               << "超出";
    QTest::newRow("248") << "248"
                         << ""
                         << "超出";
    QTest::newRow("backwards") << "10-2"
                               << ""
                               << "从小到大";
    QTest::newRow("no number") << "1,a"
                               << ""
                               << "\"a\"";
    QTest::newRow("open range") << "3-"
                                << ""
                                << "不是站地址";
    QTest::newRow("two dashes") << "1-2-3"
                                << ""
                                << "不是站地址";
    // The dash is read as a range without a start, not as a minus sign, so the reason is the form
    // and not the limits.
    QTest::newRow("negative") << "-1"
                              << ""
                              << "不是站地址";
    // Digits only, as the command line types them too.
    QTest::newRow("a sign") << "+5"
                            << ""
                            << "\"+5\" 不是站地址";
    QTest::newRow("leading zeros") << "0005,007-9"
                                   << "5,7-9"
                                   << "";
    // Too large for an int, yet it must be reported as out of range, neither wrapped round to some
    // valid station nor called something other than a number.
    QTest::newRow("digits beyond int") << "99999999999"
                                       << ""
                                       << "99999999999 超出";
  }
  void parses() {
    QFETCH(QString, text);
    QFETCH(QString, stations);
    QFETCH(QString, error);
    const bus::StationList r = ParseStationList(text);
    if (error.isEmpty()) {
      QVERIFY2(r.Ok(), qPrintable(r.error));
      QCOMPARE(bus::StationListText(r.stations), stations);
    } else {
      QVERIFY(!r.Ok());
      // An error leaves no partial list: "1,a" does not yield station 1.
      QVERIFY(r.stations.empty());
      QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }
  }

  void every_station_once() {
    const bus::StationList r = ParseStationList(u"1-247,100");
    // Station 100 is already in the range, so the count is 247 and not 248. The result is sorted,
    // which puts 1 first and 247 last.
    QCOMPARE(r.stations.size(), std::size_t(247));
    QCOMPARE(r.stations.front(), 1);
    QCOMPARE(r.stations.back(), 247);
  }
};

QTEST_GUILESS_MAIN(TestStationList)
#include "test_StationList.moc"
