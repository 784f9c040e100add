// apply in-process against the simulated module on a pty: a file judged by
// the one module model, only what differs written, each read back.

#include "../fakes/CliHarness.h"
#include "config/LoadPlan.h"
#include "modbus/Codec.h"
#include "serial/FakeLine.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// CH1 a PT100 at 21.5 degrees, CH2 an NTC at 25 degrees.
sim::SimOptions Module() {
  // What is not set here comes from the simulator's defaults, and the tests rely on those: ID
  // 19229, address 1, 9600 baud, no parity, and on CH1 a B value of 3950 and a K value of 10000.
  sim::SimOptions o;
  o.module.channels[0].temperature = 21.5;
  o.module.channels[0].sensor = sim::SensorType::Pt100;
  o.module.channels[1].temperature = 25.0;
  o.module.channels[1].sensor = sim::SensorType::Ntc;
  return o;
}

// Text that is not a JSON object gives an empty object and no error, so a broken dump shows up as
// missing values in the comparisons that follow.
QJsonObject ParseJson(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

}  // namespace

// Each test function, and each data row, runs against a new simulated module, because init() and
// cleanup() surround every one. The directory lasts for the whole class, so a file written by one
// data row is overwritten by the next.
class TestCliApply : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void dumpApplyRoundTrip();
  void applyCommSettingsOnlyWhenAsked();
  void applyTakesOldAndNewFiles_data();
  void applyTakesOldAndNewFiles();
  void applyReadBackNoEntry();
  void applyReportsDifference();
  void applyChecksEverythingFirst_data();
  void applyChecksEverythingFirst();
  void applyKeepsWhatCannotBeSet();
  void applyWritesOnlyWhatDiffers();

 private:
  // A test that needs other options or a listener assigns a new SimLine here, which replaces the
  // one from init().
  std::unique_ptr<SimLine> line_;
  QTemporaryDir dir_;
};

void TestCliApply::init() {
  line_ = std::make_unique<SimLine>(Module());
  // An empty path means that the simulated module could not be set up; the test then stops with
  // the server's own reason.
  QVERIFY2(!line_->path.isEmpty(), line_->server->Error().c_str());
}

// Qt Test calls this after a failed test too, so a module never carries over into the next one.
void TestCliApply::cleanup() { line_.reset(); }

// Saves a dump, changes four settings, applies the saved file and expects the module to be back
// where it was, with no other setting touched.
void TestCliApply::dumpApplyRoundTrip() {
  const CliRun dump = line_->Run({"--json", "dump"});
  QCOMPARE(dump.exit, 0);
  const QJsonObject saved = ParseJson(dump.Out());
  QCOMPARE(saved["module"].toObject()["id"].toInt(), 19229);
  // A value that is a number is a JSON number, list entries too.
  QCOMPARE(saved["module"].toObject()["baud"], QJsonValue(9600));
  QCOMPARE(saved["module"].toObject()["stop-bits"], QJsonValue(1));
  QCOMPARE(saved["module"].toObject()["parity"], QJsonValue("NONE"));
  QCOMPARE(saved["CH1"].toObject()["b-value"], QJsonValue(3950));
  QCOMPARE(saved["CH1"].toObject()["sensor-type"].toString(), QStringLiteral("PT100"));
  QCOMPARE(saved["CH2"].toObject()["sensor-type"].toString(), QStringLiteral("NTC负温系数"));
  QCOMPARE(saved["CH2"].toObject()["error-output"].toDouble(), -204.8);
  // QJsonObject gives its keys sorted, hence the alphabetical order. The exact list also shows
  // that a dump holds the channel's settings and not its readings.
  QCOMPARE(saved["CH1"].toObject().keys(),
           (QStringList{"b-value", "enable", "error-output", "k-value", "line-loss", "range", "sensor-type"}));
  const QString file = dir_.filePath("module.json");
  {
    // The inner block closes the file, and so flushes it, before the command line opens it by
    // name.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dump.Out().toUtf8());
  }

  // The changes cover both channels and several kinds of value: a whole number, a list entry, a
  // negative decimal and the error output.
  for (const QStringList& change : {QStringList{"write", "b-value", "3000", "--channel", "1"},
                                    QStringList{"write", "sensor-type", "PT1000", "--channel", "2"},
                                    QStringList{"write", "line-loss", "-2.5", "--channel", "2"},
                                    QStringList{"write", "error-output", "999", "--channel", "1"}})
    QCOMPARE(line_->Run(change).exit, 0);
  // Makes sure that the changes took effect; otherwise the final comparison would pass without
  // apply having done anything.
  QVERIFY(ParseJson(line_->Run({"--json", "dump"}).Out()) != saved);

  const CliRun apply = line_->Run({"apply", file});
  QVERIFY2(apply.exit == 0, qPrintable(apply.Err()));
  // Each setting written, as it was and as it is now.
  QVERIFY2(apply.out.contains(QStringLiteral("CH1 b-value: 3000 -> 3950")), qPrintable(apply.Out()));
  // `out` is a list of lines, so contains() asks for a whole line here, while Err() is one text
  // and is searched for a part.
  QVERIFY(apply.out.contains(QStringLiteral("CH2 sensor-type: PT1000 -> NTC负温系数")));
  QVERIFY(apply.out.contains(QStringLiteral("CH2 line-loss: -2.5 -> 0")));
  QCOMPARE(apply.out.size(), 4);  // the four changed, nothing else
  // Comparing the whole dump also catches a write that disturbed a setting it was not meant for.
  QCOMPARE(ParseJson(line_->Run({"--json", "dump"}).Out()), saved);

  // The table form shows the same values.
  const CliRun table = line_->Run({"dump"});
  QCOMPARE(table.exit, 0);
  QVERIFY(table.out.contains(QStringLiteral("id                  19229")));
  QVERIFY2(table.out.contains(QStringLiteral("sensor-type         PT100         NTC负温系数")),
           qPrintable(table.Out()));
}

