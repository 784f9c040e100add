// "载入配置" without its dialog: the file's element for the station, what
// would change, the values that stop it, and a save on one module loaded on
// another (the simulator's register model behind a fake access, on the
// virtual clock).

#include "FakeBench.h"
#include "config/LoadPlan.h"
#include "config/Transfer.h"
#include "platform/FakePlatform.h"

#include <QJsonDocument>
#include <QTest>

using namespace config;

namespace {

struct Line {
  explicit Line(std::uint16_t id) : bench(clock) { bench.Plug(id); }
  ModuleConfig Read() {
    std::optional<ReadOutcome> got;
    ReadConfiguration(bench, at, {}, [&](const ReadOutcome& o) { got = o; });
    clock.AdvanceUntil([&] { return got.has_value(); }, 60000);
    return got ? got->config : ModuleConfig{};
  }
  ApplyOutcome Apply(const ModuleConfig& file, bool withLine) {
    const ModuleConfig module = Read();
    std::optional<ApplyOutcome> got;
    ApplyConfiguration(bench, at, module, file, withLine, [&](const ApplyOutcome& o) { got = o; });
    clock.AdvanceUntil([&] { return got.has_value(); }, 60000);
    return got.value_or(ApplyOutcome{});
  }
  int Writes() const {
    return static_cast<int>(std::count_if(bench.log.begin(), bench.log.end(), [](const auto& r) { return r.write; }));
  }
  VirtualClock clock;
  FakeBench bench;
  Station at;
};

ModuleConfig ChannelsOf(const ModuleConfig& c) {
  ModuleConfig out;
  for (const Key& k : c.Keys())
    if (Info(k.setting).perChannel) out.Set(k.setting, k.channel, *c.Get(k.setting, k.channel));
  return out;
}

}  // namespace

class TestConfigLoad : public QObject {
  Q_OBJECT
 private slots:
  void savedOnOneLoadedOnAnother();
  void badValueWritesNothing_data();
  void badValueWritesNothing();
  void readBackMismatchIsReported();
  void busFileGivesTheStationsElement();
  void valueOutsideTheRangeIsKept_data();
  void valueOutsideTheRangeIsKept();
  void codeBeyondTheListIsKept();
};

void TestConfigLoad::savedOnOneLoadedOnAnother() {
  Line a(0x1001), b(0x2002);
  ModuleConfig change;
  change.Set(Setting::SensorType, 1, 2);  // PT1000
  change.Set(Setting::BValue, 0, 3001);
  change.Set(Setting::LineLoss, 1, -250);
  change.Set(Setting::Baud, 6);  // 19200: a line setting, not ticked
  QVERIFY(a.Apply(change, true).Ok());

  // 保存配置: the whole configuration, read from the module, in dump's format.
  const QByteArray saved = ToJsonText(a.Read());
  const StationFile file = ConfigurationForStation(saved, 1);
  QVERIFY2(file.Ok(), qPrintable(file.error));
  QCOMPARE(file.config.Get(Setting::Id), std::optional<std::int32_t>(0x1001));

  // 载入配置 on the other module: what would change, before any write.
  const ModuleConfig before = b.Read();
  const LoadPlan plan = PlanLoad(before, file.config);
  QVERIFY(plan.Writable());
  QStringList rows;
  for (const LoadRow& r : plan.rows) rows << r.setting + ": " + r.module + " -> " + r.file + (r.line ? " (line)" : "");
  QCOMPARE(rows,
           (QStringList{"baud: 9600 -> 19200 (line)", "CH1 b-value: 3950 -> 3001",
                        QString::fromUtf8("CH2 sensor-type: NTC负温系数 -> PT1000"), "CH2 line-loss: 0 -> -2.5"}));
  QCOMPARE(b.Writes(), 0);

  const ApplyOutcome applied = b.Apply(file.config, false);
  QVERIFY(applied.Ok());
  QCOMPARE(applied.written.size(), std::size_t(3));  // only what differs; the rate is left
  const ModuleConfig after = b.Read();
  QCOMPARE(ChannelsOf(after), ChannelsOf(a.Read()));
  QCOMPARE(after.Get(Setting::Baud), before.Get(Setting::Baud));
  QCOMPARE(PlanLoad(after, file.config).rows.size(), std::size_t(1));  // the rate alone
}

