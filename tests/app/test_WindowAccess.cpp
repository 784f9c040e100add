// "保存配置" and "载入配置" over the window's line, on the virtual clock: the
// real exchange, cycle and cComm over the fake serial library, the
// simulator's register model behind it, and the live scheduler sharing the
// line (a click first, never two exchanges at once).

#include "app/configfiles/ConfigFiles.h"
#include "app/exchange/LiveScheduler.h"
#include "app/exchange/WindowAccess.h"
#include "config/ConfigJson.h"
#include "config/LoadPlan.h"
#include "config/Transfer.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "sim/SimulatedModule.h"
#include "tests/fakes/ExchangeRig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <memory>
#include <optional>

using namespace config;

namespace {

// The module's answer to a request frame, as the simulator's registers give it.
ByteArray Answer(sim::SimulatedModule& m, const ByteArray& req) {
  // Expects at least the six bytes of station, function, register address, and value or count;
  // nothing here checks the length. The request's CRC is never looked at.
  const std::uint8_t station = req[0], function = req[1];
  // Words travel high byte first: 05 then F0 gives 0x05F0.
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(req[at] << 8 | req[at + 1]); };
  ByteArray reply{station, function};
  sim::Exception e = sim::Exception::None;
  if (function == 0x03) {
    std::vector<std::uint16_t> values;
    e = m.Read(word(2), word(4), values);
    // The byte count is twice the register count, so two registers announce 4 bytes. After a
    // refused read this half-built reply is replaced further down.
    reply.push_back(static_cast<std::uint8_t>(values.size() * 2));
    for (std::uint16_t v : values) {
      reply.push_back(static_cast<std::uint8_t>(v >> 8));
      reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
  } else {
    std::vector<std::uint16_t> values;
    // A 0x06 request holds its single value where a 0x10 request holds its register count, so
    // word(4) means something different in each branch.
    if (function == 0x06) values = {word(4)};
    // The 0x10 data starts at byte 7, after the count word at bytes 4 and 5 and a byte count at 6.
    // The function test in the loop condition keeps a 0x06 value from being taken for a count.
    for (std::size_t k = 0; function == 0x10 && k < word(4); ++k) values.push_back(word(7 + 2 * k));
    e = m.Write(word(2), values).exception;
    // Both write functions are confirmed by echoing the first six bytes: station, function,
    // register, and value or count. The echo shows what was asked, not what the register now
    // holds.
    reply.assign(req.begin(), req.begin() + 6);
  }
  // An exception discards whatever was built above. A refused read 0x03 answers with function 0x83
  // and the exception code as its only data byte.
  if (e != sim::Exception::None)
    reply = {station, static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(e)};
  // Added last, so that the CRC covers the exception reply as well as the normal ones.
  AppendCrc(reply);
  return reply;
}

// One simulated module with a window and line of its own, so a test can hold two rigs and carry a
// file from one to the other. Time moves only when a test or one of the helpers calls Advance. The
// callbacks capture this, so a rig must stay where it was built.
struct Rig : ExchangeRig {
  explicit Rig(std::uint16_t id, bool open = true, std::int32_t ch2K = 10000) {
    sim::ModuleOptions o;
    o.hardwareId = id;
    // Channels are indexed from zero: channels[1] is CH2.
    o.channels[1].kValue = ch2K;
    // The module reads the same virtual clock as the exchange, so its time advances in step with
    // the line's.
    module = std::make_unique<sim::SimulatedModule>(o, [this] { return static_cast<std::int64_t>(fake.clock.Now()); });
    window.texts[Field::Slaveaddr] = QStringLiteral("1");
    serial.onWrite = [this](int port, const ByteArray& bytes) {
      // Inside SendCommand: what the request found on the line.
      requests.push_back(GetHEXString(ByteArray(bytes.begin(), bytes.end() - 2)));
      // The module answers 20 ms after a request: one sooner overlaps the last exchange.
      if (!requests.isEmpty() && requests.size() > 1 && fake.clock.Now() - lastWriteAt < 20) ++overlapping;
      // Updated after the check, which needs the time of the previous write. Writes at 100 and 115
      // ms count as overlapping, at 100 and 120 ms they do not.
      lastWriteAt = fake.clock.Now();
      // The registers change at the moment of the write, while the reply bytes reach the port 20
      // ms later.
      serial.ArriveIn(port, 20, Answer(*module, bytes));
      // Runs after the reply has been built, so a change made here leaves the write's echo alone
      // and shows only in later reads. Writes with 0x10 do not trigger it.
      if (afterWrite && bytes[1] == 0x06) afterWrite(*module);
    };
    MakeExchange();
    // Each object refers to ones built before it. The members are declared in the same order, so
    // destruction runs backwards and the users go first.
    live = std::make_unique<LiveScheduler>(*ex, fake.Services());
    access = std::make_unique<WindowAccess>(*live, 1000);
    files = std::make_unique<ConfigFiles>(*ex, *live, fake.Services());
    QObject::connect(files.get(), &ConfigFiles::Finished, [this] { ++finished; });
    if (open) QVERIFY(Open());
  }
  // Turns the callback into a return value by stepping the clock 10 ms at a time, for at most 20 s
  // of virtual time. With no outcome by then, a default ReadOutcome comes back.
  ReadOutcome Read() {
    std::optional<ReadOutcome> got;
    ReadConfiguration(*access, at, {}, [&](const ReadOutcome& o) { got = o; });
    for (int k = 0; k < 2000 && !got; ++k) Advance(10);
    return got.value_or(ReadOutcome{});
  }
  // Takes the values read from the module beside those of the file, as only the differences are to
  // be written. withLine says whether the line settings go too. Waits as Read does, but up to 40
  // s, since each write also has its read-back.
  ApplyOutcome Apply(const ModuleConfig& module, const ModuleConfig& file, bool withLine) {
    std::optional<ApplyOutcome> got;
    ApplyConfiguration(*access, at, module, file, withLine, [&](const ApplyOutcome& o) { got = o; });
    for (int k = 0; k < 4000 && !got; ++k) Advance(10);
    return got.value_or(ApplyOutcome{});
  }
  // Runs the window's 保存配置 or 载入配置 to its end.
  void Run(void (ConfigFiles::*action)()) {
    // Taken before the action starts, so a Finished emitted inside the call itself still counts.
    // The loop also stops once Busy is false, which covers an action that ends without the signal.
    const int before = finished;
    (files.get()->*action)();
    for (int k = 0; k < 4000 && finished == before && files->Busy(); ++k) Advance(10);
  }
  // Counts single-register writes to station 1 only. A two-register value goes out as 0x10 and
  // needs a filter of its own.
  int Writes() const { return int(requests.filter(QRegularExpression("^01 06 ")).size()); }
  std::unique_ptr<sim::SimulatedModule> module;
  std::unique_ptr<LiveScheduler> live;
  std::unique_ptr<WindowAccess> access;
  std::unique_ptr<ConfigFiles> files;
  std::function<void(sim::SimulatedModule&)> afterWrite;
  int finished = 0;
  Station at;
  QStringList requests;
  int overlapping = 0;
  std::uint64_t lastWriteAt = 0;
};

// Keeps the per-channel settings and drops module-wide ones such as the baud rate, so two modules
// can be compared after a load that left the line settings alone. The keys come from c itself, so
// each Get has a value to dereference.
ModuleConfig ChannelsOf(const ModuleConfig& c) {
  ModuleConfig out;
  for (const Key& k : c.Keys())
    if (Info(k.setting).perChannel) out.Set(k.setting, k.channel, *c.Get(k.setting, k.channel));
  return out;
}

}  // namespace

