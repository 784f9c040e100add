// The main window as built from its control table: every control in place,
// plus what the table alone cannot promise: nothing overlaps, everything
// lies inside its group and the window, and no text is cut off or drawn
// without ink in the fonts at hand.

#include "app/look/Fonts.h"
#include "app/main/MainLayout.h"
#include "app/main/frmMain.h"
#include "device/Catalogue.h"
#include "modbus/RequestCycle.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTranslator>

#include <memory>

using layout::ControlSpec;
using layout::Kind;

namespace {

// The loaded window with two ports on the machine and none opened by the test. The ports are added
// before Load, so that they are there when the window fills its port list.
struct Bench {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  Bench() {
    serial.AddPort(3);
    serial.AddPort(12);
    w = std::make_unique<frmMain>(fake.Services(), serial);
    w->Load();
  }
};

// The text a control shows, whatever its class; push buttons and check boxes are both
// QAbstractButtons. Lists and the monitor give an empty string, so callers that need their texts
// fetch them separately.
QString TextOf(QWidget* w) {
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return QString();
}

// A font may carry a single family or a list with fallbacks, so both are looked at; in a list
// SimSun may stand at any place.
bool IsSongTi(const QFont& f) {
  return f.family() == QStringLiteral("宋体") || f.families().contains(QStringLiteral("宋体"));
}

// Controls a person can see: not hidden themselves, nor inside a hidden group.
QList<QWidget*> Shown(QWidget* container) {
  QList<QWidget*> out;
  // isHidden asks for a control's own state and works before the window is shown, when isVisible
  // would be false for all of them. Unnamed children and those named "qt_..." are helpers that
  // Qt's widgets make for themselves.
  for (QWidget* c : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!c->objectName().isEmpty() && !c->isHidden() && !c->objectName().startsWith(QLatin1String("qt_"))) out << c;
  return out;
}

// The advance, with the white space around the characters, is what a line of text takes up; the
// ink alone can be narrower.
int TextWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

// The window's texts in `language` while it lives: "zh" is the sources' own.
class Language {
 public:
  // Must be built before the Bench, whose window takes its texts while being made, and so also
  // outlives it. "zh" installs nothing and leaves Loaded false, which is why the tests ask Loaded
  // only for other languages.
  explicit Language(const QString& language) {
    if (language == QLatin1String("zh")) return;
    // The translator is installed only if its file could be loaded, and loaded_ is true only if
    // both steps worked.
    loaded_ = translator_.load(QStringLiteral("tavrin_") + language, QStringLiteral(TAVRIN_TRANSLATIONS_DIR)) &&
              QCoreApplication::installTranslator(&translator_);
  }
  // Without this a row in one language would leave its translator to the rows and tests after it.
  ~Language() {
    if (loaded_) QCoreApplication::removeTranslator(&translator_);
  }
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;
  bool Loaded() const { return loaded_; }

 private:
  QTranslator translator_;
  bool loaded_ = false;
};

}  // namespace

class TestMainLayout : public QObject {
  Q_OBJECT
 private slots:
  void window();
  void smallScreenScrollsTheClientArea();
  void tableBuildsTheWindow();
  void spotChecks_data();
  void spotChecks();
  void startValues();
  void requestButtonsAndListsAreTheDevices_data() { LanguageRows(); }
  void requestButtonsAndListsAreTheDevices();
  void siblingsDoNotOverlap();
  void everythingInsideItsGroupAndTheWindow();
  void captionsClearTheControlsOnTheirBorder_data() { LanguageRows(); }
  void captionsClearTheControlsOnTheirBorder();
  void textsFit_data();
  void textsFit();
  void everyGlyphHasInk_data() { LanguageRows(); }
  void everyGlyphHasInk();

 private:
  // Shared by the data slots that run a test once per language. It stands outside the slots
  // section, so QTest does not take it for a test of its own.
  static void LanguageRows() {
    QTest::addColumn<QString>("language");
    QTest::newRow("zh") << "zh";
    QTest::newRow("en") << "en";
  }
};

