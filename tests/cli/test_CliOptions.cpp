/*
 * Checks the command line of tavrin-cli from argument list to options, error text, usage text and
 * message language. Table rows go through ParseCliArguments, and an accepted result is flattened
 * by Describe into one string, so that a single compare covers many fields; a refused one is
 * matched by a part of its error. The usage text is held against the item catalogue, and RunCli is
 * run with a refused option to see which language its messages come in. That last test changes
 * LC_ALL for the process and puts it back after each run. Each _data slot fills the table for the
 * slot of the same name.
 */
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Items.h"

#include <QTemporaryDir>
#include <QTest>

// One table of command lines: what each parses to, or the error it gives.
class TestCliOptions : public QObject {
  Q_OBJECT

 private slots:
  void parse_data();
  void parse();
  void usageListsEveryItem();
  void catalogueOfTheLanguage_data();
  void catalogueOfTheLanguage();
};

namespace {

// A parse in a few words: "command|args|port|baud|parity|stop|station|timeout|channel|format|extra".
QString Describe(const CliOptions& o) {
  const char* parity = o.parity == line::Parity::None ? "N" : o.parity == line::Parity::Odd ? "O" : "E";
  // Options at their default add nothing here, so an expected text that ends in an empty field
  // also shows that none of the options below was changed by accident.
  QStringList extra;
  if (o.verbose) extra << "verbose";
  if (o.demo) extra << "demo";
  if (o.demoModules != 1) extra << QStringLiteral("demo-modules=%1").arg(o.demoModules);
  if (o.demoBench) extra << QStringLiteral("demo-bench=%1").arg(o.demoBench);
  if (o.demoLive) extra << "demo-live";
  if (o.json) extra << "json";
  if (o.withComm) extra << "with-comm";
  if (o.writeAll) extra << "all";
  // Kept apart from the value, as a --timeout of 1000 would otherwise look the same as the
  // default.
  if (o.timeoutGiven) extra << "timeout-given";
  if (o.retries) extra << QStringLiteral("retries=%1").arg(o.retries);
  if (o.count) extra << QStringLiteral("count=%1").arg(o.count);
  if (o.intervalMs != 1000) extra << QStringLiteral("interval=%1").arg(o.intervalMs);
  if (!o.csv.isEmpty()) extra << "csv=" + o.csv;
  if (!o.report.isEmpty()) extra << "report=" + o.report;
  if (!o.html.isEmpty()) extra << "html=" + o.html;
  if (!o.batch.isEmpty()) extra << "batch=" + o.batch;
  // Either end off its default of 1 or 16 prints both, so a single port 5 shows as ports=5-5.
  if (o.firstPort != 1 || o.lastPort != 16) extra << QStringLiteral("ports=%1-%2").arg(o.firstPort).arg(o.lastPort);
  if (!o.rates.empty()) {
    QStringList r;
    for (qint32 b : o.rates) r << QString::number(b);
    extra << "rates=" + r.join(',');
  }
  if (!o.pins.isEmpty()) extra << "pins=" + o.pins.join(';');
  // Two separate lists: `stations` is filled by --stations, `stationList` by a --station that
  // holds a list. With dump, --stations fills both.
  if (!o.stations.empty()) {
    QStringList st;
    for (int n : o.stations) st << QString::number(n);
    extra << "stations=" + st.join(',');
  }
  if (!o.stationList.empty()) {
    QStringList st;
    for (int n : o.stationList) st << QString::number(n);
    extra << "station-list=" + st.join(',');
  }
  // Tests whether a guard was given, not its value, so a guard of 0 would still show, as 0000. The
  // digits print in lower case whatever the case typed: A55A becomes a55a.
  if (o.restartGuard) extra << QStringLiteral("restart-guard=%1").arg(*o.restartGuard, 4, 16, QLatin1Char('0'));
  if (o.resetGuard) extra << QStringLiteral("reset-guard=%1").arg(*o.resetGuard, 4, 16, QLatin1Char('0'));
  // Eleven fields, so ten bars, and empty ones keep their place. Arguments are joined by a space,
  // so the text does not show where one ends and the next begins.
  return QStringList{o.command,
                     o.args.join(' '),
                     o.port,
                     QString::number(o.baud),
                     parity,
                     o.stopBits == line::StopBits::Two ? "2" : "1",
                     QString::number(o.station),
                     QString::number(o.timeoutMs),
                     QString::number(o.channel),
                     o.format,
                     extra.join(' ')}
      .join('|');
}

}  // namespace

