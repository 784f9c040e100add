// Several stations on one command line, against three simulated modules on
// one pty (stations 1 to 3; station 4 is silent).

#include "../fakes/CliHarness.h"
#include "log/CsvLog.h"
#include "sim/ModuleBus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// The first module goes into o.module and the others into o.more, so the simulator's module index
// is the station less one: index 1 is station 2.
sim::SimOptions Bus() {
  sim::SimOptions o;
  const std::vector<sim::ModuleOptions> modules = sim::BusOf(o.module, sim::Stations(1, 3));
  o.module = modules.front();
  o.more.assign(modules.begin() + 1, modules.end());
  return o;
}

// Text that is not a JSON array gives an empty array, so callers that check the size also catch
// broken output.
QJsonArray ParseArray(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }

// A missing element or section comes back as an empty object, and a number read from it as 0,
// rather than as an error.
QJsonObject Section(const QJsonArray& bus, int element, const char* section) {
  return bus[element].toObject()[QLatin1String(section)].toObject();
}

}  // namespace

// Drives the command line against a simulated bus that is rebuilt for each test function and data
// row, so values written in one do not reach the next. The temporary directory lasts for the whole
// class: a file name used twice is overwritten.
class TestCliStations : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void busDumpAppliesBackPerStation();
  void applyRefusesAnotherModulesElement();
  void busFileRefusedBeforeAnyWrite_data();
  void busFileRefusedBeforeAnyWrite();
  void hardwareIdAsHexText();
  void listTextsInEitherLanguage();
  void oneFileToEachStation();
  void watchRowsCarryTheStation();
  void worstStationCounts_data();
  void worstStationCounts();
  void differenceOutranksSilence();
  void jsonHasAnElementPerStation_data();
  void jsonHasAnElementPerStation();
  void unreadElementHoldsNothingToWrite();

 private:
  // Returns the path to hand to a command, or an empty string if the file cannot be opened. The
  // file is closed on return, so the command run next reads the full text.
  QString Write(const QString& name, const QByteArray& text) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text);
    return path;
  }
  std::unique_ptr<SimLine> line_;
  // Shared with the observer that init() gives the simulator, so the counter lives as long as
  // either holder needs it.
  std::shared_ptr<std::atomic<int>> writes_;  // function 06 and 10 requests the modules received
  QTemporaryDir dir_;
};

// The counter is made before the simulator because the observer copies the pointer when it is
// created. A request counts as a write when its second byte, the function code, is not 03; the
// size check keeps shorter frames from being indexed there.
void TestCliStations::init() {
  writes_ = std::make_shared<std::atomic<int>>(0);
  line_ = std::make_unique<SimLine>(Bus(), [writes = writes_](const sim::Exchange& x) {
    if (x.kind == sim::Exchange::Kind::Request && x.bytes.size() > 1 && x.bytes[1] != 0x03) ++*writes;
  });
  QVERIFY2(!line_->path.isEmpty(), line_->server->Error().c_str());
}

void TestCliStations::cleanup() { line_.reset(); }