void TestMainLayout::window() {
  Bench b;
  frmMain& w = *b.w;
  QCOMPARE(w.size(), QSize(675, 711));
  // Equal minimum and maximum sizes are what keep a user from resizing the window.
  QCOMPARE(w.minimumSize(), w.maximumSize());  // fixed
  QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
  QCOMPARE(w.windowTitle(), QStringLiteral("TAVRIN 电阻传感器变送器 调试软件 WWW.EXAMPLE.COM V1.2"));
  QVERIFY(w.windowIcon().availableSizes().contains(QSize(24, 24)));
  // QFont gives back the family that was asked for, so this holds on a machine without SimSun too.
  QCOMPARE(w.font().family(), QStringLiteral("宋体"));
  // 14.25 points are 19 pixels at 96 dpi: 14.25 * 96 / 72.
  QCOMPARE(w.font().pointSizeF(), 14.25);
}

void TestMainLayout::smallScreenScrollsTheClientArea() {
  Bench b;
  frmMain& w = *b.w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The room for the window's contents is the screen's free area less the title bar and borders.
  // Their size is known only once the window is on the screen, hence the wait above. With 600
  // pixels free and 30 for the frame, 570 are left and the test runs; with 768 there are 738 and
  // it is skipped.
  const QSize room = w.screen()->availableGeometry().size() - (w.frameGeometry().size() - w.size());
  if (room.height() >= 711) QSKIP("the screen has room for the whole window");
  // The window keeps to the screen, fixed; the client area keeps its size
  // and places and scrolls to what is out of sight.
  QVERIFY2(w.height() <= room.height() && w.width() <= room.width(),
           qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.ClientArea()->size(), QSize(675, 711));
  auto* scroll = w.findChild<QScrollArea*>();
  QVERIFY(scroll && scroll->verticalScrollBar()->isVisible());
  QPushButton* log = w.Button(QStringLiteral("cmdLog"));
  QCOMPARE(log->geometry(), QRect(272, 662, 97, 25));
  // The button's lower right corner is translated into the viewport's coordinates, as the two have
  // different origins. It has to start out of sight, or the scrolling below would prove nothing.
  QVERIFY(!scroll->viewport()->rect().contains(log->mapTo(scroll->viewport(), log->rect().bottomRight())));
  scroll->ensureWidgetVisible(log);
  QVERIFY(scroll->viewport()->rect().contains(log->mapTo(scroll->viewport(), log->rect().bottomRight())));
  // Scrolling moves the client area as a whole, so a control's place within it stays what the
  // table says.
  QCOMPARE(log->geometry(), QRect(272, 662, 97, 25));
  // Where the width fits, the bar comes beside the client area, not over it.
  if (room.width() >= 675 + scroll->verticalScrollBar()->width()) QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

void TestMainLayout::tableBuildsTheWindow() {
  Bench b;
  frmMain& w = *b.w;
  QSet<QString> names;
  for (const ControlSpec& s : layout::MainWindowControls()) {
    const char* name = qPrintable(s.name);
    // Controls are looked up by name, so a name used twice would make one of the two unreachable.
    QVERIFY2(!names.contains(s.name), name);
    names.insert(s.name);
    QWidget* c = w.Control(s.name);
    QVERIFY2(c, name);
    QCOMPARE(c->objectName(), s.name);
    // An empty parent in the table means the client area, not the window itself: the client area
    // is what scrolls on a small screen.
    QCOMPARE(c->parentWidget()->objectName(), s.parent.isEmpty() ? QStringLiteral("ClientArea") : s.parent);
    QCOMPARE(c->geometry(), s.place);
    QCOMPARE(c->isHidden(), s.hidden);
    if (s.name != QLatin1String("ComboPort")) QCOMPARE(c->toolTip(), s.toolTip);  // that one names the port
    QVERIFY2(IsSongTi(c->font()), name);
    QCOMPARE(c->font().pointSizeF(), layout::FontOf(s.face).pointSizeF());
    QCOMPARE(c->font().bold(), layout::FontOf(s.face).bold());
    switch (s.kind) {
      case Kind::Group:
        QVERIFY2(qobject_cast<QGroupBox*>(c), name);
        break;
      case Kind::Label:
        QVERIFY2(qobject_cast<QLabel*>(c), name);
        break;
      case Kind::Button:
        QVERIFY2(qobject_cast<QPushButton*>(c), name);
        break;
      case Kind::CheckBox:
        QVERIFY2(qobject_cast<QCheckBox*>(c), name);
        break;
      case Kind::TextBox:
        QVERIFY2(qobject_cast<QLineEdit*>(c), name);
        // Values stand in the middle of their boxes.
        QCOMPARE(qobject_cast<QLineEdit*>(c)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        break;
      case Kind::List: {
        auto* list = qobject_cast<QComboBox*>(c);
        QVERIFY2(list && !list->isEditable(), name);
        // The port list is filled from the ports the machine has, so the table cannot say what it
        // holds.
        if (s.name != QLatin1String("ComboPort")) {
          QStringList items;
          for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
          QCOMPARE(items, s.items);
        }
        break;
      }
      case Kind::Monitor:
        QVERIFY2(qobject_cast<QPlainTextEdit*>(c), name);
        break;
    }
    // TextOf has nothing to say about these two kinds: the items of a list are compared above, and
    // the monitor's starting text has its check in startValues.
    if (s.kind != Kind::List && s.kind != Kind::Monitor) QCOMPARE(TextOf(c), s.text);
    // An invalid colour in the table means that none is asked for, and the control's colour is
    // then not checked.
    if (s.colour.isValid()) QCOMPARE(c->palette().color(QPalette::WindowText), s.colour);
  }
}

void TestMainLayout::spotChecks_data() {
  // Restated by hand, so that a slip in the table shows.
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");

  QTest::newRow("heading") << "Label5"
                           << "ClientArea" << QRect(16, 8, 632, 41) << "TAVRIN 调试软件";
  QTest::newRow("connection") << "Frame1"
                              << "ClientArea" << QRect(16, 56, 254, 73) << "通迅口";
  QTest::newRow("open") << "cmdOpenPort"
                        << "Frame1" << QRect(96, 39, 39, 23) << "打开";
  QTest::newRow("close") << "cmdClosePort"
                         << "Frame1" << QRect(32, 40, 37, 23) << "关闭";
  // At x 312 this button lies outside Frame1, which is 254 wide. It is hidden, so the tests on
  // overlap and on staying inside the group pass over it.
  QTest::newRow("detect") << "Command1"
                          << "Frame1" << QRect(312, 16, 89, 49) << "自动查找";
  QTest::newRow("restart") << "Command38"
                           << "ClientArea" << QRect(392, 80, 89, 41) << "重启模块";
  QTest::newRow("reset comm") << "Command61"
                              << "ClientArea" << QRect(576, 80, 89, 33) << "复位通信参数";
  QTest::newRow("temperatures") << "Frame3"
                                << "ClientArea" << QRect(16, 135, 193, 124) << "实时温度(℃)";
  // At y 0 the box sits on the group's upper border, beside the caption; that the two keep clear
  // of each other is tested separately.
  QTest::newRow("0.01") << "temp_High"
                        << "Frame3" << QRect(88, 0, 49, 19) << "0.01";
  QTest::newRow("read CH1") << "Command8"
                            << "Frame3" << QRect(121, 21, 65, 25) << "读CH1";
  QTest::newRow("CH2 resistance") << "RES1"
                                  << "Frame8" << QRect(7, 56, 113, 25) << "";
  QTest::newRow("address") << "Slaveaddr"
                           << "Frame15" << QRect(7, 21, 49, 25) << "0";
  QTest::newRow("K value") << "Frame10"
                           << "ClientArea" << QRect(448, 328, 225, 65) << "传感器K值设置(欧）";
  QTest::newRow("line loss") << "just1"
                             << "Frame2" << QRect(72, 21, 73, 25) << "";
  QTest::newRow("B read") << "Command27"
                          << "Frame4" << QRect(136, 24, 82, 25) << "读取";
  QTest::newRow("error output") << "ERRoutdata"
                                << "Frame16" << QRect(72, 24, 81, 25) << "0";
  // Reaches to x 729 and y 721, beyond the client area of 675 by 711. That is allowed only because
  // the group is hidden.
  QTest::newRow("module temp") << "Frame6"
                               << "ClientArea" << QRect(536, 664, 193, 57) << "模块温度";
  // Spans y 536 to 558 while the monitor starts at 544, so the two share 14 rows of pixels.
  QTest::newRow("CLR") << "Command23"
                       << "ClientArea" << QRect(576, 536, 55, 22) << "CLR";
  QTest::newRow("monitor") << "txtMonitor"
                           << "ClientArea" << QRect(16, 544, 653, 107) << "";
  QTest::newRow("continuous reading") << "chkLive"
                                      << "ClientArea" << QRect(16, 666, 81, 19) << "连续读取";
  QTest::newRow("interval") << "cboLiveInterval"
                            << "ClientArea" << QRect(104, 664, 81, 22) << "";
  QTest::newRow("trend") << "cmdTrend"
                         << "ClientArea" << QRect(200, 662, 65, 25) << "曲线";
  QTest::newRow("log") << "cmdLog"
                       << "ClientArea" << QRect(272, 662, 97, 25) << "记录";
}

void TestMainLayout::spotChecks() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  Bench b;
  // Searched by object name through the whole tree instead of with the window's own lookup, so the
  // parent and place found are those Qt holds.
  QWidget* c = b.w->findChild<QWidget*>(name);
  QVERIFY(c);
  QCOMPARE(c->parentWidget()->objectName(), parent);
  QCOMPARE(c->geometry(), place);
  QCOMPARE(TextOf(c), text);
}

void TestMainLayout::startValues() {
  Bench b;
  frmMain& w = *b.w;
  for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
    // An editable list would have a line edit of its own inside, which is no text box of the
    // window.
    if (e->parentWidget() && qobject_cast<QComboBox*>(e->parentWidget())) continue;
    const QString expected =
        e->objectName() == QLatin1String("Slaveaddr") || e->objectName() == QLatin1String("ERRoutdata")
            ? QStringLiteral("0")
        : e->objectName() == QLatin1String("NtcTemp") ? QStringLiteral("1")
                                                      : QString();
    QCOMPARE(e->text(), expected);
  }
  for (QComboBox* c : w.findChildren<QComboBox*>()) {
    const QString n = c->objectName();
    if (n == QLatin1String("ComboPort") || n == QLatin1String("Combt") || n == QLatin1String("StopBit") ||
        n == QLatin1String("Parity"))
      continue;  // the connection group's, set by the load
    if (n == QLatin1String("cboLiveInterval")) {
      QCOMPARE(c->currentText(), QStringLiteral("1 秒"));  // an interval from the start
      continue;
    }
    // These lists have their items but no choice, so that nothing looks like a value read from a
    // module before one has been read.
    QVERIFY2(c->currentIndex() == -1 && c->currentText().isEmpty(), qPrintable(n));
  }
  for (QCheckBox* c : w.findChildren<QCheckBox*>()) QVERIFY(!c->isChecked());

  // Until the window is shown, isVisible is false for all its children, and the three checks that
  // follow would pass for any control.
  w.show();
  QVERIFY(!w.Group(QStringLiteral("Frame6"))->isVisible());
  QVERIFY(!w.TextBox(QStringLiteral("NtcTemp"))->isVisible());
  QVERIFY(!w.Command1()->isVisible());
  // Hidden, yet enabled: the two states are independent, and only the first keeps the button from
  // being used.
  QVERIFY(w.Command1()->isEnabled());

  QPlainTextEdit* m = w.txtMonitor();
  QCOMPARE(RequestCycle::InitialMonitorText(),
           QStringLiteral("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n传感器B值/K值可随便设置\r\n"
                          "温度精确到两位小数点\r\n"));
  // The text goes in with \r\n, but the editor gives its lines back separated by \n alone. The
  // break at the very end makes the fifth, empty entry.
  QCOMPARE(m->toPlainText().split(QLatin1Char('\n')),
           (QStringList{QStringLiteral("本软件不支持43000波特率"), QStringLiteral("自动查找功能只能接一个设备"),
                        QStringLiteral("传感器B值/K值可随便设置"), QStringLiteral("温度精确到两位小数点"), QString()}));
  QVERIFY(!m->isReadOnly());
  QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(m->font().pointSizeF(), 9.0);

  QCOMPARE(w.timerPCComm().Interval(), 50);
  // Both timers have their intervals set but stand still: loading the window must not start any
  // exchange.
  QVERIFY(!w.timerPCComm().Enabled());
  QCOMPARE(w.Timer1().Interval(), 300);
  QVERIFY(!w.Timer1().Enabled());
}

