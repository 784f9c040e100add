// The commands in-process against the simulated module on a pty: real
// exchanges, each bounded by short time-outs.

#include "../fakes/CliHarness.h"
#include "device/Numbers.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "serial/FakeLine.h"
#include "tests/modbus/ScanReplies.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// CH1 a PT100 at 21.5 degrees, CH2 an NTC at 25 degrees (where it shows its K value).
sim::SimOptions Module() {
  // Both sensors sit at points with known answers. At 25 degrees the NTC's resistance is its K
  // value, so CH2 reads 10000 ohms wherever resistance is checked below. Changing a temperature or
  // a sensor type here breaks the expected texts of the read, disabled-channel and CSV tests.
  sim::SimOptions o;
  o.module.channels[0].temperature = 21.5;
  o.module.channels[0].sensor = sim::SensorType::Pt100;
  o.module.channels[1].temperature = 25.0;
  o.module.channels[1].sensor = sim::SensorType::Ntc;
  return o;
}

}  // namespace

// Runs whole command lines through the CLI and checks exit code, stdout, stderr and, where it
// matters, how many frames the module saw. Most tests talk over a pty to the simulated module in
// line_, which init() builds anew before each test function and data row, so a written setting or
// a frame count never carries over. Tests that need noise, gateway replies or exact time-outs hand
// the CLI a FakeLine through CliIo::makeLine instead. The slots ending in _data fill the table
// that QFETCH reads in the slot of the same name.
class TestCliCommands : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void read_data();
  void read();
  void writeReadsBack_data();
  void writeReadsBack();
  void refusalSendsNothing_data();
  void refusalSendsNothing();
  void disabledChannelShowsErrorValue();
  void exceptionIsNamed();
  void noAnswer_data();
  void noAnswer();
  void portCannotOpen_data();
  void portCannotOpen();
  void restartTakesNewRate();
  void resetComm();
  void watchWritesCsv();
  void watchStopsCleanly();
  void watchWithoutAnswer();
  void watchCsvWriteError();
  void detect_data();
  void detect();
  void detectSaysWhyNothingAnswered_data();
  void detectSaysWhyNothingAnswered();
  void watchSurvivesAnUnplug();
  void portsListsPins();
  void verboseTracesFrames();
  void scanClassifiesReplies_data();
  void scanClassifiesReplies();
  void gatewaySilenceIsNoAnswer_data();
  void gatewaySilenceIsNoAnswer();
  void scanFindsALateModuleAtItsStation();
  void scanWaitsAtTheLinesPace_data();
  void scanWaitsAtTheLinesPace();
  void detectTakesGatewaySilenceForSilence_data();
  void detectTakesGatewaySilenceForSilence();
  void writeToStationZeroTakesTheModulesEcho();

 private:
  // Owned by the running test. detect() and watchSurvivesAnUnplug() put another simulator here
  // midway, so its path has to be read from line_ again after that.
  std::unique_ptr<SimLine> line_;
  // Lives as long as the test object, not one test, so files of earlier tests are still there.
  // Each test therefore uses a file name of its own.
  QTemporaryDir dir_;
};

void TestCliCommands::init() {
  // A new simulator also restarts the module's power-up time, which resetComm() depends on, and
  // sets the frame count back to 0.
  line_ = std::make_unique<SimLine>(Module());
  // An empty path means that no pty could be had. Failing here reports the server's own reason and
  // keeps the test body from running without a line.
  QVERIFY2(!line_->path.isEmpty(), line_->server->Error().c_str());
}

// Qt Test calls this after a failed test too, so the simulator is gone before the next init()
// makes another.
void TestCliCommands::cleanup() { line_.reset(); }

void TestCliCommands::read_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  QTest::addColumn<QString>("out");  // stdout, or a part of stderr when the exit is not 0

  // The expected texts hold Chinese characters, so they are decoded as UTF-8 explicitly.
  const auto row = [](const char* name, const QStringList& args, int exit, const char* out) {
    QTest::newRow(name) << args << exit << QString::fromUtf8(out);
  };
  // Without --channel the command prints a line for each channel with its prefix; with --channel
  // it prints the bare value, as the next rows expect.
  row("temperatures, both", {"read", "temperature"}, 0, "CH1: 21.5\nCH2: 25");
  row("temperature CH1 hundredths", {"read", "temperature", "--channel", "1", "--format", "hundredths"}, 0, "21.5");
  row("temperature CH2 float", {"read", "temperature", "--channel", "2", "--format", "float"}, 0, "25");
  row("resistance CH2 whole", {"read", "resistance", "--channel", "2"}, 0, "10000");
  row("resistance CH2 float", {"read", "resistance", "--channel", "2", "--format", "float"}, 0, "10000");
  row("id", {"read", "id"}, 0, "19229");
  row("module temperature", {"read", "module-temperature"}, 0, "31.2");
  row("address", {"read", "address"}, 0, "1");
  row("rate by its entry", {"read", "baud"}, 0, "9600");
  row("parity", {"read", "parity"}, 0, "NONE");
  row("stop bits", {"read", "stop-bits"}, 0, "1.0");
  // The two channels hold different types, so an answer with the channels swapped would fail.
  row("sensor types of both channels", {"read", "sensor-type"}, 0, "CH1: PT100\nCH2: NTC负温系数");
  row("enable", {"read", "enable", "--channel", "1"}, 0, "使能");
  row("range", {"read", "range", "--channel", "2"}, 0, "自动");
  row("B value", {"read", "b-value", "--channel", "2"}, 0, "3950");
  row("K value", {"read", "k-value", "--channel", "2"}, 0, "10000");
  row("line loss", {"read", "line-loss", "--channel", "1"}, 0, "0");
  // The error output value itself shows -204.8, never "错误".
  row("error output value", {"read", "error-output", "--channel", "2"}, 0, "-204.8");
  // JSON is compared as text, so the order of the keys and the bare number 25 are part of what is
  // expected.
  row("json", {"--json", "read", "temperature"}, 0, R"({"CH1":21.5,"CH2":25,"item":"temperature"})");
  row("json list entry", {"--json", "read", "parity"}, 0, R"({"item":"parity","value":"NONE"})");
  // From here on the rows expect exit 1, and the last column is a part of stderr. read() also
  // checks that these commands sent nothing.
  row("no channel to the module's value", {"read", "id", "--channel", "1"}, 1, "id has no channel");
  row("format for a setting", {"read", "b-value", "--channel", "1", "--format", "float"}, 1, "does not apply here");
  row("resistance in tenths", {"read", "resistance", "--format", "tenths"}, 1, "does not apply here");
}