// Round trip: dump three stations, change two of them, apply the dump, and expect a new dump equal
// to the first. The stations are chosen so that one has no change, one a number to restore and one
// a list entry.
void TestCliStations::busDumpAppliesBackPerStation() {
  const CliRun dump = line_->Run({"--station", "1-3", "--json", "dump"});
  QCOMPARE(dump.exit, 0);
  const QJsonArray saved = ParseArray(dump.Out());
  QCOMPARE(saved.size(), 3);
  QSet<int> ids;
  for (int k = 0; k < 3; ++k) {
    QCOMPARE(Section(saved, k, "module")["address"].toInt(), k + 1);
    ids.insert(Section(saved, k, "module")["id"].toInt());
    QCOMPARE(Section(saved, k, "CH1")["b-value"], QJsonValue(3950));
  }
  QCOMPARE(ids.size(), 3);  // each module its own hardware ID
  const QString file = Write("bus.json", dump.Out().toUtf8());

  QCOMPARE(line_->Run({"-a", "2", "write", "b-value", "3000", "-c", "1"}).exit, 0);
  QCOMPARE(line_->Run({"-a", "3", "write", "sensor-type", "PT1000", "-c", "2"}).exit, 0);
  // Shows that the two writes took effect; without this the equal dumps at the end would prove
  // nothing about apply.
  QVERIFY(ParseArray(line_->Run({"-a", "1-3", "-j", "dump"}).Out()) != saved);

  // Without --station a bus file goes to the stations it names.
  const CliRun apply = line_->Run({"apply", file});
  QVERIFY2(apply.exit == 0, qPrintable(apply.Err()));
  // The output is a flat list of lines, so the positions of the headings tell which station a line
  // belongs to.
  const qsizetype at2 = apply.out.indexOf("station 2"), at3 = apply.out.indexOf("station 3");
  QVERIFY(apply.out.indexOf("station 1") == 0 && at2 > 0 && at3 > at2);
  QCOMPARE(apply.out.indexOf("no change: the module holds the file's values; nothing written"), 1);
  QCOMPARE(apply.out.indexOf("CH1 b-value: 3000 -> 3950", at2) < at3, true);
  QVERIFY(apply.out.indexOf(QString::fromUtf8("CH2 sensor-type: PT1000 -> NTC负温系数"), at3) > at3);
  QCOMPARE(ParseArray(line_->Run({"-a", "1-3", "-j", "dump"}).Out()), saved);

  // The text form: a heading per station.
  const CliRun table = line_->Run({"-a", "2,3", "dump"});
  QCOMPARE(table.exit, 0);
  QCOMPARE(table.out.front(), QStringLiteral("station 2"));
  QVERIFY(table.out.contains(QStringLiteral("station 3")));
  QCOMPARE(table.out.filter(QRegularExpression("^id  ")).size(), 2);
}

void TestCliStations::applyRefusesAnotherModulesElement() {
  const CliRun dump = line_->Run({"-a", "1-3", "-j", "dump"});
  QJsonArray bus = ParseArray(dump.Out());
  // Qt's JSON objects are copied out by value, so an edit has to be put back level by level: the
  // module into its element, the element into the array.
  QJsonObject second = bus[1].toObject(), module = second["module"].toObject();
  module["id"] = 4660;  // another module than the one at station 2
  second["module"] = module;
  bus[1] = second;
  const QString file = Write("swapped.json", QJsonDocument(bus).toJson());
  // Moves CH2 of stations 1 and 2 away from the dumped K value, so that apply has something to
  // restore on both and leaving station 2 alone becomes visible.
  for (int station : {1, 2})
    QCOMPARE(line_->Run({"-a", QString::number(station), "write", "k-value", "2200", "-c", "2"}).exit, 0);

  const CliRun apply = line_->Run({"apply", file});
  QCOMPARE(apply.exit, 1);
  // The dump was parsed into a separate array for the edit, so the text still yields station 2's
  // real ID.
  const int realId = Section(ParseArray(dump.Out()), 1, "module")["id"].toInt();
  QVERIFY2(apply.Err().contains(
               QStringLiteral("station 2: hardware ID %1, the file's element is for ID 4660; not written").arg(realId)),
           qPrintable(apply.Err()));
  // Station 2 is left as it was; the others are written.
  QCOMPARE(line_->Run({"-a", "2", "read", "k-value", "-c", "2"}).Out(), QStringLiteral("2200"));
  // 10000 is the value dumped before the 2200 was written: station 1 was restored although the run
  // as a whole ended with exit 1.
  QCOMPARE(line_->Run({"-a", "1", "read", "k-value", "-c", "2"}).Out(), QStringLiteral("10000"));

  // A bad value in one element: nothing is written on any station.
  QJsonObject third = bus[2].toObject(), ch1 = third["CH1"].toObject();
  ch1["line-loss"] = 150;
  third["CH1"] = ch1;
  bus[2] = third;
  const QString bad = Write("bad.json", QJsonDocument(bus).toJson());
  // Clears the count of the writes made so far in this test, so that what is checked below comes
  // from the refused apply alone.
  writes_->store(0);
  const CliRun refused = line_->Run({"apply", bad});
  QCOMPARE(refused.exit, 1);
  QVERIFY2(refused.Err().contains("station 3's element is refused; nothing written"), qPrintable(refused.Err()));
  QCOMPARE(writes_->load(), 0);  // the modules are read first, none written
}

