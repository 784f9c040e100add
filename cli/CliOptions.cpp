/*
 * Turns the words of a command line into a filled CliOptions or one error message, and builds the
 * usage text. The parser walks the words once: a short option is rewritten to its long name, flags
 * and value options fill the options, and the words left over become the command and its
 * arguments. Checks that depend on the command or on several options wait until the loop has
 * ended, because options may stand on either side of the command. The table behind CliItems
 * decides which items read and write accept and which names the messages and the usage list.
 */
#include "cli/CliOptions.h"

#include "bus/StationList.h"
#include "cli/CliText.h"
#include "cli/Items.h"
#include "device/Guards.h"
#include "device/RegisterMap.h"
#include "serial/Global.h"

#include <QRegularExpression>

#include <algorithm>

using cli::Tr;

namespace {

// A word missing here is refused as a command; "version" is absent because only --version sets it.
// A command added here takes no arguments until the count after the parsing loop says otherwise.
const QStringList kCommands = {"ports",      "detect", "scan",  "read",  "write",      "restart",
                               "reset-comm", "dump",   "apply", "watch", "commission", "calibrate", "regs", "help"};

// Options that take no value.
enum class Flag { Help, Version, Verbose, Demo, DemoLive, Json, WithComm, All, Echo, Force };
// Searched before the value options, with the long name only. A new flag needs its enumerator, a
// row here and a case in the parser's switch.
const std::vector<std::pair<QString, Flag>> kFlags = {
    {"--help", Flag::Help}, {"--version", Flag::Version}, {"--verbose", Flag::Verbose},  {"--demo", Flag::Demo},
    {"--json", Flag::Json}, {"--with-comm", Flag::WithComm}, {"--demo-live", Flag::DemoLive}, {"--all", Flag::All},
    {"--echo", Flag::Echo}, {"--force", Flag::Force},
};

// Options that take a value.
const QStringList kValueOptions = {"--port",     "--baud",     "--parity", "--stop",     "--station",
                                   "--timeout",  "--retries",  "--channel", "--format",  "--interval",
                                   "--count",    "--csv",      "--ports",  "--stations", "--rates",
                                   "--lang",     "--restart-guard", "--reset-guard", "--demo-modules",
                                   "--demo-bench", "--report", "--html", "--batch", "--rts", "--rts-delay",
                                   "--pdf",      "--operator", "--reference", "--tolerance"};

// The letters Modbus pollers' users type (mbpoll's -a, -b, -P, -s, -o), then the rest.
const std::vector<std::pair<QChar, QString>> kShort = {
    {'a', "--station"}, {'b', "--baud"},    {'P', "--parity"}, {'s', "--stop"},    {'o', "--timeout"},
    {'p', "--port"},    {'c', "--channel"}, {'j', "--json"},   {'v', "--verbose"}, {'h', "--help"},
    {'V', "--version"},
};

// The case of the letter matters: 'p' is --port and 'P' is --parity, 'v' is --verbose and 'V' is
// --version. An empty result means the letter is unknown.
QString LongOf(QChar letter) {
  for (const auto& [c, name] : kShort)
    if (c == letter) return name;
  return {};
}

// Both limits are included and blanks around the number are ignored. *out is written only on
// success, so a refused text leaves the earlier value alone. A sign is accepted, "+5" being 5,
// which is why a station goes through Digits as well.
bool ToInt(const QString& text, int lo, int hi, int* out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A station is digits, alone as in a list: "+5" is none, "0005" is 5.
bool Digits(const QString& text) {
  const QString t = text.trimmed();
  return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Only the rates of the serial layer's table: a line at 1 bit/s would spend
// minutes on one frame.
bool ToRate(const QString& text, int* out) {
  // Read into a local first, so that *out changes only for a rate the table holds. The limits
  // merely bound the number; BaudToCode decides, a negative code meaning that the rate is not
  // there. 1 passes the limits and still fails.
  int v = 0;
  if (!ToInt(text, 1, 4000000, &v) || BaudToCode(v) < 0) return false;
  *out = v;
  return true;
}

// Built from BaudTable, so the rates named in an error message follow the table that ToRate checks
// against.
QString RateNames() {
  QStringList names;
  for (const CodeEntry& e : BaudTable) names << QLatin1String(e.name);
  return names.join(QStringLiteral(", "));
}

std::optional<std::uint16_t> ToGuard(const QString& text) {
  // ParseGuard takes exactly four hex digits; two different fallbacks tell a miss.
  const std::uint16_t a = ParseGuard(text, 0x0000);
  const std::uint16_t b = ParseGuard(text, 0xFFFF);
  // A refused text returns each call's own fallback, 0x0000 and 0xFFFF, and so becomes nullopt. A
  // typed "FFFF" equals one of the fallbacks but comes back from both calls and is accepted, which
  // a single call could not tell from a miss.
  if (a != b) return std::nullopt;
  return a;
}

// An item counts as writable or readable by whether its write or read member is set, so one that
// can do both appears in both lists.
QStringList ItemNames(bool writable) {
  QStringList out;
  for (const CliItem& item : CliItems())
    if (writable ? item.write != nullptr : item.read != nullptr) out << item.name;
  return out;
}

}  // namespace

std::vector<qint32> DefaultDetectRates() { return detect::BaudList(); }

// Word 0 is already parsed as an option or a command, so `arguments` must not begin with the
// program's name. Parsing ends at the first error. A repeated --baud or --station keeps the later
// value, while several --port N=PATH pins add up.
CliParse ParseCliArguments(const QStringList& arguments) {
  CliParse result;
  CliOptions o;
  // Returns a copy of `result` with only the error set. The options gathered so far stay in `o`
  // and are handed over at the very end, so a failed parse does not give out half-filled ones.
  auto fail = [&result](const QString& message) {
    result.error = message;
    return result;
  };

  // A negative number is a value (write error-output -204.8), not an option.
  static const QRegularExpression kNegative(QStringLiteral("^-(?:[0-9.]|inf(?:inity)?$|nan$)"),
                                            QRegularExpression::CaseInsensitiveOption);
  // A copy, because a cluster of short options is shortened in place as its letters are used up.
  QStringList words = arguments;
  for (int i = 0; i < words.size(); ++i) {
    QString arg = words[i];
    QString inlineValue;
    bool hasInline = false;
    if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
      // Only the first '=' splits, so the value may hold more of them: "--port=3=/dev/ttyS0"
      // becomes --port with the value "3=/dev/ttyS0", which is then taken as a pin.
      const int eq = int(arg.indexOf(QLatin1Char('=')));
      inlineValue = arg.mid(eq + 1);
      arg = arg.left(eq);
      hasInline = true;
    } else if (arg.size() > 1 && arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1String("--")) &&
               !kNegative.match(arg).hasMatch()) {
      // Short options as getopt reads them: -vj is -v -j, -a5 is -a 5.
      const QString name = LongOf(arg[1]);
      if (name.isEmpty()) return fail(Tr("cli", "unknown option %1").arg(arg));
      const QString rest = arg.mid(2);
      arg = name;
      if (!rest.isEmpty()) {
        // A letter that takes a value swallows the rest of the word, so -a5 is --station with "5",
        // and -va5 sets --verbose first and reads "-a5" in the next round.
        if (kValueOptions.contains(name)) {
          inlineValue = rest;
          hasInline = true;
        } else {
          words[i] = QLatin1Char('-') + rest;  // the next letters of the cluster
          // Cancels the loop's own step, so the shortened word is read next, while this round goes
          // on with `arg`, already the long name. For -vj, --verbose is set now and "-j" follows.
          // The index may move back here because a flag does not read the word after it.
          --i;
        }
      }
    }

    const auto flag = std::find_if(kFlags.begin(), kFlags.end(), [&](const auto& f) { return f.first == arg; });
    if (flag != kFlags.end()) {
      // Only the "--name=value" form gets here with a value, as in --json=1; letters joined behind
      // a short flag were put back as a word of their own.
      if (hasInline) return fail(Tr("cli", "%1 takes no value").arg(arg));
      switch (flag->second) {
        case Flag::Help:
          // Replaces a command already given, and plain words that follow are dropped, so "write
          // --help" is not refused for its missing arguments. Options on the same line are still
          // checked.
          o.command = QStringLiteral("help");
          break;
        case Flag::Version:
          // Help wins in either order: --help overwrites "version", and --version leaves "help"
          // standing.
          if (o.command != QLatin1String("help")) o.command = QStringLiteral("version");
          break;
        case Flag::Verbose:
          o.verbose = true;
          break;
        case Flag::Demo:
          o.demo = true;
          break;
        case Flag::DemoLive:
          // Live readings exist only in the demo, so this flag switches the demo on too and --demo
          // need not be given.
          o.demo = o.demoLive = true;
          break;
        case Flag::Json:
          o.json = true;
          break;
        case Flag::WithComm:
          o.withComm = true;
          break;
        case Flag::All:
          o.writeAll = true;
          break;
        case Flag::Echo:
          o.twoWire.echo = true;
          break;
        case Flag::Force:
          o.force = true;
          break;
      }
      continue;
    }

    if (arg.startsWith(QLatin1Char('-')) && !kNegative.match(arg).hasMatch()) {
      // A lone "-" also ends here: it is too short for the branch of short options and is no known
      // name.
      if (!kValueOptions.contains(arg)) return fail(Tr("cli", "unknown option %1").arg(arg));
      QString v;
      if (hasInline) {
        v = inlineValue;
      } else if (i + 1 < words.size()) {
        // The next word is the value whatever it begins with, even a dash. The step of `i` keeps
        // it from being parsed again as an option or an argument.
        v = words[++i];
      } else {
        return fail(Tr("cli", "%1 needs a value").arg(arg));
      }
      if (arg == QLatin1String("--port")) {
        if (v.isEmpty()) return fail(Tr("cli", "--port needs COMn, a number or a device path"));
        // N=PATH pins a number; a URL's "?baud=" or a path's own '=' is no pin.
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        const QString left = v.left(eq);
        if (eq >= 0 && !left.contains(QLatin1Char('/')) && !left.contains(QLatin1Char('?')))
          o.pins << v;
        else
          o.port = v;
      } else if (arg == QLatin1String("--baud")) {
        if (!ToRate(v, &o.baud))
          return fail(Tr("cli", "--baud: not a rate: %1 (the serial layer takes %2)").arg(v, RateNames()));
        // Tells a rate that was typed from the default, which the number alone cannot do when the
        // two are equal.
        o.baudGiven = true;
      } else if (arg == QLatin1String("--parity")) {
        const QString p = v.toLower();
        if (p == QLatin1String("none"))
          o.parity = line::Parity::None;
        else if (p == QLatin1String("odd"))
          o.parity = line::Parity::Odd;
        else if (p == QLatin1String("even"))
          o.parity = line::Parity::Even;
        else
          return fail(Tr("cli", "--parity: none, odd or even, not %1").arg(v));
      } else if (arg == QLatin1String("--stop")) {
        if (v == QLatin1String("1"))
          o.stopBits = line::StopBits::One;
        else if (v == QLatin1String("2"))
          o.stopBits = line::StopBits::Two;
        else
          return fail(Tr("cli", "--stop: 1 or 2, not %1").arg(v));
      } else if (arg == QLatin1String("--station")) {
        o.stationGiven = true;
        // The last --station counts: "--station 1-3 --station 5" must end as the single station 5,
        // without the earlier list.
        o.stationList.clear();
        // One number keeps the single station's rule (0 and the byte's rest
        // are the user's to try); a list is of real stations only.
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('-'))) {
          // A comma or a dash makes it a list, even of one station: "5-5" gives a list holding 5.
          // List rules then apply, so "0-5" is refused although "0" alone is accepted.
          const bus::StationList stations = bus::ParseStationList(v);
          if (!stations.Ok()) return fail(QStringLiteral("--station: ") + stations.error);
          o.stationList = stations.stations;
          // A list that parsed holds at least one station, as empty texts and empty items are
          // errors, so front() exists. It is the lowest one, the list being sorted: "20,1-3" gives
          // 1.
          o.station = o.stationList.front();
        } else if (!Digits(v) || !ToInt(v, 0, 255, &o.station)) {
          return fail(Tr("cli", "--station: 0 to 255, or a list like 1-10,20, not %1").arg(v));
        }
      } else if (arg == QLatin1String("--timeout")) {
        if (!ToInt(v, 1, 600000, &o.timeoutMs))
          return fail(Tr("cli", "--timeout: milliseconds, 1 to 600000, not %1").arg(v));
        // The default time-out depends on the command, 1000 ms in general and 100 for detect by
        // the usage text, so the number alone does not tell whether the user chose it.
        o.timeoutGiven = true;
      } else if (arg == QLatin1String("--retries")) {
        if (!ToInt(v, 0, 100, &o.retries)) return fail(Tr("cli", "--retries: 0 to 100, not %1").arg(v));
      } else if (arg == QLatin1String("--channel")) {
        // 0 is refused here and so stays free to mean that no channel was given, which the check
        // for calibrate relies on.
        if (!ToInt(v, 1, 2, &o.channel)) return fail(Tr("cli", "--channel: 1 or 2, not %1").arg(v));
      } else if (arg == QLatin1String("--format")) {
        const QString f = v.toLower();
        // Only the name is checked, in any case of letters. Whether it suits the item, "whole"
        // being for resistances and "tenths" for temperatures, is not decided here.
        if (!QStringList{"tenths", "hundredths", "float", "whole"}.contains(f))
          return fail(Tr("cli", "--format: tenths, hundredths, float or whole, not %1").arg(v));
        o.format = f;
      } else if (arg == QLatin1String("--interval")) {
        if (!ToInt(v, 1, 86400000, &o.intervalMs))
          return fail(Tr("cli", "--interval: milliseconds, 1 to 86400000, not %1").arg(v));
      } else if (arg == QLatin1String("--count")) {
        if (!ToInt(v, 1, 2147483647, &o.count)) return fail(Tr("cli", "--count: a positive number, not %1").arg(v));
      } else if (arg == QLatin1String("--csv")) {
        if (v.isEmpty()) return fail(Tr("cli", "--csv needs a file name"));
        o.csv = v;
      } else if (arg == QLatin1String("--report") || arg == QLatin1String("--html")) {
        // Both options share this branch; the conditional in the assignment yields the field
        // itself, so `v` lands in the one that was named.
        if (v.isEmpty()) return fail(Tr("cli", "%1 needs a file name").arg(arg));
        (arg == QLatin1String("--report") ? o.report : o.html) = v;
      } else if (arg == QLatin1String("--rts")) {
        const auto rts = line::ParseRtsControl(v);
        if (!rts) return fail(Tr("cli", "--rts: up, down or off, not %1").arg(v));
        o.twoWire.rts = *rts;
      } else if (arg == QLatin1String("--rts-delay")) {
        if (!ToInt(v, 0, line::kMaxRtsDelayMs, &o.twoWire.rtsDelayMs))
          return fail(Tr("cli", "--rts-delay: milliseconds, 0 to %1, not %2").arg(line::kMaxRtsDelayMs).arg(v));
      } else if (arg == QLatin1String("--batch")) {
        o.batch = v;
      } else if (arg == QLatin1String("--pdf")) {
        if (v.isEmpty()) return fail(Tr("cli", "--pdf needs a file name"));
        o.pdf = v;
      } else if (arg == QLatin1String("--operator")) {
        o.operatorName = v;
      } else if (arg == QLatin1String("--reference") || arg == QLatin1String("--tolerance")) {
        bool ok = false;
        const double d = v.trimmed().toDouble(&ok);
        // Written as !(d > 0) so that "nan" is refused too: each comparison with it is false, and
        // d <= 0 would let it through. "inf" fails at the upper limit.
        if (!ok || !(d > 0) || d > 1e6) return fail(Tr("cli", "%1: a resistance in ohm above 0, not %2").arg(arg, v));
        (arg == QLatin1String("--reference") ? o.referenceOhm : o.toleranceOhm) = d;
      } else if (arg == QLatin1String("--ports")) {
        static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
        const auto m = range.match(v.trimmed());
        int a = 0, b = 0;
        // A single number is both ends: "5" gives 5 to 5, "3-8" gives 3 to 8. "8-3" fits the
        // pattern and fails at b < a.
        if (!m.hasMatch() || !ToInt(m.captured(1), 1, 100, &a) ||
            !ToInt(m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), 1, 100, &b) || b < a)
          return fail(Tr("cli", "--ports: N or N-M within 1-100, not %1").arg(v));
        o.firstPort = a;
        o.lastPort = b;
      } else if (arg == QLatin1String("--stations")) {
        const bus::StationList stations = bus::ParseStationList(v);
        if (!stations.Ok()) return fail(QStringLiteral("--stations: ") + stations.error);
        // Kept apart from the list of --station; only dump copies it over, once the command is
        // known.
        o.stations = stations.stations;
      } else if (arg == QLatin1String("--rates")) {
        // The typed rates replace those already there instead of adding to them.
        o.rates.clear();
        // Empty parts are skipped, so "9600,,19200" is two rates in the order typed. A value of
        // commas only leaves none and is caught after the loop.
        for (const QString& r : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
          int b = 0;
          if (!ToRate(r, &b))
            return fail(Tr("cli", "--rates: not a rate: %1 (the serial layer takes %2)").arg(r.trimmed(), RateNames()));
          o.rates.push_back(b);
        }
        if (o.rates.empty()) return fail(Tr("cli", "--rates: comma-separated rates, not %1").arg(v));
      } else if (arg == QLatin1String("--demo-modules")) {
        // The demo gives each module its own station from 1 up, so their number cannot exceed the
        // last station.
        if (!ToInt(v, 1, kLastStation, &o.demoModules))
          return fail(Tr("cli", "--demo-modules: 1 to %1, not %2").arg(kLastStation).arg(v));
        // Asking for demo modules implies the demo; without this the option would need --demo
        // beside it.
        o.demo = true;
      } else if (arg == QLatin1String("--demo-bench")) {
        if (!ToInt(v, 1, 1000, &o.demoBench)) return fail(Tr("cli", "--demo-bench: 1 to 1000, not %1").arg(v));
        o.demo = true;
      } else if (arg == QLatin1String("--lang")) {
        const QString l = v.trimmed().toLower();
        if (l != QLatin1String("en") && l != QLatin1String("zh"))
          return fail(Tr("cli", "--lang: en or zh, not %1").arg(v));
        o.language = l;
      } else if (arg == QLatin1String("--restart-guard") || arg == QLatin1String("--reset-guard")) {
        const auto g = ToGuard(v);
        if (!g) return fail(Tr("cli", "%1: four hexadecimal digits, not %2").arg(arg, v));
        (arg == QLatin1String("--restart-guard") ? o.restartGuard : o.resetGuard) = *g;
      } else {
        // Reached only by a name that kValueOptions lists but no branch above handles: a new value
        // option needs both.
        return fail(Tr("cli", "unknown option %1").arg(arg));
      }
      continue;
    }

    if (o.command.isEmpty()) {
      // The first word that is neither an option nor an option's value must be a command, spelt
      // exactly as listed. Later ones are its arguments, negative numbers included.
      if (!kCommands.contains(arg)) return fail(Tr("cli", "unknown command %1").arg(arg));
      o.command = arg;
    } else if (o.command != QLatin1String("help") && o.command != QLatin1String("version")) {
      o.args << arg;
    }
  }
  if (o.command.isEmpty()) return fail(Tr("cli", "no command given"));
  // Only a count above 1 conflicts with the bench, so "--demo-modules 1" may stand beside
  // --demo-bench.
  if (o.demoBench > 0 && o.demoModules > 1)
    return fail(Tr("cli", "--demo-modules and --demo-bench exclude each other"));

  // How many arguments the command takes; one not named here takes none, so "scan 5" is refused.
  // Help and version ask for as many as were collected, which lets "read x y --help" pass. The 0
  // that regs gets is not used, its arguments having their own check below.
  const qsizetype want = o.command == QLatin1String("read") || o.command == QLatin1String("apply") ||
                                 o.command == QLatin1String("commission")
                             ? 1
                         : o.command == QLatin1String("write") ? 2
                         : o.command == QLatin1String("help") || o.command == QLatin1String("version")
                             ? o.args.size()
                             : 0;
  if (o.command == QLatin1String("regs")) {
    if (const QString why = CheckRegsArguments(o.args); !why.isEmpty()) return fail(why);
  } else if (o.args.size() != want)
    return fail(Tr("cli", "%1 takes %2 argument(s), not %3").arg(o.command).arg(want).arg(o.args.size()));
  // The commands that accept a list in --station. The length of the list does not matter: "restart
  // --station 5-5" is refused as well.
  static const QStringList kListCommands = {"read", "dump", "watch", "apply"};
  if (!o.stationList.empty() && !kListCommands.contains(o.command) && o.command != QLatin1String("help") &&
      o.command != QLatin1String("version"))
    return fail(Tr("cli", "--station: a list is for read, dump, watch and apply, not %1").arg(o.command));
  // A dump of the stations a scan asks: --stations is a list --station there.
  if (o.command == QLatin1String("dump") && !o.stations.empty()) {
    if (!o.stationList.empty()) return fail(Tr("cli", "dump: --station or --stations, not both"));
    // From here on a dump finds its stations in stationList whichever option named them.
    // `stations` keeps its content and stationGiven is not touched, so the two ways of asking can
    // still be told apart.
    o.stationList = o.stations;
    o.station = o.stationList.front();
  }
  // --reference accepts only values above 0, so a resistance of 0 or less here means that the
  // option was not given.
  if (o.command == QLatin1String("calibrate") && (o.channel == 0 || o.referenceOhm <= 0))
    return fail(Tr("cli", "calibrate needs --channel 1|2 and --reference OHMS"));
  if (o.command == QLatin1String("commission") && o.report.isEmpty())
    return fail(Tr("cli", "commission needs --report FILE.csv"));
  // args[0] exists because the count of arguments was checked above; this test and the next must
  // stay behind that check.
  if (o.command == QLatin1String("read") && !FindCliItem(o.args[0]))
    return fail(Tr("cli", "read: unknown item %1 (one of %2)").arg(o.args[0], ItemNames(false).join(", ")));
  // The item must be found before its `write` is looked at. One that can only be read has none and
  // gets the same message, with the list of writable items. The VALUE itself is not checked here.
  if (o.command == QLatin1String("write") && (!FindCliItem(o.args[0]) || !FindCliItem(o.args[0])->write))
    return fail(Tr("cli", "write: unknown item %1 (one of %2)").arg(o.args[0], ItemNames(true).join(", ")));
  // The only place where the options reach the result, after the last check has passed.
  result.options = o;
  return result;
}