// Each test builds its own rigs, so no register, request or message carries over to the next. The
// slots ending in _data supply the rows for the test of the same name.
class TestWindowAccess : public QObject {
  Q_OBJECT
 private slots:
  void savedOnOneLoadedOnAnother();
  void clickGoesFirst();
  void configurationIsAskedInOneRun();
  void closedPortAnswersAtOnce();
  void windowSavesAndLoads();
  void badValueWritesNothing();
  void readBackMismatchIsReported();
  void freshModuleLoadsItsOwnFile();
  void listTextsInEitherLanguage_data();
  void listTextsInEitherLanguage();
  void fileThatIsNoFileIsRefused_data();
  void fileThatIsNoFileIsRefused();
};

void TestWindowAccess::savedOnOneLoadedOnAnother() {
  Rig a(0x1001), b(0x2002);
  a.module->Write(RegisterOf(Setting::SensorType, 1), {2});  // CH2 PT1000
  a.module->Write(RegisterOf(Setting::BValue, 0), {3001});
  // A negative value is stored as its 16-bit two's complement: -250 becomes 65286, or 0xFF06.
  a.module->Write(RegisterOf(Setting::LineLoss, 1), {static_cast<std::uint16_t>(-250)});

  // 保存配置: the whole configuration, read from the module, as dump writes it.
  const ReadOutcome savedRead = a.Read();
  QVERIFY(savedRead.Complete());
  QCOMPARE(savedRead.config.Keys().size(), AllKeys().size());
  const QByteArray file = ToJsonText(savedRead.config);
  QVERIFY(file.contains("\"sensor-type\": \"PT1000\""));

  // 载入配置 on the other: what would change, then only that, each read back.
  const StationFile loaded = ConfigurationForStation(file, 1);
  QVERIFY2(loaded.Ok(), qPrintable(loaded.error));
  const ReadOutcome before = b.Read();
  const LoadPlan plan = PlanLoad(before.config, loaded.config);
  QVERIFY(plan.Writable());
  // One row for each value set on the first module above; the differing hardware IDs add none.
  QCOMPARE(plan.rows.size(), std::size_t(3));
  // Noted after the planning read, so that the difference below counts the requests of Apply
  // alone.
  const int asked = int(b.requests.size());
  const ApplyOutcome applied = b.Apply(before.config, loaded.config, false);
  QVERIFY(applied.Ok());
  QCOMPARE(applied.written.size(), std::size_t(3));
  QCOMPARE(int(b.requests.size()) - asked, 6);  // a write and its read-back each
  QCOMPARE(ChannelsOf(b.Read().config), ChannelsOf(savedRead.config));
  QCOMPARE(a.overlapping + b.overlapping, 0);
  // Nothing of it in the monitor's frames: the window's own requests are quiet.
  QVERIFY(!b.monitor.Text().contains(QStringLiteral("01 06 05")));
}

