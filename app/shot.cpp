// Shows one window of the tool in a fixed state, for screenshots under Xvfb:
//   tavrin-shot --splash     the splash, held (its timer does not run)
//   tavrin-shot --main       the main window after its load, ports COM3 and COM12
//   tavrin-shot --filled     the same with values in every field
//   tavrin-shot --no-port    the load's message when every device was refused
//   tavrin-shot --faces      the Song-face candidates side by side at the windows' sizes
// "--face FAMILY" before the mode puts FAMILY first among the stand-ins for
// "宋体"; "--lang en" before it shows the windows in English. Once a window is up, each visible group prints a line
//   group NAME LEFT TOP WIDTH HEIGHT PROBE_X
// in screen pixels: PROBE_X is a column where nothing covers the group's top
// line, for scripts/screenshot.sh to find the line in the picture.
//   tavrin-shot --trend      the trend window after eight minutes of a module settling
//   tavrin-shot --help-window  F1's help, on its own
//   tavrin-shot --load-dialog  载入配置's review: three settings and the rate that would change, a value kept
//   tavrin-shot --load-dialog-bad  the same with two values the module would refuse
//   tavrin-shot --registers  the register view with a range read
//   tavrin-shot --line-options  the port's two-wire options
//   tavrin-shot --bus-view   the bus view with three stations listed
//   tavrin-shot --bus-trend  the bus view's trend of two stations

#include "app/look/Fonts.h"
#include "app/main/HelpWindow.h"
#include "app/busview/BusView.h"
#include "app/main/LineOptionsDialog.h"
#include "app/configfiles/LoadConfigDialog.h"
#include "app/registers/RegisterWindow.h"
#include "app/trend/BusTrendWindow.h"
#include "app/start/ToolOptions.h"
#include "app/start/Translations.h"
#include "app/main/frmMain.h"
#include "app/look/frmSplash.h"
#include "app/trend/TrendWindow.h"
#include "device/Decoding.h"
#include "platform/FakePlatform.h"
#include "platform/QtDesktop.h"
#include "serial/FakeSerialLibrary.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

void Fill(frmMain& w) {
  const struct {
    const char* name;
    const char* text;
  } values[] = {{"CH1", "-12.34567"},   {"CH2", "错误"},      {"RES0", "109.7312"},    {"RES1", "10000"},
                {"random_ID", "65535"}, {"Slaveaddr", "247"}, {"fhGPRSaddr", "247"},   {"Array_Bx", "3950"},
                {"Array_Rp", "10000"},  {"just1", "-100.00"}, {"ERRoutdata", "-204.8"}};
  for (const auto& v : values) w.TextBox(QString::fromLatin1(v.name))->setText(QString::fromUtf8(v.text));
  w.TextBox(QStringLiteral("CH2"))->setText(ErrorValueText());
  const struct {
    const char* name;
    int index;
  } lists[] = {{"CHx", 1},        {"bt", 11},        {"usart_PS", 2}, {"usart_stop", 1}, {"CH_Enable", 1},
               {"Meas_Range", 6}, {"Array_type", 0}, {"Combt", 11},   {"Parity", 2},     {"StopBit", 1}};
  for (const auto& l : lists) w.List(QString::fromLatin1(l.name))->setCurrentIndex(l.index);
  w.CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  w.CheckBox(QStringLiteral("float_R"))->setChecked(true);
  w.txtMonitor()->appendPlainText(
      QCoreApplication::translate("RequestCycle", "发送: ") + QStringLiteral("\n01 03 00 28 00 01 04 02\n") +
      QCoreApplication::translate("RequestCycle", "接收: ") + QStringLiteral("\n01 03 02 00 FA 38 07"));
}

// Song (Ming) faces Debian ships, and the sans face used before them.
const char* const kCandidates[] = {"AR PL UMing CN", "AR PL SungtiL GB", "Noto Serif CJK SC", "WenQuanYi Micro Hei"};

// One block of rows per installed candidate, one row per size the windows use.
std::unique_ptr<QWidget> FaceSheet() {
  auto sheet = std::make_unique<QWidget>();
  sheet->setWindowTitle(QStringLiteral("faces"));
  auto* grid = new QGridLayout(sheet.get());
  grid->setVerticalSpacing(2);
  const QString small = QStringLiteral("实时温度(℃) 传感器阻值(Ω) 读CH1 设置 115200 NTC负温系数 传感器K值设置(欧）");
  const struct {
    qreal pt;
    bool bold;
  } sizes[] = {{9, false}, {9, true}, {10.5, false}, {14.25, false}, {27.75, true}};
  int row = 0;
  const QStringList installed = QFontDatabase::families();
  for (const char* c : kCandidates) {
    const QString family = QString::fromLatin1(c);
    if (!installed.contains(family)) continue;
    grid->addWidget(new QLabel(QStringLiteral("— %1").arg(family)), row++, 0, 1, 2);
    for (const auto& size : sizes) {
      QFont f(family);
      f.setPointSizeF(size.pt);
      f.setBold(size.bold);
      const QString text = size.pt > 20 ? QStringLiteral("TAVRIN 调试软件") : small;
      auto* l = new QLabel(text);
      l->setFont(WithVisibleGlyphs(f, text));
      grid->addWidget(new QLabel(QString::number(size.pt)), row, 0);
      grid->addWidget(l, row++, 1);
    }
  }
  return sheet;
}

