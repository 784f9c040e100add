// Start-up: the splash's timed hand-over to the main window, its clicks and
// link colours, and the end of the application with its last window.

#include "app/look/Artwork.h"
#include "app/start/Main.h"
#include "app/main/frmMain.h"
#include "app/look/frmSplash.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Members are built in this order and destroyed in reverse, and the order matters: serial takes
// the clock of fake, main takes the services of fake and a factory that reaches fake and serial
// through this, and ended has to watch main before the constructor calls Run. The factory's
// captured this ties the object to its place in memory, so each test keeps its StartUp as a local.
struct StartUp {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  Main main{fake.Services(), [this] { return std::make_unique<frmMain>(fake.Services(), serial); }};
  QSignalSpy ended{&main, &Main::Ended};

  StartUp() {
    // One port is present, because with none the main window puts up a message box while it loads,
    // as loadRunsBeforeTheMainWindowIsSeen checks.
    serial.AddPort(3);
    main.Run();
    // Let the window system deliver what showing the splash caused.
    QCoreApplication::processEvents();
  }
  // Also used after the splash has closed: the tests then still ask it for isVisible and its
  // timer, so Main has to keep the object and not delete it on close.
  frmSplash& Splash() { return *main.Splash(); }
  QColor LinkColour() { return Splash().labURL()->palette().color(QPalette::WindowText); }
};

// A name that matches none of the three falls through to the splash itself, so a misspelt row
// would click the picture without an error.
QWidget* Target(frmSplash& s, const QString& name) {
  if (name == QLatin1String("Frame1")) return s.Frame1();
  if (name == QLatin1String("Label1")) return s.Label1();
  if (name == QLatin1String("labURL")) return s.labURL();
  return &s;  // the picture is the splash's own surface
}

// Points are in the target's own coordinates. In Frame1, x = 700 lies right of both labels, which
// end at 493 and 490; on the splash, y = 300 lies above the band that starts at 642.
QPoint PointOn(QWidget* w, const QString& name) {
  // On Frame1, a point clear of both labels.
  if (name == QLatin1String("Frame1")) return QPoint(700, 40);
  if (name == QLatin1String("picture")) return QPoint(400, 300);
  return w->rect().center();
}

}  // namespace

class TestFrmSplash : public QObject {
  Q_OBJECT
 private slots:
  void splashWindow();
  void scaledDownOnASmallScreen_data();
  void scaledDownOnASmallScreen();
  void handOverAtFifteenAndCloseAtTwenty();
  void loadRunsBeforeTheMainWindowIsSeen();
  void clicks_data();
  void clicks();
  void activationAfterHandOverHoldsTheSplash();
  void mainWindowClosedBeforeTheSplash();
  void linkColours();
  void picture();
};