void TestMainLayout::requestButtonsAndListsAreTheDevices() {
  QFETCH(QString, language);
  // Comes before the Bench so that the window is built in this language; CatalogueText is then
  // asked under the same translator, so both sides of the comparisons are in one language.
  const Language chosen(language);
  if (language != QLatin1String("zh")) QVERIFY(chosen.Loaded());
  Bench b;
  frmMain& w = *b.w;
  for (const CommandRow& row : Commands()) {
    const QPushButton* button = w.Button(QString::fromLatin1(row.button));
    QVERIFY2(button, row.button);
    QCOMPARE(button->text(), CatalogueText(row.caption));
    // In the group whose caption a refusal quotes; the two without one stand alone.
    const auto* group = qobject_cast<const QGroupBox*>(button->parentWidget());
    QCOMPARE(group ? group->title() : QString(), CatalogueText(row.group));
  }
  // Read as a property, so no cast is needed; a parent without a title would give an empty string
  // and fail the comparison.
  QCOMPARE(w.Slaveaddr()->parentWidget()->property("title").toString(), CatalogueText(captions::Address));

  for (const ControlSpec& s : layout::MainWindowControls()) {
    // Controls without a device field, such as headings, have no counterpart in the catalogue to
    // compare with.
    if (s.field == Field::None) continue;
    QCOMPARE(s.name, FieldName(s.field));
    QCOMPARE(s.kind == Kind::List, IsList(s.field));
    if (IsList(s.field)) QCOMPARE(s.items, ListItemTexts(s.field));
  }
  // Restated by hand.
  QStringList stop;
  for (int i = 0; i < w.List(QStringLiteral("usart_stop"))->count(); ++i)
    stop << w.List(QStringLiteral("usart_stop"))->itemText(i);
  QCOMPARE(stop, (QStringList{"1.0", "1.5", "2.0"}));
}