void TestConfigLoad::badValueWritesNothing_data() {
  QTest::addColumn<int>("setting");
  QTest::addColumn<int>("channel");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("named");
  QTest::newRow("line loss beyond 100 ohm") << int(Setting::LineLoss) << 0 << 15000 << "CH1 line-loss";
  QTest::newRow("B value 0") << int(Setting::BValue) << 1 << 0 << "CH2 b-value";
  QTest::newRow("rate 43000, a line setting not ticked") << int(Setting::Baud) << -1 << 8 << "baud";
  QTest::newRow("1.5 stop bits") << int(Setting::StopBits) << -1 << 1 << "stop-bits";
  QTest::newRow("station 0") << int(Setting::Address) << -1 << 0 << "address";
}

void TestConfigLoad::badValueWritesNothing() {
  QFETCH(int, setting);
  QFETCH(int, channel);
  QFETCH(int, value);
  QFETCH(QString, named);
  Line b(0x2002);
  ModuleConfig file;
  file.Set(Setting::SensorType, 0, 2);  // a good value beside the bad one
  file.Set(static_cast<Setting>(setting), channel, value);
  const LoadPlan plan = PlanLoad(b.Read(), file);
  QVERIFY(!plan.Writable());
  QCOMPARE(plan.problems.size(), std::size_t(1));
  QVERIFY2(plan.problems.front().message.startsWith(named + ": "), qPrintable(plan.problems.front().message));
  // The transfer refuses it too, when the value is among those written.
  if (!Info(static_cast<Setting>(setting)).line) {
    QVERIFY(!b.Apply(file, false).problems.empty());
    QCOMPARE(b.Writes(), 0);
  }
}

void TestConfigLoad::readBackMismatchIsReported() {
  Line b(0x2002);
  b.bench.Find(0x2002)->keeps = std::pair<std::uint16_t, std::uint16_t>{RegisterOf(Setting::BValue, 0), 3001};
  ModuleConfig file;
  file.Set(Setting::BValue, 0, 3000);
  file.Set(Setting::KValue, 0, 2200);
  const ApplyOutcome o = b.Apply(file, false);
  QCOMPARE(o.differ.size(), std::size_t(1));
  QCOMPARE(DifferenceLines(o.differ), QStringList{"CH1 b-value: 3001 -> 3000"});
  QCOMPARE(o.written.size(), std::size_t(1));
}

void TestConfigLoad::busFileGivesTheStationsElement() {
  ModuleConfig one, two;
  one.Set(Setting::BValue, 0, 1111);
  two.Set(Setting::BValue, 0, 2222);
  const QByteArray bus = QJsonDocument(ToBusJson({{1, 0x1001, one}, {2, 0x2002, two}})).toJson();
  const StationFile got = ConfigurationForStation(bus, 2);
  QVERIFY2(got.Ok(), qPrintable(got.error));
  QCOMPARE(got.config.Get(Setting::BValue, 0), std::optional<std::int32_t>(2222));
  QCOMPARE(got.config.Get(Setting::Id), std::optional<std::int32_t>(0x2002));
  QCOMPARE(ConfigurationForStation(bus, 3).error, QStringLiteral("the bus file has no element for station 3"));
  QVERIFY(!ConfigurationForStation("{\"CH1\": {\"b-value\": \"x\"}}", 1).Ok());
  // A bus file of one element is that station's, not any station's: as
  // written, indented, and as an editor saves it with a byte order mark.
  const QByteArray alone = QJsonDocument(ToBusJson({{2, 0x2002, two}})).toJson(QJsonDocument::Compact);
  for (const QByteArray& text : {alone, QByteArray("  \n") + alone, QByteArray("\xEF\xBB\xBF") + alone}) {
    QVERIFY2(ConfigurationForStation(text, 2).Ok(), text.constData());
    QCOMPARE(ConfigurationForStation(text, 3).error, QStringLiteral("the bus file has no element for station 3"));
  }
  // A dump object is the module's at any station.
  QVERIFY(ConfigurationForStation(ToJsonText(two), 3).Ok());
}

