// Shows one window of the tool in a fixed state, for screenshots under Xvfb:
//   tavrin-shot --splash     the splash, held (its timer does not run)
//   tavrin-shot --main       the main window after its load, ports COM3 and COM12
//   tavrin-shot --filled     the same with values in every field
//   tavrin-shot --no-port    the load's message when every device was refused

#include "app/Fonts.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "platform/FakePlatform.h"
#include "platform/QtDesktop.h"
#include "serial/FakeSerialLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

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
  if (mode == QLatin1String("--splash")) {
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
