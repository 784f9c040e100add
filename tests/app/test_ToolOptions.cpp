// The window program's command line: what it reads, and that --help,
// --version and refused values are answered without a display.

#include "app/start/ToolOptions.h"

#include "TavrinVersion.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Checks the command line at two levels. parse() and styleChosenByUser() call the functions
// directly with a list of arguments, while withoutDisplay() starts the built program as a child
// process and looks at its exit code and both output streams. The _data slots supply the rows, and
// Qt Test runs the slot of the same name once for each. parse() turns the ToolOptions it gets into
// one line of text, so a row can state the expected result as a short string.
class TestToolOptions : public QObject {
  Q_OBJECT
 private slots:
  void parse_data();
  void parse();
  void withoutDisplay_data();
  void withoutDisplay();
  void styleChosenByUser_data();
  void styleChosenByUser();
};

void TestToolOptions::parse_data() {
  QTest::addColumn<QStringList>("arguments");
  // Names follow the order of the checks in parse(), not that of the command line: the language
  // comes near the end and the pins last.
  QTest::addColumn<QString>("read");  // the flags set, the language and the pins, in a fixed order
  QTest::addColumn<int>("errors");
  QTest::addColumn<QStringList>("unknown");

  QTest::newRow("nothing") << QStringList{} << "" << 0 << QStringList{};
  QTest::newRow("flags") << QStringList{"--demo", "--detect"} << "demo detect" << 0 << QStringList{};
  QTest::newRow("help") << QStringList{"-h"} << "help" << 0 << QStringList{};
  // A number of demo modules switches demo on by itself; --demo need not be given.
  QTest::newRow("demo bus") << QStringList{"--demo-modules", "3"} << "demo demo-modules=3" << 0 << QStringList{};
  QTest::newRow("demo bench joined") << QStringList{"--demo-bench=4"} << "demo demo-bench=4" << 0 << QStringList{};
  // The refused number leaves demo set and demoModules at its default of 1, which parse() does not
  // list, so only "demo" and one error remain.
  QTest::newRow("demo bus of 248") << QStringList{"--demo-modules", "248"} << "demo" << 1 << QStringList{};
  // The clash is reported as one error, but both values stay readable in the result.
  QTest::newRow("demo bus and bench") << QStringList{"--demo-modules=2", "--demo-bench=2"}
                                      << "demo demo-modules=2 demo-bench=2" << 1 << QStringList{};
  QTest::newRow("demo bench without value") << QStringList{"--demo-bench"} << "demo" << 1 << QStringList{};
  // Reading goes on after an error, so a later --help is still seen. The refused "fr" counts once,
  // not again as a stray word.
  QTest::newRow("help beside a refused value") << QStringList{"--lang", "fr", "--help"} << "help" << 1 << QStringList{};
  QTest::newRow("version") << QStringList{"--version"} << "version" << 0 << QStringList{};
  QTest::newRow("lang separate") << QStringList{"--lang", "en"} << "lang=en" << 0 << QStringList{};
  QTest::newRow("lang joined, any case") << QStringList{"--lang=ZH"} << "lang=zh" << 0 << QStringList{};
  QTest::newRow("lang unknown") << QStringList{"--lang=fr"} << "" << 1 << QStringList{};
  QTest::newRow("lang without value") << QStringList{"--lang"} << "" << 1 << QStringList{};
  // The word after --lang is used up even when it looks like an option: demo stays unset, and one
  // error covers both words.
  QTest::newRow("lang value not taken as a flag") << QStringList{"--lang", "--demo"} << "" << 1 << QStringList{};
  // In the joined form the first = ends the option's name and the next one parts the number from
  // the path. The pins keep the order given, 2 before 1.
  QTest::newRow("pins in order") << QStringList{"--port", "2=/dev/ttyUSB1", "--port=1=/dev/ttyUSB0", "--demo"}
                                 << "demo pin2=/dev/ttyUSB1 pin1=/dev/ttyUSB0" << 0 << QStringList{};
  QTest::newRow("pin refused") << QStringList{"--port", "x"} << "" << 1 << QStringList{};
  QTest::newRow("live view") << QStringList{"--demo", "--open", "--poll", "1000", "--log", "/tmp/a b.csv", "--trend"}
                             << "demo open trend poll=1000 log=/tmp/a b.csv" << 0 << QStringList{};
  QTest::newRow("poll and log joined") << QStringList{"--poll=2500", "--log=x.csv"} << "poll=2500 log=x.csv" << 0
                                       << QStringList{};
  // One below the limit: 1000 is accepted in the live view row.
  QTest::newRow("poll below a second") << QStringList{"--poll", "999"} << "" << 1 << QStringList{};
  QTest::newRow("poll no number") << QStringList{"--poll", "1s"} << "" << 1 << QStringList{};
  QTest::newRow("poll without value") << QStringList{"--poll"} << "" << 1 << QStringList{};
  QTest::newRow("log without value") << QStringList{"--log"} << "" << 1 << QStringList{};
  QTest::newRow("workspace") << QStringList{"--workspace", "/tmp/w s.json", "--open"}
                             << "open workspace=/tmp/w s.json" << 0 << QStringList{};
  QTest::newRow("workspace without value") << QStringList{"--workspace"} << "" << 1 << QStringList{};
  // Both the option and its value go to unknown, in order and without an error, while --demo after
  // them is still read.
  QTest::newRow("Qt's own options left for Qt")
      << QStringList{"-platform", "offscreen", "--demo"} << "demo" << 0 << QStringList{"-platform", "offscreen"};
  // -reverse takes no value, so --open after it must not be swallowed along with it.
  QTest::newRow("Qt's options joined, doubled dash, flags")
      << QStringList{"--style=Fusion", "-reverse", "--open"} << "open" << 0 << QStringList{"--style=Fusion", "-reverse"};
  // --bogus and stray give one error each, and neither lands in unknown.
  QTest::newRow("an unknown option is refused, not left for Qt")
      << QStringList{"--bogus", "--demo", "stray"} << "demo" << 2 << QStringList{};
}

