// Group frames in the classic look: where the caption and the top line lie,
// what is painted there, and that both windows' groups use it so that their
// controls sit on the line or below it as placed.

#include "app/look/ClassicGroupFrame.h"
#include "app/look/Fonts.h"
#include "app/main/frmMain.h"
#include "app/look/frmSplash.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <memory>

namespace {

QRect SubRect(QGroupBox& g, QStyle::SubControl sub) {
  QStyleOptionGroupBox opt;
  opt.initFrom(&g);
  opt.text = g.title();
  opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  return g.style()->subControlRect(QStyle::CC_GroupBox, &opt, sub, &g);
}

// A group on its own, drawn with the style the windows use.
struct LoneGroup {
  QWidget window;
  QGroupBox* group;
  LoneGroup(const QString& caption, qreal pointSize, int width = 200, int height = 60) {
    InstallFontSubstitutes();
    group = new QGroupBox(caption, &window);
    group->setFont(SongTi(pointSize));
    group->setGeometry(0, 0, width, height);
    window.resize(width, height);
    ApplyClassicGroupFrames(window);
  }
  QImage Picture() { return group->grab().toImage(); }
};

bool IsLine(const QImage& img, int x, int y, const QPalette& p) {
  return img.pixel(x, y) == p.color(QPalette::Dark).rgb();
}

// The first row of column x, from the top, that shows the frame's dark line.
int FirstLineRow(const QImage& img, int x, const QPalette& p) {
  for (int y = 0; y < img.height(); ++y)
    if (IsLine(img, x, y, p)) return y;
  return -1;
}

struct Bench {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  Bench() {
    serial.AddPort(3);
    w = std::make_unique<frmMain>(fake.Services(), serial);
    w->Load();
  }
};

}  // namespace

class TestClassicGroupFrame : public QObject {
  Q_OBJECT
 private slots:
  void geometry_data();
  void geometry();
  void paintsLineAroundTheCaption();
  void captionTakesTheGroupsColour();
  void mainWindowControlsSitOnTheLineOrBelowIt();
  void controlsOnTheLineHideItBehindThem();
  void splashBand();
};

void TestClassicGroupFrame::geometry_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<qreal>("pointSize");
  QTest::newRow("9 pt") << QStringLiteral("通迅口") << 9.0;
  QTest::newRow("9 pt with a symbol") << QStringLiteral("实时温度(℃)") << 9.0;
  QTest::newRow("10.5 pt") << QStringLiteral("ID") << 10.5;
  QTest::newRow("10.5 pt full-width bracket") << QStringLiteral("线损补偿设置（欧）") << 10.5;
  QTest::newRow("window font") << QStringLiteral("模块温度") << 14.25;
}

void TestClassicGroupFrame::geometry() {
  QFETCH(QString, caption);
  QFETCH(qreal, pointSize);
  LoneGroup lone(caption, pointSize);
  QGroupBox& g = *lone.group;
  const QFontMetrics fm = g.fontMetrics();
  const QRect label = SubRect(g, QStyle::SC_GroupBoxLabel);
  const QRect frame = SubRect(g, QStyle::SC_GroupBoxFrame);
  const QRect contents = SubRect(g, QStyle::SC_GroupBoxContents);

  QCOMPARE(label.topLeft(), QPoint(ClassicGroupStyle::kCaptionInset, 0));
  QCOMPARE(label.height(), fm.height());
  QVERIFY(label.width() >= fm.horizontalAdvance(caption));
  // The line straddles the caption's middle and spans the whole group.
  QCOMPARE(frame.top(), fm.height() / 2 - 1);
  const double middle = fm.height() / 2.0;  // rows [top, top + 2) of the line hold it
  QVERIFY(frame.top() < middle && middle <= frame.top() + 2);
  QCOMPARE(frame.left(), 0);
  QCOMPARE(frame.width(), g.width());
  QCOMPARE(frame.bottom(), g.height() - 1);
  QVERIFY(contents.top() > label.bottom() && contents.top() > frame.top() + 1);
  QVERIFY(g.rect().contains(contents));
}

void TestClassicGroupFrame::paintsLineAroundTheCaption() {
  LoneGroup lone(QStringLiteral("波特率"), 10.5);
  const QImage img = lone.Picture();
  const QPalette& p = lone.group->palette();
  const QRect label = SubRect(*lone.group, QStyle::SC_GroupBoxLabel);
  const int line = ClassicGroupStyle::TopLineRow(label.height());
  QVERIFY(line >= 5 && line <= 11);

  // Right of the caption: the dark line, the light one under it.
  const int right = img.width() - 20;
  QCOMPARE(FirstLineRow(img, right, p), line);
  QCOMPARE(img.pixel(right, line + 1), p.color(QPalette::Light).rgb());
  // Left of the caption the line runs too, up to the gap kept around it.
  QVERIFY(IsLine(img, 2, line, p));
  QVERIFY(IsLine(img, label.left() - ClassicGroupStyle::kCaptionGap - 1, line, p));
  QVERIFY(!IsLine(img, label.left() - 1, line, p));
  QVERIFY(!IsLine(img, label.right() + 1, line, p));
  // The sides and the bottom are drawn, all the way down.
  QCOMPARE(FirstLineRow(img, 0, p), line);
  QVERIFY(IsLine(img, img.width() / 2, img.height() - 2, p));
  QVERIFY(IsLine(img, img.width() - 2, img.height() / 2, p));
}

