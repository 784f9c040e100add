#include "app/start/Main.h"
#include "app/look/Artwork.h"
#include "app/commission/CommissionWindow.h"
#include "app/look/Fonts.h"
#include "app/main/SavedSettings.h"
#include "app/start/StopRequests.h"
#include "app/main/ToolVersion.h"
#include "app/start/ToolOptions.h"
#include "app/start/Translations.h"
#include "app/main/frmMain.h"
#include "platform/QtDesktop.h"
#include "serial/PortTable.h"
#include "serial/QtSerialLibrary.h"

#ifdef TAVRIN_HAVE_SIM
#include "sim/SimArgs.h"
#include "sim/SimServer.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <QCheckBox>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void Fail(const QString& message) { std::fprintf(stderr, "tavrin-tool: %s\n%s", qPrintable(message), ToolUsage()); }

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  ToolOptions options = ParseToolOptions(arguments);
  if (options.help) {
    std::fputs(ToolUsage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", qPrintable(ToolVersionLine()));
    return 0;
  }
  if (!options.errors.isEmpty()) {
    Fail(options.errors.join(QLatin1Char('\n')));
    return 1;
  }

  QApplication app(argc, argv);
  if (!StyleChosenByUser(arguments, qEnvironmentVariable("QT_STYLE_OVERRIDE")))
    QApplication::setStyle(QString::fromLatin1(kDefaultStyle));
  if (!options.unknown.isEmpty()) {
    // What Qt has not taken as its own is refused.
    options = ParseToolOptions(app.arguments().mid(1));
    if (!options.unknown.isEmpty()) {
      Fail(QStringLiteral("unknown argument %1").arg(options.unknown.first()));
      return 1;
    }
  }
  const bool demo = options.demo, detect = options.detect;
  const ToolOptions live = options;
  InstallFontSubstitutes();
  app.setWindowIcon(WindowIcon());
  // Ties the windows to the installed desktop entry (its icon in docks and task bars).
  app.setDesktopFileName(QStringLiteral("tavrin-tool"));
  // Main tells when the last of its windows has closed; message boxes and
  // tooltips do not count.
  app.setQuitOnLastWindowClosed(false);

  QtPlatform platform;
  PortTable ports;
  ports.Refresh();
  ports.LoadPins(platform.Services().settings);
  ports.Pin(options.pins);

  const QString chosenLanguage = language::Choose(
      options.language, platform.Services().settings.Read(saved::kSection, language::kSettingsKey, QString()));
  const Translations translations(chosenLanguage, OwnTranslationDirs(QCoreApplication::applicationDirPath()));
  if (chosenLanguage != language::kChinese && !translations.OwnTextsLoaded())
    std::fprintf(stderr, "tavrin-tool: no translations for \"%s\" found; the window stays in Chinese\n",
                 qPrintable(chosenLanguage));

#ifdef TAVRIN_HAVE_SIM
  // The simulator has a thread of its own; the tool stays single-threaded.
  std::unique_ptr<sim::SimServer> module;
  int demoPort = 0;
  if (demo) {
    // The window's demo is live, so that the trend moves; tavrin-cli's stays exact unless told.
    module = std::make_unique<sim::SimServer>(sim::DemoOptions(options.demoModules, options.demoBench, true));
    const std::string slave = module->Start();
    const int number = ports.LowestFreeNumber();
    if (slave.empty() || number == 0) {
      Fail(QStringLiteral("the simulated module did not start: %1").arg(QString::fromStdString(module->Error())));
      return 1;
    }
    const QString caption =
        options.demoBench > 0
            ? QCoreApplication::translate("Main", "模拟的生产台: %1 个TAVRIN模块依次 (9600, 8N1, 站地址 1)")
                  .arg(options.demoBench)
        : options.demoModules > 1
            ? QCoreApplication::translate("Main", "模拟的TAVRIN总线: %1 个模块 (9600, 8N1, 站地址 1-%1)")
                  .arg(options.demoModules)
            : QCoreApplication::translate("Main", "模拟的TAVRIN模块 (9600, 8N1, 站地址 1)");
    ports.Pin(number, QString::fromStdString(slave), caption);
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
  StopRequests stop;
  Main start(platform.Services(), [&] {
    auto window = std::make_unique<frmMain>(platform.Services(), serial);
    frmMain* w = window.get();
    // The port meant on this command line, over the one saved: the demo's,
    // else the first one pinned.
    if (demoPort > 0) {
      w->PreferPort(demoPort);
      w->KeepPortUnsaved(demoPort);
    } else if (!live.pins.isEmpty())
      w->PreferPort(live.pins.first().number);
    if (demoPort > 0)
      // A demo starts at the simulated module's rate, whatever the last run chose.
      QTimer::singleShot(0, w, [w] {
        const int rate = w->Combt()->findText(QStringLiteral("9600"));
        if (rate >= 0) w->Combt()->setCurrentIndex(rate);
      });
    if (detect)
      QTimer::singleShot(0, w, [w] {
        if (w->Command1()->isEnabled()) w->Command1()->click();
      });
    w->SetLogFileChooser(frmMain::SaveDialog(w));
    // The commissioning window: made at the first "批量", a window of its own
    // that goes with the main window.
    QObject::connect(w, &frmMain::CommissionPressed, w, [w, &platform, &ports] {
      auto* c = w->findChild<CommissionWindow*>();
      const std::optional<QString> digits = ParsePortName(w->ComboPort()->currentText());
      if (!c) {
        c = new CommissionWindow(
            platform.Services(), ports, [w] { return w->oComm() && w->oComm()->PortOpen(); }, w);
        c->SetFileChooser(CommissionWindow::Dialogs(c));
        c->SetTwoWire([w](int port) { return w->TwoWireOf(PortName(port)); });
        c->SetOperatorAsker(CommissionWindow::OperatorDialog(c));
      }
      if (!c->Running()) c->RefreshPorts(digits ? digits->toInt() : 0);
      c->show();
      c->raise();
      c->activateWindow();
    });
    // After the demo's choice of port and rate, in this order.
    QTimer::singleShot(0, w, [w, live] {
      const bool workspaceOpened = live.workspace.isEmpty() || w->OpenWorkspaceFile(live.workspace);
      if (live.open && workspaceOpened && w->cmdOpenPort()->isEnabled()) w->cmdOpenPort()->click();
      if (!live.logFile.isEmpty()) w->StartLogging(live.logFile, CsvLog::Mode::Append);
      if (live.pollMs > 0) {
        w->SetLiveInterval(live.pollMs);
        w->CheckBox(QStringLiteral("chkLive"))->setChecked(true);
      }
      if (live.trend) w->ShowTrend();
      if (!live.commissionProfile.isEmpty()) {
        emit w->CommissionPressed();
        if (auto* c = w->findChild<CommissionWindow*>()) {
          c->LoadProfile(live.commissionProfile);
          if (!live.commissionReport.isEmpty()) c->SetReportPath(live.commissionReport);
        }
      }
    });
    return window;
  });
  QObject::connect(&start, &Main::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // Terminated or interrupted: the window closes as if its close box were
  // pressed, so that the port closes and the log ends with a whole row.
  // A message box open at that moment is closed first, and the window only
  // once its event loop has returned: the code that opened it still runs.
  // The splash, still up in the main window's first moments, goes too: the
  // program ends when both have.
  std::function<void()> stopNow = [&start, &app, &stopNow] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->close();
      QTimer::singleShot(0, &app, stopNow);
      return;
    }
    if (frmSplash* splash = start.Splash(); splash && splash->isVisible() && start.MainWindow()) splash->close();
    if (frmMain* w = start.MainWindow(); w && w->isVisible()) {
      w->close();
    } else {
      app.quit();
    }
  };
  QObject::connect(&stop, &StopRequests::Requested, &app, [&app, &stopNow] { QTimer::singleShot(0, &app, stopNow); });
  start.Run();
  return app.exec();
}