void TestWindowAccess::clickGoesFirst() {
  Rig r(0x1001);
  std::optional<ReadOutcome> got;
  ReadConfiguration(*r.access, r.at, {}, [&](const ReadOutcome& o) { got = o; });
  // The first request leaves inside ReadConfiguration, before the clock has moved. The click below
  // therefore finds the line occupied and has to wait.
  QCOMPARE(r.requests.size(), 1);              // the first setting's read is out
  r.live->Press(QStringLiteral("Command58"));  // "ID 读取"
  for (int k = 0; k < 3000 && !got; ++k) r.Advance(10);
  QVERIFY(got && got->Complete());
  // The click went out right after the request under way, before the rest.
  QCOMPARE(r.requests[1], QStringLiteral("01 03 00 21 00 01"));
  QCOMPARE(r.window.texts.value(Field::random_ID), QString::number(0x1001));
  // One request per key plus the click's: the interruption neither dropped a setting nor had one
  // read twice.
  QCOMPARE(r.requests.size(), int(AllKeys().size()) + 1);
  QCOMPARE(r.overlapping, 0);
}

void TestWindowAccess::configurationIsAskedInOneRun() {
  Rig r(0x1001);
  r.live->SetContinuous(true);
  r.Advance(100);
  QCOMPARE(r.requests.size(), 1);  // the round's first request
  std::optional<ReadOutcome> got;
  ReadConfiguration(*r.access, r.at, {}, [&](const ReadOutcome& o) { got = o; });
  for (int k = 0; k < 3000 && !got; ++k) r.Advance(10);
  QVERIFY(got && got->Complete());
  // The configuration is asked in one run, no round in between: a prompt
  // exchange goes before the rest of a round, and rounds wait for the last.
  const auto settingRead = [](const QString& request) {
    // Rebuilds the read request of each setting and compares texts. Register 0x05F0 is padded to
    // four digits, put in upper case and split into "05 F0"; a count of 2 becomes "02".
    for (const Key& k : AllKeys())
      if (request == QStringLiteral("01 03 %1 00 %2")
                         .arg(QStringLiteral("%1")
                                  .arg(RegisterOf(k.setting, k.channel), 4, 16, QLatin1Char('0'))
                                  .toUpper()
                                  .insert(2, QLatin1Char(' ')))
                         .arg(RegisterCount(k.setting), 2, 10, QLatin1Char('0')))
        return true;
    return false;
  };
  const int n = int(AllKeys().size());
  // Index 0 is the round's request that was already out, so the settings fill 1 to n, and n + 1 is
  // the first request after them.
  for (int k = 1; k <= n; ++k) QVERIFY2(settingRead(r.requests[k]), qPrintable(r.requests[k]));
  r.Advance(2000);
  // Makes sure that there is an entry at n + 1 before the next line reads it.
  QVERIFY(r.requests.size() > n + 1);
  QVERIFY2(!settingRead(r.requests[n + 1]), qPrintable(r.requests[n + 1]));  // the round's rest
  QCOMPARE(r.overlapping, 0);
  r.live->SetContinuous(false);
}

