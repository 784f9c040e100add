// Where the windows go and how big the main window is on a screen too small
// for its client area.

#include "app/Placement.h"

#include <QTest>

class TestPlacement : public QObject {
  Q_OBJECT
 private slots:
  void scrollingWindowSize_data();
  void scrollingWindowSize();
};

void TestPlacement::scrollingWindowSize_data() {
  QTest::addColumn<QSize>("room");
  QTest::addColumn<QSize>("window");  // for a client area of 675 x 711 and bars 16 across

  QTest::newRow("room to spare") << QSize(1600, 1160) << QSize(675, 711);
  QTest::newRow("just fits") << QSize(675, 711) << QSize(675, 711);
  // A laptop of 1366 x 768 less a panel and a title bar.
  QTest::newRow("too low: a bar beside it") << QSize(1366, 700) << QSize(691, 700);
  QTest::newRow("too low, the bar's width too much") << QSize(680, 700) << QSize(680, 700);
  QTest::newRow("too narrow: a bar below it") << QSize(600, 1000) << QSize(600, 727);
  QTest::newRow("too narrow, the bar's height too much") << QSize(600, 720) << QSize(600, 720);
  QTest::newRow("both") << QSize(500, 400) << QSize(500, 400);
  // 1920 x 1080 at 150 %: 1280 x 720 in the layout's pixels, less a panel and a title bar.
  QTest::newRow("1080p at 1.5") << QSize(1280, 660) << QSize(691, 660);
}

void TestPlacement::scrollingWindowSize() {
  QFETCH(QSize, room);
  QFETCH(QSize, window);
  QCOMPARE(ScrollingWindowSize(QSize(675, 711), room, 16), window);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "test_Placement.moc"