// Line settings in a file are named but left alone unless --with-comm is given; channel settings
// are written either way.
void TestCliApply::applyCommSettingsOnlyWhenAsked() {
  const QString file = dir_.filePath("comm.json");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"module": {"id": 1, "address": 9, "parity": "EVEN"}, "CH1": {"b-value": 3470}})");
  }
  const CliRun plain = line_->Run({"apply", file});
  QCOMPARE(plain.exit, 0);
  // The file's ID of 1 is not the module's 19229. That neither stops the apply nor appears in this
  // message.
  QVERIFY2(plain.Err().contains("not written: address, parity (--with-comm writes them)"), qPrintable(plain.Err()));
  QCOMPARE(line_->server->ConfiguredComm().address, std::uint16_t(1));
  // The channel setting of the same file was written although the line settings were held back.
  QCOMPARE(line_->server->WithModule([](sim::SimulatedModule& m) { return m.Channel(0).ntcB; }), std::int16_t(3470));

  // CH1 already has 3470 from the run before, so only address and parity are left to write.
  const CliRun comm = line_->Run({"--with-comm", "apply", file});
  QVERIFY2(comm.exit == 0, qPrintable(comm.Err()));
  // The simulator keeps the stored line settings apart from those in use. Address 9 is stored now,
  // but the module still works at address 1, so the rest of the run can reach it.
  QCOMPARE(line_->server->ConfiguredComm().address, std::uint16_t(9));
  QCOMPARE(line_->server->ConfiguredComm().parityCode, sim::kParityEven);
  QCOMPARE(line_->server->ActiveComm().address, std::uint16_t(1));  // until the restart
  QVERIFY(comm.Err().contains("at its next restart"));
}

// Files from before numbers were numbers hold list entries as texts ("9600",
// "1.0"); both forms name the same entries, and a number is never an index.
void TestCliApply::applyTakesOldAndNewFiles_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("stopCode");
  QTest::newRow("texts") << R"({"module": {"baud": "19200", "stop-bits": "2.0"}})" << 6 << 2;
  QTest::newRow("numbers") << R"({"module": {"baud": 19200, "stop-bits": 2}})" << 6 << 2;
  // Asks for what the module already holds, so the codes must come out unchanged; one stop bit has
  // to stay code 0 and not turn into code 1.
  QTest::newRow("a rate of 9600 is no index") << R"({"module": {"baud": 9600, "stop-bits": 1}})" << 5 << 0;
}

void TestCliApply::applyTakesOldAndNewFiles() {
  QFETCH(QString, json);
  QFETCH(int, baudCode);
  QFETCH(int, stopCode);
  const QString file = dir_.filePath("line.json");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json.toUtf8());
  }
  // Both settings belong to the line, so without --with-comm they would be left unwritten.
  const CliRun r = line_->Run({"--with-comm", "apply", file});
  QVERIFY2(r.exit == 0, qPrintable(r.Err()));
  QCOMPARE(int(line_->server->ConfiguredComm().baudCode), baudCode);
  QCOMPARE(int(line_->server->ConfiguredComm().stopCode), stopCode);
}