void TestCliStations::busFileRefusedBeforeAnyWrite_data() {
  QTest::addColumn<QString>("key");  // of the third element's module section
  // A QJsonValue column lets one table hold both numbers and texts, as a file may give either.
  QTest::addColumn<QJsonValue>("value");
  QTest::addColumn<QString>("error");
  QTest::newRow("station 300") << "address" << QJsonValue(300) << "element 3: address: 站地址设置: 请输入 1 到 247";
  QTest::newRow("station 0") << "address" << QJsonValue(0) << "element 3: address: 站地址设置";
  QTest::newRow("station -1") << "address" << QJsonValue(-1) << "element 3: address: 站地址设置";
  QTest::newRow("ID 70000") << "id" << QJsonValue(70000)
                            << "element 3: id: a hardware ID is 0 to 65535 (0x0000 to 0xFFFF), not 70000";
  QTest::newRow("ID abc") << "id" << QJsonValue("abc") << "element 3: id: a hardware ID is 0 to 65535";
  // 0x10000 is 65536, one more than the largest ID, so hex text is held to the same range as a
  // number.
  QTest::newRow("ID 0x10000") << "id" << QJsonValue("0x10000") << "element 3: id: a hardware ID";
}

// One bad element, the last: no station is written, not even the first two.
void TestCliStations::busFileRefusedBeforeAnyWrite() {
  QFETCH(QString, key);
  QFETCH(QJsonValue, value);
  QFETCH(QString, error);
  QJsonArray bus = ParseArray(line_->Run({"-a", "1-3", "-j", "dump"}).Out());
  for (int k = 0; k < 3; ++k) {
    QJsonObject element = bus[k].toObject(), ch1 = element["CH1"].toObject();
    // The modules start at 3950, so 3000 is a real change on each station; with the dumped values
    // a count of zero writes would show nothing.
    ch1["b-value"] = 3000;  // every station would get a write
    element["CH1"] = ch1;
    bus[k] = element;
  }
  QJsonObject third = bus[2].toObject(), module = third["module"].toObject();
  module[key] = value;
  third["module"] = module;
  bus[2] = third;
  const QString file = Write("bad.json", QJsonDocument(bus).toJson());
  writes_->store(0);
  // The second run names stations 1 and 2 only, yet the bad third element still has the file
  // refused: elements are checked even when their station is not asked for.
  for (const QStringList& args : {QStringList{"apply", file}, QStringList{"-a", "1,2", "apply", file}}) {
    const CliRun r = line_->Run(args);
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.Err().contains(error), qPrintable(r.Err()));
  }
  QCOMPARE(writes_->load(), 0);
  QCOMPARE(line_->Run({"-a", "1-2", "read", "b-value", "-c", "1"}).out,
           (QStringList{"station 1", "3950", "station 2", "3950"}));
}

// An ID as hex text is an ID: the element of another module is still refused.
void TestCliStations::hardwareIdAsHexText() {
  QJsonArray bus = ParseArray(line_->Run({"-a", "1-2", "-j", "dump"}).Out());
  const int realId = Section(bus, 1, "module")["id"].toInt();
  for (int k = 0; k < 2; ++k) {
    QJsonObject element = bus[k].toObject(), module = element["module"].toObject(), ch1 = element["CH1"].toObject();
    // Station 1 gets its own ID rewritten in base 16 and must be accepted; station 2 gets 0x1234 =
    // 4660, which must differ from its real ID for the refusal to appear.
    module["id"] =
        k == 0 ? QStringLiteral("0x%1").arg(Section(bus, 0, "module")["id"].toInt(), 0, 16) : QStringLiteral("0x1234");
    ch1["b-value"] = 3000;
    element["module"] = module;
    element["CH1"] = ch1;
    bus[k] = element;
  }
  const CliRun r = line_->Run({"apply", Write("hex.json", QJsonDocument(bus).toJson())});
  QCOMPARE(r.exit, 1);
  QVERIFY2(r.Err().contains(
               QStringLiteral("station 2: hardware ID %1, the file's element is for ID 4660; not written").arg(realId)),
           qPrintable(r.Err()));
  // The refusal holds for one station: station 1 took the new B value, station 2 keeps 3950.
  QCOMPARE(line_->Run({"-a", "1-2", "read", "b-value", "-c", "1"}).out,
           (QStringList{"station 1", "3000", "station 2", "3950"}));
}