// Takes the words after "regs" and returns an empty text when they are in order, else the message.
// Only their form and the range of addresses are judged, not whether the register map knows or
// allows a register.
QString CheckRegsArguments(const QStringList& args) {
  // value() gives an empty text for an empty list, so a bare "regs" gets the message below instead
  // of an access past the end.
  const QString sub = args.value(0);
  if (sub != QLatin1String("read") && sub != QLatin1String("write"))
    return Tr("cli", "regs: read ADDR [COUNT] or write ADDR VALUE...");
  if (args.size() < 2 || !regs::ParseWord(args[1], 0, 0xFFFF))
    return Tr("cli", "regs %1: an address 0 to 65535, decimal or 0x hex, not %2")
        .arg(sub, args.value(1, Tr("cli", "nothing")));
  // The same call succeeded just above, so there is a value to take. It is 64 bits wide, so that
  // adding a count cannot wrap around at 0xFFFF and hide a range that is too long.
  const std::int64_t first = *regs::ParseWord(args[1], 0, 0xFFFF);
  if (sub == QLatin1String("read")) {
    if (args.size() > 3) return Tr("cli", "regs read takes ADDR and COUNT, not more");
    // Without COUNT one register is read.
    const auto count = args.size() == 3 ? regs::ParseWord(args[2], 1, regs::kMaxReadCount) : std::optional<std::int64_t>(1);
    if (!count) return Tr("cli", "regs read: COUNT 1 to %1, not %2").arg(regs::kMaxReadCount).arg(args[2]);
    // The sum is the address after the last register, so 0x10000 itself is allowed: address 65535
    // with COUNT 1 passes, with COUNT 2 it gives 0x10001 and is refused.
    if (first + *count > 0x10000) return Tr("cli", "regs read: the range ends past 0xFFFF");
    return {};
  }
  if (args.size() < 3) return Tr("cli", "regs write: ADDR and at least one VALUE");
  // The first two words are "write" and ADDR, so size() - 2 is the number of values, here and in
  // the range check below.
  if (args.size() - 2 > regs::kMaxWriteCount)
    return Tr("cli", "regs write: at most %1 values in one write").arg(regs::kMaxWriteCount);
  if (first + (args.size() - 2) > 0x10000) return Tr("cli", "regs write: the range ends past 0xFFFF");
  // Every value is checked before the command is accepted, so one bad word refuses the whole
  // write.
  for (qsizetype i = 2; i < args.size(); ++i)
    if (!regs::ParseRawValue(args[i]))
      return Tr("cli", "regs write: a value 0 to 65535 (or -32768 to -1), decimal or 0x hex, not %1").arg(args[i]);
  return {};
}

