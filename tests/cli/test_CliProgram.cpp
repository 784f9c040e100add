// The tavrin-cli program itself: exit codes, its streams, --demo, Ctrl-C
// ending watch with its CSV file complete, a scan's wait, and any other wait
// at once; rows in order with the frame trace and out while the program still
// waits; output that cannot be written (a full disk, a removed CSV file)
// ends it with exit 1 and leaves whole lines.

#include "../fakes/TcpPeer.h"

#include "TavrinVersion.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#endif

// Starts the built tavrin-cli as a child process and judges it from outside, by its exit code, its
// two streams and the files it leaves. Qt Test runs each _data slot before the slot of the same
// name, which then runs once per row of that table. Tests that need only the finished result go
// through RunProgram; those that send signals, redirect output or watch the timing drive a
// QProcess themselves. The slots share no members, so they can run in any order or alone. What
// needs a pseudo-terminal, a POSIX signal or a device file is left out or skipped on Windows.
class TestCliProgram : public QObject {
  Q_OBJECT

 private slots:
  void exitCodes_data();
  void exitCodes();
  void languageFollowsTheLocale_data();
  void languageFollowsTheLocale();
  void ownMessagesFollowTheLanguage_data();
  void ownMessagesFollowTheLanguage();
  void machineOutputInEveryLanguage_data();
  void machineOutputInEveryLanguage();
  void everyOwnTextTranslated();
  void interruptEndsWatch();
  void interruptEndsAWait_data();
  void interruptEndsAWait();
  void interruptEndsScan();
  void outputLost_data();
  void outputLost();
  void csvFileGone_data();
  void csvFileGone();
  void rowsKeepTheirPlaceAndPace();
  void fileThatNeverEnds_data();
  void fileThatNeverEnds();
};

namespace {

// What one finished run left behind; both streams are decoded as UTF-8, whatever locale the child
// was given.
struct Result {
  // -1 stands for a run without an exit code of its own: not started, killed after the time limit,
  // or crashed. No table expects it, so such a run fails the comparison of exit codes.
  int exit = -1;
  QString out, err;
};

// `locale`: LC_ALL, LC_MESSAGES and LANG as "NAME=value" words; the rest of
// the caller's locale is taken away, so that the test sees only these.
Result RunProgram(const QStringList& args, const QStringList& locale = {"LANG=C"}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // LANGUAGE goes too, although no test sets it: left in place, a developer's own setting could
  // still reach the child.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) env.remove(QString::fromLatin1(name));
  // Splits at the first equals sign only: "LANG=zh_CN.UTF-8" becomes LANG and zh_CN.UTF-8. An
  // empty list leaves the child with none of the four variables.
  for (const QString& word : locale) env.insert(word.section('=', 0, 0), word.section('=', 1));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TAVRIN_CLI_PATH), args);
  // False after ten seconds, and also when the program could not be started. The kill and the
  // second wait make sure that no child outlives the test.
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  // After a crash exitCode() means nothing, so it is replaced by -1.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// The parts of stdout and stderr are looked for with contains(), which holds for an empty part: a
// row that leaves one empty does not check that stream at all.
void TestCliProgram::exitCodes_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  QTest::addColumn<QString>("out");  // a part of stdout
  QTest::addColumn<QString>("err");  // a part of stderr

  QTest::newRow("help") << QStringList{"--help"} << 0 << "Items that read takes:  temperature, resistance"
                        << "";
  QTest::newRow("usage") << QStringList{"frobnicate"} << 1 << ""
                         << "tavrin-cli --help lists the commands";
  QTest::newRow("rate of 1 bit/s") << QStringList{"--rates", "1", "--ports", "1", "detect"} << 1 << ""
                                   << "--rates: not a rate: 1 (the serial layer takes 50, 75,";
  // Exit 4 is for a port that cannot be opened; the code and the reason are both checked, as
  // /dev/null below gives the same code for a different reason.
  QTest::newRow("no port") << QStringList{"--port", "/dev/tavrin-none", "read", "id"} << 4 << ""
                           << "tavrin-cli: cannot open /dev/tavrin-none: no such device";
  // The expected text runs over the line break, which pins the hint about --help to the line right
  // after the error.
  QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                  << "tavrin-cli: unknown option --bogus\ntavrin-cli: tavrin-cli --help lists";
  QTest::newRow("-V") << QStringList{"-V"} << 0 << "tavrin-cli " TAVRIN_VERSION "\n"
                      << "";
  QTest::newRow("--version in --help") << QStringList{"-h"} << 0 << "  -V, --version"
                                       << "";
#ifndef _WIN32
  // /dev/null can be opened, so this row reaches a later check than the missing device above: the
  // path exists but is no terminal.
  QTest::newRow("no serial device") << QStringList{"--port", "/dev/null", "read", "id"} << 4 << ""
                                    << "tavrin-cli: cannot open /dev/null: not a serial device";
