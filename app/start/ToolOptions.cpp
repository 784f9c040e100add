/*
 * Turns the command line into a ToolOptions record without acting on it: help and version, for
 * instance, are only flagged. The port arguments are taken out first, then one pass over the
 * remaining words matches the tool's own options, and what belongs to Qt is set aside in
 * `unknown`. A bad word adds a message to `errors` and the pass goes on, so one run reports every
 * problem it finds. Pairs of options that depend on or exclude each other are checked after the
 * pass, when their order no longer matters. The style check and the usage text stand apart from
 * this parsing.
 */
#include "app/start/ToolOptions.h"

#include "app/start/Translations.h"

#include <optional>

namespace {

// Qt's own options (QGuiApplication, QApplication, the xcb plug-in), which
// the application object takes out of the command line; those in the first
// list take a value in the next word unless joined with "=".
const QStringList kQtValueOptions = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                     "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session",
                                     "-display", "-geometry", "-style", "-stylesheet", "-name", "-title",
                                     "-visual", "-qmljsdebugger", "-dialogs", "-fontengine"};
// These stand alone: the word after one of them is parsed as an argument of its own.
const QStringList kQtFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Qt reads "--style" as "-style".
QString QtName(const QString& arg) {
  QString name = arg.startsWith(QLatin1String("--")) ? arg.mid(1) : arg;
  // Without a "=" indexOf gives -1, and left(-1) returns the whole string. So "--style=fusion" and
  // "-style" both come out as "-style".
  return name.left(name.indexOf(QLatin1Char('=')));
}

}  // namespace

ToolOptions ParseToolOptions(const QStringList& arguments) {
  // Only what this call leaves in `rest` is walked below; its errors come first in the list.
  const PortPinArguments ports = ParsePortArguments(arguments);
  ToolOptions o;
  o.pins = ports.pins;
  o.errors = ports.errors;
  // An option's value: "--name VALUE" or "--name=VALUE"; null when `arg` is
  // not the option, empty when the value is missing.
  int i = 0;
  // Captures `i` by reference: taking a value from the next word moves the loop past it, so that
  // word is not parsed again as an option. This is why `i` is declared outside the loop.
  auto valueOf = [&](const QString& arg, const char* name) -> std::optional<QString> {
    const QString option = QString::fromLatin1(name);
    // The next word is taken as it stands, even when it begins with a dash.
    if (arg == option) return i + 1 < ports.rest.size() ? ports.rest[++i] : QString(QLatin1String(""));
    // The "=" is part of the match, so an option whose name merely begins like another's is not
    // mistaken for it.
    if (arg.startsWith(option + QLatin1Char('='))) return arg.mid(option.size() + 1);
    return std::nullopt;
  };
  for (; i < ports.rest.size(); ++i) {
    const QString& arg = ports.rest[i];
    if (arg == QLatin1String("--demo")) {
      o.demo = true;
    } else if (arg == QLatin1String("--detect")) {
      o.detect = true;
    } else if (arg == QLatin1String("--open")) {
      o.open = true;
    } else if (arg == QLatin1String("--trend")) {
      o.trend = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      o.help = true;
    } else if (arg == QLatin1String("--version")) {
      o.version = true;
    } else if (const std::optional<QString> value = valueOf(arg, "--lang")) {
      const QString name = language::Normalized(*value);
      // An empty result marks a name that is not accepted; the language then stays unset here and
      // the message quotes the word as typed.
      if (name.isEmpty())
        o.errors << QStringLiteral("--lang takes en or zh, not \"%1\"").arg(*value);
      else
        o.language = name;
    } else if (const std::optional<QString> poll = valueOf(arg, "--poll")) {
      bool ok = false;
      const int ms = poll->toInt(&ok);
      // A missing value arrives as an empty string, for which toInt clears `ok`, so this one test
      // refuses missing, non-numeric and out-of-range values alike. "--poll 5s" fails on `ok`, and
      // pollMs keeps what it had.
      if (ok && ms >= kMinPollMs && ms <= kMaxPollMs)
        o.pollMs = ms;
      else
        o.errors << QStringLiteral("--poll takes milliseconds from %1 to %2, not \"%3\"")
                        .arg(kMinPollMs)
                        .arg(kMaxPollMs)
                        .arg(*poll);
    } else if (const std::optional<QString> n = valueOf(arg, "--demo-modules")) {
      bool ok = false;
      const int count = n->toInt(&ok);
      // 247 is the highest station address Modbus gives a slave, and the modules sit at stations 1
      // to N.
      if (ok && count >= 1 && count <= 247)
        o.demoModules = count;
      else
        o.errors << QStringLiteral("--demo-modules takes 1 to 247 modules, not \"%1\"").arg(*n);
      // Set even when the count was refused; the message in `errors` tells of the bad number.
      o.demo = true;
    } else if (const std::optional<QString> n = valueOf(arg, "--demo-bench")) {
      bool ok = false;
      const int count = n->toInt(&ok);
      if (ok && count >= 1 && count <= 1000)
        o.demoBench = count;
      else
        o.errors << QStringLiteral("--demo-bench takes 1 to 1000 modules, not \"%1\"").arg(*n);
      o.demo = true;
    } else if (const std::optional<QString> file = valueOf(arg, "--log")) {
      // Empty both for "--log" as the last word and for "--log=".
      if (file->isEmpty())
        o.errors << QStringLiteral("--log takes a file name");
      else
        o.logFile = *file;
    } else if (const std::optional<QString> file = valueOf(arg, "--workspace")) {
      if (file->isEmpty())
        o.errors << QStringLiteral("--workspace takes a workspace file");
      else
        o.workspace = *file;
    } else if (const std::optional<QString> file = valueOf(arg, "--commission")) {
      if (file->isEmpty())
        o.errors << QStringLiteral("--commission takes a profile file");
      else
        o.commissionProfile = *file;
    } else if (const std::optional<QString> file = valueOf(arg, "--report")) {
      if (file->isEmpty())
        o.errors << QStringLiteral("--report takes a CSV file");
      else
        o.commissionReport = *file;
    } else if (kQtFlags.contains(QtName(arg)) ||
               (kQtValueOptions.contains(QtName(arg)) && arg.contains(QLatin1Char('=')))) {
      // Complete in one word, such as "-sync" or "-style=fusion", so the next word is left alone.
      o.unknown << arg;
    } else if (kQtValueOptions.contains(QtName(arg))) {
      o.unknown << arg;
      // The value goes along with its option: for "-platform offscreen" both words land in
      // `unknown`. Left in place, "offscreen" would be refused as an unknown argument on the next
      // turn.
      if (i + 1 < ports.rest.size()) o.unknown << ports.rest[++i];
    } else {
      // Refused here, before any display is needed to say so.
      o.errors << (arg.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option %1").arg(arg)
                                                    : QStringLiteral("unknown argument %1").arg(arg));
    }
  }
  // Also reached when --commission was given without a file name, since the profile is empty then
  // too; both messages appear.
  if (!o.commissionReport.isEmpty() && o.commissionProfile.isEmpty())
    o.errors << QStringLiteral("--report goes with --commission");
  // A single module does not count as a conflict: "--demo-modules 1 --demo-bench 5" passes, with 2
  // in place of 1 it is refused.
  if (o.demoBench > 0 && o.demoModules > 1)
    o.errors << QStringLiteral("--demo-modules and --demo-bench exclude each other");
  return o;
}

