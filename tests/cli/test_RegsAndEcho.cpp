// `regs` against the simulated module: names and decoded values from the
// register map, a known write read back, an unknown one refused without
// --force; and the commands on a line that echoes, with and without --echo.

#include "../fakes/CliHarness.h"

#include "device/RegisterMap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Runs the register map's lookup, decoding and write checks directly, and the regs commands
// in-process against a simulated module. The map tests are table-driven: each _data slot fills the
// rows that the slot of the same name fetches one at a time. The command tests each build their
// own SimLine, so register values written in one do not reach the next. Within a test the order
// counts, since later reads expect what earlier writes left behind. The echo test runs each
// command on a plain line first and takes that result as the measure for an echoing one.
class TestRegsAndEcho : public QObject {
  Q_OBJECT

 private slots:
  void mapDecodes_data();
  void mapDecodes();
  void writeConcerns_data();
  void writeConcerns();
  void readNamesAndDecodes();
  void writeReadsBack();
  void unknownWriteNeedsForce();
  void refusedArguments_data();
  void refusedArguments();
  void commandsThroughAnEchoingLine_data();
  void commandsThroughAnEchoingLine();
};

void TestRegsAndEcho::mapDecodes_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<QList<int>>("words");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("decoded");
  // Words are signed 16-bit: 0xD8F0 is 55536, less 65536 gives -10000, and in hundredths that is
  // -100.00 ohm.
  QTest::newRow("line-loss CH2, negative") << 0x02F9 << QList<int>{0xD8F0} << "CH2 line-loss compensation"
                                           << "-100.00 ohm";
  // 0xF800 is -2048 as a signed word, so -204.8 in tenths. The number is still shown, with the
  // mark that it stands for an error and not a reading.
  QTest::newRow("temperature in tenths, error value") << 0x0028 << QList<int>{0xF800} << "CH1 temperature (tenths)"
                                                      << "-204.8 °C (error value)";
  // The high word comes first: 0x0001, 0x0000 is 1 * 65536 + 0. With the words swapped this would
  // decode as 1 ohm.
  QTest::newRow("K value CH2, two words") << 0x0606 << QList<int>{0x0001, 0x0000} << "CH2 sensor K value"
                                          << "65536 ohm";
  // 0x09C4 in the low word is 2500, shown with two decimals as 25.00.
  QTest::newRow("hundredths, CH2's pair two up") << 0x02AA << QList<int>{0x0000, 0x09C4}
                                                 << "CH2 temperature (hundredths)" << "25.00 °C";
  QTest::newRow("sensor type list") << 0x00DD << QList<int>{1} << "CH2 sensor type" << "PT100";
  QTest::newRow("rate code") << 0x001F << QList<int>{5} << "baud-rate code" << "9600";
  // A code with no entry in its list must give a text, not an index past the list's end.
  QTest::newRow("list index past the list") << 0x0023 << QList<int>{7} << "parity code" << "not in the list";
}

void TestRegsAndEcho::mapDecodes() {
  QFETCH(int, address);
  QFETCH(QList<int>, words);
  QFETCH(QString, name);
  QFETCH(QString, decoded);
  const regs::Register* r = regs::Find(static_cast<std::uint16_t>(address));
  // A failed QVERIFY leaves the function, so the lines below can dereference r.
  QVERIFY(r);
  QCOMPARE(r->address, address);
  QCOMPARE(regs::RegisterName(*r, false), name);
  std::vector<std::uint16_t> w(words.begin(), words.end());
  QCOMPARE(regs::DecodedText(*r, w), decoded);
  // A range that holds only the first word of a pair decodes nothing.
  const std::vector<regs::Row> rows = regs::Describe(r->address, std::span(w).first(1), false);
  // For a one-word register the single word is the whole value and must decode; for a two-word one
  // the text must be empty, not a number made from the high half alone.
  QCOMPARE(rows.front().decoded.isEmpty(), r->Words() == 2);
}

void TestRegsAndEcho::writeConcerns_data() {
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("concern");  // a part of it; empty: allowed
  QTest::newRow("line-loss both channels") << 0x02F8 << 2 << "";
  QTest::newRow("K value whole") << 0x0604 << 2 << "";
  // 0x0605 is the second word of the pair that starts at 0x0604; writing it alone would join a new
  // half to an old one.
  QTest::newRow("K value half") << 0x0605 << 1 << "one word of a two-register value";
  QTest::newRow("read-only") << 0x0021 << 1 << "read-only";
  // Three registers from 0x02F8 reach 0x02FA. The first two are writable, so the whole range has
  // to be checked, not just its start, and the message names the address at fault.
  QTest::newRow("past the map's end") << 0x02F8 << 3 << "0x02FA is not in the module's register map";
}