#endif
#ifndef _WIN32
  QTest::newRow("demo read") << QStringList{"--demo", "read", "temperature", "--channel", "1"} << 0 << "25\n"
                             << "";
  // The frame is a Modbus RTU request: station 01, function 03 (read holding registers), first
  // register 0021, count 0001, then the two check bytes. The trace goes to stderr, so stdout still
  // carries the bare value.
  QTest::newRow("demo trace") << QStringList{"--demo", "-v", "read", "id"} << 0 << "19229\n"
                              << "ms TX 01 03 00 21 00 01 D4 00";
  // The modules have different IDs, so the number shows who answered: 35207 from station 3, but
  // 19229 for the row with station 0.
  QTest::newRow("demo bus, station 3") << QStringList{"--demo-modules", "3", "--station", "3", "read", "id"} << 0
                                       << "35207\n"
                                       << "";
  QTest::newRow("demo bus, station 0") << QStringList{"--demo-modules", "3", "--station", "0", "read", "id"} << 0
                                       << "19229\n"
                                       << "";
  QTest::newRow("demo bus, CH1 of station 2")
      << QStringList{"--demo-modules", "3", "--station", "2", "read", "temperature", "--channel", "1"} << 0 << "25.2\n"
      << "";
  QTest::newRow("demo bench") << QStringList{"--demo-bench", "3", "read", "id"} << 0 << "19229\n"
                              << "";
  QTest::newRow("live demo, CH2") << QStringList{"--demo-live", "read", "temperature", "--channel", "2"} << 0
                                  << "21.8\n"
                                  << "";
  // Exit 2 is for silence. The short time-out keeps the row quick, since the program has to wait
  // it out.
  QTest::newRow("demo wrong station") << QStringList{"--demo", "--station", "3", "--timeout", "100", "read", "id"} << 2
                                      << ""
                                      << "tavrin-cli: no answer from station 3";
  // Exit 3 is for a reply that is an exception: function 06 writes a single register, and the
  // module turns the address down with code 03.
  QTest::newRow("demo exception") << QStringList{"--demo", "--lang", "zh", "write", "address", "0"} << 3 << ""
                                  << "tavrin-cli: 异常响应: 功能码 06, 异常码 03 (非法数据值)";
  // Exit 1, not 3: 1e6 is a number but lies outside -32768 to 32767, and the program's own message
  // refuses it instead of an exception from the module.
  QTest::newRow("demo refusal") << QStringList{"--demo", "--lang", "zh", "write", "b-value", "1e6", "--channel", "1"}
                                << 1 << ""
                                << "tavrin-cli: 传感器B值设置: 请输入";
  // The languages: values shown in the chosen one, taken in either.
  QTest::newRow("zh list value") << QStringList{"--demo", "--lang", "zh", "read", "sensor-type", "--channel", "2"} << 0
                                 << "NTC负温系数\n"
                                 << "";
  QTest::newRow("en list value") << QStringList{"--demo", "--lang", "en", "read", "sensor-type", "--channel", "2"} << 0
                                 << "NTC\n"
                                 << "";
  QTest::newRow("en enable") << QStringList{"--demo", "--lang", "en", "read", "enable", "--channel", "1"} << 0 << "On\n"
                             << "";
  // A list value is taken in either language whatever --lang says, so a script written for one
  // keeps working under the other; the next row is the reverse.
  QTest::newRow("en takes Chinese") << QStringList{"--demo", "--lang", "en",        "write",
                                                   "enable", "使能",   "--channel", "1"}
                                    << 0 << ""
                                    << "";
  QTest::newRow("zh takes English") << QStringList{"--demo",      "--lang", "zh",        "write",
                                                   "sensor-type", "ntc",    "--channel", "1"}
                                    << 0 << ""
                                    << "";
  QTest::newRow("en refusal") << QStringList{"--demo", "--lang", "en", "write", "b-value", "1e6", "--channel", "1"} << 1
                              << ""
                              << "Sensor B value: enter a number from -32768 to 32767";
  QTest::newRow("en exception") << QStringList{"--demo", "--lang", "en", "write", "address", "0"} << 3 << ""
                                << "exception code 03 (illegal data value)";
  QTest::newRow("en unsupported rate") << QStringList{"--demo", "--lang", "en", "write", "baud", "43000"} << 1 << ""
                                       << "the PC side does not support 43000";
#endif
  QTest::newRow("unknown language") << QStringList{"--lang", "fr", "read", "id"} << 1 << ""
                                    << "--lang: en or zh, not fr";
}