// Tells whether a style was named by the user, in which case the tool's default must not replace
// it. `arguments` has to be the command line as it was before the QApplication object was built,
// because that object removes the options it recognises. An override of blanks alone counts as
// none.
bool StyleChosenByUser(const QStringList& arguments, const QString& styleOverride) {
  if (!styleOverride.trimmed().isEmpty()) return true;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    // Qt reads "--style" as "-style".
    QString arg = arguments[i];
    if (arg.startsWith(QLatin1String("--"))) arg.remove(0, 1);
    // "-style=" is 7 characters long, so a longer word carries a value; "-style=" alone names no
    // style.
    if (arg.startsWith(QLatin1String("-style=")) && arg.size() > 7) return true;
    // As Qt, which takes the next argument only when there is one.
    if (arg == QLatin1String("-style") && i + 1 < arguments.size()) return true;
  }
  return false;
}

// The limits in this text are typed in, not built from the constants the parser checks. A change
// to kMinPollMs or to the 247 and 1000 module limits has to be repeated here by hand.
const char* ToolUsage() {
  return "Usage: tavrin-tool [--demo] [--port N=PATH]... [--detect] [--open] [--poll MS] [--log FILE] [--trend]\n"
         "                   [--workspace FILE] [--lang en|zh] [--demo-modules N | --demo-bench N] [--commission PROFILE [--report CSV]]\n"
         "Sets up and tests TAVRIN two-channel temperature transmitter modules (Modbus RTU on RS-485).\n"
         "\n"
         "  --demo          run a simulated TAVRIN module on a virtual port (the lowest free number);\n"
         "                  its readings wander slowly (CH1 PT100 near 25.00, CH2 NTC near 21.5)\n"
         "  --demo-modules N  the demo with N modules on its line, stations 1 to N\n"
         "  --demo-bench N  the demo as a bench: N factory-fresh modules in turn at station 1,\n"
         "                  9600 8N1; one set up and restarted leaves 3 s later, the next follows\n"
         "  --port N=PATH   make port number N (COMN in the port list) the device PATH, e.g. 1=/dev/ttyUSB0\n"
         "  --detect        start the automatic search for a module once the window is up (F5 starts it too)\n"
         "  --open          press \"打开\" (open) on the chosen port once the window is up\n"
         "  --poll MS       read both channels continuously, a round every MS milliseconds (at least 1000)\n"
         "  --log FILE      log every round to the CSV file FILE, after the rows it already holds\n"
         "  --trend         show the trend window\n"
         "  --workspace FILE  open the workspace FILE (\"打开工作区\": port, line, station, interval,\n"
         "                  log, trend, bus view, register view); a port it names that is missing\n"
         "                  is said and nothing of it is opened, nor is --open pressed\n"
         "  --commission PROFILE  show the commissioning window (\"批量\") with the profile PROFILE.json\n"
         "  --report CSV    its report file (the HTML and PDF pages beside it)\n"
         "  --lang en|zh    the window's language (default: Language in section [Config] of the settings, else zh)\n"
         "  -h, --help      this text\n"
         "  --version       the program's version\n"
         "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n";
}