void TestCliCommands::read() {
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  QFETCH(QString, out);
  const CliRun r = line_->Run(args);
  QCOMPARE(r.exit, exit);
  // Success compares all of stdout, so a stray extra line fails; a refusal only has to contain the
  // expected part.
  if (exit == 0) {
    QCOMPARE(r.Out(), out);
  } else {
    QVERIFY2(r.Err().contains(out), qPrintable(r.Err()));
    // The count starts at 0 for each row, so 0 here proves that the arguments were refused before
    // any request went out.
    QCOMPARE(line_->server->Stats().frames, 0u);
  }
}

void TestCliCommands::writeReadsBack_data() {
  QTest::addColumn<QStringList>("write");
  QTest::addColumn<QStringList>("read");
  QTest::addColumn<QString>("value");

  const auto row = [](const char* name, const QStringList& write, const QStringList& read, const char* value) {
    QTest::newRow(name) << write << read << QString::fromUtf8(value);
  };
  // The values written differ from what the module starts with (3950 for this one, as read_data
  // shows), so a write that did nothing would be caught by the read.
  row("B value", {"write", "b-value", "3475", "--channel", "2"}, {"read", "b-value", "--channel", "2"}, "3475");
  row("line loss", {"write", "line-loss", "1.5", "--channel", "1"}, {"read", "line-loss", "--channel", "1"}, "1.5");
  // The value starts with a dash, as options do, and must still be taken as the value to write.
  row("negative error value", {"write", "error-output", "-100.5", "--channel", "1"},
      {"read", "error-output", "--channel", "1"}, "-100.5");
  row("K value", {"write", "k-value", "4700", "--channel", "2"}, {"read", "k-value", "--channel", "2"}, "4700");
  row("sensor type by text", {"write", "sensor-type", "PT1000", "--channel", "1"},
      {"read", "sensor-type", "--channel", "1"}, "PT1000");
  // The same entry as in the row above, chosen by its number in the list: 2 is PT1000. It goes to
  // CH2, which starts as an NTC, so the change can be seen.
  row("sensor type by index", {"write", "sensor-type", "2", "--channel", "2"},
      {"read", "sensor-type", "--channel", "2"}, "PT1000");
  row("range", {"write", "range", "大于10K", "--channel", "2"}, {"read", "range", "--channel", "2"}, "大于10K");
  // What is typed and what is read back may differ in form: 2 comes back as 2.0, and the
  // lower-case even below as EVEN.
  row("stop bits", {"write", "stop-bits", "2"}, {"read", "stop-bits"}, "2.0");
  row("parity", {"write", "parity", "even"}, {"read", "parity"}, "EVEN");
  // The read names no new rate, and the address row no new station. They pass because the module
  // goes on answering at its old settings after such a write; restartTakesNewRate() shows the rate
  // changing only at the restart.
  row("rate", {"write", "baud", "19200"}, {"read", "baud"}, "19200");
  row("address", {"write", "address", "7"}, {"read", "address"}, "7");
}

void TestCliCommands::writeReadsBack() {
  QFETCH(QStringList, write);
  QFETCH(QStringList, read);
  QFETCH(QString, value);
  const CliRun w = line_->Run(write);
  QVERIFY2(w.exit == 0, qPrintable(w.Err()));
  // A write that worked prints nothing on stdout; only the read that follows shows its effect.
  QVERIFY(w.out.isEmpty());
  const CliRun r = line_->Run(read);
  QCOMPARE(r.exit, 0);
  QCOMPARE(r.Out(), value);
}

