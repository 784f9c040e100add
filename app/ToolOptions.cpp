/*
 * Sorts the command line into a ToolOptions value and holds the usage and version texts.
 * ParsePortArguments takes the port options out first, and the loop here goes through what it left
 * over. Refused values and unknown arguments are collected, not acted on, so one pass gathers them
 * all.
 */
#include "app/ToolOptions.h"

#include "app/Translations.h"

#include "TavrinVersion.h"

ToolOptions ParseToolOptions(const QStringList& arguments) {
  const PortPinArguments ports = ParsePortArguments(arguments);
  ToolOptions o;
  o.pins = ports.pins;
  o.errors = ports.errors;
  const QString langOption = QStringLiteral("--lang");
  for (int i = 0; i < ports.rest.size(); ++i) {
    const QString& arg = ports.rest[i];
    if (arg == QLatin1String("--demo")) {
      o.demo = true;
    } else if (arg == QLatin1String("--detect")) {
      o.detect = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      o.help = true;
    } else if (arg == QLatin1String("--version")) {
      o.version = true;
    } else if (arg == langOption || arg.startsWith(langOption + QLatin1Char('='))) {
      QString value;
      if (arg == langOption) {
        // The next argument is consumed as the value whatever it looks like; when --lang comes
        // last, the value stays empty.
        if (i + 1 < ports.rest.size()) value = ports.rest[++i];
      } else {
        // The + 1 skips the equals sign: "--lang=en" is cut at 6 + 1 = 7, which leaves "en".
        value = arg.mid(langOption.size() + 1);
      }
      // An empty name means refused, and a language from an earlier --lang then stays; otherwise
      // the last one wins.
      const QString name = language::Normalized(value);
      if (name.isEmpty())
        o.errors << QStringLiteral("--lang takes en or zh, not \"%1\"").arg(value);
      else
        o.language = name;
    } else {
      o.unknown << arg;
    }
  }
  return o;
}

const char* ToolUsage() {
  return "Usage: tavrin-tool [--demo] [--port N=PATH]... [--detect] [--lang en|zh]\n"
         "Sets up and tests TAVRIN two-channel temperature transmitter modules (Modbus RTU on RS-485).\n"
         "\n"
         "  --demo          run a simulated TAVRIN module on a virtual port (the lowest free number)\n"
         "  --port N=PATH   make port number N (COMN in the port list) the device PATH, e.g. 1=/dev/ttyUSB0\n"
         "  --detect        start the automatic search for a module once the window is up (F5 starts it too)\n"
         "  --lang en|zh    the window's language (default: Language in section [Config] of the settings, else zh)\n"
         "  --help          this text\n"
         "  --version       the program's version\n";
}

QString ToolVersionLine() { return QStringLiteral("tavrin-tool " TAVRIN_VERSION); }