void TestClassicGroupFrame::captionTakesTheGroupsColour() {
  LoneGroup lone(QStringLiteral("通道选择"), 10.5);
  QPalette blue = lone.group->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  lone.group->setPalette(blue);
  const QImage img = lone.Picture();
  const QRect label = SubRect(*lone.group, QStyle::SC_GroupBoxLabel);
  int blueInCaption = 0, blueElsewhere = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 100 && c.green() < 100) ++(label.contains(x, y) ? blueInCaption : blueElsewhere);
    }
  QVERIFY(blueInCaption > 10);
  QCOMPARE(blueElsewhere, 0);
}

void TestClassicGroupFrame::mainWindowControlsSitOnTheLineOrBelowIt() {
  Bench b;
  const QList<QGroupBox*> groups = b.w->findChildren<QGroupBox*>();
  QCOMPARE(groups.size(), 18);
  int onTheLine = 0;
  for (QGroupBox* g : groups) {
    const char* name = qPrintable(g->objectName());
    QVERIFY2(qobject_cast<ClassicGroupStyle*>(g->style()), name);
    const QRect label = SubRect(*g, QStyle::SC_GroupBoxLabel);
    const int line = SubRect(*g, QStyle::SC_GroupBoxFrame).top();
    QVERIFY2(line >= 5 && line <= 11, name);
    for (QWidget* k : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (k->objectName().isEmpty() || k->objectName().startsWith(QLatin1String("qt_"))) continue;
      const QString pair = g->objectName() + QLatin1Char('/') + k->objectName();
      if (k->y() == 0) {
        // Covers both rows of the etched line, right of the caption.
        QVERIFY2(k->geometry().bottom() > line + 1, qPrintable(pair));
        QVERIFY2(k->x() > label.right() + ClassicGroupStyle::kCaptionGap, qPrintable(pair));
        ++onTheLine;
      } else {
        QVERIFY2(k->y() >= 16, qPrintable(pair));
        QVERIFY2(k->y() > line + 1, qPrintable(pair));
      }
    }
  }
  // "0.01", "浮点", "浮点数" and the three "Reset" buttons.
  QCOMPARE(onTheLine, 6);
}

void TestClassicGroupFrame::controlsOnTheLineHideItBehindThem() {
  Bench b;
  b.w->show();
  QVERIFY(QTest::qWaitForWindowExposed(b.w.get()));
  for (QGroupBox* g : b.w->findChildren<QGroupBox*>()) {
    if (!g->isVisible()) continue;
    const QImage img = g->grab().toImage();
    const QPalette& p = g->palette();
    const int line = SubRect(*g, QStyle::SC_GroupBoxFrame).top();
    for (QWidget* k : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (k->y() != 0 || k->isHidden()) continue;
      const QString pair = g->objectName() + QLatin1Char('/') + k->objectName();
      // A blank column of the control: right of a check box's text, left of
      // a button's.
      const int x = qobject_cast<QCheckBox*>(k) ? k->geometry().right() - 1 : k->x() + 3;
      QVERIFY2(!IsLine(img, x, line, p), qPrintable(pair));
      QVERIFY2(IsLine(img, k->x() - 1, line, p) || IsLine(img, k->x() - 2, line, p), qPrintable(pair));
    }
  }
}

void TestClassicGroupFrame::splashBand() {
  FakePlatform fake;
  SplashState state;
  frmSplash splash(fake.Services(), state);
  QGroupBox* band = splash.Frame1();
  QVERIFY(qobject_cast<ClassicGroupStyle*>(band->style()));
  const int line = SubRect(*band, QStyle::SC_GroupBoxFrame).top();
  QVERIFY(line >= 5 && line <= 11);
  for (QWidget* k : band->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!k->objectName().isEmpty()) QVERIFY2(k->y() > line + 1, qPrintable(k->objectName()));
  const QImage img = band->grab().toImage();
  QCOMPARE(FirstLineRow(img, img.width() - 20, band->palette()), line);
}

QTEST_MAIN(TestClassicGroupFrame)
#include "test_ClassicGroupFrame.moc"