void TestCliCommands::refusalSendsNothing_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("error");

  const auto row = [](const char* name, const QStringList& args, const char* error) {
    QTest::newRow(name) << args << QString::fromUtf8(error);
  };
  // The catalogue's own refusals.
  row("B value beyond 16 bits", {"write", "b-value", "99999", "--channel", "1"},
      "传感器B值设置: 请输入 -32768 到 32767 之间的数值");
  // The limits are those of a signed 16-bit number of tenths: -32768 / 10 = -3276.8. So -5000,
  // which would be -50000 tenths, is refused although it fits 16 bits as a whole number.
  row("error value beyond 16 bits", {"write", "error-output", "-5000", "--channel", "1"},
      "错误输出值: 请输入 -3276.8 到 3276.7 之间的数值");
  row("no number", {"write", "line-loss", "abc", "--channel", "1"}, "线损补偿设置（欧）: 请输入");
  // Infinity must end in the range message like any number out of range, and never reach a
  // conversion to 16 bits.
  row("minus infinity", {"write", "b-value", "-inf", "--channel", "1"}, "传感器B值设置: 请输入 -32768 到 32767");
  // Exponent form counts as a number: -4e4 is -40000, below -32768.
  row("B value below 16 bits", {"write", "b-value", "-4e4", "--channel", "2"}, "传感器B值设置: 请输入 -32768 到 32767");
  row("no channel chosen", {"write", "b-value", "3950"}, "请先选择 (--channel 1|2)");
  // The address is checked as an unsigned 16-bit number only. An address such as 0 passes this
  // check and is left to the module to refuse, which exceptionIsNamed() relies on.
  row("address beyond 16 bits", {"write", "address", "70000"}, "站地址设置: 请输入 0 到 65535 之间的数值");
  // The command line's list rules.
  row("unknown entry", {"write", "sensor-type", "PT50", "--channel", "1"}, "is none of");
  // This rate gets a message of its own instead of the one for an unknown entry, and is refused
  // before sending.
  row("43000", {"write", "baud", "43000"}, "PC端不支持43000");
  row("channel for a module setting", {"write", "parity", "odd", "--channel", "2"}, "parity has no channel");
}

void TestCliCommands::refusalSendsNothing() {
  QFETCH(QStringList, args);
  QFETCH(QString, error);
  const CliRun r = line_->Run(args);
  QCOMPARE(r.exit, 1);
  QVERIFY2(r.Err().contains(error), qPrintable(r.Err()));
  // This is the point of the test: a value the command line refuses must not touch the module at
  // all, not even with a read beforehand.
  QCOMPARE(line_->server->Stats().frames, 0u);
}

void TestCliCommands::disabledChannelShowsErrorValue() {
  // Only CH1 is turned off. CH2 must go on showing its temperature, so the error text has to be
  // decided for each channel by itself.
  QCOMPARE(line_->Run({"write", "enable", "关闭", "--channel", "1"}).exit, 0);
  // Each format must recognise the error value in its own form, so that none of them prints it as
  // a temperature. Reading the error-output setting itself does show the number, as read_data
  // expects.
  for (const char* format : {"tenths", "hundredths", "float"}) {
    const CliRun r = line_->Run({"read", "temperature", "--format", format});
    QCOMPARE(r.exit, 0);
    QCOMPARE(r.Out(), QStringLiteral("CH1: 错误\nCH2: 25"));
  }
}

void TestCliCommands::exceptionIsNamed() {
  // The module takes addresses 1 to 247 only.
  const CliRun r = line_->Run({"write", "address", "0"});
  // Exit 3 is the module's exception, as against 1 for a refusal by the command line. Address 0
  // lies within 0 to 65535, so it is sent and the module answers with exception 03 to function 06.
  QCOMPARE(r.exit, 3);
  QVERIFY2(r.Err().contains("异常响应: 功能码 06, 异常码 03 (非法数据值)"), qPrintable(r.Err()));
  // Unlike the rate 43000, which ends with 1, this entry ends with 3, and the hint about the PC's
  // stop bits comes along with it.
  const CliRun s = line_->Run({"write", "stop-bits", "1.5"});
  QCOMPARE(s.exit, 3);
  QVERIFY(s.Err().contains("PC端不支持1.5，可使用2.0停止位测试"));
}

void TestCliCommands::noAnswer_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("error");
  QTest::newRow("wrong station") << QStringList{"--station", "2", "read", "id"} << "no answer from station 2";
  QTest::newRow("wrong rate") << QStringList{"--baud", "19200", "read", "id"} << "at 19200 8N1";
  QTest::newRow("wrong parity") << QStringList{"--parity", "odd", "read", "id"} << "at 9600 8O1";
}

void TestCliCommands::noAnswer() {
  QFETCH(QStringList, args);
  QFETCH(QString, error);
  QElapsedTimer t;
  t.start();
  // The second argument is the time-out in ms for one try. It is kept short because each row has
  // to wait it out twice.
  const CliRun r = line_->Run(QStringList{"--retries", "1"} + args, 150);
  QCOMPARE(r.exit, 2);
  QVERIFY2(r.Err().contains(error), qPrintable(r.Err()));
  // One try and one retry, each given up after its silence.
  QCOMPARE(line_->server->Stats().frames, 2u);
  // Two tries of 150 ms each make at least 300 ms; less would mean that a try was given up early.
  // The upper bound leaves room for a slow machine but still catches extra tries or a long default
  // time-out.
  QVERIFY(t.elapsed() >= 300);
  QVERIFY(t.elapsed() < 2000);
}

void TestCliCommands::portCannotOpen_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("error");
  QTest::newRow("no such device") << QStringList{"--port", "/dev/tavrin-none", "read", "id"}
                                  << "cannot open /dev/tavrin-none: no such device";
  QTest::newRow("no such number") << QStringList{"--port", "COM99", "read", "id"} << "COM99: no such port";
}

