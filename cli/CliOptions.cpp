#include "cli/CliOptions.h"

#include <QRegularExpression>

namespace {

const QStringList kCommands = {"ports", "detect", "read", "write", "restart", "reset-comm",
                               "dump",  "apply",  "watch", "help"};

bool ToInt(const QString& text, int lo, int hi, int* out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

CliParse ParseCliArguments(const QStringList& arguments) {
  CliParse result;
  CliOptions o;
  auto fail = [&result](const QString& message) {
    result.error = message;
    return result;
  };

  for (int i = 0; i < arguments.size(); ++i) {
    QString arg = arguments[i];
    QString inlineValue;
    bool hasInline = false;
    if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
      const int eq = arg.indexOf(QLatin1Char('='));
      inlineValue = arg.mid(eq + 1);
      arg = arg.left(eq);
      hasInline = true;
    }
    auto value = [&](QString* out) -> bool {
      if (hasInline) {
        *out = inlineValue;
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      *out = arguments[++i];
      return true;
    };
    QString v;
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      o.command = QStringLiteral("help");
      continue;
    }
    if (arg == QLatin1String("--verbose") || arg == QLatin1String("-v")) {
      o.verbose = true;
      continue;
    }
    if (arg == QLatin1String("--demo")) {
      o.demo = true;
      continue;
    }
    if (arg == QLatin1String("--json")) {
      o.json = true;
      continue;
    }
    if (arg.startsWith(QLatin1String("--"))) {
      if (!value(&v)) return fail(QStringLiteral("%1 needs a value").arg(arg));
      if (arg == QLatin1String("--port")) {
        if (v.contains(QLatin1Char('=')))
          o.pins << v;
        else
          o.port = v;
      } else if (arg == QLatin1String("--baud")) {
        int b = 0;
        if (!ToInt(v, 1, 4000000, &b)) return fail(QStringLiteral("--baud: not a rate: %1").arg(v));
        o.baud = b;
      } else if (arg == QLatin1String("--parity")) {
        const QString p = v.toLower();
        if (p == QLatin1String("none"))
          o.parity = QSerialPort::NoParity;
        else if (p == QLatin1String("odd"))
          o.parity = QSerialPort::OddParity;
        else if (p == QLatin1String("even"))
          o.parity = QSerialPort::EvenParity;
        else
          return fail(QStringLiteral("--parity: none, odd or even, not %1").arg(v));
      } else if (arg == QLatin1String("--stop")) {
        if (v == QLatin1String("1"))
          o.stopBits = QSerialPort::OneStop;
        else if (v == QLatin1String("2"))
          o.stopBits = QSerialPort::TwoStop;
        else
          return fail(QStringLiteral("--stop: 1 or 2, not %1").arg(v));
      } else if (arg == QLatin1String("--station")) {
        if (!ToInt(v, 0, 255, &o.station)) return fail(QStringLiteral("--station: 0 to 255, not %1").arg(v));
      } else if (arg == QLatin1String("--timeout")) {
        if (!ToInt(v, 1, 600000, &o.timeoutMs)) return fail(QStringLiteral("--timeout: milliseconds, 1 to 600000, not %1").arg(v));
      } else if (arg == QLatin1String("--retries")) {
        if (!ToInt(v, 0, 100, &o.retries)) return fail(QStringLiteral("--retries: 0 to 100, not %1").arg(v));
      } else if (arg == QLatin1String("--channel")) {
        if (!ToInt(v, 1, 2, &o.channel)) return fail(QStringLiteral("--channel: 1 or 2, not %1").arg(v));
      } else if (arg == QLatin1String("--format")) {
        const QString f = v.toLower();
        if (f != QLatin1String("tenths") && f != QLatin1String("hundredths") && f != QLatin1String("float") &&
            f != QLatin1String("whole"))
          return fail(QStringLiteral("--format: tenths, hundredths, float or whole, not %1").arg(v));
        o.format = f;
        o.formatGiven = true;
      } else if (arg == QLatin1String("--interval")) {
        if (!ToInt(v, 1, 86400000, &o.intervalMs)) return fail(QStringLiteral("--interval: milliseconds, not %1").arg(v));
      } else if (arg == QLatin1String("--count")) {
        if (!ToInt(v, 1, 2147483647, &o.count)) return fail(QStringLiteral("--count: a positive number, not %1").arg(v));
      } else if (arg == QLatin1String("--csv")) {
        if (v.isEmpty()) return fail(QStringLiteral("--csv needs a file name"));
        o.csv = v;
      } else if (arg == QLatin1String("--ports")) {
        static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
        const auto m = range.match(v.trimmed());
        int a = 0, b = 0;
        if (!m.hasMatch() || !ToInt(m.captured(1), 1, 100, &a) ||
            !ToInt(m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), 1, 100, &b) || b < a)
          return fail(QStringLiteral("--ports: N or N-M within 1-100, not %1").arg(v));
        o.firstPort = a;
        o.lastPort = b;
      } else if (arg == QLatin1String("--rates")) {
        o.rates.clear();
        for (const QString& r : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
          int b = 0;
          if (!ToInt(r, 1, 4000000, &b)) return fail(QStringLiteral("--rates: comma-separated rates, not %1").arg(v));
          o.rates.push_back(b);
        }
        if (o.rates.empty()) return fail(QStringLiteral("--rates: comma-separated rates, not %1").arg(v));
      } else {
        return fail(QStringLiteral("unknown option %1").arg(arg));
      }
      continue;
    }
    if (o.command.isEmpty()) {
      if (!kCommands.contains(arg)) return fail(QStringLiteral("unknown command %1").arg(arg));
      o.command = arg;
    } else {
      o.args << arg;
    }
  }
  if (o.command.isEmpty()) return fail(QStringLiteral("no command given"));
  const int argCount = o.args.size();
  if ((o.command == QLatin1String("read") && argCount != 1) || (o.command == QLatin1String("write") && argCount != 2) ||
      (o.command == QLatin1String("apply") && argCount != 1) ||
      (QStringList{"ports", "detect", "restart", "reset-comm", "dump", "watch"}.contains(o.command) && argCount != 0))
    return fail(QStringLiteral("wrong number of arguments for %1").arg(o.command));
  result.options = o;
  return result;
}