void TestCliProgram::exitCodes() {
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  QFETCH(QString, out);
  QFETCH(QString, err);
  // No locale is passed, so the child gets LANG=C and answers in English unless the row has --lang
  // zh.
  const Result r = RunProgram(args);
  QCOMPARE(r.exit, exit);
  QVERIFY2(r.out.contains(out), qPrintable(r.out));
  QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestCliProgram::languageFollowsTheLocale_data() {
  QTest::addColumn<QStringList>("locale");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("out");  // a part of stdout
  QTest::addColumn<QString>("err");  // a part of stderr

  // Too large for the upper bound 32767, so the run ends with a message on stderr; the sensor
  // arguments below succeed and show the language on stdout. Between them the table covers both
  // streams.
  const QStringList refusal{"--demo", "write", "b-value", "99999", "--channel", "1"};
  const QStringList sensor{"--demo", "read", "sensor-type", "--channel", "2"};
  const char* english = "tavrin-cli: Sensor B value: enter a number from -32768 to 32767";
  const char* chinese = "tavrin-cli: 传感器B值设置: 请输入";
  QTest::newRow("LANG=C") << QStringList{"LANG=C"} << refusal << "" << english;
  QTest::newRow("LANG=zh_CN.UTF-8") << QStringList{"LANG=zh_CN.UTF-8"} << refusal << "" << chinese;
  QTest::newRow("no locale at all") << QStringList{} << refusal << "" << english;
  QTest::newRow("en_US") << QStringList{"LANG=en_US.UTF-8"} << sensor << "NTC\n"
                         << "";
  // A Chinese locale of another region gets the same list text as --lang zh.
  QTest::newRow("zh_TW") << QStringList{"LANG=zh_TW.UTF-8"} << sensor << "NTC负温系数\n"
                         << "";
  QTest::newRow("--lang en wins over a Chinese locale")
      << QStringList{"LANG=zh_CN.UTF-8"} << QStringList{"--lang", "en"} + refusal << "" << english;
  QTest::newRow("--lang zh wins over LANG=C")
      << QStringList{"LANG=C"} << QStringList{"--lang", "zh"} + refusal << "" << chinese;
  // This row and the two after it pin the POSIX order: LC_ALL before LC_MESSAGES before LANG. In
  // each, the variable that must lose names the other language, so a wrong order changes the text.
  QTest::newRow("LC_ALL wins over LANG") << QStringList{"LC_ALL=zh_CN.UTF-8", "LANG=en_GB.UTF-8"} << refusal << ""
                                         << chinese;
  QTest::newRow("LC_MESSAGES wins over LANG")
      << QStringList{"LC_MESSAGES=C", "LANG=zh_CN.UTF-8"} << refusal << "" << english;
  // C with an encoding behind it still counts as C and gives English.
  QTest::newRow("LC_ALL wins over LC_MESSAGES")
      << QStringList{"LC_ALL=C.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"} << refusal << "" << english;
}

void TestCliProgram::languageFollowsTheLocale() {
#ifdef _WIN32
  QSKIP("the demo module needs a pseudo-terminal");
#endif
  QFETCH(QStringList, locale);
  QFETCH(QStringList, args);
  QFETCH(QString, out);
  QFETCH(QString, err);
  const Result r = RunProgram(args, locale);
  // The table has no exit column: a row that expects an error text must end with 1, the others
  // with 0. A row for a failure with another code would need a column of its own.
  QCOMPARE(r.exit, err.isEmpty() ? 0 : 1);
  QVERIFY2(r.out.contains(out), qPrintable(r.out));
  QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestCliProgram::ownMessagesFollowTheLanguage_data() {
  QTest::addColumn<QStringList>("locale");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  QTest::addColumn<QString>("out");  // the start of stdout
  QTest::addColumn<QString>("err");  // all of stderr; <PTY> stands for the demo's device

  // One situation with its arguments and exit code, which hold for both languages, and the texts
  // expected in each.
  struct Text {
    const char* name;
    QStringList args;
    int exit;
    const char* englishOut;
    const char* chineseOut;
    const char* englishErr;
    const char* chineseErr;
  };
  const std::vector<Text> texts = {
      {"usage error",
       {"--bogus"},
       1,
       "",
       "",
       "tavrin-cli: unknown option --bogus\ntavrin-cli: tavrin-cli --help lists the commands and options\n",
       "tavrin-cli: 未知选项 --bogus\ntavrin-cli: tavrin-cli --help 列出命令和选项\n"},
      {"no answer",
       {"--demo", "--station", "3", "--timeout", "100", "read", "id"},
       2,
       "",
       "",
       "tavrin-cli: no answer from station 3 on <PTY> at 9600 8N1 (time-out 100 ms)\n",
       "tavrin-cli: <PTY> 上的站 3 在 9600 8N1 下无应答 (超时 100 毫秒)\n"},
      {"refused list value",
       {"--demo", "write", "parity", "mark"},
       1,
       "",
       "",
       "tavrin-cli: parity: \"mark\" is none of NONE, ODD, EVEN\n",
       "tavrin-cli: parity: \"mark\" 不是 NONE, ODD, EVEN 之一\n"},
      {"refused option value",
       {"--timeout", "0", "read", "id"},
       1,
       "",
       "",
       "tavrin-cli: --timeout: milliseconds, 1 to 600000, not 0\n"
       "tavrin-cli: tavrin-cli --help lists the commands and options\n",
       "tavrin-cli: --timeout: 应为 1 到 600000 毫秒, 而不是 0\ntavrin-cli: tavrin-cli --help 列出命令和选项\n"},
      {"--help",
       {"--help"},
       0,
       "usage: tavrin-cli [options] COMMAND [args]\n\nCommands:\n",
       "用法: tavrin-cli [选项] 命令 [参数]\n\n命令:\n",
       "",
       ""},
  };
  // One way to choose the language, and whether it should lead to Chinese.
  struct Choice {
    const char* name;
    QStringList locale;
    QStringList before, after;  // around the text's arguments
    bool chinese;
  };
  // Wherever --lang appears here, the locale asks for the other language, so the option cannot
  // seem to work just because the locale agrees with it.
  const std::vector<Choice> choices = {
      {"LANG=C", {"LANG=C"}, {}, {}, false},
      {"LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {}, {}, true},
      {"--lang en over LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {"--lang", "en"}, {}, false},
      {"--lang zh over LANG=C", {"LANG=C"}, {"--lang", "zh"}, {}, true},
      {"--lang=en over LC_ALL=zh_CN.UTF-8", {"LC_ALL=zh_CN.UTF-8", "LANG=C"}, {"--lang=en"}, {}, false},
      // Last, behind what the parser refuses.
      {"--lang zh at the end over LC_MESSAGES=C", {"LC_MESSAGES=C"}, {}, {"--lang", "zh"}, true},
  };
  // Every text is tried with every choice: 5 texts by 6 choices make 30 rows.
  for (const Text& t : texts) {
    for (const Choice& c : choices) {
      // For the last choice and the usage error this gives "--bogus --lang zh". The error must
      // still come out in Chinese, so the language has to be found even behind an option that is
      // refused.
      const QStringList args = c.before + t.args + c.after;
      QTest::addRow("%s, %s", t.name, c.name)
          << c.locale << args << t.exit << QString::fromUtf8(c.chinese ? t.chineseOut : t.englishOut)
          << QString::fromUtf8(c.chinese ? t.chineseErr : t.englishErr);
    }
  }
}

void TestCliProgram::ownMessagesFollowTheLanguage() {
#ifdef _WIN32
  QSKIP("the demo module needs a pseudo-terminal");
#endif
  QFETCH(QStringList, locale);
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  QFETCH(QString, out);
  QFETCH(QString, err);
  const Result r = RunProgram(args, locale);
  QCOMPARE(r.exit, exit);
  // Only the start is compared, because the help text goes on after it. Where nothing is expected,
  // left(0) is empty and the line checks nothing.
  QCOMPARE(r.out.left(out.size()), out);
  // Turns the expected text into a pattern: it is cut at the device marks, each piece is escaped
  // so that the brackets in "(time-out 100 ms)" stay plain characters, and the pieces are joined
  // with a pattern for a device path. "on <PTY> at" then matches "on /dev/pts/5 at".
  QStringList parts = err.split(QStringLiteral("<PTY>"));
  for (QString& part : parts) part = QRegularExpression::escape(part);
  // \A and \z tie the pattern to the whole of stderr, so an extra line or a missing line end fails
  // too; $ would let a further line end pass.
  const QRegularExpression whole(QStringLiteral("\\A") + parts.join(QStringLiteral("/dev/\\S+")) +
                                 QStringLiteral("\\z"));
  QVERIFY2(whole.match(r.err).hasMatch(), qPrintable(r.err));
}

void TestCliProgram::machineOutputInEveryLanguage_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  // Station 1 answers and station 3 does not: the exit code is 2, yet there must be JSON on stdout
  // to compare.
  QTest::addRow("read --json, a station silent")
      << QStringList{"--demo", "--station", "1,3", "--timeout", "100", "--json", "read", "id"} << 2;
  QTest::addRow("scan lines") << QStringList{"--demo", "scan", "--stations", "1-2"} << 0;
  QTest::addRow("regs --json") << QStringList{"--demo", "--json", "regs", "read", "0x21", "2"} << 0;
  QTest::addRow("watch's columns and status") << QStringList{"--demo", "watch", "--count", "1"} << 0;
  QTest::addRow("detect") << QStringList{"--demo", "--rates", "9600", "detect"} << 0;
}

// What scripts read is the same whatever language the messages are in.
void TestCliProgram::machineOutputInEveryLanguage() {
#ifdef _WIN32
  QSKIP("the demo module needs a pseudo-terminal");
#endif
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  // The parts that differ from run to run: times, and the demo's device.
  const auto fixed = [](QString text) {
    // MultilineOption lets ^ match at every line, so the time that starts a row of watch is masked
    // in each row and not just in the first. The mask takes the tab behind it as well.
    static const QRegularExpression kVarying(QStringLiteral("time=[0-9.]+ms|^[0-9T:.+-]+\\t|/dev/\\S+|port=COM[0-9]+"),
                                             QRegularExpression::MultilineOption);
    return text.replace(kVarying, QStringLiteral("*"));
  };
  const Result english = RunProgram(args, {"LANG=C"});
  const Result chinese = RunProgram(args, {"LANG=zh_CN.UTF-8"});
  QCOMPARE(english.exit, exit);
  QCOMPARE(chinese.exit, exit);
  // Two empty outputs would be equal and prove nothing.
  QVERIFY2(!english.out.isEmpty(), qPrintable(english.err));
  QCOMPARE(fixed(chinese.out), fixed(english.out));
}

// The command line's own texts are English in the sources; every one has its
// Chinese, with the same placeholders and the same blanks at its ends.
void TestCliProgram::everyOwnTextTranslated() {
  // The translation file is read as it stands in the sources. In each message the source element
  // comes before its translation, so the loop keeps the last source and checks the next
  // translation against it.
  QFile f(QStringLiteral(TAVRIN_CLI_TS));
  QVERIFY(f.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&f);
  static const QRegularExpression kArg(QStringLiteral("%\\d"));
  // CJK ideographs. A translation without one is most likely the English text copied over.
  static const QRegularExpression kHan(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
  // The list is sorted because Chinese may need another word order: "%1 on %2" and "%2 上的 %1" both
  // give %1, %2. A mark that is dropped, doubled or misnumbered still shows.
  const auto placeholders = [](const QString& text) {
    QStringList out;
    for (auto it = kArg.globalMatch(text); it.hasNext();) out << it.next().captured();
    out.sort();
    return out;
  };
  // Keeps just the blanks at both ends, with a bar between them: two spaces, a word and a line end
  // give "  |" and the line end. Lost blanks would spoil columns and line breaks where texts are
  // put together.
  const auto edges = [](const QString& text) {
    const qsizetype lead = text.size() - QString(text).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
    const qsizetype trail = text.size() - QString(text).remove(QRegularExpression(QStringLiteral("\\s+$"))).size();
    return text.left(lead) + QLatin1Char('|') + text.right(trail);
  };
  int messages = 0;
  QString source;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      const QString type = xml.attributes().value(QLatin1String("type")).toString();
      const QString translation = xml.readElementText();
      // A named copy, because the failure messages below take a bare pointer into it.
      const QByteArray where = source.toUtf8();
      QVERIFY2(type.isEmpty(), where.constData());  // neither unfinished nor vanished
      QVERIFY2(translation.contains(kHan), where.constData());
      QCOMPARE(placeholders(translation), placeholders(source));
      QCOMPARE(edges(translation), edges(source));
      ++messages;
    }
  }
  // atEnd() is also true after a parse error, so a damaged file would otherwise pass with only its
  // first part checked.
  QVERIFY(!xml.hasError());
  // A file with no messages in it would pass every check in the loop without running one.
  QVERIFY(messages > 0);
}

void TestCliProgram::interruptEndsWatch() {
#ifdef _WIN32
  QSKIP("SIGINT is sent to a process on POSIX systems only");
#else
  QTemporaryDir dir;
  const QString csv = dir.filePath("watch.csv");
  QProcess p;
  p.start(QStringLiteral(TAVRIN_CLI_PATH), {"--demo", "watch", "--interval", "50", "--csv", csv});
  QVERIFY(p.waitForStarted());
  QByteArray out;
  // The header and two rows, then Ctrl-C.
  while (out.count('\n') < 3 && p.waitForReadyRead(3000)) out += p.readAllStandardOutput();
  // If the rows never came, the test stops here and the signal is not blamed for it.
  QCOMPARE(out.count('\n') >= 3, true);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  QVERIFY(p.waitForFinished(3000));
  // A normal exit shows that the program handled the signal and left by itself; killed by it, it
  // would report CrashExit.
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  // The shell's convention, 128 plus the signal number: 128 + 2 for SIGINT.
  QCOMPARE(p.exitCode(), 130);
  // Rows printed between the last read and the end have to be counted too, or the comparison with
  // the file would come out short.
  out += p.readAllStandardOutput();

  QFile f(csv);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  QVERIFY(text.startsWith(QString::fromUtf8("time,CH1 temperature (°C),").toUtf8()));
  QVERIFY(text.endsWith('\n'));
  // Every row the program printed is in the file, each whole.
  QCOMPARE(text.count('\n'), out.count('\n'));
  // trimmed() takes off the last line end; without it split() would give an empty last line with
  // no comma in it.
  for (const QByteArray& line : text.trimmed().split('\n')) QCOMPARE(line.count(','), 5);  // six columns, status last
#endif
}

void TestCliProgram::interruptEndsAWait_data() {
  QTest::addColumn<QStringList>("args");  // after --port PTY -v
  QTest::addColumn<int>("signal");
  QTest::addColumn<int>("exit");

  // With 100 retries of 30 s each, giving up just the current attempt would not be enough: the
  // signal has to end the retries as well.
  QTest::newRow("read, SIGINT") << QStringList{"--timeout", "30000", "--retries", "100", "read", "id"} << SIGINT << 130;
  // 128 + 15 for SIGTERM, so a caller can tell the two signals apart.
  QTest::newRow("read, SIGTERM") << QStringList{"--timeout", "30000", "read", "id"} << SIGTERM << 143;
  // The 8 bytes of the request, 10 bits each at 8N1, stand for 80 / 50 = 1.6 s of line time here,
  // against about 8 ms at 9600.
  QTest::newRow("read at 50 bit/s") << QStringList{"--baud", "50", "--timeout", "30000", "read", "id"} << SIGINT << 130;
  QTest::newRow("detect") << QStringList{"--timeout", "30000", "--rates", "50,9600", "detect"} << SIGINT << 130;
  QTest::newRow("watch") << QStringList{"--timeout", "30000", "--interval", "60000", "watch"} << SIGINT << 130;
}

// On a line where nobody answers, a signal ends the command long before its
// time-out, whatever it was waiting for.
void TestCliProgram::interruptEndsAWait() {
#ifdef _WIN32
  QSKIP("SIGINT is sent to a process on POSIX systems only");
#else
  QFETCH(QStringList, args);
  QFETCH(int, signal);
  QFETCH(int, exit);
  int master = -1, slave = -1;
  char name[256] = {};
  // The test holds both ends open and never writes to the master, so the program finds a working
  // line on which no reply comes.
  QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
  QProcess p;
  // waitForReadyRead() watches the current read channel only, and the trace that the loop waits
  // for is on stderr.
  p.setReadChannel(QProcess::StandardError);
  p.start(QStringLiteral(TAVRIN_CLI_PATH), QStringList{"--port", QString::fromLocal8Bit(name), "-v"} + args);
  QVERIFY(p.waitForStarted());
  // The request is out: the program waits for its reply.
  QByteArray err;
  while (!err.contains(" TX ") && p.waitForReadyRead(10000)) err += p.readAllStandardError();
  // Nothing is verified yet: a failed QVERIFY returns at once and would leave the child running
  // and the pseudo-terminal open. What was seen is kept and checked after the clean-up.
  if (err.contains(" TX ")) ::kill(static_cast<pid_t>(p.processId()), signal);
  // Far less than the 30 s it would otherwise wait.
  const bool ended = p.waitForFinished(5000);
  // A program that ignored the signal is ended here, so that the wait after it does not take long.
  if (!ended) p.kill();
  p.waitForFinished();
  ::close(master);
  ::close(slave);
  QVERIFY2(err.contains(" TX "), err.constData());
  QVERIFY(ended);
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), exit);
  err += p.readAllStandardError();
  // An interrupted wait must not be reported as a station's silence, which is a different result
  // with exit code 2.
  QVERIFY2(!err.contains("no answer"), err.constData());
#endif
}