// "On", "NTC" and "使能" in a bus file, with either language shown.
void TestCliStations::listTextsInEitherLanguage() {
  // Switches off one channel on each station, so that the file's two words for "on" have something
  // to change in the first round.
  QCOMPARE(line_->Run({"-a", "1", "write", "enable", "关闭", "-c", "1"}).exit, 0);
  QCOMPARE(line_->Run({"-a", "2", "write", "enable", "关闭", "-c", "2"}).exit, 0);
  // The elements name a station but no hardware ID, and apply accepts them.
  const QString file = Write("words.json", R"([
    {"module": {"address": 1}, "CH1": {"enable": "On", "sensor-type": "NTC"}},
    {"module": {"address": 2}, "CH2": {"enable": "使能", "sensor-type": "ntc"}}])");
  for (const QStringList& lang : {QStringList{}, QStringList{"--lang", "en"}}) {
    const CliRun r = line_->Run(lang + QStringList{"apply", file});
    QVERIFY2(r.exit == 0, qPrintable(r.Err()));
    // Read back without --lang, so the expected texts are Chinese in both rounds, whichever
    // language apply ran in.
    QCOMPARE(line_->Run({"-a", "1-2", "read", "enable"}).out,
             (QStringList{"station 1", QString::fromUtf8("CH1: 使能"), QString::fromUtf8("CH2: 使能"), "station 2",
                          QString::fromUtf8("CH1: 使能"), QString::fromUtf8("CH2: 使能")}));
    // CH1 of station 2 still shows PT100, since its element has no CH1 section: what a file leaves
    // out is left as it was.
    QCOMPARE(line_->Run({"-a", "1-2", "read", "sensor-type"}).out,
             (QStringList{"station 1", QString::fromUtf8("CH1: NTC负温系数"), QString::fromUtf8("CH2: NTC负温系数"),
                          "station 2", QString::fromUtf8("CH1: PT100"), QString::fromUtf8("CH2: NTC负温系数")}));
    // Puts station 1 back so that the English round has changes to make again; station 2 already
    // holds the file's values by then. "Off" is understood here without --lang en.
    QCOMPARE(line_->Run({"-a", "1", "write", "sensor-type", "PT100", "-c", "1"}).exit, 0);
    QCOMPARE(line_->Run({"-a", "1", "write", "enable", "Off", "-c", "1"}).exit, 0);
  }
}

void TestCliStations::oneFileToEachStation() {
  QCOMPARE(line_->Run({"-a", "1", "write", "b-value", "3333", "-c", "1"}).exit, 0);
  const CliRun dump = line_->Run({"-a", "1", "-j", "dump"});
  const QString file = Write("one.json", dump.Out().toUtf8());
  // With stations named on the command line, the dump of station 1 goes to stations 2 and 3. The
  // read below finds them at their own addresses, so apply has not moved them to station 1.
  const CliRun apply = line_->Run({"-a", "2-3", "apply", file});
  QVERIFY2(apply.exit == 0, qPrintable(apply.Err()));
  QCOMPARE(apply.out.filter("CH1 b-value: 3950 -> 3333").size(), 2);
  QCOMPARE(line_->Run({"-a", "1-3", "read", "b-value", "-c", "1"}).out,
           (QStringList{"station 1", "3333", "station 2", "3333", "station 3", "3333"}));
}