void TestCliOptions::parse_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("parsed");  // Describe(), empty when refused
  QTest::addColumn<QString>("error");   // a part of the error, empty when accepted

  // An empty error is what tells parse() that a row must be accepted, so `bad` needs a non-empty
  // text. Both go through fromUtf8 because some expected messages are Chinese.
  const auto ok = [](const char* name, const QStringList& args, const char* parsed) {
    QTest::newRow(name) << args << QString::fromUtf8(parsed) << QString();
  };
  const auto bad = [](const char* name, const QStringList& args, const char* error) {
    QTest::newRow(name) << args << QString() << QString::fromUtf8(error);
  };

  // Read by field: command dump, no arguments, no port, 9600 baud, parity N, 1 stop bit, station
  // 1, 1000 ms, channel 0 for none given, no format, no extras.
  ok("defaults", {"dump"}, "dump|||9600|N|1|1|1000|0||");
  ok("line options",
     {"--port", "COM3", "--baud", "19200", "--parity", "even", "--stop", "2", "--station", "247", "read", "id"},
     "read|id|COM3|19200|E|2|247|1000|0||");
  ok("inline values, options after the command",
     {"read", "temperature", "--channel=2", "--format=FLOAT", "--port=/dev/ttyUSB0"},
     "read|temperature|/dev/ttyUSB0|9600|N|1|1|1000|2|float|");
  // A word with a leading minus is a value if it reads as a number, infinity and NaN included.
  // Without that rule negative settings could not be written.
  ok("a negative value is no option", {"write", "error-output", "-204.8", "--channel", "1"},
     "write|error-output -204.8||9600|N|1|1|1000|1||");
  ok("minus infinity is a value", {"write", "b-value", "-inf", "--channel", "1"},
     "write|b-value -inf||9600|N|1|1|1000|1||");
  ok("negative exponent form is a value", {"write", "k-value", "-1e3", "--channel", "2"},
     "write|k-value -1e3||9600|N|1|1|1000|2||");
  ok("NaN is a value", {"write", "line-loss", "-NaN", "--channel", "1"}, "write|line-loss -NaN||9600|N|1|1|1000|1||");
  ok("rates of the table", {"--baud", "921600", "detect", "--rates", "50,7200,230400"},
     "detect|||921600|N|1|1|1000|0||rates=50,7200,230400");
  ok("port pin beside a port", {"--port", "9=/dev/pts/4", "--port", "COM9", "ports"},
     "ports||COM9|9600|N|1|1|1000|0||pins=9=/dev/pts/4");
  ok("flags", {"-v", "--demo", "--json", "--with-comm", "--all", "apply", "f.json"},
     "apply|f.json||9600|N|1|1|1000|0||verbose demo json with-comm all");
  // Asking for demo modules turns the demo on by itself, so --demo need not be given; --demo-bench
  // does the same.
  ok("a demo bus", {"--demo-modules", "3", "read", "id"}, "read|id||9600|N|1|1|1000|0||demo demo-modules=3");
  ok("a commissioning run",
     {"commission", "p.json", "--report", "r.csv", "--html=r.htm", "--batch", "Panel 7", "--count", "3"},
     "commission|p.json||9600|N|1|1|1000|0||count=3 report=r.csv html=r.htm batch=Panel 7");
  ok("a live demo bench", {"--demo-bench=5", "--demo-live", "read", "id"},
     "read|id||9600|N|1|1|1000|0||demo demo-bench=5 demo-live");
  ok("time-out and retries", {"--timeout", "50", "--retries", "3", "restart"},
     "restart|||9600|N|1|1|50|0||timeout-given retries=3");
  ok("watch", {"watch", "--interval", "250", "--count", "3", "--csv", "out.csv"},
     "watch|||9600|N|1|1|1000|0||count=3 interval=250 csv=out.csv");
  ok("detect ranges", {"detect", "--ports", "3-8", "--rates", "9600,115200"},
     "detect|||9600|N|1|1|1000|0||ports=3-8 rates=9600,115200");
  ok("one port", {"detect", "--ports", "5"}, "detect|||9600|N|1|1|1000|0||ports=5-5");
  ok("guards", {"--restart-guard", "aa55", "--reset-guard", "A55A", "reset-comm"},
     "reset-comm|||9600|N|1|1|1000|0||restart-guard=aa55 reset-guard=a55a");
  // The missing item of read is not reported: --help replaces the command before its arguments are
  // counted. Likewise -V further down becomes the version command, with the word id left among the
  // arguments.
  ok("help wins", {"read", "--help"}, "help|||9600|N|1|1|1000|0||");
  ok("a URL as the port", {"--port", "modbus-tcp://127.0.0.1:502", "read", "id"},
     "read|id|modbus-tcp://127.0.0.1:502|9600|N|1|1|1000|0||");
  // A number before the first '=' makes a pin, as in 9=/dev/pts/4. Here the text before it is a
  // URL, so the whole value is the port.
  ok("a URL with the rate behind it is the port, not a pin",
     {"--port", "tcp://127.0.0.1:15510?baud=9600", "read", "id"},
     "read|id|tcp://127.0.0.1:15510?baud=9600|9600|N|1|1|1000|0||");
  ok("a Modbus TCP URL with its rate, short and joined", {"-pmodbus-tcp://[::1]:502?baud=19200", "read", "id"},
     "read|id|modbus-tcp://[::1]:502?baud=19200|9600|N|1|1|1000|0||");
  ok("a URL with its rate, inline", {"--port=tcp://host:4001?baud=115200", "scan"},
     "scan||tcp://host:4001?baud=115200|9600|N|1|1|1000|0||");
  ok("a path holding '=' is the port", {"--port", "/dev/serial/by-path/a=b", "read", "id"},
     "read|id|/dev/serial/by-path/a=b|9600|N|1|1|1000|0||");
  // The split is at the first '=' alone: 3 is the pinned number and the rest, with its own
  // ?baud=9600, stays whole. The second option then picks port 3.
  ok("a URL with its rate pinned", {"--port", "3=tcp://192.0.2.10:4001?baud=9600", "-p3", "read", "id"},
     "read|id|3|9600|N|1|1|1000|0||pins=3=tcp://192.0.2.10:4001?baud=9600");
  ok("a URL pinned", {"--port", "3=tcp://192.0.2.10:4001", "--port", "3", "scan"},
     "scan||3|9600|N|1|1|1000|0||pins=3=tcp://192.0.2.10:4001");
  // 9, then 3 to 5, then 4 again comes out as 3,4,5,9: sorted, each station once, with the blank
  // after the comma ignored.
  ok("scan stations: a list, ranges, repeats, any order", {"scan", "--stations", "9, 3-5,4"},
     "scan|||9600|N|1|1|1000|0||stations=3,4,5,9");
  ok("scan stations: the ends", {"scan", "--stations=1,247"}, "scan|||9600|N|1|1|1000|0||stations=1,247");

  ok("a station list for read", {"--station", "1-3,7", "read", "id"},
     "read|id||9600|N|1|1|1000|0||station-list=1,2,3,7");
  // `station` takes the lowest of the list, not the first typed: 3-4,1 gives 1, and 10-12 in the
  // next row gives 10.
  ok("a station list with -a, joined, for watch", {"-a3-4,1", "watch"},
     "watch|||9600|N|1|1|1000|0||station-list=1,3,4");
  ok("a station list for apply", {"apply", "bus.json", "--station=10-12"},
     "apply|bus.json||9600|N|1|10|1000|0||station-list=10,11,12");
  // The dash alone makes it a list, even for one station, so the limits of 1 to 247 apply. A plain
  // number may be 0 to 255.
  ok("a range of one is a list", {"-a", "5-5", "dump"}, "dump|||9600|N|1|5|1000|0||station-list=5");
  ok("one station keeps 0 to 255", {"-a", "0", "dump"}, "dump|||9600|N|1|0|1000|0||");
  // The later option also clears the list, or the command would still go to stations 1 to 3.
  ok("the later --station wins", {"-a", "1-3", "-a", "200", "read", "id"}, "read|id||9600|N|1|200|1000|0||");
  ok("dump takes --stations as the list", {"dump", "--stations", "1-3"},
     "dump|||9600|N|1|1|1000|0||stations=1,2,3 station-list=1,2,3");
  // The bus view's parser and its messages.
  bad("a station list of 0", {"--station", "0-3", "dump"}, "--station: 站地址列表: 站地址 0 超出 1 到 247");
  // The message names the end of the range as typed, 250, and not 248, the first station that is
  // out of range.
  bad("a station list beyond 247", {"--station", "240-250", "dump"}, "--station: 站地址列表: 站地址 250 超出");
  bad("a station list downwards", {"--station", "9-3", "dump"}, "--station: 站地址列表: 范围 9-3 应从小到大");
  bad("a station list with a hole", {"--station", "1,,3", "dump"}, "--station: 站地址列表: 逗号之间缺少站地址");
  bad("a station list of words", {"-a", "1-x", "dump"}, "--station: 站地址列表: \"x\" 不是站地址");
  // A station is digits only, though a usual number parser would take +5 as 5. The next row has no
  // comma or dash, so it gets the message for a single station instead.
  bad("a station list with a sign", {"-a", "+5,7", "dump"}, "--station: 站地址列表: \"+5\" 不是站地址");
  bad("one station with a sign", {"-a", "+5", "dump"}, "--station: 0 to 255, or a list like 1-10,20, not +5");
  ok("one station with leading zeros", {"-a", "0005", "dump"}, "dump|||9600|N|1|5|1000|0||");
  ok("a station list with leading zeros", {"-a", "0005,7", "dump"}, "dump|||9600|N|1|5|1000|0||station-list=5,7");
  // The option stands before the command word here, so whether a list is allowed can be decided
  // only once the whole line is read.
  bad("a station list for write", {"-a", "1-3", "write", "b-value", "3950", "-c", "1"},
      "--station: a list is for read, dump, watch and apply, not write");
  bad("a station list for scan", {"-a", "1,2", "scan"}, "a list is for read, dump, watch and apply, not scan");
  bad("dump with both lists", {"-a", "1-3", "dump", "--stations", "4-5"}, "dump: --station or --stations, not both");

  ok("short options as the long ones", {"-p", "/dev/ttyUSB0", "-b", "19200", "-a", "5", "read", "id"},
     "read|id|/dev/ttyUSB0|19200|N|1|5|1000|0||");
  // Case matters in short options: -P is parity and -p the port. A value may be joined, as in -s2,
  // and flags may share one dash, as in -vj.
  ok("short options joined and clustered", {"-P", "even", "-s2", "-o50", "-c", "2", "-vj", "read", "enable"},
     "read|enable||9600|E|2|1|50|2||verbose json timeout-given");
  ok("-h is help", {"-h"}, "help|||9600|N|1|1|1000|0||");
  ok("-V is the version", {"read", "id", "-V"}, "version|id||9600|N|1|1|1000|0||");
  ok("--version", {"--version"}, "version|||9600|N|1|1|1000|0||");
  ok("a negative value after a short option", {"-c1", "write", "line-loss", "-2"},
     "write|line-loss -2||9600|N|1|1|1000|1||");

  // From here on mostly refusals. The texts are parts of messages, often cut where a long list of
  // rates or items follows.
  bad("nothing", {}, "no command given");
  bad("commission without a report", {"commission", "p.json"}, "commission needs --report FILE.csv");
  bad("commission without a profile", {"commission", "--report", "r.csv"}, "commission takes 1 argument(s), not 0");
  bad("demo of no modules", {"--demo-modules", "0", "read", "id"}, "--demo-modules: 1 to 247, not 0");
  bad("demo bench of a word", {"--demo-bench", "x", "read", "id"}, "--demo-bench: 1 to 1000, not x");
  bad("demo bus and bench", {"--demo-modules", "2", "--demo-bench", "2", "read", "id"},
      "--demo-modules and --demo-bench exclude each other");
  bad("demo-live takes no value", {"--demo-live=1", "read", "id"}, "--demo-live takes no value");
  bad("scan station 0 in a range", {"scan", "--stations", "0-10"}, "--stations: 站地址列表: 站地址 0 超出 1 到 247");
  // 000 counts as station 0 and is refused, but the message repeats it as typed so the user can
  // find it in the list.
  bad("scan station 0 in a list", {"scan", "--stations", "5,000"}, "--stations: 站地址列表: 站地址 000 超出");
  bad("scan station 248", {"scan", "--stations", "1-248"}, "--stations: 站地址列表: 站地址 248 超出 1 到 247");
  bad("scan a range downwards", {"scan", "--stations", "10-3"}, "--stations: 站地址列表: 范围 10-3 应从小到大");
  bad("scan a word", {"scan", "--stations", "all"}, "--stations: 站地址列表: \"all\" 不是站地址");
  bad("scan an empty list item", {"scan", "--stations", "1,,3"}, "--stations: 站地址列表: 逗号之间缺少站地址");
  bad("scan takes no argument", {"scan", "7"}, "scan takes 0 argument(s), not 1");
  bad("unknown command", {"frobnicate"}, "unknown command frobnicate");
  bad("unknown option", {"--speed", "9600", "dump"}, "unknown option --speed");
  bad("missing value", {"dump", "--port"}, "--port needs a value");
  bad("flag with a value", {"--verbose=1", "dump"}, "--verbose takes no value");
  bad("parity", {"--parity", "mark", "dump"}, "--parity: none, odd or even");
  bad("stop bits 1.5", {"--stop", "1.5", "dump"}, "--stop: 1 or 2");
  bad("station 256", {"--station", "256", "dump"}, "--station: 0 to 255");
  bad("station text", {"--station", "one", "dump"}, "--station: 0 to 255");
  bad("baud 0", {"--baud", "0", "dump"}, "--baud: not a rate");
  // A positive number is not enough: the rate must be in the serial layer's table, so 1 and 56000
  // fail where 921600 passes.
  bad("baud 1", {"--baud", "1", "dump"}, "--baud: not a rate: 1 (the serial layer takes 50, 75, 110,");
  bad("baud 56000", {"--baud", "56000", "dump"}, "--baud: not a rate: 56000 (the serial layer takes 50,");
  bad("rates 1", {"--rates", "1", "--ports", "1", "detect"}, "--rates: not a rate: 1 (the serial layer takes 50,");
  // One bad rate refuses the whole list; 9600 is not kept.
  bad("rates 4000000", {"--rates", "9600,4000000", "detect"}, "--rates: not a rate: 4000000 (");
  // Starts like -inf, but the whole word is no number, so it is taken for an option. This is the
  // other side of the rule for negative values.
  bad("a word after a minus is an option", {"write", "b-value", "-information"}, "unknown option -information");
  bad("unknown option alone", {"--bogus"}, "unknown option --bogus");
  bad("unknown short option in a cluster", {"-vx", "dump"}, "unknown option -x");
  bad("short option without its value", {"dump", "-p"}, "--port needs a value");
  // In a cluster each character is an option: j is accepted, then '=' is looked up as the next one
  // and named in the error.
  bad("short flag with a value", {"-j=1", "dump"}, "unknown option -=");
  bad("channel 3", {"--channel", "3", "read", "enable"}, "--channel: 1 or 2");
  bad("format", {"--format", "kelvin", "read", "temperature"}, "--format: tenths, hundredths, float or whole");
  bad("time-out 0", {"--timeout", "0", "dump"}, "--timeout");
  bad("count 0", {"--count", "0", "watch"}, "--count");
  bad("ports backwards", {"--ports", "8-3", "detect"}, "--ports");
  bad("ports beyond 100", {"--ports", "1-101", "detect"}, "--ports");
  bad("rates", {"--rates", "9600,fast", "detect"}, "--rates");
  bad("guard of three digits", {"--reset-guard", "5A5", "reset-comm"}, "--reset-guard: four hexadecimal digits");
  bad("read without item", {"read"}, "read takes 1 argument(s), not 0");
  bad("write without value", {"write", "b-value"}, "write takes 2 argument(s), not 1");
  bad("dump with an argument", {"dump", "all"}, "dump takes 0 argument(s), not 1");
  bad("unknown item", {"read", "humidity"}, "read: unknown item humidity (one of temperature, resistance, id");
  // id can be read, but write looks among the writable items, so it is as unknown there as a
  // misspelt name.
  bad("read-only item written", {"write", "id", "5"}, "write: unknown item id");
  bad("restart is a command", {"write", "restart", "1"}, "write: unknown item restart");
}

