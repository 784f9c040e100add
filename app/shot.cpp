// Shows one window of the tool in a fixed state, for screenshots under Xvfb:
//   tavrin-shot --splash     the splash, held (its timer does not run)
//   tavrin-shot --main       the main window after its load, ports COM3 and COM12
//   tavrin-shot --filled     the same with values in every field
//   tavrin-shot --no-port    the load's message when every device was refused
//   tavrin-shot --faces      the Song-face candidates side by side at the windows' sizes
// "--face FAMILY" before the mode puts FAMILY first among the stand-ins for
// "宋体". Once a window is up, each visible group prints a line
//   group NAME LEFT TOP WIDTH HEIGHT PROBE_X
// in screen pixels: PROBE_X is a column where nothing covers the group's top
// line, for scripts/screenshot.sh to find the line in the picture.

#include "app/Fonts.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "platform/FakePlatform.h"
#include "platform/QtDesktop.h"
#include "serial/FakeSerialLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionGroupBox>
#include <QTimer>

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
  const struct {
    const char* name;
    int index;
  } lists[] = {{"CHx", 1},        {"bt", 11},        {"usart_PS", 2}, {"usart_stop", 1}, {"CH_Enable", 1},
               {"Meas_Range", 6}, {"Array_type", 0}, {"Combt", 11},   {"Parity", 2},     {"StopBit", 1}};
  for (const auto& l : lists) w.List(QString::fromLatin1(l.name))->setCurrentIndex(l.index);
  w.CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  w.CheckBox(QStringLiteral("float_R"))->setChecked(true);
  w.txtMonitor()->appendPlainText(QStringLiteral("发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07"));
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  QStringList args = app.arguments().mid(1);
  if (args.size() >= 2 && args[0] == QLatin1String("--face")) {
    QFont::removeSubstitutions(QStringLiteral("宋体"));
    QFont::insertSubstitutions(QStringLiteral("宋体"), QStringList{args[1]} + SongTiStandIns());
    args = args.mid(2);
  }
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
  std::unique_ptr<QWidget> sheet;
  if (mode == QLatin1String("--faces")) {
    sheet = FaceSheet();
    sheet->show();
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