void TestToolOptions::parse() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, read);
  QFETCH(int, errors);
  QFETCH(QStringList, unknown);

  const ToolOptions o = ParseToolOptions(arguments);
  QStringList seen;
  if (o.help) seen << "help";
  if (o.version) seen << "version";
  if (o.demo) seen << "demo";
  // Numbers are listed only when they differ from their defaults: 1 module, 0 for bench and poll.
  // A row that passes a default explicitly would therefore not see it in the text.
  if (o.demoModules != 1) seen << QStringLiteral("demo-modules=%1").arg(o.demoModules);
  if (o.demoBench != 0) seen << QStringLiteral("demo-bench=%1").arg(o.demoBench);
  if (o.detect) seen << "detect";
  if (o.open) seen << "open";
  if (o.trend) seen << "trend";
  if (o.pollMs != 0) seen << QStringLiteral("poll=%1").arg(o.pollMs);
  if (!o.logFile.isEmpty()) seen << "log=" + o.logFile;
  if (!o.workspace.isEmpty()) seen << "workspace=" + o.workspace;
  if (!o.language.isEmpty()) seen << "lang=" + o.language;
  for (const PortPinArgument& pin : o.pins) seen << QStringLiteral("pin%1=%2").arg(pin.number).arg(pin.path);
  QCOMPARE(seen.join(' '), read);
  // Only the number of errors is compared here; withoutDisplay() checks some of the wording.
  QCOMPARE(o.errors.size(), errors);
  QCOMPARE(o.unknown, unknown);
}