void TestMainLayout::siblingsDoNotOverlap() {
  Bench b;
  // Only children of the same container are compared with each other: a control always intersects
  // the group that holds it, and coordinates in different groups have different origins.
  QList<QWidget*> containers{b.w->ClientArea()};
  for (QGroupBox* g : b.w->findChildren<QGroupBox*>()) containers << g;
  for (QWidget* container : containers) {
    const QList<QWidget*> kids = Shown(container);
    for (int i = 0; i < kids.size(); ++i)
      for (int j = i + 1; j < kids.size(); ++j) {
        // The names come in the order in which the children were made, so the exception below also
        // depends on the monitor coming before CLR. Of two siblings the later one is drawn on top.
        const QString pair = kids[i]->objectName() + QLatin1Char('/') + kids[j]->objectName();
        // "CLR" sits on the monitor's upper edge by design, above it.
        if (pair == QLatin1String("txtMonitor/Command23")) {
          // The point (600, 550) lies in both rectangles: CLR covers x 576 to 630 and y 536 to
          // 557, the monitor begins at y 544. childAt returns what a click there would hit, which
          // must be the button or a part of it.
          QWidget* top = b.w->ClientArea()->childAt(600, 550);
          QVERIFY(top == kids[j] || kids[j]->isAncestorOf(top));
          continue;
        }
        QVERIFY2(!kids[i]->geometry().intersects(kids[j]->geometry()), qPrintable(pair));
      }
  }
}

