// Every window the tool opens lies within the screen it opens on, with its
// buttons in sight or in a part that scrolls. The offscreen screen (800 x
// 600) is smaller than most of them want.

#include "app/busview/BusView.h"
#include "app/commission/CommissionWindow.h"
#include "app/main/HelpWindow.h"
#include "app/configfiles/LoadConfigDialog.h"
#include "app/main/frmMain.h"
#include "app/look/frmSplash.h"
#include "app/trend/TrendWindow.h"
#include "config/LoadPlan.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/PortTable.h"

#include <QAbstractButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <memory>

// Opens one window per data row against fake platform services and a fake serial library, then
// measures it on the real screen geometry. The row's name goes to a holder struct, which builds
// the window and keeps it and its dependencies alive for the length of the test. The test waits
// for the window to be exposed before it checks the frame against the available screen area, then
// walks the visible buttons and accepts those inside the window or under a scroll area.
class TestWindowsFit : public QObject {
  Q_OBJECT
 private slots:
  void withinTheScreenButtonsReachable_data();
  void withinTheScreenButtonsReachable();
};

namespace {

// Members are destroyed in reverse order, so the windows go first and the fakes, port table,
// splash state and plan they were built from outlive them. Keep `main` and `other` last.
struct Windows {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  PortTable ports;
  SplashState splashState;
  config::LoadPlan plan;
  std::unique_ptr<frmMain> main;
  std::unique_ptr<QWidget> other;

  // The struct keeps ownership of what is returned. A name that matches no branch gives null,
  // which the test's QVERIFY catches.
  QWidget* Open(const QString& name) {
    serial.AddPort(3);
    ports.SetListedDevices({});
    if (name == QLatin1String("main") || name == QLatin1String("bus view")) {
      main = std::make_unique<frmMain>(fake.Services(), serial);
      main->Load();
      if (name == QLatin1String("main")) return main.get();
      main->ShowBusView();
      return main->Bus();
    }
    if (name == QLatin1String("help")) other = std::make_unique<HelpWindow>();
    if (name == QLatin1String("trend")) other = std::make_unique<TrendWindow>(fake.messages);
    if (name == QLatin1String("commissioning"))
      other = std::make_unique<CommissionWindow>(fake.Services(), ports, std::function<bool()>{});
    if (name == QLatin1String("splash")) other = std::make_unique<frmSplash>(fake.Services(), splashState);
    if (name == QLatin1String("load review")) {
      // Every setting different: the longest review there is.
      config::ModuleConfig module, file;
      // Module and file must differ in each setting on both channels, as with B values 3950
      // against 3000 and 3001; an equal pair would weaken the worst case.
      for (int ch = 0; ch < 2; ++ch) {
        module.Set(config::Setting::BValue, ch, 3950);
        file.Set(config::Setting::BValue, ch, 3000 + ch);
        module.Set(config::Setting::LineLoss, ch, 0);
        file.Set(config::Setting::LineLoss, ch, 10 + ch);
        module.Set(config::Setting::SensorType, ch, 0);
        file.Set(config::Setting::SensorType, ch, 1);
        module.Set(config::Setting::Range, ch, 0);
        file.Set(config::Setting::Range, ch, 1);
        module.Set(config::Setting::Enable, ch, 0);
        file.Set(config::Setting::Enable, ch, 1);
      }
      module.Set(config::Setting::Baud, 5);
      file.Set(config::Setting::Baud, 6);
      plan = config::PlanLoad(module, file);
      other = std::make_unique<LoadConfigDialog>(plan, QStringLiteral("tavrin-station1-ID48879.json"), 1);
    }
    if (other) other->show();
    return other.get();
  }
};

// The walk starts at the parent and stops before the window itself, so a button placed directly on
// the window gives false.
bool InsideAScrollArea(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QScrollArea*>(p)) return true;
  return false;
}

}  // namespace

void TestWindowsFit::withinTheScreenButtonsReachable_data() {
  QTest::addColumn<QString>("window");
  for (const char* w : {"main", "trend", "bus view", "commissioning", "help", "load review", "splash"})
    QTest::newRow(w) << QString::fromLatin1(w);
}

void TestWindowsFit::withinTheScreenButtonsReachable() {
  QFETCH(QString, window);
  Windows all;
  QWidget* w = all.Open(window);
  QVERIFY(w);
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w));
  QCoreApplication::processEvents();
  const QRect area = w->screen()->availableGeometry();
  QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                             .arg(w->frameGeometry().x())
                                                             .arg(w->frameGeometry().y())
                                                             .arg(w->frameGeometry().width())
                                                             .arg(w->frameGeometry().height())
                                                             .arg(area.width())
                                                             .arg(area.height())));
  int buttons = 0;
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    // The recursive search also finds buttons on hidden pages and in child windows; neither
    // belongs to this window's visible layout.
    if (!b->isVisibleTo(w) || b->window() != w) continue;
    ++buttons;
    // In window coordinates, a 60 wide button at x = 740 in a 780 wide window ends at 799, past
    // the last column 779, and passes only if it can be scrolled to.
    const QRect at(b->mapTo(w, QPoint(0, 0)), b->size());
    QVERIFY2(w->rect().contains(at) || InsideAScrollArea(b, w), qPrintable(b->text()));
  }
  // Without this, a window with no visible buttons would pass the loop unchecked.
  if (window != QLatin1String("splash")) QVERIFY(buttons > 0);
}

QTEST_MAIN(TestWindowsFit)
#include "test_WindowsFit.moc"