void TestCliStations::watchRowsCarryTheStation() {
  const QString csv = dir_.filePath("bus.csv");
  const CliRun r = line_->Run({"--station", "1-3", "watch", "--count", "2", "--interval", "10", "--csv", csv});
  QCOMPARE(r.exit, 0);
  // One header and 2 rounds of 3 stations, a row for each.
  QCOMPARE(r.out.size(), 1 + 6);
  QVERIFY(r.out[0].startsWith("time\tstation\t"));
  QFile f(csv);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Trimming drops the final line break, which would otherwise add an empty line to the count.
  const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split('\n');
  QCOMPARE(lines.size(), 1 + 6);
  // The log's header with the station after the time.
  QCOMPARE(lines[0], QString::fromUtf8(CsvLine(LogColumns(true))).trimmed());
  QCOMPARE(lines[0].section(',', 0, 1), QStringLiteral("time,station"));
  for (int row = 0; row < 6; ++row) {
    const QStringList cells = lines[row + 1].split(',');
    QCOMPARE(cells.size(), 7);
    // Row 4, for example, is the second of round two: 4 % 3 + 1 gives station 2.
    QCOMPARE(cells[1], QString::number(row % 3 + 1));  // a row per station, in turn, each round
    QCOMPARE(cells[6], QStringLiteral("ok"));
  }
  // The modules' readings are a little apart: the rows are each station's own.
  QVERIFY(lines[1].section(',', 2, 2) != lines[2].section(',', 2, 2));
}

void TestCliStations::worstStationCounts_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exit");
  QTest::addColumn<int>("answered");  // stations with output

  QTest::newRow("read, a silent station") << QStringList{"-a", "3-4", "read", "id"} << 2 << 1;
  QTest::newRow("dump, a silent station") << QStringList{"-a", "3,4", "dump"} << 2 << 1;
  // Stations given to dump by --stations may be silent: they are left out and the exit stays 0 as
  // long as one answers. Named with -a, as in the row above, a silent station makes it 2.
  QTest::newRow("dump --stations skips it") << QStringList{"dump", "--stations", "3-4"} << 0 << 1;
  QTest::newRow("dump --stations, none answers") << QStringList{"dump", "--stations", "4-5"} << 2 << 0;
  // For watch the last column counts rows, and the silent station gets one too, hence 2.
  QTest::newRow("watch, a silent station") << QStringList{"-a", "3-4", "watch", "--count", "1"} << 2 << 2;
  QTest::newRow("all answer") << QStringList{"-a", "1-3", "read", "id"} << 0 << 3;
}

void TestCliStations::worstStationCounts() {
  QFETCH(QStringList, args);
  QFETCH(int, exit);
  QFETCH(int, answered);
  const CliRun r = line_->Run(args, 100);
  QCOMPARE(r.exit, exit);
  const bool watch = args.contains("watch");
  // Watch prints a header and then rows, so its count is the lines less one. The other commands
  // are counted by their headings; the anchors keep out longer lines that merely mention a
  // station.
  QCOMPARE(int(watch ? r.out.size() - 1 : r.out.filter(QRegularExpression("^station \\d+$")).size()), answered);
  if (!watch && exit == 2 && answered > 0) QVERIFY2(r.Err().contains("station 4"), qPrintable(r.Err()));
  if (args.contains("--stations") && answered > 0)
    QVERIFY2(r.Err().contains("station 4: no answer, left out"), qPrintable(r.Err()));
}

// Station 4 gives no answer and station 2 reads back something other than what was written; the
// exit code must be the one for the difference.
void TestCliStations::differenceOutranksSilence() {
  // Station 2 keeps a B value of its own; station 4 is silent.
  line_ = std::make_unique<SimLine>(Bus(), [this](const sim::Exchange& x) {
    // Matches station 2's reply to a single write of register 0x05F0, the B value of CH1. Changing
    // the register at that point, after the write is answered, makes the read-back return 3001
    // where 3000 was written.
    if (x.kind == sim::Exchange::Kind::Reply && x.bytes.size() >= 4 && x.bytes[0] == 2 && x.bytes[1] == 0x06 &&
        x.bytes[2] == 0x05 && x.bytes[3] == 0xF0)
      line_->server->WithModule(1, [](sim::SimulatedModule& m) { return m.Write(0x05F0, {3001}); });
  });
  const QString file = Write("b.json", R"({"CH1": {"b-value": 3000}})");
  // Station 2 still holds 3001 from the first round, so the file's 3000 is again a change to write
  // in the second, where station 1 joins as one that keeps what it is given.
  for (const QString& order : {QStringLiteral("2,4"), QStringLiteral("1,4,2")}) {
    const CliRun r = line_->Run({"-a", order, "apply", file}, 100);
    QCOMPARE(r.exit, int(kExitDifference));
    QVERIFY2(r.Err().contains("difference: CH1 b-value: wrote 3000, reads 3001"), qPrintable(r.Err()));
    QVERIFY2(r.Err().contains("CH1 b-value: not written"), qPrintable(r.Err()));  // station 4's
  }
}