void TestCliCommands::portCannotOpen() {
  QFETCH(QStringList, args);
  QFETCH(QString, error);
  // Runs without the simulator's own options, since the port under test is the one named in the
  // row.
  const CliRun r = RunCliCaptured(args);
  // A port that cannot be opened has an exit code of its own, 4, so that scripts can tell it from
  // a module that stays silent, 2.
  QCOMPARE(r.exit, 4);
  QVERIFY2(r.Err().contains(error), qPrintable(r.Err()));
}

void TestCliCommands::restartTakesNewRate() {
  QCOMPARE(line_->Run({"write", "baud", "19200"}).exit, 0);
  QCOMPARE(line_->Run({"read", "id"}).exit, 0);  // still at 9600 until the restart
  QCOMPARE(line_->Run({"restart"}).exit, 0);
  // The module now listens at 19200 while this request still goes out at the old rate, so silence
  // is the right result; the short time-out keeps the wait small.
  QCOMPARE(line_->Run({"read", "id"}, 150).exit, 2);
  const CliRun r = line_->Run({"--baud", "19200", "read", "baud"});
  QCOMPARE(r.exit, 0);
  QCOMPARE(r.Out(), QStringLiteral("19200"));
}

void TestCliCommands::resetComm() {
  // The wrong guard is tried first, while the module is still within its 2 s, so the refusal can
  // only come from the guard.
  const CliRun wrongGuard = line_->Run({"--reset-guard", "1234", "reset-comm"});
  QCOMPARE(wrongGuard.exit, 3);
  QVERIFY(wrongGuard.Err().contains("非法数据值"));

  const CliRun ok = line_->Run({"reset-comm"});  // within 2 s of power-up
  QCOMPARE(ok.exit, 0);
  QCOMPARE(ok.Out(), QStringLiteral("复位成功"));

  // Puts the module 2500 ms further on, past the 2000 ms limit, without the test having to wait.
  line_->skewMs = 2500;
  const CliRun late = line_->Run({"reset-comm"});
  QCOMPARE(late.exit, 3);
  // The exit code is the same as for a wrong guard, so the text has to give the time limit as the
  // reason.
  QVERIFY2(late.Err().contains("within 2 s of power-up"), qPrintable(late.Err()));
}

void TestCliCommands::watchWritesCsv() {
  const QString csv = dir_.filePath("watch.csv");
  const CliRun r = line_->Run({"watch", "--count", "3", "--interval", "20", "--csv", csv});
  QCOMPARE(r.exit, 0);
  // The header and three rows. Stdout gets its own copy of the table although the rows also go to
  // the file.
  QCOMPARE(r.out.size(), 4);
  QFile f(csv);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  QCOMPARE(lines.size(), 5);  // header, three rows, and the end of the last line
  QCOMPARE(lines[0], QString::fromUtf8("time,CH1 temperature (°C),CH2 temperature (°C),CH1 resistance (Ω),"
                                       "CH2 resistance (Ω),status"));
  // In the forms watch read: tenths and whole ohms.
  static const QRegularExpression row(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,21\.5,25\.0,\d+,10000,ok$)");
  // CH2 must read 25.0 here, with its zero, where the read command prints 25. CH1's resistance is
  // only held to be a whole number, and the time stamp to its shape with milliseconds and offset.
  for (int i = 1; i <= 3; ++i) QVERIFY2(row.match(lines[i]).hasMatch(), qPrintable(lines[i]));
  QCOMPARE(lines[4], QString());
  // Three polls of two requests each; more would mean retries or a value read twice.
  QCOMPARE(line_->server->Stats().frames, 6u);
}

void TestCliCommands::watchStopsCleanly() {
  const QString csv = dir_.filePath("stopped.csv");
  // Interrupted once two rows are out, as Ctrl-C would between polls.
  const CliRun r = RunCliCaptured(line_->Args({"watch", "--interval", "30", "--csv", csv}),
                                  [](const QStringList& out) { return out.size() >= 3; });
  QCOMPARE(r.exit, int(kExitInterrupted));
  QFile f(csv);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // An interruption must leave whole lines only, so that a program reading the file never meets
  // half a row.
  QVERIFY(text.endsWith('\n'));
  // The header and the two rows that were out when the run was interrupted: nothing lost, nothing
  // added.
  QCOMPARE(text.count('\n'), 3);
}

void TestCliCommands::watchWithoutAnswer() {
  const QString csv = dir_.filePath("silent.csv");
  // Station 9 is not the module's, so both polls time out after 50 ms. The watch goes on to its
  // full count all the same and ends with 2.
  const CliRun r = line_->Run({"--station", "9", "watch", "--count", "2", "--interval", "10", "--csv", csv}, 50);
  QCOMPARE(r.exit, 2);
  QFile f(csv);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split('\n');
  // The last line end is trimmed off first, so these are the header and one row for each of the
  // two polls.
  QCOMPARE(lines.size(), 3);
  // A poll without an answer still writes its row: time, four empty values and the status, hence
  // five commas in a row.
  QVERIFY2(lines[2].endsWith(QStringLiteral(",,,,,no-answer")), qPrintable(lines[2]));
}

void TestCliCommands::watchCsvWriteError() {
  // On Linux /dev/full opens normally and fails writes with ENOSPC. That tests an error met while
  // writing, which a check at opening alone would miss.
  const CliRun r = line_->Run({"watch", "--count", "2", "--interval", "10", "--csv", "/dev/full"});
  QCOMPARE(r.exit, 1);
  // The system's text depends on the locale, so the expected one comes from the same strerror
  // call.
  QVERIFY2(r.err.join('\n').contains("/dev/full: " + QString::fromLocal8Bit(std::strerror(ENOSPC))),
           qPrintable(r.err.join('\n')));
}