void TestCliProgram::interruptEndsScan() {
#ifdef _WIN32
  QSKIP("SIGINT is sent to a process on POSIX systems only");
#else
  // A peer on the network that accepts requests and stays silent, so the scan hangs on its first
  // station.
  TcpPeer silent({"--quirk", "silent"});
  QVERIFY2(silent.ok(), qPrintable(silent.error()));
  QProcess p;
  p.setReadChannel(QProcess::StandardError);
  // Ten minutes per station: the signal alone can end it within the bound below.
  p.start(QStringLiteral(TAVRIN_CLI_PATH), {"--port", silent.Url(false), "--timeout", "600000", "-v", "scan"});
  QVERIFY(p.waitForStarted());
  QByteArray err;
  while (!err.contains(" TX 01 03 00 21 00 01") && p.waitForReadyRead(10000)) err += p.readAllStandardError();
  // The request to station 1 is out, so the signal arrives during the wait for its reply and not
  // during start-up.
  QVERIFY2(err.contains(" TX 01 03 00 21 00 01"), err.constData());
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  QVERIFY(p.waitForFinished(10000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 130);
  err += p.readAllStandardError();
  QVERIFY2(err.contains("scan interrupted"), err.constData());
  QVERIFY(!err.contains("TX 02 03"));  // no station after the interrupt
  // No station answered, and the note about the interrupt belongs on stderr: a script reading
  // stdout must not take it for a result.
  QVERIFY(p.readAllStandardOutput().isEmpty());
#endif
}

#ifndef _WIN32
namespace {

// A disk that fills up: files the program writes end at `bytes`.
std::function<void()> FileSizeLimit(rlim_t bytes) {
  // The function runs in the child, after the fork and before the program is loaded. The limit and
  // the ignored signal survive the loading and leave the test's own process alone. The size is
  // captured by value because the call comes after FileSizeLimit has returned.
  return [bytes] {
    ::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
    // Both the soft and the hard limit. A write that crosses it is cut short at that byte, and the
    // next one fails.
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

}  // namespace
#endif

void TestCliProgram::outputLost_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("out");  // where stdout goes: /dev/full, or a file of the temporary folder
  QTest::addColumn<QString>("csv");  // --csv into the temporary folder; empty: none
  QTest::addColumn<int>("limit");    // a file size limit; 0: none
  QTest::addColumn<QString>("err");

  // The reason is taken from the system at run time, as its wording differs between platforms.
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
  // Enough to pass the limit of 300 bytes for certain: a row has five separators and a line end,
  // so 50 rows come to 50 × 6 = 300 bytes before a single value or the header is counted.
  const QStringList watch{"--demo", "watch", "--interval", "20", "--count", "50"};
  // /dev/full can be opened, but every write to it fails for want of space.
  QTest::newRow("dump --json") << QStringList{"--demo", "--json", "dump"} << "/dev/full"
                               << "" << 0 << "tavrin-cli: standard output: " + full;
  QTest::newRow("read") << QStringList{"--demo", "read", "id"} << "/dev/full"
                        << "" << 0 << "tavrin-cli: standard output: " + full;
  QTest::newRow("--version") << QStringList{"--version"} << "/dev/full"
                             << "" << 0 << "tavrin-cli: standard output: " + full;
  QTest::newRow("watch into a filling file") << watch << "out.txt"
                                             << "" << 300 << "tavrin-cli: standard output: " + tooLarge;
  // The size limit acts on regular files only; with stdout on /dev/null, the CSV file alone runs
  // into it.
  QTest::newRow("watch's CSV on a filling disk") << watch << "/dev/null"
                                                 << "watch.csv" << 300 << "watch.csv: " + tooLarge;
}

// Nothing lost without a word: exit 1 with the system's reason, and the file
// written ends in a whole line.
void TestCliProgram::outputLost() {
#ifdef _WIN32
  QSKIP("/dev/full and file size limits are POSIX");
#else
  QFETCH(QStringList, args);
  QFETCH(QString, out);
  QFETCH(QString, csv);
  QFETCH(int, limit);
  QFETCH(QString, err);
  QTemporaryDir dir;
  // A path from the root is a device and is used as it is; a bare name is a file in the temporary
  // folder.
  const QString outPath = out.startsWith('/') ? out : dir.filePath(out);
  if (!csv.isEmpty()) args << "--csv" << dir.filePath(csv);
  QProcess p;
  p.setStandardOutputFile(outPath);
  if (limit > 0) p.setChildProcessModifier(FileSizeLimit(rlim_t(limit)));
  p.start(QStringLiteral(TAVRIN_CLI_PATH), args);
  QVERIFY(p.waitForFinished(20000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  const QString stderrText = QString::fromUtf8(p.readAllStandardError());
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
  // The file to look into afterwards: the CSV file if there is one, else the file behind stdout. A
  // device leaves nothing to read, and the test ends after the exit code and the message.
  const QString written = !csv.isEmpty() ? dir.filePath(csv) : out.startsWith('/') ? QString() : outPath;
  if (written.isEmpty()) return;
  const QByteArray text = ReadFile(written);
  QVERIFY2(text.count('\n') >= 2, text.constData());  // the header and a row at least went out
  // The limit falls at byte 300, wherever in a row that is, so this holds only if the program does
  // not leave a torn row behind.
  QVERIFY2(text.endsWith('\n'), text.constData());
  // The same six columns in both forms: tabs on stdout, commas in the CSV file.
  const char separator = csv.isEmpty() ? '\t' : ',';
  for (const QByteArray& line : text.trimmed().split('\n')) QCOMPARE(line.count(separator), 5);
#endif
}

void TestCliProgram::csvFileGone_data() {
  QTest::addColumn<bool>("replaced");
  QTest::newRow("removed") << false;
  QTest::newRow("replaced") << true;
}

void TestCliProgram::csvFileGone() {
#ifdef _WIN32
  QSKIP("compares device and inode");
#else
  QFETCH(bool, replaced);
  QTemporaryDir dir;
  const QString csv = dir.filePath("watch.csv");
  QProcess p;
  // There is no --count, so the program has no reason to end except the loss of its file.
  p.start(QStringLiteral(TAVRIN_CLI_PATH), {"--demo", "watch", "--interval", "50", "--csv", csv});
  QVERIFY(p.waitForStarted());
  QByteArray out;
  while (out.count('\n') < 3 && p.waitForReadyRead(3000)) out += p.readAllStandardOutput();
  // The file must be in use before it is taken away; otherwise the test would check how it is
  // opened instead.
  QVERIFY(out.count('\n') >= 3);
  if (replaced) {
    QFile other(dir.filePath("other.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's\n");
    other.close();
    // The rename puts the other file in place in one step, so the path exists throughout. The
    // program's open file still takes writes without an error, and only comparing device and inode
    // shows that the path now names something else.
    QCOMPARE(::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(csv).constData()), 0);
  } else {
    // On POSIX a removed file stays writable for whoever has it open, so no write fails and the
    // program has to look at the path itself.
    QVERIFY(QFile::remove(csv));
  }
  QVERIFY(p.waitForFinished(5000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  const QString reason = replaced ? "the file was replaced by another" : "the file was removed";
  QVERIFY2(err.contains(csv + ": " + reason), qPrintable(err));
  // The file that took the place must be left as it was, without a row added to it.
  if (replaced) QCOMPARE(ReadFile(csv), QByteArray("someone else's\n"));
#endif
}

// Rows into a pipe are written in batches: each still comes after its own
// frames and before the next request's in a stream shared with stderr, and
// a row is out while the program waits for the next one.
void TestCliProgram::rowsKeepTheirPlaceAndPace() {
  QProcess merged;
  // Both streams share one pipe, so the lines arrive in the order in which the program wrote them;
  // two pipes would lose that order.
  merged.setProcessChannelMode(QProcess::MergedChannels);
  merged.start(QStringLiteral(TAVRIN_CLI_PATH), {"--demo-modules", "3", "-v", "-a", "1-3", "read", "id"});
  QVERIFY(merged.waitForFinished(20000));
  QCOMPARE(merged.exitCode(), 0);
  const QStringList lines = QString::fromUtf8(merged.readAll()).split('\n', Qt::SkipEmptyParts);
  QStringList kinds;  // TX, RX, station N, or the ID
  // Each line is reduced to its kind, because times and frame bytes do not matter here; the
  // program's own notices are dropped.
  for (const QString& line : lines) {
    if (line.contains(" TX "))
      kinds << "TX";
    else if (line.contains(" RX "))
      kinds << "RX";
    else if (line.startsWith("station "))
      kinds << line;
    else if (!line.startsWith("tavrin-cli:"))
      kinds << "id";
  }
  // Rows held back until the end would give TX,RX three times over and then the stations, while
  // rows written too early would come before their RX.
  QCOMPARE(kinds.join(','), QStringLiteral("TX,RX,station 1,id,TX,RX,station 2,id,TX,RX,station 3,id"));

  QProcess slow;
  slow.start(QStringLiteral(TAVRIN_CLI_PATH), {"--demo", "watch", "--interval", "4000", "--count", "2"});
  QVERIFY(slow.waitForStarted());
  QByteArray out;
  while (out.count('\n') < 2 && slow.waitForReadyRead(3000)) out += slow.readAllStandardOutput();
  // The header and the first row, seconds before the second round is due.
  QCOMPARE(out.count('\n'), 2);
  // Still running, so the row came out during the wait and was not just flushed at the exit.
  QCOMPARE(slow.state(), QProcess::Running);
  QVERIFY(slow.waitForFinished(10000));
  QCOMPARE(slow.exitCode(), 0);
  // The header and two rows: the batches neither lose nor repeat a line.
  QCOMPARE((out + slow.readAllStandardOutput()).count('\n'), 3);
}

// For the last row the kind is not a name but the text written into the file.
void TestCliProgram::fileThatNeverEnds_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("err");  // after the file's name
  for (const char* command : {"apply", "commission"}) {
    QTest::addRow("%s of /dev/zero behind a link", command) << command << "zero" << ": not a regular file";
    QTest::addRow("%s of a FIFO", command) << command << "fifo" << ": not a regular file";
  }
  QTest::newRow("apply of a bus file of no module") << "apply" << "[]" << ": the bus file holds no module";
}

// Each ends at once with exit 1 and names the file: nothing is read from a
// FIFO or a device, and an empty list is no file to apply.
void TestCliProgram::fileThatNeverEnds() {
#ifdef _WIN32
  QSKIP("FIFOs and /dev/zero are POSIX");
#else
  QFETCH(QString, command);
  QFETCH(QString, kind);
  QFETCH(QString, err);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cfg.json"));
  if (kind == QLatin1String("zero")) {
    // The link has an ordinary file name, so the program has to judge what it points to and not
    // the link.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
  } else if (kind == QLatin1String("fifo")) {
    // Without a writer, a plain open for reading would block on the FIFO, and the command would
    // hang before it read a byte.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kind.toUtf8());
  }
  QStringList args{"--demo", command, path};
  // The report goes into the same folder, where the last check looks for it.
  if (command == QLatin1String("commission")) args << "--report" << dir.filePath(QStringLiteral("r.csv"));
  // RunProgram kills a program that hangs after ten seconds and returns -1, so reading without end
  // shows up as a wrong exit code and does not stop the whole run.
  const Result r = RunProgram(args);
  QCOMPARE(r.exit, 1);
  QVERIFY2(r.err.contains(path + err), qPrintable(r.err));
  // A refused configuration must not leave a report behind, not even an empty one.
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("r.csv"))));
#endif
}
// Runs without a GUI application object, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliProgram)
#include "test_CliProgram.moc"