void TestCliOptions::parse() {
  QFETCH(QStringList, args);
  QFETCH(QString, parsed);
  QFETCH(QString, error);
  const CliParse p = ParseCliArguments(args);
  if (error.isEmpty()) {
    QVERIFY2(p.options.has_value(), qPrintable(p.error));
    QCOMPARE(Describe(*p.options), parsed);
  } else {
    // A refusal must leave no options behind, so a caller cannot go on with a half-read command
    // line.
    QVERIFY(!p.options.has_value());
    QVERIFY2(p.error.contains(error), qPrintable(p.error));
  }
}

void TestCliOptions::usageListsEveryItem() {
  // The lists in --help come from the catalogue: every row's quantity is there.
  const QString usage = CliUsage();
  const QStringList expected = {"temperature", "resistance", "id",          "module-temperature",
                                "address",     "baud",       "parity",      "stop-bits",
                                "enable",      "range",      "sensor-type", "b-value",
                                "k-value",     "line-loss",  "error-output"};
  QStringList names;
  for (const CliItem& item : CliItems()) names << item.name;
  // Compares names and order exactly, so a new, renamed or moved item in the catalogue fails until
  // the list above follows.
  QCOMPARE(names, expected);
  // Takes what follows the heading up to the end of that line, so an item that appears elsewhere
  // in the help does not count. A missing heading gives an empty line, and the names are then not
  // found.
  const QString readLine = usage.section("Items that read takes:", 1).section('\n', 0, 0);
  for (const QString& name : expected) QVERIFY2(readLine.contains(name), qPrintable(name));
  const QString writeLine = usage.section("Items that write takes:", 1).section('\n', 0, 0);
  QVERIFY(!writeLine.contains("module-temperature"));
  // Also guards the check above it: on an empty line module-temperature would be absent too, and
  // that check would prove nothing.
  QVERIFY(writeLine.contains("k-value"));
  // Each short option beside its long one.
  for (const char* pair : {"-p, --port", "-b, --baud", "-P, --parity", "-s, --stop", "-a, --station", "-o, --timeout",
                           "-c, --channel", "-j, --json", "-v, --verbose", "-h, --help", "-V, --version"})
    QVERIFY2(usage.contains(QLatin1String(pair)), pair);
}