void TestCliCommands::detect_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<QString>("rates");
  QTest::addColumn<int>("exit");
  QTest::addColumn<QString>("out");
  // The %1 is filled in by detect() with the path of the pty, known only at run time. The module
  // is set by its rate code: 5 goes with 9600 and 11 with 115200 in these rows.
  QTest::newRow("9600") << 1 << 5 << "1200,4800,9600,19200" << 0 << "port=COM42 device=%1 baud=9600 station=1";
  QTest::newRow("station 5 at 115200") << 5 << 11 << "9600,57600,115200" << 0
                                       << "port=COM42 device=%1 baud=115200 station=5";
  QTest::newRow("not among the rates") << 1 << 6 << "4800,9600" << 2 << "";
}

void TestCliCommands::detect() {
  QFETCH(int, address);
  QFETCH(int, baudCode);
  QFETCH(QString, rates);
  QFETCH(int, exit);
  QFETCH(QString, out);
  sim::SimOptions o = Module();
  o.module.comm.address = static_cast<std::uint16_t>(address);
  o.module.comm.baudCode = static_cast<std::uint16_t>(baudCode);
  // Takes the place of the module from init(), because address and rate must be set before the
  // simulator starts.
  line_ = std::make_unique<SimLine>(o);
  // The first option gives the pty the number 42, and --ports 42 keeps the search to it, so real
  // serial ports of the machine are not probed.
  const CliRun r = RunCliCaptured({"--port", "42=" + line_->path, "detect", "--ports", "42", "--rates", rates});
  QCOMPARE(r.exit, exit);
  if (exit == 0)
    QCOMPARE(r.Out(), out.arg(line_->path));
  else
    QVERIFY(r.Err().contains("no module answered"));
}

void TestCliCommands::detectSaysWhyNothingAnswered_data() {
  QTest::addColumn<int>("failure");   // line::OpenFailure of every port
  QTest::addColumn<bool>("garbage");  // each request is answered by noise
  QTest::addColumn<bool>("verbose");
  QTest::addColumn<QStringList>("says");     // parts of stderr
  QTest::addColumn<QStringList>("saysNot");  // and what it must not say

  // The failure travels through the table as an int and is cast back in the test, which spares
  // registering the enum as a metatype.
  const int none = int(line::OpenFailure::None), denied = int(line::OpenFailure::AccessDenied);
  QTest::newRow("garbled, verbose") << none << true << true
                                    << QStringList{"COM41 /fake/a 9600: the port gave garbled bytes",
                                                   "no module answered"}
                                    << QStringList{"no answer"};
  QTest::newRow("silent, verbose") << none << false << true
                                   << QStringList{"COM41 /fake/a 9600: no answer", "no module answered"}
                                   << QStringList{"garbled"};
  // Both ports fail for the same reason, so one message names them together and gives the remedy
  // once. It must appear without -v, since the user can do something about it.
  QTest::newRow("denied, not verbose") << denied << false << false
                                       << QStringList{"no module answered",
                                                      "cannot open /fake/a, /fake/b: permission denied", "dialout",
                                                      "sudo usermod -aG dialout $USER"}
                                       << QStringList{};
  // Silence on each port is a detail for -v. Without it only the final result may be printed.
  QTest::newRow("silent, not verbose") << none << false << false << QStringList{"no module answered"}
                                       << QStringList{"dialout", "no answer"};
}

void TestCliCommands::detectSaysWhyNothingAnswered() {
  QFETCH(int, failure);
  QFETCH(bool, garbage);
  QFETCH(bool, verbose);
  QFETCH(QStringList, says);
  QFETCH(QStringList, saysNot);

  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.makeLine = [&](const QString& device) -> std::unique_ptr<line::ByteLine> {
    auto fake = std::make_unique<line::FakeLine>(device);
    // Set on each line that is made, so all ports of the run share the row's result. The text
    // comes along even when the open succeeds.
    fake->openResult = {static_cast<line::OpenFailure>(failure), QStringLiteral("Permission denied")};
    // The unique_ptr is returned to the CLI, so the handler keeps a plain pointer. The handler is
    // part of the object it points to and cannot outlive it.
    line::FakeLine* f = fake.get();
    // The noise arrives at once, 40 bytes of it, so that the port counts as garbled and not as
    // silent.
    if (garbage) f->onWrite = [f](const ByteArray&) { f->ArriveIn(0, ByteArray(40, 0xA5)); };
    return fake;
  };
  QStringList args{"--port", "41=/fake/a", "--port", "42=/fake/b", "--timeout", "20",
                   "detect", "--ports",    "41-42",  "--rates",    "9600"};
  if (verbose) args.prepend("-v");
  r.exit = RunCli(args, io);
  // Even with every port denied, a search ends with 2 for nothing found, and not with 4 as for a
  // single named port.
  QCOMPARE(r.exit, 2);
  for (const QString& part : says) QVERIFY2(r.Err().contains(part), qPrintable(r.Err()));
  for (const QString& part : saysNot) QVERIFY2(!r.Err().contains(part), qPrintable(r.Err()));
}