void TestFrmSplash::splashWindow() {
  StartUp s;
  frmSplash& w = s.Splash();
  QVERIFY(w.isVisible());
  // The available area leaves out task bars and the like, so the size expected here depends on the
  // machine that runs the test.
  const QSize room = w.screen()->availableGeometry().size();
  if (room.width() >= 801 && room.height() >= 712) {
    QCOMPARE(w.size(), QSize(801, 712));
  } else {
    // Scaled down to the screen, the picture's proportions kept to a pixel.
    QVERIFY2(w.width() <= room.width() && w.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    // One side has to fill the screen, less at most a pixel lost in rounding; otherwise the splash
    // was shrunk more than needed.
    QVERIFY(w.width() == room.width() || w.height() == room.height() || w.width() == room.width() - 1 ||
            w.height() == room.height() - 1);
    // For a width of 640 the exact height is 640 * 712 / 801 = 568.9, so 568 and 569 both pass.
    QVERIFY(std::abs(w.width() * 712.0 / 801.0 - w.height()) <= 1.0);
    // The available area need not start at 0,0, so the frame is moved by its top left corner
    // before it is compared with room.
    QVERIFY(
        QRect(QPoint(0, 0), room).contains(w.frameGeometry().translated(-w.screen()->availableGeometry().topLeft())));
  }
  QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(w.windowType(), Qt::SplashScreen);  // no task-bar entry
  QCOMPARE(w.Label1()->text(), QStringLiteral("TAVRIN 温度/电阻变送模块调试软件 MORVELD V1.1"));
  QVERIFY(w.Label1()->text().endsWith(QStringLiteral(" V1.1")));
  QCOMPARE(w.Frame1()->title(), QStringLiteral("版权信息"));
  QCOMPARE(w.Frame1()->geometry(), QRect(0, 642, 802, 67));
  QCOMPARE(w.Label1()->geometry(), QRect(9, 18, 484, 19));
  QCOMPARE(w.labURL()->text(), QStringLiteral("www.example.com"));
  // Right-aligned and sized to its text, its right edge in place.
  QCOMPARE(w.labURL()->geometry().right() + 1, 346 + 144);
  QCOMPARE(w.labURL()->y(), 36);
  QVERIFY(w.labURL()->width() >= w.labURL()->fontMetrics().horizontalAdvance(w.labURL()->text()));
  QVERIFY(w.labURL()->height() >= w.labURL()->fontMetrics().height());
  QVERIFY(w.labURL()->alignment() & Qt::AlignRight);
  QCOMPARE(w.Timer1().Interval(), 100);
  QVERIFY(w.Timer1().Enabled());  // from the first activation on
}

void TestFrmSplash::handOverAtFifteenAndCloseAtTwenty() {
  StartUp s;
  QVERIFY(s.main.State().SplashTimerOn);
  // Timer1 ticks every 100 ms, so the fifteenth tick falls at 1500 ms: at 1499 there is no main
  // window yet, and one millisecond later it is there and loaded.
  s.fake.clock.Advance(1499);
  QVERIFY(s.main.MainWindow() == nullptr);
  s.fake.clock.Advance(1);
  QVERIFY(s.main.MainWindow() != nullptr);
  QVERIFY(s.main.MainWindow()->isVisible());
  QVERIFY(s.main.MainWindow()->Loaded());
  // This flag goes off at the hand-over, but Timer1 itself runs on to its twentieth tick, which
  // closes the splash at 2000 ms.
  QVERIFY(!s.main.State().SplashTimerOn);
  QCOMPARE(s.main.MainWindow()->windowTitle(), QStringLiteral("TAVRIN 电阻传感器变送器 调试软件 WWW.EXAMPLE.COM V1.2"));

  s.fake.clock.Advance(499);
  QVERIFY(s.Splash().isVisible());
  s.fake.clock.Advance(1);
  QVERIFY(!s.Splash().isVisible());
  QCOMPARE(s.main.State().SplashTicks, 0);
  QVERIFY(!s.Splash().Timer1().Enabled());
  QCOMPARE(s.ended.count(), 0);

  // The user closes the main window: the last one, so the application ends.
  s.main.MainWindow()->close();
  QCOMPARE(s.ended.count(), 1);
  QVERIFY(s.main.HasEnded());
}

// Sets up its own Main because StartUp adds a port and calls Run in its constructor, while here
// the port must be absent and onShow in place before the start.
void TestFrmSplash::loadRunsBeforeTheMainWindowIsSeen() {
  FakePlatform fake;
  FakeSerialLibrary serial(fake.clock);  // no port at all
  Main main(fake.Services(), [&] { return std::make_unique<frmMain>(fake.Services(), serial); });
  // Both flags start at the value that fails, so the checks below cannot pass unless the message
  // box was shown and the callback ran.
  bool mainSeen = true;
  bool splashSeen = false;
  fake.messages.onShow = [&](const FakeMessageBox::Shown&) {
    mainSeen = main.MainWindow() && main.MainWindow()->isVisible();
    splashSeen = main.Splash()->isVisible();
  };
  main.Run();
  fake.clock.Advance(2500);
  QCOMPARE(fake.messages.shown.size(), std::size_t(1));
  QCOMPARE(fake.messages.shown.front().text, QStringLiteral("未发现串口!"));
  QVERIFY(!mainSeen);
  QVERIFY(splashSeen);
  QVERIFY(main.MainWindow()->isVisible());
}

void TestFrmSplash::clicks_data() {
  QTest::addColumn<int>("atMs");
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("splashCloses");
  QTest::addColumn<bool>("mainWindowAtEnd");
  QTest::addColumn<bool>("ends");
  QTest::addColumn<bool>("opensLink");

  // Before the hand-over the splash is the sole window, so closing it by a click ends the
  // application and no main window follows. At 1.7 s the main window is already open, and the same
  // click closes just the splash.
  QTest::newRow("picture at 1.0 s") << 1000 << "picture" << true << false << true << false;
  QTest::newRow("picture at 0.1 s") << 100 << "picture" << true << false << true << false;
  QTest::newRow("picture at 1.7 s") << 1700 << "picture" << true << true << false << false;
  QTest::newRow("Frame1 at 1.0 s") << 1000 << "Frame1" << false << true << false << false;
  QTest::newRow("Label1 at 1.0 s") << 1000 << "Label1" << false << true << false << false;
  QTest::newRow("labURL at 1.0 s") << 1000 << "labURL" << false << true << false << true;
  QTest::newRow("labURL at 1.7 s") << 1700 << "labURL" << false << true << false << true;
}

void TestFrmSplash::clicks() {
  QFETCH(int, atMs);
  QFETCH(QString, target);
  QFETCH(bool, splashCloses);
  QFETCH(bool, mainWindowAtEnd);
  QFETCH(bool, ends);
  QFETCH(bool, opensLink);
  StartUp s;
  s.fake.clock.Advance(static_cast<std::uint64_t>(atMs));
  QWidget* w = Target(s.Splash(), target);
  QTest::mouseClick(w, Qt::LeftButton, {}, PointOn(w, target));
  QCOMPARE(!s.Splash().isVisible(), splashCloses);
  QCOMPARE(s.ended.count(), ends ? 1 : 0);

  // Whatever the click did, the rest of the start-up follows from it.
  s.fake.clock.Advance(3000);
  // The clock now stands at 3000 ms plus the click's time, past both 1.5 s and 2.0 s. A splash
  // closed before the hand-over must not bring up a main window later, and Ended must not be
  // signalled a second time.
  QCOMPARE(s.main.MainWindow() != nullptr, mainWindowAtEnd);
  QCOMPARE(s.ended.count(), ends ? 1 : 0);
  if (!splashCloses) QVERIFY(!s.Splash().isVisible());  // closed at 2.0 s as usual
  QCOMPARE(s.fake.shell.opened, opensLink ? QStringList{QStringLiteral("www.example.com")} : QStringList());
}

void TestFrmSplash::scaledDownOnASmallScreen_data() {
  QTest::addColumn<QPoint>("at");  // on the full-size splash
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("opensLink");
  // labURL's middle: its right edge at 490, 36 below the band's top at 642.
  QTest::newRow("link") << QPoint(460, 642 + 45) << false << true;
  QTest::newRow("band") << QPoint(700, 642 + 40) << false << false;
  QTest::newRow("Label1") << QPoint(100, 642 + 27) << false << false;
  QTest::newRow("picture") << QPoint(400, 300) << true << false;
}

void TestFrmSplash::scaledDownOnASmallScreen() {
  QFETCH(QPoint, at);
  QFETCH(bool, closes);
  QFETCH(bool, opensLink);
  StartUp s;
  frmSplash& w = s.Splash();
  // On a screen that holds the full size there is nothing to scale, so the rows are skipped, not
  // passed.
  if (w.width() >= frmSplash::kWidth) QSKIP("the screen holds the whole splash");
  const double scale = double(w.width()) / frmSplash::kWidth;
  // One factor serves both axes because the proportions are kept. At a width of 640 it is about
  // 0.799, and the link's point 460,687 becomes 367,548. The click goes to the splash window, not
  // to a label.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(at.x() * scale), int(at.y() * scale)));
  QCOMPARE(!w.isVisible(), closes);
  QCOMPARE(s.fake.shell.opened, opensLink ? QStringList{QStringLiteral("www.example.com")} : QStringList());
}

void TestFrmSplash::activationAfterHandOverHoldsTheSplash() {
  StartUp s;
  // Between the hand-over at 1500 ms and the close at 2000 ms, the stretch in which both windows
  // are open.
  s.fake.clock.Advance(1600);
  QVERIFY(s.main.MainWindow());
  // The main window has taken the focus; then the user brings the splash back.
  QVERIFY(QTest::qWaitForWindowActive(s.main.MainWindow()));
  QVERIFY(s.Splash().Timer1().Enabled());
  s.Splash().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&s.Splash()));
  // Being activated again after the hand-over stops the timer, so the remaining ticks never come
  // and the splash stays open for the 5000 ms below.
  QVERIFY(!s.Splash().Timer1().Enabled());
  s.fake.clock.Advance(5000);
  QVERIFY(s.Splash().isVisible());  // it waits for a click
  QTest::mouseClick(&s.Splash(), Qt::LeftButton, {}, QPoint(100, 100));
  QVERIFY(!s.Splash().isVisible());
  QCOMPARE(s.ended.count(), 0);
  QVERIFY(s.main.MainWindow()->isVisible());
}