// A code the list does not hold (the module keeps a range of its own) is a
// difference, not a usage error.
void TestCliApply::applyReadBackNoEntry() {
  // Uses no simulator: RunCli is called directly with a fake line whose replies are made up below,
  // since the point is a code that the list does not have.
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.makeLine = [](const QString& device) -> std::unique_ptr<line::ByteLine> {
    auto fake = std::make_unique<line::FakeLine>(device);
    // The raw pointer is taken before the line is handed over. The callback is stored in the line
    // it points to, so the pointer is good for as long as the callback can be called.
    line::FakeLine* f = fake.get();
    f->onWrite = [f](const ByteArray& request) {
      ByteArray reply = request;  // 06 echoes the request
      // Any read is answered with a single register holding 0x000C, 12, whichever register was
      // asked for. So the range reads 12 both before the write and after it.
      if (request[1] == 0x03) {
        reply = {request[0], 0x03, 0x02, 0x00, 0x0C};
        // The echoed write already carries its checksum as part of the copied request; only the
        // reply built here needs one.
        AppendCrc(reply);
      }
      f->ArriveIn(0, reply);
    };
    return fake;
  };
  const QString file = dir_.filePath("range.json");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"CH1": {"range": "1K"}})");
  }
  r.exit = RunCli({"--port", "/fake/range", "--timeout", "50", "apply", file}, io);
  QCOMPARE(r.exit, int(kExitDifference));
  QVERIFY2(r.Err().contains("difference: CH1 range: wrote 1K, reads no entry of the list"), qPrintable(r.Err()));
}

void TestCliApply::applyReportsDifference() {
  // A module that keeps a B value of its own: the read-back tells.
  line_ = std::make_unique<SimLine>(Module(), [this](const sim::Exchange& x) {
    // Waits for the reply to a write of register 0x05F0, CH1's B value, and then stores 3001. By
    // the time of the reply the module has carried out the write of 3000, so the 3001 is what the
    // read-back finds. The length is tested before the bytes are looked at.
    if (x.kind == sim::Exchange::Kind::Reply && x.bytes.size() >= 4 && x.bytes[1] == 0x06 && x.bytes[2] == 0x05 &&
        x.bytes[3] == 0xF0)
      line_->server->WithModule([](sim::SimulatedModule& m) { return m.Write(0x05F0, {3001}); });
  });
  const QString file = dir_.filePath("diff.json");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"CH1": {"b-value": 3000, "k-value": 2200}})");
  }
  const CliRun r = line_->Run({"apply", file});
  QCOMPARE(r.exit, 5);
  QVERIFY2(r.Err().contains("difference: CH1 b-value: wrote 3000, reads 3001"), qPrintable(r.Err()));
  // One setting that reads back differently does not keep the other from being written and
  // reported.
  QVERIFY(r.out.contains("CH1 k-value: 10000 -> 2200"));
}

// Most rows pair the bad value with a valid B value of 3000, so an apply that wrote as it went
// would be caught by the write count.
void TestCliApply::applyChecksEverythingFirst_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("error");
  // Refused before any request, or after reading what the module holds
  // (a value outside the settable range is kept when the module holds it).
  QTest::addColumn<bool>("reads");
  QTest::newRow("bad value last") << R"({"CH1": {"b-value": 3000, "line-loss": "abc"}})"
                                  << "CH1 line-loss: 线损补偿设置（欧）" << false;
  QTest::newRow("unknown item") << R"({"CH1": {"b-value": 3000, "colour": "red"}})"
                                << "CH1 holds no item colour" << false;
  QTest::newRow("channel item in module") << R"({"module": {"b-value": 3000}})"
                                          << "module holds no item b-value" << false;
  QTest::newRow("unknown section") << R"({"CH3": {}})"
                                   << "unknown section CH3" << false;
  QTest::newRow("not json") << "b-value=3000"
                            << "not a dump file" << false;
  QTest::newRow("json array") << R"([{"CH1": {"b-value": 3000}}])"
                              << "not a dump file: the JSON is not an object with the dump's keys (module, CH1, CH2)"
                              << false;
  // 5 is the code for 9600 baud, but a file names the rate itself, so it is refused.
  QTest::newRow("a number that is no rate") << R"({"module": {"baud": 5}, "CH1": {"b-value": 3000}})"
                                            << "baud: \"5\" is none of" << false;
  QTest::newRow("a rate code is no rate") << R"({"module": {"baud": 11}, "CH1": {"b-value": 3000}})"
                                          << "baud: \"11\" is none of" << false;
  // What the module would refuse, with the message every front end shows.
  QTest::newRow("address 300") << R"({"module": {"address": 300}, "CH1": {"b-value": 3000}})"
                               << "address: 站地址设置: 请输入 1 到 247 之间的数值" << true;
  QTest::newRow("address 0") << R"({"module": {"address": 0}, "CH1": {"b-value": 3000}})"
                             << "address: 站地址设置: 请输入 1 到 247 之间的数值" << true;
  // Just past the limit by one hundredth, the smallest step this setting has.
  QTest::newRow("line loss beyond 100 ohms")
      << R"({"CH1": {"b-value": 3000}, "CH2": {"line-loss": 100.01}})"
      << "CH2 line-loss: 线损补偿设置（欧）: 请输入 -100 到 100 之间的数值" << true;
  QTest::newRow("K value 0") << R"({"CH1": {"b-value": 3000}, "CH2": {"k-value": 0}})"
                             << "CH2 k-value: 传感器K值设置(欧）: 请输入 1 到 2147483647 之间的数值" << true;
  QTest::newRow("B value -1") << R"({"CH1": {"b-value": -1}})"
                              << "CH1 b-value: 传感器B值设置: 请输入 1 到 32767 之间的数值" << true;
  // 1.5 is recognised as an entry, unlike the rates above, so it is refused only in the later
  // check, after the module has been read.
  QTest::newRow("1.5 stop bits") << R"({"module": {"stop-bits": 1.5}, "CH1": {"b-value": 3000}})"
                                 << "stop-bits: PC端不支持1.5" << true;
}