// The device goes away under a running watch and comes back at the same
// path (a symbolic link, as /dev/serial/by-id is): one word on stderr each
// way, a row at every poll, and good rows again.
void TestCliCommands::watchSurvivesAnUnplug() {
  const QString link = dir_.filePath("ttyTavrin");
  QVERIFY(QFile::link(line_->path, link));
  // The steps of the test, moved on by the callback below as rows come out. The callback runs
  // during the watch, so it can pull the device out and put it back between polls.
  enum { Before, Gone, Back } phase = Before;
  int rowsGone = 0, rowsBack = 0;
  // Rows on stdout are separated by tabs with the status last, so the ending alone tells a good
  // row.
  const auto good = [](const QString& row) { return row.endsWith(QStringLiteral("\tok")); };
  // The count of 300 is only a bound: at 100 ms a poll the run ends after roughly half a minute
  // even if the device never returns. The exit code checked below then differs, since nothing
  // interrupted it.
  const CliRun r = RunCliCaptured({"--port", link, "--timeout", "200", "watch", "--interval", "100", "--count", "300"},
                                  [&](const QStringList& out) {
                                    // The header alone says nothing about the device; wait for the
                                    // first row.
                                    if (out.size() < 2) return false;
                                    const QString& last = out.back();
                                    if (phase == Before && good(last)) {
                                      line_->server->Stop();  // closes the pty's master: the line hangs up
                                      phase = Gone;
                                    } else if (phase == Gone && out.size() > 2 && !good(last) && ++rowsGone == 3) {
                                      // After three rows without ok a fresh module starts on a pty
                                      // of its own. The watch holds only the link's path, so the
                                      // link has to be pointed at the new pty.
                                      line_ = std::make_unique<SimLine>(Module());
                                      // QFile::link does not replace an existing file, so the old
                                      // link must go first.
                                      QFile::remove(link);
                                      QFile::link(line_->path, link);
                                      phase = Back;
                                    } else if (phase == Back && good(last)) {
                                      ++rowsBack;
                                    }
                                    // Two good rows, so that the recovery is shown to last beyond
                                    // the first poll.
                                    return rowsBack >= 2;
                                  });
  QCOMPARE(r.exit, int(kExitInterrupted));
  // Proves that the run went through all three phases and was not interrupted early.
  QCOMPARE(phase, Back);
  QCOMPARE(rowsBack >= 2, true);
  // One message for the change, not one for each of the polls that failed meanwhile.
  QCOMPARE(int(r.Err().count(QStringLiteral("the device went away"))), 1);
  QCOMPARE(int(r.Err().count(QStringLiteral("the device is back"))), 1);
  QVERIFY2(r.Err().contains(link + QStringLiteral(": the device went away")), qPrintable(r.Err()));
  // A lost device must not be reported as a silent module, which would send the user looking in
  // the wrong place.
  QVERIFY2(!r.Err().contains(QStringLiteral("no answer")), qPrintable(r.Err()));
}

void TestCliCommands::portsListsPins() {
  const CliRun r = RunCliCaptured({"--port", "77=" + line_->path, "ports"});
  QCOMPARE(r.exit, 0);
  // The machine's own ports may be listed as well, so only the test's line is picked out. The tab
  // in the pattern keeps COM770 and the like from matching.
  const QStringList mine = r.out.filter(QRegularExpression("^COM77\\t"));
  QCOMPARE(mine.size(), 1);
  QVERIFY2(mine[0].startsWith("COM77\t" + line_->path), qPrintable(mine[0]));
}

void TestCliCommands::verboseTracesFrames() {
  const CliRun r = line_->Run({"-v", "read", "id"});
  QCOMPARE(r.exit, 0);
  // The trace goes to stderr, so stdout still holds the bare value for scripts even with -v.
  QCOMPARE(r.Out(), QStringLiteral("19229"));
  QCOMPARE(r.err.size(), 2);
  // Station 01, function 03, register 0021, one register, then the CRC. The answer below carries
  // 4B 1D, which is 0x4B1D = 19229, the id printed on stdout; its CRC is left open.
  QVERIFY2(QRegularExpression(R"(^ *\d+\.\d{3} ms TX 01 03 00 21 00 01 D4 00$)").match(r.err[0]).hasMatch(),
           qPrintable(r.err[0]));
  QVERIFY2(
      QRegularExpression(R"(^ *\d+\.\d{3} ms RX 01 03 02 4B 1D [0-9A-F]{2} [0-9A-F]{2}$)").match(r.err[1]).hasMatch(),
      qPrintable(r.err[1]));
}

// Gives the program its main with a QCoreApplication, so no display is needed. Test bodies may
// still follow, because the class is declared above.
QTEST_GUILESS_MAIN(TestCliCommands)
namespace {

// Runs `args` on a fake line at /fake/a that answers each request with what
// `answer` gives for it (nothing when empty).
CliRun RunOnFakeLine(const QStringList& args, std::function<ByteArray(const ByteArray& request)> answer) {
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.makeLine = [&](const QString& device) -> std::unique_ptr<line::ByteLine> {
    auto fake = std::make_unique<line::FakeLine>(device);
    line::FakeLine* f = fake.get();
    // The handler keeps its own copy of `answer`, so it does not depend on the parameter of this
    // function.
    f->onWrite = [f, answer](const ByteArray& request) {
      // An empty answer schedules nothing, and the command then runs into its 20 ms time-out just
      // as with a silent station.
      if (ByteArray bytes = answer(request); !bytes.empty()) f->ArriveIn(1000000, std::move(bytes));
    };
    return fake;
  };
  // The first --port ties number 41 to the fake device, the second selects it. `args` comes last,
  // so a test can put further options before its command.
  r.exit = RunCli(QStringList{"--port", "41=/fake/a", "--port", "41", "--timeout", "20"} + args, io);
  return r;
}

}  // namespace