void TestMainLayout::everythingInsideItsGroupAndTheWindow() {
  Bench b;
  const QRect client(0, 0, 675, 711);
  QCOMPARE(b.w->ClientArea()->size(), client.size());
  // Hidden controls are left out by Shown, which is what lets Frame6 reach past the edge. The
  // groups' own children are measured against the group's rectangle, as their coordinates start at
  // its corner.
  for (QWidget* c : Shown(b.w->ClientArea())) {
    QVERIFY2(client.contains(c->geometry()), qPrintable(c->objectName()));
    if (!qobject_cast<QGroupBox*>(c)) continue;
    for (QWidget* k : Shown(c))
      QVERIFY2(c->rect().contains(k->geometry()), qPrintable(c->objectName() + QLatin1Char('/') + k->objectName()));
  }
}

void TestMainLayout::captionsClearTheControlsOnTheirBorder() {
  QFETCH(QString, language);
  const Language chosen(language);
  if (language != QLatin1String("zh")) QVERIFY(chosen.Loaded());
  Bench b;
  for (QGroupBox* g : b.w->findChildren<QGroupBox*>()) {
    // The option is filled by hand because QGroupBox's own function for it is protected. The style
    // then tells where it would draw the caption, which differs between styles and fonts.
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // Ink, not advance: a full-width bracket ends in white space.
    const int ink = g->fontMetrics().boundingRect(g->title()).width();
    QVERIFY2(label.width() >= ink,
             qPrintable(QStringLiteral("%1: %2 < %3").arg(g->objectName()).arg(label.width()).arg(ink)));
    // Only a control that starts above the caption's lower edge can touch it, such as temp_High at
    // y 0; it must then begin to the right of the caption. Controls further down may start
    // anywhere.
    for (QWidget* k : Shown(g))
      if (k->y() < label.bottom())
        QVERIFY2(k->x() > label.right(), qPrintable(g->objectName() + QLatin1Char('/') + k->objectName()));
  }
}