void TestCliApply::applyChecksEverythingFirst() {
  QFETCH(QString, json);
  QFETCH(QString, error);
  QFETCH(bool, reads);
  // Shared with the listener, which lives as long as the simulated line; that is destroyed in
  // cleanup(), after this function's own variables are gone.
  auto writes = std::make_shared<std::atomic<int>>(0);
  line_ = std::make_unique<SimLine>(Module(), [writes](const sim::Exchange& x) {
    // Function 03 only reads; any other request counts as a write.
    if (x.kind == sim::Exchange::Kind::Request && x.bytes.size() > 1 && x.bytes[1] != 0x03) ++*writes;
  });
  const QString file = dir_.filePath("bad.json");
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json.toUtf8());
  }
  // Run without --with-comm as well: a bad line setting refuses the file even when it would not
  // have been written.
  for (const QStringList& args : {QStringList{"--with-comm", "apply", file}, QStringList{"apply", file}}) {
    const CliRun r = line_->Run(args);
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.Err().contains(error), qPrintable(r.Err()));
    if (reads) QVERIFY2(r.Err().contains("nothing written"), qPrintable(r.Err()));
  }
  QCOMPARE(writes->load(), 0);
  // An error that the file alone shows is found before the line is used, so the module has not
  // received a single frame.
  if (!reads) QCOMPARE(line_->server->Stats().frames, 0u);
}

namespace {

// The function 06 and 10 requests a module received, as hex text.
struct WriteLog {
  // Both are held by shared pointers, which the listener copies. The simulated line outlives a
  // WriteLog local to a test, so a plain reference would dangle until cleanup().
  std::shared_ptr<QStringList> frames = std::make_shared<QStringList>();
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::function<void(const sim::Exchange&)> Listener() const {
    return [frames = frames, lock = lock](const sim::Exchange& x) {
      // Reads are dropped, and so are frames too short to have a function code. The two checksum
      // bytes are cut off below, so expected frames can be written without them.
      if (x.kind != sim::Exchange::Kind::Request || x.bytes.size() < 2 || x.bytes[1] == 0x03) return;
      const std::lock_guard<std::mutex> hold(*lock);
      *frames << GetHEXString(ByteArray(x.bytes.begin(), x.bytes.end() - 2));
    };
  }
  // Hands over what was logged and empties the log, so each call covers the time since the last
  // one. Tests also call it just to discard the frames of a preparing step.
  QStringList Take() const {
    const std::lock_guard<std::mutex> hold(*lock);
    return std::exchange(*frames, {});
  }
};

// Returns the path for use as an argument, or an empty one if the file cannot be opened. The file
// is closed on return, so the next run sees all of it.
QString WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  f.write(text);
  return path;
}

}  // namespace