// A column of the group's top line that no control and no caption covers.
int ProbeColumn(QGroupBox& g) {
  QStyleOptionGroupBox opt;
  opt.initFrom(&g);
  opt.text = g.title();
  opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect caption = g.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &g);
  for (int x = g.width() - 6; x > 4; --x) {
    if (caption.isValid() && x >= caption.left() - 4 && x <= caption.right() + 4) continue;
    bool covered = false;
    for (QWidget* k : g.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!k->isHidden() && k->y() < 12 && x >= k->x() - 2 && x <= k->geometry().right() + 2) covered = true;
    if (!covered) return x;
  }
  return -1;
}

void PrintGroups(QWidget& window) {
  const qreal dpr = window.devicePixelRatioF();
  for (QGroupBox* g : window.findChildren<QGroupBox*>()) {
    if (!g->isVisible()) continue;
    const QPoint at = g->mapToGlobal(QPoint(0, 0));
    const int probe = ProbeColumn(*g);
    std::printf("group %s %d %d %d %d %d\n", qPrintable(g->objectName()), qRound(at.x() * dpr), qRound(at.y() * dpr),
                qRound(g->width() * dpr), qRound(g->height() * dpr), probe < 0 ? -1 : qRound((at.x() + probe) * dpr));
  }
  std::fflush(stdout);
}

// CH1 a PT100 settling from 20 to 25 degrees, CH2 an NTC (10 k, B 3950) near
// 21.5 with a spell of the error value, and one round without an answer.
void FillTrend(TrendWindow& w) {
  const QDateTime end = QDateTime::currentDateTime();
  for (int s = -480; s <= 0; ++s) {
    const int k = s + 480;
    const double noise = 0.015 * std::sin(k * 12.9898) * std::cos(k * 4.1414);
    const double t1 = 25.0 - 5.0 * std::exp(-k / 70.0) + noise;
    const double t2 = 21.5 + 0.2 * std::sin(k / 90.0) - noise;
    const double r1 = 100.0 * (1 + 0.00385 * t1);
    const double r2 = 10000.0 * std::exp(3950.0 * (1 / (t2 + 273.15) - 1 / 298.15));
    const bool silent = k == 360;
    const bool errorValue = k >= 300 && k < 315;
    const auto value = [silent](double v) { return silent ? std::nullopt : std::optional<double>(v); };
    w.AddRound(end.addSecs(s), value(t1), errorValue ? std::nullopt : value(t2), value(r1),
               errorValue ? std::nullopt : value(r2));
  }
}

}  // namespace

// Registers as a module holds them at start, answered at once.
class StillModule final : public config::ModuleAccess {
 public:
  void Read(int station, const config::LineParams&, std::uint16_t reg, std::uint16_t count, Done done) override {
    config::AccessReply r{config::Outcome::Answered, 0, station, {}};
    for (int i = 0; i < count; ++i) r.words.push_back(Word(reg + i));
    done(r);
  }
  void Write(int station, const config::LineParams&, std::uint16_t, std::vector<std::uint16_t>, Done done) override {
    done(config::AccessReply{config::Outcome::Answered, 0, station, {}});
  }

 private:
  static std::uint16_t Word(int reg) {
    switch (reg) {
      case 0x02F8: return 150;
      case 0x02F9: return 0xFFCE;
      case 0x05DC: case 0x05DD: return 0xF800;
      case 0x05F0: case 0x05F1: return 3950;
      case 0x0605: case 0x0607: return 10000;
      default: return 0;
    }
  }
};