// A gateway's 0A / 0B is silence in every command, as in the scan: a read
// of that station has no answer (2), and dump --stations leaves it out; a
// module's own refusal stays an exception (3).
void TestCliCommands::gatewaySilenceIsNoAnswer_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<int>("readExit");
  QTest::addColumn<QString>("readErr");
  QTest::addColumn<int>("dumpExit");
  QTest::newRow("no path (0A)") << "0A" << int(kExitNoAnswer) << "no answer from station 8 behind the gateway"
                                << int(kExitNoAnswer);
  QTest::newRow("no response (0B)") << "0B" << int(kExitNoAnswer) << "no answer from station 8 behind the gateway"
                                    << int(kExitNoAnswer);
  QTest::newRow("the module refuses (02)") << "02" << int(kExitException) << "异常响应" << int(kExitException);
}

void TestCliCommands::gatewaySilenceIsNoAnswer() {
  QFETCH(QString, code);
  QFETCH(int, readExit);
  QFETCH(QString, readErr);
  QFETCH(int, dumpExit);
  const auto gateway = [&](const ByteArray& request) {
    // Only station 8 gets a reply: the function code with its top bit set, which marks an
    // exception in Modbus, then the row's code. For a read with 03 this gives 08 83 0B;
    // FrameRequest adds the CRC.
    return request[0] == 8 ? FrameRequest(QStringLiteral("08 %1 %2").arg(TwoDigitHex(request[1] | 0x80), code)).bytes
                           : ByteArray{};
  };
  const CliRun read = RunOnFakeLine({"--station", "8", "read", "id"}, gateway);
  QCOMPARE(read.exit, readExit);
  QVERIFY2(read.Err().contains(readErr), qPrintable(read.Err()));
  // Stations 7 and 9 stay silent, so the exit code hangs on station 8 alone.
  const CliRun dump = RunOnFakeLine({"dump", "--stations", "7-9"}, gateway);
  QCOMPARE(dump.exit, dumpExit);
  // Checks both directions: the note must appear for the gateway's codes and must be absent when
  // the module itself refused.
  QCOMPARE(dump.Err().contains(QStringLiteral("station 8: no answer, left out")), dumpExit == kExitNoAnswer);
}

// The window's scan runs the same table (test_LiveSchedulerScan).
void TestCliCommands::scanClassifiesReplies_data() { scan_table::AddRows(); }

void TestCliCommands::scanClassifiesReplies() {
  QFETCH(QString, reply);
  QFETCH(int, kind);
  QFETCH(int, value);
  const ByteArray bytes = scan_table::Frame(reply);
  // Only the station under test gets the reply from the table; the other two stay silent and must
  // add no line.
  const CliRun r = RunOnFakeLine({"scan", "--stations", "7-9"}, [&](const ByteArray& request) {
    return request[0] == scan_table::kAsked ? bytes : ByteArray{};
  });
  const QString station = QStringLiteral("station=%1").arg(scan_table::kAsked);
  QStringList out;
  int exit = kExitOk;
  // Turns the expected outcome into patterns for stdout and an exit code. An outcome without a
  // pattern must print nothing.
  switch (modbus::Outcome(kind)) {
    case modbus::Outcome::Answered:
      out << QStringLiteral("^%1 id=%2 time=\\d+\\.\\dms$").arg(station).arg(value);
      break;
    case modbus::Outcome::Exception:
      // Two hex digits with a leading zero: code 2 is printed as 02.
      out << QStringLiteral("^%1 exception=%2$").arg(station).arg(value, 2, 16, QLatin1Char('0'));
      break;
    // A garbled station is listed, since something is there, but it does not count as found, so
    // the scan still ends as if nobody had answered.
    case modbus::Outcome::Garbled:
      out << QStringLiteral("^%1 garbled$").arg(station);
      exit = kExitNoAnswer;
      break;
    default:  // silence, or a gateway's word for it
      exit = kExitNoAnswer;
      break;
  }
  QCOMPARE(r.exit, exit);
  // Has to come before the loop, which indexes r.out by the size of `out`; a failed comparison
  // returns here.
  QCOMPARE(r.out.size(), out.size());
  for (int i = 0; i < out.size(); ++i)
    QVERIFY2(QRegularExpression(out[i]).match(r.out[i]).hasMatch(), qPrintable(r.out[i]));
}

// On the simulator's pty, its reply 40 ms after each request: past the wait
// of a station there, so it comes while later stations are asked.
void TestCliCommands::scanFindsALateModuleAtItsStation() {
  sim::SimOptions o = Module();
  o.module.comm.address = 100;
  // Late enough that the scan has moved on. The reply must be credited to the station it names and
  // not to the one being asked when it arrives.
  o.replyDelayMs = 40;
  const SimLine late(o);
  // No --timeout here: a given one replaces the scan's own short wait, and the reply would no
  // longer be late. The range goes on after 100 so that there are later stations to mistake it
  // for.
  const CliRun r = RunCliCaptured({"--port", late.path, "scan", "--stations", "95-105"});
  QCOMPARE(r.exit, kExitOk);
  // Exactly one line: the late reply is neither lost nor also counted for a neighbour.
  QCOMPARE(r.out.size(), 1);
  QVERIFY2(r.out[0].startsWith(QStringLiteral("station=100 id=19229 ")), qPrintable(r.Out()));
}