void TestConfigLoad::valueOutsideTheRangeIsKept_data() {
  QTest::addColumn<std::optional<std::int32_t>>("held");  // the module's CH2 K value
  QTest::addColumn<bool>("all");
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<bool>("writable");
  const QString kept = "CH2 k-value: -1 (" + KeptText() + ")";
  QTest::newRow("held, kept") << std::optional<std::int32_t>(-1) << false
                              << QStringList{"CH1 b-value: 3950 -> 3000", kept} << true;
  QTest::newRow("held, kept with all") << std::optional<std::int32_t>(-1) << true
                                       << QStringList{"CH1 b-value: 3950 -> 3000", kept} << true;
  QTest::newRow("another module's K") << std::optional<std::int32_t>(10000) << false
                                      << QStringList{"CH1 b-value: 3950 -> 3000", "CH2 k-value: 10000 -> -1"} << false;
  QTest::newRow("not read") << std::optional<std::int32_t>() << false
                            << QStringList{"CH1 b-value: 3950 -> 3000", "CH2 k-value: - -> -1"} << false;
}

// A fresh module's CH2 K value of -1 in its own saved file: shown, never
// written, and no reason to refuse the rest.
void TestConfigLoad::valueOutsideTheRangeIsKept() {
  QFETCH(std::optional<std::int32_t>, held);
  QFETCH(bool, all);
  QFETCH(QStringList, rows);
  QFETCH(bool, writable);
  ModuleConfig module, file;
  module.Set(Setting::BValue, 0, 3950);
  file.Set(Setting::BValue, 0, 3000);
  if (held) module.Set(Setting::KValue, 1, *held);
  file.Set(Setting::KValue, 1, -1);
  const LoadPlan plan = PlanLoad(module, file, {.all = all});
  QStringList got;
  for (const LoadRow& r : plan.rows) got << r.Text();
  QCOMPARE(got, rows);
  QCOMPARE(plan.Writable(), writable);
  if (!writable) {
    QCOMPARE(plan.problems.size(), std::size_t(1));
    QVERIFY(plan.problems[0].message.startsWith("CH2 k-value: "));
  }
  // What would be written: the B value alone where the -1 is kept.
  const std::vector<LoadRow> order = plan.WriteOrder(true);
  QCOMPARE(order.size(), std::size_t(writable ? 1 : 2));
  QCOMPARE(order.front().key, (Key{Setting::BValue, 0}));
}

// A module that holds a range code its list has not: its saved file loads,
// the code kept; another module is not given it.
void TestConfigLoad::codeBeyondTheListIsKept() {
  ModuleConfig module;
  module.Set(Setting::Range, 0, 12);
  module.Set(Setting::BValue, 0, 3950);
  const StationFile file = ConfigurationForStation(ToJsonText(module), 1);
  QVERIFY2(file.Ok(), qPrintable(file.error));
  const LoadPlan same = PlanLoad(module, file.config);
  QVERIFY(same.Writable());
  QCOMPARE(same.rows.size(), std::size_t(1));
  QCOMPARE(same.rows[0].Text(), "CH1 range: 12 (" + KeptText() + ")");
  ModuleConfig other = module;
  other.Set(Setting::Range, 0, 0);
  const LoadPlan refused = PlanLoad(other, file.config);
  QCOMPARE(refused.problems.size(), std::size_t(1));
  QCOMPARE(refused.problems[0].message,
           QString::fromUtf8("CH1 range: \"12\" is none of 自动, 1K, 10K, 100K, 1M, 大于1K, 大于10K"));
}

QTEST_GUILESS_MAIN(TestConfigLoad)
#include "test_LoadPlan.moc"