void TestFrmSplash::mainWindowClosedBeforeTheSplash() {
  StartUp s;
  s.fake.clock.Advance(1700);
  // The application ends with whichever window closes last; here that is the splash, whose
  // twentieth tick comes 300 ms later, at 2000 ms.
  s.main.MainWindow()->close();
  QCOMPARE(s.ended.count(), 0);  // the splash is still open
  s.fake.clock.Advance(300);
  QVERIFY(!s.Splash().isVisible());
  QCOMPARE(s.ended.count(), 1);
}

// The colour is kept state, not a plain hover effect: entering the link turns it blue, and it
// stays blue over Label1 and the picture until the mouse moves over Frame1, which turns it black.
// Label1 then leaves it black too, so the order of the moves matters.
void TestFrmSplash::linkColours() {
  StartUp s;
  frmSplash& w = s.Splash();
  const QColor blue(0, 0, 255);
  const QColor black(0, 0, 0);
  const QColor initial = s.LinkColour();
  QVERIFY(initial != blue);

  QTest::mouseMove(w.labURL(), w.labURL()->rect().center());
  QCOMPARE(s.LinkColour(), blue);
  QTest::mouseMove(w.Label1(), w.Label1()->rect().center());
  QCOMPARE(s.LinkColour(), blue);
  QTest::mouseMove(&w, QPoint(400, 300));
  QCOMPARE(s.LinkColour(), blue);
  QTest::mouseMove(w.Frame1(), QPoint(700, 40));
  QCOMPARE(s.LinkColour(), black);
  QTest::mouseMove(w.Label1(), w.Label1()->rect().center());
  QCOMPARE(s.LinkColour(), black);
  QTest::mouseMove(w.labURL(), QPoint(1, 1));
  QCOMPARE(s.LinkColour(), blue);
}

void TestFrmSplash::picture() {
  for (qreal dpr : {1.0, 1.5}) {
    const QPixmap pix = SplashPicture(dpr);
    QCOMPARE(pix.deviceIndependentSize().toSize(), QSize(800, 641));
    // At 1.5 the height is 641 * 1.5 = 961.5, rounded to 962 pixels; divided back it is 641.3,
    // which still rounds to the 641 checked above.
    QCOMPARE(pix.size(), QSize(qRound(800 * dpr), qRound(641 * dpr)));
    // A picture, not a filled box: many colours across the whole area.
    const QImage img = pix.toImage();
    // Every seventh pixel both ways is enough: at a ratio of 1.0 that is 115 by 92, or 10580
    // samples, of which more than 200 must differ in colour.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 7)
      for (int x = 0; x < img.width(); x += 7) colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
  }
  const QIcon icon = WindowIcon();
  QVERIFY(icon.availableSizes().contains(QSize(24, 24)));
}

QTEST_MAIN(TestFrmSplash)
#include "test_frmSplash.moc"