void TestCliStations::jsonHasAnElementPerStation_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QList<int>>("stations");  // of the elements, in order
  QTest::addColumn<int>("silent");           // the element of station 4

  QTest::newRow("read id, 1-4") << QStringList{"-a", "1-4", "-j", "read", "id"} << QList<int>{1, 2, 3, 4} << 3;
  // Asked for as 2,4,3, the elements are expected as 2, 3, 4: ascending, not as typed. The silent
  // station is therefore the last, at index 2.
  QTest::newRow("read both channels, 4 first")
      << QStringList{"-a", "2,4,3", "--json", "read", "temperature"} << QList<int>{2, 3, 4} << 2;
  QTest::newRow("dump, a named station is expected") << QStringList{"-a", "3-4", "-j", "dump"} << QList<int>{3, 4} << 1;
}

void TestCliStations::jsonHasAnElementPerStation() {
  QFETCH(QStringList, args);
  QFETCH(QList<int>, stations);
  QFETCH(int, silent);
  const CliRun r = line_->Run(args, 100);
  QCOMPARE(r.exit, int(kExitNoAnswer));  // the exit code stays the worst station's
  const QJsonArray all = ParseArray(r.Out());
  QCOMPARE(all.size(), stations.size());
  const bool dump = args.contains("dump");
  for (int k = 0; k < all.size(); ++k) {
    const QJsonObject e = all[k].toObject();
    // A dumped element gives its station as the address in its module section. Elements of read,
    // and the one for a station that did not answer, have a "station" key at the top instead.
    const int station = dump && k != silent ? e["module"].toObject()["address"].toInt() : e["station"].toInt();
    QCOMPARE(station, stations[k]);
    QCOMPARE(e.contains("error"), k == silent);
  }
  const QJsonObject failed = all[silent].toObject();
  QCOMPARE(failed["error"].toString(), QStringLiteral("no-answer"));
  // Silence is not a Modbus exception, so the element must not claim one.
  QVERIFY(!failed.contains("exception"));
  // The item is the last argument in the read rows, and the failed element has to repeat it.
  if (!dump) QCOMPARE(failed["item"].toString(), args.last());
}

void TestCliStations::unreadElementHoldsNothingToWrite() {
  // The bus file of a dump with a silent station applies to the others.
  const CliRun dump = line_->Run({"-a", "2-4", "-j", "dump"}, 100);
  QCOMPARE(dump.exit, int(kExitNoAnswer));
  const QString file = Write("with-silent.json", dump.Out().toUtf8());
  // Changed after the dump, so that apply has a value to restore on station 3, from 3111 back to
  // 3950.
  QCOMPARE(line_->Run({"-a", "3", "write", "b-value", "3111", "-c", "1"}).exit, 0);
  const CliRun apply = line_->Run({"apply", file}, 100);
  QVERIFY2(apply.exit == 0, qPrintable(apply.Err()));
  // No heading for station 4 and exit 0 above: its error element is passed over instead of being
  // tried and reported as silent.
  QCOMPARE(apply.out.filter(QRegularExpression("^station \\d+$")), (QStringList{"station 2", "station 3"}));
  QCOMPARE(line_->Run({"-a", "3", "read", "b-value", "-c", "1"}).Out(), QStringLiteral("3950"));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliStations)
#include "test_MultiStation.moc"