void TestRegsAndEcho::writeConcerns() {
  QFETCH(int, first);
  QFETCH(int, count);
  QFETCH(QString, concern);
  const QString why = regs::WriteConcern(static_cast<std::uint16_t>(first), static_cast<std::size_t>(count));
  if (concern.isEmpty())
    QVERIFY2(why.isEmpty(), qPrintable(why));
  else
    QVERIFY2(why.contains(concern), qPrintable(why));
}

void TestRegsAndEcho::readNamesAndDecodes() {
  SimLine line;
  QVERIFY(!line.path.isEmpty());
  QVERIFY(line.Run({"regs", "write", "0x02F8", "150"}).exit == kExitOk);
  const CliRun r = line.Run({"regs", "read", "0x02F8", "2"});
  QCOMPARE(r.exit, int(kExitOk));
  // The extra parentheses keep the commas inside the braces from splitting the QCOMPARE macro's
  // arguments. The second line shows that writing one register left its neighbour at 0.
  QCOMPARE(r.out, (QStringList{"0x02F8 CH1 line-loss compensation 0x0096 150 (1.50 ohm)",
                               "0x02F9 CH2 line-loss compensation 0x0000 0 (0.00 ohm)"}));
  // 760 is 0x02F8 in decimal: both notations must reach the same registers.
  const CliRun j = line.Run({"regs", "read", "760", "2", "--json"});
  QCOMPARE(j.exit, int(kExitOk));
  const QJsonArray regsRead = QJsonDocument::fromJson(j.Out().toUtf8()).object().value("registers").toArray();
  QCOMPARE(regsRead.size(), 2);
  QCOMPARE(regsRead[0].toObject().value("decoded").toString(), QStringLiteral("1.50 ohm"));
  QCOMPARE(regsRead[0].toObject().value("raw").toInt(), 150);
  QCOMPARE(regsRead[1].toObject().value("name").toString(), QStringLiteral("CH2 line-loss compensation"));
  // Unknown to the map: raw only.
  const std::vector<std::uint16_t> words{7, 0x1234};
  // The rows run on from the first address, so the second word belongs to 0x0025, which the map
  // does know. An unknown register does not stop the naming of those after it.
  const std::vector<regs::Row> rows = regs::Describe(0x0024, words, false);
  QVERIFY(!rows[0].known && rows[0].name.isEmpty() && rows[0].decoded.isEmpty());
  QCOMPARE(rows[1].name, QStringLiteral("restart"));
}

void TestRegsAndEcho::writeReadsBack() {
  SimLine line;
  const CliRun w = line.Run({"regs", "write", "0x0604", "0", "12000"});
  QCOMPARE(w.exit, int(kExitOk));
  // 12000 is 0x2EE0 and fits the low word, so the high word is 0. The decoded value stands only on
  // the row of the first word; the second shows its raw word alone.
  QCOMPARE(w.out, (QStringList{"0x0604 CH1 sensor K value 0x0000 0 (12000 ohm)",
                               "0x0605 CH1 sensor K value (2nd word) 0x2EE0 12000"}));
  // The value is the module's now: the named command reads it too.
  QCOMPARE(line.Run({"read", "k-value", "--channel", "1"}).Out(), QStringLiteral("12000"));
  // A negative argument is stored as two's complement: 65536 - 5 = 65531, or 0xFFFB, read back as
  // -0.05 ohm.
  QCOMPARE(line.Run({"regs", "write", "0x02F9", "-5"}).out,
           QStringList{"0x02F9 CH2 line-loss compensation 0xFFFB 65531 (-0.05 ohm)"});
}

void TestRegsAndEcho::unknownWriteNeedsForce() {
  // Declared before the line, whose callback refers to it, so that it is destroyed after the line.
  std::vector<std::string> requests;
  SimLine line({}, [&](const sim::Exchange& x) {
    if (x.kind == sim::Exchange::Kind::Request) requests.push_back(x.note);
  });
  const CliRun refused = line.Run({"regs", "write", "0x0300", "1"});
  QCOMPARE(refused.exit, int(kExitUsage));
  QVERIFY(refused.Err().contains("--force"));
  QVERIFY(requests.empty());  // nothing went out
  const CliRun readOnly = line.Run({"regs", "write", "0x0021", "1"});
  QCOMPARE(readOnly.exit, int(kExitUsage));
  QVERIFY(readOnly.Err().contains("read-only"));
  // Forced, it goes to the module, which refuses a register it does not hold.
  const CliRun forced = line.Run({"--force", "regs", "write", "0x0300", "1"});
  QCOMPARE(forced.exit, int(kExitException));
  // The count covers the whole test: the read-only refusal sent nothing either, and the forced
  // write sent one request with no read-back after the exception.
  QCOMPARE(requests.size(), std::size_t(1));
}

