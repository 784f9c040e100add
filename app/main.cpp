#include "app/Main.h"
#include "app/Artwork.h"
#include "app/Fonts.h"
#include "app/frmMain.h"
#include "platform/QtDesktop.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"

#ifdef TAVRIN_HAVE_SIM
#include "sim/SimServer.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const char kUsage[] =
    "Usage: tavrin-tool [--demo] [--port N=PATH]... [--detect]\n"
    "  --demo          run a simulated TAVRIN module on a virtual port (the lowest free number)\n"
    "  --port N=PATH   make port number N (COMN in the port list) the device PATH, e.g. 1=/dev/ttyUSB0\n"
    "  --detect        start the automatic search for a module once the window is up (F5 starts it too)\n";

void Fail(const QString& message) { std::fprintf(stderr, "tavrin-tool: %s\n%s", qPrintable(message), kUsage); }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  app.setWindowIcon(WindowIcon());
  // Main tells when the last of its windows has closed; message boxes and
  // tooltips do not count.
  app.setQuitOnLastWindowClosed(false);

  const PortPinArguments parsed = ParsePortArguments(app.arguments().mid(1));
  bool demo = false, detect = false;
  for (const QString& arg : parsed.rest) {
    if (arg == QLatin1String("--demo")) {
      demo = true;
    } else if (arg == QLatin1String("--detect")) {
      detect = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      Fail(QStringLiteral("unknown argument %1").arg(arg));
      return 1;
    }
  }
  if (!parsed.errors.isEmpty()) {
    Fail(parsed.errors.join(QLatin1Char('\n')));
    return 1;
  }

  QtPlatform platform;
  PortTable ports;
  ports.Refresh();
  ports.LoadPins(platform.Services().settings);
  ports.Pin(parsed.pins);

#ifdef TAVRIN_HAVE_SIM
  // The simulator has a thread of its own; the tool stays single-threaded.
  std::unique_ptr<sim::SimServer> module;
  int demoPort = 0;
  if (demo) {
    module = std::make_unique<sim::SimServer>();
    const std::string slave = module->Start();
    const int number = ports.LowestFreeNumber();
    if (slave.empty() || number == 0) {
      Fail(QStringLiteral("the simulated module did not start: %1").arg(QString::fromStdString(module->Error())));
      return 1;
    }
    ports.Pin(number, QString::fromStdString(slave), QStringLiteral("模拟的TAVRIN模块 (9600, 8N1, 站地址 1)"));
    demoPort = number;
  }
#else
  const int demoPort = 0;
  if (demo) {
    Fail(QStringLiteral("the simulated module needs a UNIX system"));
    return 1;
  }
#endif

  QtSerialLibrary serial(ports);
  Main start(platform.Services(), [&] {
    auto window = std::make_unique<frmMain>(platform.Services(), serial);
    // Command1 stays hidden; F5 presses it for those who know.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), window.get());
    frmMain* w = window.get();
    QObject::connect(shortcut, &QShortcut::activated, w, [w] {
      if (w->Command1()->isEnabled()) w->Command1()->click();
    });
    if (demoPort > 0)
      // A demo starts on the simulated module at its rate, whatever the last run chose.
      QTimer::singleShot(0, w, [w, demoPort] {
        const int port = w->ComboPort()->findText(QStringLiteral("COM%1").arg(demoPort));
        if (port >= 0 && w->ComboPort()->isEnabled()) w->ComboPort()->setCurrentIndex(port);
        const int rate = w->Combt()->findText(QStringLiteral("9600"));
        if (rate >= 0) w->Combt()->setCurrentIndex(rate);
      });
    if (detect)
      QTimer::singleShot(0, w, [w] {
        if (w->Command1()->isEnabled()) w->Command1()->click();
      });
    return window;
  });
  QObject::connect(&start, &Main::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  start.Run();
  return app.exec();
}
