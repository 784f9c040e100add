// Shows one window of the tool in a fixed state, for screenshots under Xvfb:
//   tavrin-shot --splash     the splash, held (its timer does not run)
//   tavrin-shot --main       the main window after its load, ports COM3 and COM12
//   tavrin-shot --filled     the same with values in every field
//   tavrin-shot --no-port    the load's message when every device was refused
//   tavrin-shot --trend      the trend window after eight minutes of a module settling

#include "app/Fonts.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"
#include "platform/QtPlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QApplication>
#include <QChartView>
#include <QMouseEvent>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cmath>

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

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("--main");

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
  std::unique_ptr<TrendWindow> trend;
  if (mode == QLatin1String("--trend")) {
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
  return app.exec();
}