// At 9600 8N1 a character is 10 bits, so 4.5 characters take 4.69 ms, 5 in whole ms; with an
// adapter's 16 ms that makes 21.
void TestCliCommands::scanWaitsAtTheLinesPace_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<int>("latencyMs");  // the fake device's
  QTest::addColumn<int>("waitMs");     // what each station's request was given
  // 3.5 characters and the first one in whole ms (5 at 9600, 2 above 19200)
  // and the device's latency.
  QTest::newRow("9600, an adapter") << QStringList{} << 16 << 21;
  QTest::newRow("115200, an adapter") << QStringList{"--baud", "115200"} << 16 << 18;
  QTest::newRow("115200, a pty") << QStringList{"--baud", "115200"} << 0 << 2;
  // A time-out given by the user is taken as it is, with no latency added: 50 and not 66.
  QTest::newRow("--timeout wins") << QStringList{"--timeout", "50"} << 16 << 50;
}

void TestCliCommands::scanWaitsAtTheLinesPace() {
  QFETCH(QStringList, options);
  QFETCH(int, latencyMs);
  QFETCH(int, waitMs);
  // Collects the time-out of each request in the order sent.
  std::vector<int> timeouts;
  CliIo io;
  io.out = [](const QString&) {};
  io.err = [](const QString&) {};
  io.makeLine = [&](const QString& device) -> std::unique_ptr<line::ByteLine> {
    auto fake = std::make_unique<line::FakeLine>(device);
    // Must be set before the line is handed over, since the scan works its wait out from it.
    fake->receiveLatencyMs = latencyMs;
    line::FakeLine* f = fake.get();
    // The write's own time-out is the exchange's (never below the request's
    // line time, 9 ms at 9600: the rows stay above it).
    f->onWrite = [f, &timeouts](const ByteArray&) { timeouts.push_back(f->writes.back().timeoutMs); };
    return fake;
  };
  QCOMPARE(
      RunCli(QStringList{"--port", "41=/fake/a", "--port", "41"} + options + QStringList{"scan", "--stations", "1-2"},
             io),
      kExitNoAnswer);
  // One entry for each of the stations 1 and 2, so the scan asked each once, without retries. The
  // inner parentheses keep the macro from splitting the braces at the comma.
  QCOMPARE(timeouts, (std::vector<int>{waitMs, waitMs}));
}

void TestCliCommands::detectTakesGatewaySilenceForSilence_data() {
  QTest::addColumn<QString>("reply");  // to the detector's query, without its CRC
  QTest::addColumn<int>("exit");
  // The gateway's word comes back under station 0, so it names no module that could be reported.
  QTest::newRow("no path (0A)") << "00 83 0A" << int(kExitNoAnswer);
  QTest::newRow("no response (0B)") << "00 83 0B" << int(kExitNoAnswer);
  // A module's own refusal is still a module answering.
  QTest::newRow("a module's refusal") << "05 83 02" << int(kExitOk);
}

void TestCliCommands::detectTakesGatewaySilenceForSilence() {
  QFETCH(QString, reply);
  QFETCH(int, exit);
  const ByteArray bytes = FrameRequest(reply).bytes;
  // The same bytes answer each request at either rate, so the result cannot depend on which rate
  // was tried.
  const CliRun r = RunOnFakeLine({"detect", "--rates", "9600,19200"}, [&](const ByteArray&) { return bytes; });
  QCOMPARE(r.exit, exit);
  if (exit == kExitOk) {
    // The station comes from the reply, not from the query. Only 9600 is reported although 19200
    // would be answered too, so the search of a port ends at its first find.
    QCOMPARE(r.Out(), QStringLiteral("port=COM41 device=/fake/a baud=9600 station=5"));
  } else {
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.Err().contains(QLatin1String("no module answered")), qPrintable(r.Err()));
  }
}

// The module answers station 0 from its own address (1 here).
void TestCliCommands::writeToStationZeroTakesTheModulesEcho() {
  const CliRun w = line_->Run({"--station", "0", "write", "b-value", "3333", "--channel", "1"});
  QVERIFY2(w.exit == kExitOk, qPrintable(w.Err()));
  QVERIFY(w.out.isEmpty());
  // The whole of stderr is compared: the one note says which station really took the write, as the
  // request did not name it.
  QCOMPARE(w.Err(), QStringLiteral("tavrin-cli: station 1 answered"));
  // Asked at the module's usual station, to show that the value was stored and not just echoed.
  const CliRun r = line_->Run({"read", "b-value", "--channel", "1"});
  QCOMPARE(r.Out(), QStringLiteral("3333"));
  // An echo from another station than asked is still no echo.
  const CliRun other =
      RunOnFakeLine({"--station", "2", "write", "b-value", "3333", "--channel", "1"}, [](const ByteArray& request) {
        // Builds an echo that is right in all but its station: the request without its two CRC
        // bytes, station 2 changed to 3, and a new valid CRC. Without the new CRC it would be
        // rejected as damaged, and the station check would go untested.
        ByteArray echo(request.begin(), request.end() - 2);
        echo[0] = 3;
        AppendCrc(echo);
        return echo;
      });
  QCOMPARE(other.exit, int(kExitNoAnswer));
}

#include "test_Commands.moc"