// Four paragraphs are translated one by one and joined at the end. Place markers are filled after
// translation, so a translated text must keep its %1 and %2.
QString CliUsage() {
  // In parts, so that a changed paragraph leaves the others' translations standing.
  // clang-format off
  const QString commands = Tr(
      "cli",
      "usage: tavrin-cli [options] COMMAND [args]\n"
      "\n"
      "Commands:\n"
      "  ports                      the port numbers and their devices\n"
      "  detect                     find the port and rate a module answers at\n"
      "                             (--ports N-M, --rates R,R,...; exit 2 when none answers)\n"
      "  scan                       the hardware ID of every station that answers\n"
      "                             (--stations 1-247 or a list like 1-10,20; each station waited\n"
      "                             for at the line's pace unless --timeout; --json; exit 2 when\n"
      "                             none answers)\n"
      "  read ITEM                  read a value; a per-channel item without --channel reads both\n"
      "  write ITEM VALUE           write a value (per-channel items need --channel)\n"
      "  restart                    restart the module\n"
      "  reset-comm                 reset the line to 9600 8N1, station 1 (within 2 s of power-up)\n"
      "  dump                       every setting of the module and both channels (--json);\n"
      "                             with a list of stations a block each, --json a bus file\n"
      "  apply FILE.json            write the settings of a dump file that the module does not\n"
      "                             hold and read each back (--all writes every one; --with-comm\n"
      "                             also address, baud, parity, stop-bits); a bus file gives each\n"
      "                             station its own element\n"
      "  watch                      temperatures and resistances of both channels\n"
      "                             (--interval MS, --count N, --csv FILE; Ctrl-C ends it)\n"
      "  commission PROFILE.json    set up module after module from a profile and check each:\n"
      "                             --report FILE.csv (continued when it exists), --html FILE\n"
      "                             (default: the report's name with .html), --batch NAME,\n"
      "                             --count N to end after N modules; Ctrl-C ends it, the\n"
      "                             report complete; --port and the time-out as elsewhere\n"
      "                             (300 ms unless given), the line settings from the profile;\n"
      "                             --pdf FILE the certificate (default: beside the report),\n"
      "                             --operator NAME (else the profile's)\n"
      "  calibrate                  lead-resistance calibration of --channel N against a known\n"
      "                             --reference OHMS on its input: the compensation learnt,\n"
      "                             written and the reading checked (--tolerance OHMS, 0.05);\n"
      "                             exit 5 when it fails, the compensation put back as found\n"
      "  regs read ADDR [COUNT]     registers by address (decimal or 0x hex; function 03), each\n"
      "                             with its name, raw value and meaning where the map knows it\n"
      "  regs write ADDR VALUE...   one value (function 06) or several (16), then read back;\n"
      "                             a register the map does not allow needs --force\n");
  // Both lists are filled from the item table, so a new item shows up here without a change to the
  // text.
  const QString items = Tr(
      "cli",
      "Items that read takes:  %1\n"
      "Items that write takes: %2\n"
      "List values are given by their text in either language (PT100, 9600, EVEN, 使能 or On) or index.\n");
  // Only the two guard words are filled in from constants. The other defaults, such as 9600 or
  // 1000, are plain text and have to be edited here when a default changes.
  const QString options = Tr(
      "cli",
      "Options:\n"
      "  -p, --port COMn|N|PATH|URL the port (default: the demo module, else COM1); a URL is\n"
      "                             tcp://HOST:PORT (RTU over TCP) or modbus-tcp://HOST:PORT,\n"
      "                             ?baud=RATE after it for a serial line behind the server\n"
      "      --port N=PATH|URL      give port number N to a device or a network address\n"
      "  -b, --baud RATE            line rate (9600); on a URL it keeps that rate's silences\n"
      "  -P, --parity none|odd|even (none)\n"
      "  -s, --stop 1|2             stop bits (1)\n"
      "  -a, --station N|LIST       the module's station address, 0 to 255 (1); for read,\n"
      "                             dump, watch and apply a list of stations 1 to 247\n"
      "                             like 1-10,20: each in turn (dump also takes --stations)\n"
      "  -o, --timeout MS           silence that gives up on a reply (1000; detect: 100;\n"
      "                             scan: the line's pace; dump --stations: 100)\n"
      "      --retries N            further tries after no answer (0)\n"
      "  -c, --channel 1|2          the channel of a per-channel item\n"
      "      --format F             temperatures: tenths, hundredths or float;\n"
      "                             resistances: whole or float\n"
      "  -j, --json                 read, dump, detect, scan, regs: JSON output\n"
      "      --restart-guard XXXX   the restart write's data word (%1)\n"
      "      --reset-guard XXXX     the reset write's data word (%2)\n"
      "      --force                regs write: also registers the map does not know or allow\n"
      "      --echo                 a two-wire line that echoes: drop each frame sent when it\n"
      "                             comes back ahead of the reply\n"
      "      --rts up|down          steer RTS for a two-wire adapter: at this level while sending\n"
      "                             (the driver's RS-485 mode where it has one)\n"
      "      --rts-delay MS         RTS held that long after the last byte (0)\n"
      "  -v, --verbose              every frame in hex on stderr, with a timestamp\n"
      "      --demo                 talk to a simulated module on a virtual port\n"
      "      --demo-modules N       the demo with N modules, stations 1 to N\n"
      "      --demo-bench N         the demo as a bench: N factory-fresh modules in turn\n"
      "                             at station 1, 9600 8N1; one set up and restarted\n"
      "                             leaves 3 s later, the next comes a second after\n"
      "      --demo-live            the demo's readings wander slowly (CH1 PT100 near\n"
      "                             25.00, CH2 NTC near 21.5)\n"
      "      --lang en|zh           list values and messages in English or Chinese\n"
      "                             (default: Chinese for a zh locale, else English)\n"
      "  -h, --help                 this text\n"
      "  -V, --version              the program's version\n"
      "Short options take their value in the next word or joined (-a 5, -a5); flags combine (-vj).\n");
  // Plain text as well: nothing in these functions returns an exit code, so a change to the codes
  // must be repeated here by hand.
  const QString exits = Tr(
      "cli",
      "Exit codes: 0 success, 1 usage or bad value, 2 no answer, 3 Modbus exception,\n"
      "            4 port cannot be opened, 5 apply: a setting reads back different;\n"
      "            commission: a module failed, 6 commission: the run stopped on a module\n"
      "            it does not trust (nothing written to it), 130 interrupted by Ctrl-C\n"
      "            (143 by SIGTERM; commission: with every module passed). With a list of\n"
      "            stations it is the worst station's, worst first: 130, 4, 1, 5, 3, 2, 0\n"
      "            (dump --stations skips a silent station, and gives 2 only when none answered).\n");
  // clang-format on
  const auto hex4 = [](std::uint16_t g) { return QStringLiteral("%1").arg(g, 4, 16, QLatin1Char('0')).toUpper(); };
  const QString gap = QStringLiteral("\n");
  // The two lists go in with one arg() call, so a percent sign inside the first could not be
  // mistaken for a marker of the second. Guards are printed as four upper-case hex digits, 0x00AB
  // as "00AB", the length that --restart-guard and --reset-guard ask for.
  return commands + gap +
         items.arg(ItemNames(false).join(QStringLiteral(", ")), ItemNames(true).join(QStringLiteral(", "))) + gap +
         options.arg(hex4(kDefaultRestartGuard), hex4(kDefaultResetGuard)) + gap + exits;
}