// A module fresh from the maker reads K -1 on CH2, which no write may set: its
// own dump with one value changed writes that value alone; the -1 is kept.
void TestCliApply::applyKeepsWhatCannotBeSet() {
  WriteLog log;
  sim::SimOptions fresh = Module();
  fresh.module.channels[1].kValue = -1;
  line_ = std::make_unique<SimLine>(fresh, log.Listener());
  QJsonObject saved = ParseJson(line_->Run({"--json", "dump"}).Out());
  QCOMPARE(saved["CH2"].toObject()["k-value"], QJsonValue(-1));
  // toObject() gives a copy, so the changed channel has to be put back into `saved`.
  QJsonObject ch1 = saved["CH1"].toObject();
  ch1["b-value"] = 3000;
  saved["CH1"] = ch1;
  const QString file = WriteFile(dir_.filePath("fresh.json"), QJsonDocument(saved).toJson());
  log.Take();

  const CliRun r = line_->Run({"--with-comm", "apply", file});
  QVERIFY2(r.exit == 0, qPrintable(r.Err()));
  // Address 01, function 06, register 0x05F0 and the value 0x0BB8, which is 3000: the B value and
  // nothing else.
  QCOMPARE(log.Take(), QStringList{"01 06 05 F0 0B B8"});
  // The full output in order: kept values come first, then those written.
  QCOMPARE(r.out, (QStringList{"CH2 k-value: -1 (" + config::KeptText() + ")", "CH1 b-value: 3950 -> 3000"}));
  QCOMPARE(line_->server->WithModule([](sim::SimulatedModule& m) { return m.Channel(1).kValue; }), -1);

  // To a module that holds a K value, the -1 would be written: refused.
  line_ = std::make_unique<SimLine>(Module(), log.Listener());
  // The file's B value of 3000 differs from this module's 3950 too, but the refused K value holds
  // back the whole file, so the log below stays empty.
  const CliRun other = line_->Run({"apply", file});
  QCOMPARE(other.exit, 1);
  QVERIFY2(other.Err().contains("CH2 k-value: 传感器K值设置(欧）: 请输入 1 到 2147483647 之间的数值"),
           qPrintable(other.Err()));
  QCOMPARE(log.Take(), QStringList{});
}

// Goes through three cases with one file: nothing differs, everything is written because --all
// asks for it, and one channel setting and one line setting differ.
void TestCliApply::applyWritesOnlyWhatDiffers() {
  WriteLog log;
  line_ = std::make_unique<SimLine>(Module(), log.Listener());
  const QString file = WriteFile(dir_.filePath("same.json"), line_->Run({"--json", "dump"}).Out().toUtf8());
  log.Take();
  const CliRun same = line_->Run({"--with-comm", "apply", file});
  QVERIFY2(same.exit == 0, qPrintable(same.Err()));
  QCOMPARE(same.out, QStringList{"no change: the module holds the file's values; nothing written"});
  QCOMPARE(log.Take(), QStringList{});

  // --all writes every value: the channels', and with --with-comm the line's last.
  const CliRun all = line_->Run({"--all", "--with-comm", "apply", file});
  QVERIFY2(all.exit == 0, qPrintable(all.Err()));
  const QStringList writes = log.Take();
  // Seven settings for each of two channels and four for the line: 18 writes.
  QCOMPARE(writes.size(), 2 * 7 + 4);
  // The first 14 are the channels', so the line settings start at index 14. Their order is checked
  // as well: address 1, baud code 5, then registers 0x0023 and 0x0022.
  QCOMPARE(writes.mid(14),
           (QStringList{"01 06 00 1E 00 01", "01 06 00 1F 00 05", "01 06 00 23 00 00", "01 06 00 22 00 00"}));
  QVERIFY(all.out.contains("CH1 b-value: 3950 -> 3950"));
  QVERIFY(all.out.contains("baud: 9600 -> 9600"));

  // Two changed settings, one of them a line setting left for --with-comm.
  QCOMPARE(line_->Run({"write", "range", "1K", "--channel", "2"}).exit, 0);
  QCOMPARE(line_->Run({"write", "parity", "even"}).exit, 0);
  // The two preparing writes were logged like any others; dropping them leaves the frames of the
  // apply alone.
  log.Take();
  const CliRun changed = line_->Run({"apply", file});
  QVERIFY2(changed.exit == 0, qPrintable(changed.Err()));
  // Only the range goes back, to entry 0. The parity differs as well but is merely named in the
  // message checked below.
  QCOMPARE(log.Take(), QStringList{"01 06 06 2D 00 00"});
  QCOMPARE(changed.out, QStringList{QString::fromUtf8("CH2 range: 1K -> 自动")});
  QVERIFY2(changed.Err().contains("not written: parity (--with-comm writes them)"), qPrintable(changed.Err()));
}

QTEST_GUILESS_MAIN(TestCliApply)
#include "test_Apply.moc"