void TestRegsAndEcho::refusedArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no sub-command") << QStringList{"regs"};
  QTest::newRow("bad address") << QStringList{"regs", "read", "0x1G"};
  QTest::newRow("address too high") << QStringList{"regs", "read", "65536"};
  QTest::newRow("count zero") << QStringList{"regs", "read", "1", "0"};
  // 125 registers is the most that one Modbus read may ask for.
  QTest::newRow("count over 125") << QStringList{"regs", "read", "1", "126"};
  // 0xFFFF is itself a valid address, but a count of 2 would need 0x10000. Address and count have
  // to be checked together.
  QTest::newRow("range past the end") << QStringList{"regs", "read", "0xFFFF", "2"};
  QTest::newRow("write without value") << QStringList{"regs", "write", "0x02F8"};
  QTest::newRow("value too large") << QStringList{"regs", "write", "0x02F8", "65536"};
  QTest::newRow("rts word") << QStringList{"--rts", "high", "regs", "read", "1"};
  QTest::newRow("rts delay") << QStringList{"--rts-delay", "1001", "regs", "read", "1"};
}

// Only the parser runs here, so no line is needed: a bad argument must yield no options and a
// message to show.
void TestRegsAndEcho::refusedArguments() {
  QFETCH(QStringList, args);
  const CliParse p = ParseCliArguments(args);
  QVERIFY(!p.options);
  QVERIFY(!p.error.isEmpty());
}

void TestRegsAndEcho::commandsThroughAnEchoingLine_data() {
  QTest::addColumn<QStringList>("command");
  QTest::newRow("read") << QStringList{"read", "temperature", "--channel", "1"};
  QTest::newRow("dump") << QStringList{"dump", "--json"};
  QTest::newRow("scan") << QStringList{"scan", "--stations", "1-3", "--json"};
  QTest::newRow("watch a list") << QStringList{"watch", "-a", "1-3", "--count", "2", "--interval", "100"};
  QTest::newRow("regs write") << QStringList{"regs", "write", "0x05F0", "3435"};
  QTest::newRow("write") << QStringList{"write", "b-value", "3435", "--channel", "2"};
  // A pty has neither RTS nor the driver's RS-485 mode: RTS set by hand, each frame drained first.
  QTest::newRow("read, RTS steered") << QStringList{"--rts", "up", "--rts-delay", "2", "regs", "read", "0x0021"};
}

void TestRegsAndEcho::commandsThroughAnEchoingLine() {
  QFETCH(QStringList, command);
  sim::SimOptions plainOptions;
  // With the first module these make stations 1 to 3. The watch row needs all of them to answer,
  // as one silent station would change its exit code.
  plainOptions.more = {sim::ModuleOptions{}, sim::ModuleOptions{}};
  plainOptions.more[0].comm.address = 2;
  plainOptions.more[1].comm.address = 3;
  // Copied once the modules are filled in, so the two lines differ in the echo alone.
  sim::SimOptions echoOptions = plainOptions;
  echoOptions.echo = true;
  SimLine plain(plainOptions);
  SimLine echoing(echoOptions);
  QVERIFY(!plain.path.isEmpty() && !echoing.path.isEmpty());

  const CliRun expected = plain.Run(command);
  QCOMPARE(expected.exit, int(kExitOk));
  const CliRun suppressed = echoing.Run(QStringList{"--echo"} + command);
  QCOMPARE(suppressed.exit, int(kExitOk));
  QVERIFY2(!suppressed.Err().contains("echo"), qPrintable(suppressed.Err()));
  // Times and IDs differ between two lines; the shape and the readings do not.
  QCOMPARE(suppressed.out.size(), expected.out.size());
  // For the other commands only the exit code and the number of lines are compared.
  if (command[0] == QLatin1String("read") || command[0] == QLatin1String("regs"))
    QCOMPARE(suppressed.out, expected.out);
  // Without --echo the user learns why, whatever else happens. A lone single
  // write cannot tell: its echo is the reply it expects.
  if (command[0] == QLatin1String("write")) return;
  // The exit code is left unchecked here, as only the message matters. The regs write row gets
  // this far too, since its first word is regs.
  const CliRun told = echoing.Run(command);
  QVERIFY2(told.Err().contains("the line echoes"), qPrintable(told.Err()));
  // Said once per run, not per request: the watch row polls three stations in two rounds and still
  // may report it a single time.
  QCOMPARE(told.Err().count("the line echoes"), 1);
}

QTEST_GUILESS_MAIN(TestRegsAndEcho)
#include "test_RegsAndEcho.moc"