void TestCliOptions::catalogueOfTheLanguage_data() {
  QTest::addColumn<QString>("lcAll");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("built");  // the built catalogues, else an empty folder
  QTest::addColumn<QStringList>("err");

  // A time-out of 0 is refused while the line is parsed, so RunCli ends with a translated message
  // and needs no port or module.
  const QStringList refusal{"--timeout", "0", "read", "id"};
  const QString english = "tavrin-cli: --timeout: milliseconds, 1 to 600000, not 0";
  const QString chinese = "tavrin-cli: --timeout: 应为 1 到 600000 毫秒, 而不是 0";
  const QString englishHint = "tavrin-cli: tavrin-cli --help lists the commands and options";
  const QString chineseHint = "tavrin-cli: tavrin-cli --help 列出命令和选项";
  QTest::newRow("--lang zh") << "C" << QStringList{"--lang", "zh"} + refusal << true
                             << QStringList{chinese, chineseHint};
  QTest::newRow("a Chinese locale") << "zh_CN.UTF-8" << refusal << true << QStringList{chinese, chineseHint};
  QTest::newRow("--lang en over a Chinese locale")
      << "zh_CN.UTF-8" << QStringList{"--lang", "en"} + refusal << true << QStringList{english, englishHint};
  // A language asked for by --lang but not found is reported first, in English, and the run goes
  // on to its usual messages. The exit code stays the same.
  QTest::newRow("--lang zh, no catalogue")
      << "C" << QStringList{"--lang", "zh"} + refusal << false
      << QStringList{"tavrin-cli: no Chinese translations found; messages stay in English", english, englishHint};
  QTest::newRow("--lang en, no catalogue")
      << "C" << QStringList{"--lang", "en"} + refusal << false
      << QStringList{"tavrin-cli: no English translations found; values stay in Chinese", english, englishHint};
  // Not asked for: nothing to say about it.
  QTest::newRow("a Chinese locale, no catalogue")
      << "zh_CN.UTF-8" << refusal << false << QStringList{english, englishHint};
}

void TestCliOptions::catalogueOfTheLanguage() {
  QFETCH(QString, lcAll);
  QFETCH(QStringList, args);
  QFETCH(bool, built);
  QFETCH(QStringList, err);
  // The environment belongs to the whole process, so a locale left set would reach the rows and
  // tests that follow.
  const QByteArray saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", lcAll.toUtf8());
  QTemporaryDir empty;
  QStringList got;
  // `got` is captured by reference and is declared before `io`, so it outlives the callback that
  // fills it.
  CliIo io;
  io.err = [&got](const QString& line) { got << line; };
  // With an empty folder the search finds nothing even where built catalogues exist, which makes
  // the rows without a catalogue repeatable.
  io.translationDirs = {built ? QStringLiteral(TAVRIN_TRANSLATIONS_DIR) : empty.path()};
  const int rc = RunCli(args, io);
  // Put back before the compares: a failing QCOMPARE returns from the function at once and would
  // leave LC_ALL changed.
  qputenv("LC_ALL", saved);
  QCOMPARE(rc, 1);
  // The full list is compared, so an extra, missing or reordered message fails.
  QCOMPARE(got, err);
}

// Runs on a QCoreApplication, without a display: nothing in these tests draws.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "test_CliOptions.moc"
