// Where the windows go and how big the main window is on a screen too small
// for its client area.

#include "app/look/Placement.h"

#include <QTest>

#include <cmath>

class TestPlacement : public QObject {
  Q_OBJECT
 private slots:
  void scrollingWindowSize_data();
  void scrollingWindowSize();
  void wholePixelArea_data();
  void wholePixelArea();
  void fitInto_data();
  void fitInto();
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

void TestPlacement::wholePixelArea_data() {
  QTest::addColumn<QRect>("area");  // as the screen gives it, in the windows' pixels
  QTest::addColumn<double>("dpr");
  QTest::addColumn<QSize>("whole");

  QTest::newRow("scale 1") << QRect(0, 0, 1280, 1024) << 1.0 << QSize(1280, 1024);
  // 1024 / 1.5 = 682.67, given as 683: 683 x 1.5 = 1024.5 device pixels, one too many.
  // 853 may have come from 1279 device pixels: 852 surely fit.
  QTest::newRow("1280x1024 at 1.5") << QRect(0, 0, 853, 683) << 1.5 << QSize(852, 682);
  QTest::newRow("1366x768 at 1.5") << QRect(0, 0, 911, 512) << 1.5 << QSize(910, 512);
  QTest::newRow("exact at 2") << QRect(0, 0, 960, 540) << 2.0 << QSize(960, 540);
  QTest::newRow("1920x1080 at 1.25") << QRect(0, 0, 1536, 864) << 1.25 << QSize(1536, 864);
  QTest::newRow("a panel above it keeps the top") << QRect(0, 27, 853, 656) << 1.5 << QSize(852, 656);
}

void TestPlacement::wholePixelArea() {
  QFETCH(QRect, area);
  QFETCH(double, dpr);
  QFETCH(QSize, whole);
  const QRect got = WholePixelArea(area, dpr);
  QCOMPARE(got.size(), whole);
  QCOMPARE(got.topLeft(), area.topLeft());
  // Never more device pixels than the screen has.
  // Never more device pixels than the fewest that round to the area's size.
  for (auto [side, given] : {std::pair{got.width(), area.width()}, std::pair{got.height(), area.height()}})
    QVERIFY(side * dpr <= std::ceil((given - 0.5) * dpr) + 1e-9 || side == given);
}

void TestPlacement::fitInto_data() {
  QTest::addColumn<QRect>("frame");
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QRect>("fitted");

  const QRect laptop(0, 0, 910, 512);  // 1366 x 768 at 1.5
  QTest::newRow("inside stays") << QRect(100, 50, 400, 300) << laptop << QRect(100, 50, 400, 300);
  QTest::newRow("too tall: as tall as the area, at its top")
      << QRect(100, 40, 640, 620) << laptop << QRect(100, 0, 640, 512);
  QTest::newRow("too wide and too tall") << QRect(-30, -20, 1180, 700) << laptop << QRect(0, 0, 910, 512);
  QTest::newRow("off the right edge: moved back") << QRect(700, 10, 400, 300) << laptop << QRect(510, 10, 400, 300);
  QTest::newRow("off the bottom: moved up") << QRect(10, 400, 400, 300) << laptop << QRect(10, 212, 400, 300);
  QTest::newRow("above and left: the title bar comes back")
      << QRect(-50, -8, 400, 300) << laptop << QRect(0, 0, 400, 300);
  // A second screen to the right, below a panel.
  QTest::newRow("second screen") << QRect(1200, 0, 800, 900) << QRect(1280, 30, 1024, 738) << QRect(1280, 30, 800, 738);
  QTest::newRow("just fits") << QRect(0, 0, 910, 512) << laptop << QRect(0, 0, 910, 512);
}

void TestPlacement::fitInto() {
  QFETCH(QRect, frame);
  QFETCH(QRect, area);
  QFETCH(QRect, fitted);
  const QRect got = FitInto(frame, area);
  QCOMPARE(got, fitted);
  QVERIFY(area.contains(got));
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "test_Placement.moc"