void TestToolOptions::withoutDisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  // In this column and the next, an empty string means that the stream must stay empty, not that
  // it goes unchecked.
  QTest::addColumn<QString>("out");  // start of standard output
  QTest::addColumn<QString>("err");  // part of standard error

  QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tavrin-tool"
                          << "";
  QTest::newRow("-h after other options") << QStringList{"--demo", "-h"} << 0 << "Usage: tavrin-tool"
                                          << "";
  QTest::newRow("--version") << QStringList{"--version"} << 0 << "tavrin-tool " TAVRIN_VERSION "\n"
                             << "";
  QTest::newRow("bad --lang") << QStringList{"--lang", "fr"} << 1 << ""
                              << "--lang takes en or zh";
  QTest::newRow("bad --port") << QStringList{"--port", "0=/dev/ttyUSB0"} << 1 << ""
                              << "Usage: tavrin-tool";
  // The text spans the line break, so the usage must follow directly after the error.
  QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                  << "tavrin-tool: unknown option --bogus\nUsage: tavrin-tool";
}

// The xcb plug-in with no X server to reach aborts any program that makes
// its application object first.
void TestToolOptions::withoutDisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, out);
  QFETCH(QString, err);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // Replaces any platform set for the test run itself. With offscreen inherited, for example, the
  // child could start without a display and the test would prove nothing.
  env.insert("QT_QPA_PLATFORM", "xcb");
  QProcess tool;
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral(TAVRIN_TOOL_PATH), arguments);
  // This also fails when the program could not be started at all, so the message may mean a wrong
  // path as well as a minute gone by.
  QVERIFY2(tool.waitForFinished(60000), "tavrin-tool did not end");
  const QString stdOut = QString::fromLocal8Bit(tool.readAllStandardOutput());
  const QString stdErr = QString::fromLocal8Bit(tool.readAllStandardError());
  // Checked before the exit code, which has a meaning only after a normal exit; an abort in the
  // platform plug-in ends up here.
  QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
  QVERIFY2(tool.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(tool.exitCode()).arg(stdErr)));
  if (out.isEmpty())
    QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
  else
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
  if (err.isEmpty())
    QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
  else
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

void TestToolOptions::styleChosenByUser_data() {
  QTest::addColumn<QStringList>("arguments");
  // Stands for the value of QT_STYLE_OVERRIDE. It is passed in as an argument, so the result does
  // not depend on the environment of the test run.
  QTest::addColumn<QString>("styleOverride");
  QTest::addColumn<bool>("chosen");

  QTest::newRow("nothing") << QStringList{"--demo"} << "" << false;
  QTest::newRow("-style NAME") << QStringList{"-style", "Fusion"} << "" << true;
  QTest::newRow("--style NAME") << QStringList{"--demo", "--style", "fusion"} << "" << true;
  QTest::newRow("-style=NAME") << QStringList{"-style=Fusion"} << "" << true;
  QTest::newRow("--style=NAME") << QStringList{"--style=Fusion", "--open"} << "" << true;
  // As the last word, -style has no name after it, so no style counts as chosen.
  QTest::newRow("-style without a name") << QStringList{"--demo", "-style"} << "" << false;
  QTest::newRow("-style= without a name") << QStringList{"-style="} << "" << false;
  // Ending in -style is not enough; the option has to be the whole word or the part before the =.
  QTest::newRow("a log file named -style") << QStringList{"--log", "x-style"} << "" << false;
  QTest::newRow("QT_STYLE_OVERRIDE") << QStringList{} << "Fusion" << true;
  // The value is a single space, which counts as no name.
  QTest::newRow("QT_STYLE_OVERRIDE empty") << QStringList{} << " " << false;
}

void TestToolOptions::styleChosenByUser() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, styleOverride);
  QFETCH(bool, chosen);
  QCOMPARE(StyleChosenByUser(arguments, styleOverride), chosen);
}

// Runs the tests under QCoreApplication, so they need no display themselves. The moc include is
// there because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestToolOptions)
#include "test_ToolOptions.moc"