void TestMainLayout::textsFit_data() {
  QTest::addColumn<QString>("language");
  // Too long for its list at the layout's width even in SimSun; the open
  // list shows it whole.
  QTest::addColumn<QString>("tooLongEverywhere");
  // This one list item is excused in Chinese only. The English row's empty text excuses nothing,
  // so each English item has to fit.
  QTest::newRow("zh") << "zh"
                      << "NTC负温系数";
  QTest::newRow("en") << "en"
                      << "";
}

void TestMainLayout::textsFit() {
  QFETCH(QString, language);
  QFETCH(QString, tooLongEverywhere);
  const Language chosen(language);
  if (language != QLatin1String("zh")) QVERIFY(chosen.Loaded());
  Bench b;
  b.w->show();
  // Every text that does not fit, so that one run names them all.
  QStringList tooWide;
  // Notes a misfit and goes on, where a QVERIFY would end the test at the first. A text exactly as
  // wide as its room still fits.
  const auto fits = [&](const QString& name, const QString& text, int width, int room) {
    if (width > room) tooWide << QStringLiteral("%1 \"%2\": %3 > %4").arg(name, text).arg(width).arg(room);
  };
  // Takes in controls at any depth, hidden ones included: their texts must fit as well. The
  // unnamed ones are parts that Qt's widgets add.
  for (QWidget* c : b.w->findChildren<QWidget*>()) {
    const QString n = c->objectName();
    if (n.isEmpty()) continue;
    if (auto* button = qobject_cast<QPushButton*>(c)) {
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.text = button->text();
      // The style's own contents rectangle, so the border and padding of the button do not count
      // as room for the text.
      const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
      fits(n, button->text(), TextWidth(button, button->text()), room.width());
      // Height is measured on the ink: a font's full line height can exceed a low button although
      // nothing is cut off.
      QVERIFY2(button->fontMetrics().tightBoundingRect(button->text()).height() <= room.height(), qPrintable(n));
    } else if (auto* box = qobject_cast<QCheckBox*>(c)) {
      QStyleOptionButton opt;
      opt.initFrom(box);
      opt.text = box->text();
      // The room beside the tick box, not the whole width of the control.
      const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
      fits(n, box->text(), TextWidth(box, box->text()), room.width());
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
      fits(n, label->text(), TextWidth(label, label->text()), label->width());
      QVERIFY2(label->fontMetrics().tightBoundingRect(label->text()).height() <= label->height(), qPrintable(n));
    } else if (auto* list = qobject_cast<QComboBox*>(c)) {
      QStyleOptionComboBox opt;
      opt.initFrom(list);
      opt.editable = false;
      // Leaves out the arrow at the right; only the field that shows the chosen item counts.
      const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
      // Each item is measured, not just the current one, since any of them may be chosen later. At
      // this point most lists have no current item.
      for (int i = 0; i < list->count(); ++i) {
        const QString item = list->itemText(i);
        if (!tooLongEverywhere.isEmpty() && item == tooLongEverywhere) continue;
        fits(n, item, TextWidth(list, item), field.width());
      }
    }
  }
  QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QStringLiteral("; "))));
}

void TestMainLayout::everyGlyphHasInk() {
  QFETCH(QString, language);
  const Language chosen(language);
  if (language != QLatin1String("zh")) QVERIFY(chosen.Loaded());
  Bench b;
  for (QWidget* c : b.w->findChildren<QWidget*>()) {
    // Starts with the control's own text, which is empty for a list or the monitor; the next lines
    // add their items and contents. Each is tested in the control's own font, since one font may
    // have a character that another lacks.
    QStringList texts{TextOf(c)};
    if (auto* list = qobject_cast<QComboBox*>(c))
      for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    if (auto* m = qobject_cast<QPlainTextEdit*>(c)) texts << m->toPlainText();
    for (const QString& t : texts)
      QVERIFY2(DrawsAllGlyphs(c->font(), t), qPrintable(c->objectName() + QStringLiteral(": ") + t));
  }
}

// The widgets in these tests need the QApplication that this main creates; the moc file has to be
// included here, as the test class exists in this .cpp alone.
QTEST_MAIN(TestMainLayout)
#include "test_MainLayout.moc"