int main(int argc, char** argv) {
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  QApplication app(argc, argv);
  // The tool's own default, so that the pictures show what it shows.
  if (!StyleChosenByUser(given, qEnvironmentVariable("QT_STYLE_OVERRIDE")))
    QApplication::setStyle(QString::fromLatin1(kDefaultStyle));
  InstallFontSubstitutes();
  QStringList args = app.arguments().mid(1);
  if (args.size() >= 2 && args[0] == QLatin1String("--face")) {
    QFont::removeSubstitutions(QStringLiteral("宋体"));
    QFont::insertSubstitutions(QStringLiteral("宋体"), SongTiSubstitutes(args[1]));
    args = args.mid(2);
  }
  QString language = language::kChinese;
  if (args.size() >= 2 && args[0] == QLatin1String("--lang")) {
    language = language::Choose(args[1], QString());
    args = args.mid(2);
  }
  const Translations translations(language, OwnTranslationDirs(QCoreApplication::applicationDirPath()));
  const QString mode = args.isEmpty() ? QStringLiteral("--main") : args[0];

  QtPlatform platform;
  VirtualClock clock;
  FakeSerialLibrary serial(clock);
  if (mode == QLatin1String("--no-port")) {
    serial.AddPort(1, sio::AccessDenied).description = QStringLiteral("/dev/ttyUSB0");
    serial.AddPort(2, sio::AccessDenied).description = QStringLiteral("/dev/ttyS0");
  } else {
    serial.AddPort(3).description = QStringLiteral("/dev/ttyUSB0 (usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0)");
    serial.AddPort(12).description = QStringLiteral("/dev/ttyS0");
  }

  SplashState held;  // SplashTimerOn false: the splash stays until clicked
  std::unique_ptr<frmSplash> splash;
  std::unique_ptr<frmMain> main;
  std::unique_ptr<frmMain> busOwner;  // the bus view's, not shown
  std::unique_ptr<QWidget> sheet;
  std::unique_ptr<TrendWindow> trend;
  std::unique_ptr<HelpWindow> help;
  std::unique_ptr<LoadConfigDialog> review;
  config::LoadPlan plan;
  if (mode.startsWith(QLatin1String("--load-dialog"))) {
    using config::Setting;
    config::ModuleConfig module, file;
    module.Set(Setting::Baud, 5);  // 9600
    file.Set(Setting::Baud, 6);    // 19200
    module.Set(Setting::SensorType, 1, 0);
    file.Set(Setting::SensorType, 1, 2);
    module.Set(Setting::BValue, 0, 3950);
    file.Set(Setting::BValue, 0, 3001);
    module.Set(Setting::LineLoss, 1, 0);
    file.Set(Setting::LineLoss, 1, -250);
    // A fresh module's K value, which the saved file repeats: kept.
    module.Set(Setting::KValue, 1, -1);
    file.Set(Setting::KValue, 1, -1);
    if (mode == QLatin1String("--load-dialog-bad")) {
      file.Set(Setting::LineLoss, 0, 15000);
      file.Set(Setting::StopBits, 1);
    }
    plan = config::PlanLoad(module, file);
    review = std::make_unique<LoadConfigDialog>(plan, QStringLiteral("tavrin-station1-ID48879.json"), 2);
    review->show();
  } else if (mode == QLatin1String("--registers")) {
    static StillModule module;
    static FakeTimerFactory timers(clock);
    auto* r = new RegisterWindow(module, [] { return 1; }, timers);
    r->SetRange(0x02F8, 2);
    r->Read();
    r->SetRange(0x05DC, 0x0608 - 0x05DC);
    r->Read();
    r->Table()->selectRow(1);
    sheet.reset(r);
    sheet->show();
  } else if (mode == QLatin1String("--line-options")) {
    sheet = std::make_unique<LineOptionsDialog>(QStringLiteral("COM3"), line::TwoWire{true, line::RtsControl::Up, 2});
    sheet->show();
  } else if (mode == QLatin1String("--bus-view")) {
    busOwner = std::make_unique<frmMain>(platform.Services(), serial);
    busOwner->Load();
    busOwner->BusViewMade().SetStations({1, 2, 3});
    busOwner->ShowBusView();
  } else if (mode == QLatin1String("--bus-trend")) {
    {
      auto* t = new BusTrendWindow;
      t->SetStations({1, 3});
      const QDateTime start = QDateTime::currentDateTime().addSecs(-300);
      for (int i = 0; i < 300; ++i) {
        t->AddRound(1, start.addSecs(i), {25.0 + 0.3 * std::sin(i / 30.0), 21.5, 109.7, 10000.0}, {});
        t->AddRound(3, start.addSecs(i), {24.6 + 0.2 * std::cos(i / 40.0), 21.0, 109.6, 10100.0}, {});
      }
      sheet.reset(t);
      sheet->show();
    }
  } else if (mode == QLatin1String("--help-window")) {
    help = std::make_unique<HelpWindow>();
    help->show();
  } else if (mode == QLatin1String("--faces")) {
    sheet = FaceSheet();
    sheet->show();
  } else if (mode == QLatin1String("--trend")) {
    trend = std::make_unique<TrendWindow>(platform.Services().messages);
    FillTrend(*trend);
    trend->show();
    // The cursor readout as with the pointer over the middle of the chart.
    QTimer::singleShot(500, trend.get(), [&trend] {
      auto* view = trend->findChild<QChartView*>(QStringLiteral("temperatureChart"));
      const QPointF at = view->mapFromScene(view->chart()->mapToScene(view->chart()->plotArea().center()));
      QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(view->viewport(), &move);
    });
  } else if (mode == QLatin1String("--splash")) {
    splash = std::make_unique<frmSplash>(platform.Services(), held);
    splash->show();
  } else {
    main = std::make_unique<frmMain>(platform.Services(), serial);
    main->Load();
    if (mode == QLatin1String("--filled")) Fill(*main);
    main->show();
  }
  QWidget* shown = splash ? static_cast<QWidget*>(splash.get()) : main.get();
  if (shown) QTimer::singleShot(0, shown, [shown] { PrintGroups(*shown); });
  return app.exec();
}