void TestWindowAccess::closedPortAnswersAtOnce() {
  Rig r(0x1001, false);
  std::optional<ReadOutcome> got;
  ReadConfiguration(*r.access, r.at, {}, [&](const ReadOutcome& o) { got = o; });
  // The clock has not been advanced since the call, so the outcome must have been delivered inside
  // ReadConfiguration.
  QVERIFY(got.has_value());  // no wait on the interface thread, no time-out
  QVERIFY(got->silentAt.has_value());
  QVERIFY(r.requests.isEmpty());
  QVERIFY(r.fake.messages.shown.empty());  // no "port closed" box per setting
}

void TestWindowAccess::windowSavesAndLoads() {
  QTemporaryDir dir;
  Rig a(0x1001), b(0x2002);
  a.module->Write(RegisterOf(Setting::SensorType, 0), {0});  // CH1 NTC
  // K takes two registers, so both words are given in one write.
  a.module->Write(RegisterOf(Setting::KValue, 0), {0, 2200});
  a.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  QString suggested;
  const QString path = dir.filePath("a.json");
  // The comma expression records the suggested name and returns the path. The second chooser, for
  // loading, stays empty because this rig only saves.
  a.files->SetChoosers([&](const QString& s) { return suggested = s, path; }, {});
  a.Run(&ConfigFiles::Save);
  QCOMPARE(suggested, QStringLiteral("tavrin-station1.json"));
  QVERIFY2(a.monitor.Text().contains(QString::fromUtf8("保存配置: 站地址 1 (硬件ID 4097) 已保存到 a.json")),
           qPrintable(a.monitor.Text()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Compares the file with a fresh read of the module, not with what Save believed it had read.
  QCOMPARE(ReadConfigurationText(f.readAll()).modules.front().config, a.Read().config);

  std::vector<LoadRow> shown;
  QString reviewed;
  b.files->SetChoosers({}, [&] { return path; });
  b.files->SetReviewer([&](const ConfigFiles::Review& r) -> std::optional<bool> {
    shown = r.plan.rows;
    reviewed = r.file;
    return false;  // the line settings stay
  });
  b.Run(&ConfigFiles::Load);
  QCOMPARE(reviewed, QStringLiteral("a.json"));
  // Sensor type and K of CH1 are what was changed on the first module, so they are the only rows.
  QCOMPARE(shown.size(), std::size_t(2));
  QCOMPARE(shown[0].setting + ": " + shown[0].module + " -> " + shown[0].file,
           QString::fromUtf8("CH1 sensor-type: PT100 -> NTC负温系数"));
  QCOMPARE(b.Writes(), 1);  // K is two registers: one 0x10 write
  QCOMPARE(ChannelsOf(b.Read().config), ChannelsOf(a.Read().config));
  QVERIFY2(b.fake.messages.shown.back().text.contains(QString::fromUtf8("写入 2 项, 全部读回一致")),
           qPrintable(b.fake.messages.shown.back().text));
  QCOMPARE(a.overlapping + b.overlapping, 0);
}

void TestWindowAccess::badValueWritesNothing() {
  QTemporaryDir dir;
  Rig r(0x2002);
  const QString path = dir.filePath("bad.json");
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // A valid sensor type stands beside two bad values. It must not be written either: one bad value
  // holds back the whole file.
  f.write(R"({"CH1": {"sensor-type": "PT1000", "line-loss": 150}, "module": {"baud": 43000}})");
  f.close();
  std::vector<Problem> problems;
  r.files->SetChoosers({}, [&] { return path; });
  r.files->SetReviewer([&](const ConfigFiles::Review& review) -> std::optional<bool> {
    problems = review.plan.problems;
    return true;  // even a dialog that let it through writes nothing
  });
  r.Run(&ConfigFiles::Load);
  QCOMPARE(problems.size(), std::size_t(2));  // the dialog says which
  // The baud problem comes first although the file names CH1 first, so the order is not that of
  // the file.
  QVERIFY(problems[0].message.startsWith("baud: "));
  QVERIFY(problems[1].message.startsWith("CH1 line-loss: "));
  QCOMPARE(r.Writes(), 0);
  // Writes() sees only 0x06, so 0x10 is checked separately.
  QCOMPARE(r.requests.filter(QRegularExpression("^01 10 ")).size(), 0);
  QVERIFY(r.monitor.Text().contains(QString::fromUtf8("载入配置: 文件中有不能写入的值, 未写入")));
}

void TestWindowAccess::readBackMismatchIsReported() {
  QTemporaryDir dir;
  Rig r(0x2002);
  // A module that keeps a B value of its own.
  r.afterWrite = [](sim::SimulatedModule& m) { m.Write(RegisterOf(Setting::BValue, 0), {3001}); };
  const QString path = dir.filePath("b.json");
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(R"({"CH1": {"b-value": 3000}})");
  f.close();
  r.files->SetChoosers({}, [&] { return path; });
  r.files->SetReviewer([](const ConfigFiles::Review&) -> std::optional<bool> { return false; });
  r.Run(&ConfigFiles::Load);
  QVERIFY2(r.monitor.Text().contains(QString::fromUtf8("载入配置: CH1 b-value: 写入 3000, 读回 3001")),
           qPrintable(r.monitor.Text()));
  QVERIFY(r.fake.messages.shown.back().text.contains(QString::fromUtf8("1 项读回不同")));
}

// A fresh module reads K -1 on CH2: its own saved file, with one value
// changed, writes that value alone and leaves the -1 as it is.
void TestWindowAccess::freshModuleLoadsItsOwnFile() {
  QTemporaryDir dir;
  Rig r(0x2002, true, -1);
  const QString path = dir.filePath("fresh.json");
  r.files->SetChoosers([&](const QString&) { return path; }, [&] { return path; });
  r.Run(&ConfigFiles::Save);
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
  f.close();
  QCOMPARE(saved["CH2"].toObject()["k-value"], QJsonValue(-1));
  // toObject returns a copy, so the changed channel has to be put back into saved.
  QJsonObject ch1 = saved["CH1"].toObject();
  ch1["b-value"] = 3000;
  saved["CH1"] = ch1;
  // Truncating removes the saved text, so no tail of it can follow the new JSON.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(saved).toJson());
  f.close();

  std::optional<LoadPlan> plan;
  r.files->SetReviewer([&](const ConfigFiles::Review& review) -> std::optional<bool> {
    plan = review.plan;
    return true;  // the line settings too: the module holds them already
  });
  // Forgets the requests of the save, so the filter below sees those of the load alone.
  r.requests.clear();
  r.Run(&ConfigFiles::Load);
  QVERIFY(plan && plan->Writable());
  QStringList rows;
  for (const LoadRow& row : plan->rows) rows << row.Text();
  // The kept -1 gets a row so that the user sees it, but no write: two rows here, one request
  // below.
  QCOMPARE(rows, (QStringList{"CH1 b-value: 3950 -> 3000", "CH2 k-value: -1 (" + KeptText() + ")"}));
  // 0B B8 is 3000. The filter takes both write functions, so a K written with 0x10 would show up
  // as a second entry.
  QCOMPARE(r.requests.filter(QRegularExpression("^01 (06|10) ")), QStringList{"01 06 05 F0 0B B8"});
  QVERIFY2(r.fake.messages.shown.back().text.contains(QString::fromUtf8("写入 1 项, 全部读回一致")),
           qPrintable(r.fake.messages.shown.back().text));
  QCOMPARE(r.Read().config.Get(Setting::KValue, 1), std::optional<std::int32_t>(-1));
}

void TestWindowAccess::listTextsInEitherLanguage_data() {
  QTest::addColumn<bool>("english");
  QTest::newRow("Chinese window") << false;
  QTest::newRow("English window") << true;
}

// "On", "NTC" and "使能" in one file, whichever language the window shows.
void TestWindowAccess::listTextsInEitherLanguage() {
  QFETCH(bool, english);
  // Declared before the rig and installed before it is built, so the window's objects work under
  // the chosen language from the start.
  QTranslator translator;
  if (english) {
    QVERIFY(translator.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
  }
  QTemporaryDir dir;
  Rig r(0x2002);
  // Both channels start disabled and CH1 with another sensor type, so each of the file's three
  // values differs and needs a write. Values already in place would make the count of 3 at the end
  // fail.
  r.module->Write(RegisterOf(Setting::Enable, 0), {0});
  r.module->Write(RegisterOf(Setting::Enable, 1), {0});
  r.module->Write(RegisterOf(Setting::SensorType, 0), {1});
  const QString path = dir.filePath("words.json");
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(R"({"CH1": {"enable": "On", "sensor-type": "NTC"}, "CH2": {"enable": "使能"}})");
  f.close();
  std::optional<LoadPlan> plan;
  r.files->SetChoosers({}, [&] { return path; });
  r.files->SetReviewer([&](const ConfigFiles::Review& review) -> std::optional<bool> {
    plan = review.plan;
    return false;
  });
  r.Run(&ConfigFiles::Load);
  // Removed as soon as the load is over, before the checks that may return early.
  if (english) QCoreApplication::removeTranslator(&translator);
  QVERIFY2(plan.has_value(), qPrintable(r.fake.messages.shown.empty() ? QString() : r.fake.messages.shown.back().text));
  QVERIFY(plan->Writable());
  const ModuleConfig after = r.Read().config;
  QCOMPARE(after.Get(Setting::Enable, 0), std::optional<std::int32_t>(1));
  QCOMPARE(after.Get(Setting::Enable, 1), std::optional<std::int32_t>(1));
  QCOMPARE(after.Get(Setting::SensorType, 0), std::optional<std::int32_t>(0));
  QCOMPARE(r.Writes(), 3);
}

void TestWindowAccess::fileThatIsNoFileIsRefused_data() {
  QTest::addColumn<QString>("kind");
#ifndef _WIN32
  // These two kinds exist only on POSIX systems. Opening a FIFO for reading normally waits for a
  // writer, and /dev/zero never reaches an end, so simply reading either would hang the window.
  QTest::newRow("a FIFO") << "fifo";
  QTest::newRow("a link to /dev/zero") << "zero";
#endif
  QTest::newRow("a folder") << "folder";
}

// "载入配置" of a FIFO nobody writes to, or of /dev/zero, says so at once
// and asks the module nothing.
void TestWindowAccess::fileThatIsNoFileIsRefused() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  const QString path = dir.filePath("cfg.json");
  // On Windows the preprocessor drops the other branches, and the folder is the only kind in the
  // table.
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(dir.path()).mkdir("cfg.json"));
#ifndef _WIN32
  } else if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else {
    // The link is created at path and points to /dev/zero, so the name looks like an ordinary
    // configuration file.
    QVERIFY(QFile::link("/dev/zero", path));
#endif
  }
  Rig r(0x2002);
  bool reviewed = false;
  r.files->SetChoosers({}, [&] { return path; });
  // Notes that the review was reached at all; a refused file must be turned away before it.
  r.files->SetReviewer([&](const ConfigFiles::Review&) -> std::optional<bool> { return reviewed = true, false; });
  const qsizetype before = r.requests.size();
  r.Run(&ConfigFiles::Load);
  QVERIFY(!reviewed);
  QCOMPARE(r.requests.size(), before);
  // Run also gives up after its 40 s of steps, so this tells a load that ended from one still
  // hanging.
  QVERIFY(!r.files->Busy());
  QVERIFY(!r.fake.messages.shown.empty());
  const QString said = r.fake.messages.shown.back().text;
  QVERIFY2(said.startsWith(QString::fromUtf8("载入配置: ") + path + QStringLiteral(": ")), qPrintable(said));
  QVERIFY2(said.contains(QString::fromUtf8("不是普通文件")), qPrintable(said));
}

// Runs the tests under a QCoreApplication, which installTranslator needs, without a display. The
// moc include below is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestWindowAccess)
#include "test_WindowAccess.moc"
