// The commissioning run on a simulated bench and the virtual clock: a passing
// module, each point where a module is refused or fails, the duplicate ID,
// cancellation, and the report it leaves.

#include "../config/FakeBench.h"
#include "commission/Profile.h"
#include "commission/Report.h"
#include "commission/Run.h"
#include "device/Decoding.h"
#include "platform/FakePlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <algorithm>

using namespace commission;

namespace {

// CH1 a PT100 read against 25 °C, written to 19200 8E1 at stations 11, 12, ...
const char* kProfile = R"({
  "module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
  "CH1": {"sensor-type": "PT100", "enable": "使能", "b-value": 3950},
  "CH2": {"sensor-type": "NTC负温系数", "k-value": 10000, "line-loss": -2.5},
  "addresses": {"first": 11, "step": 1},
  "checks": {"CH1": {"temperature": 25.0, "tolerance": 0.2}}
})";

Profile ProfileOf(const char* text) {
  const ProfileRead p = ReadProfile(QByteArray(text));
  if (!p.Ok()) qFatal("profile: %s", qPrintable(p.error));
  return p.profile;
}

struct Rig {
  explicit Rig(Profile profile = ProfileOf(kProfile), RunOptions options = {})
      : bench(platform.clock), run(std::move(profile), bench, platform.timers, platform.ticks, options) {
    run.now = [] { return QDateTime(QDate(2026, 12, 31), QTime(9, 0)); };
    QObject::connect(&run, &CommissionRun::ModuleFinished, [this](const ModuleResult& r) { lines << ResultLine(r); });
    QObject::connect(&run, &CommissionRun::Notice, [this](const QString& n) { notices << n; });
  }
  // Runs the clock until `n` results are in or the run has ended.
  bool UntilResults(std::size_t n, std::uint64_t limitMs = 60000) {
    return platform.clock.AdvanceUntil(
        [&] { return run.Results().size() >= n || run.CurrentState() == CommissionRun::State::Finished; }, limitMs);
  }
  FakePlatform platform;
  FakeBench bench;
  CommissionRun run;
  QStringList lines;
  QStringList notices;
};

}  // namespace

class TestCommissionRun : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void passingModulesInTurn();
  void refusedModules_data();
  void refusedModules();
  void silentMidWay_data();
  void silentMidWay();
  void restartLooksInsteadOfWaiting_data();
  void restartLooksInsteadOfWaiting();
  void readBackMismatchNoRestart();
  void checkOutsideTolerance();
  void duplicateIdWaitsForAnother();
  void anyStationAtSearchRates();
  void cancelMidModuleKeepsReport();
  void planUsedUp();
  void chineseTexts();
  void slowAtItsNewStation_data();
  void slowAtItsNewStation();
  void errorValueFailsAsAnErrorReading();
  void answerFromAnotherStation();
  void calibrationBeforeTheChecks_data();
  void calibrationBeforeTheChecks();

 private:
  QTranslator english_;
};

// The English texts, as the command line shows them.
void TestCommissionRun::initTestCase() {
  QVERIFY(english_.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
  QVERIFY(QCoreApplication::installTranslator(&english_));
}

void TestCommissionRun::passingModulesInTurn() {
  Rig rig;
  rig.bench.Plug(48879);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  QCOMPARE(rig.lines.value(0), QStringLiteral("PASS  ID 48879 -> station 11  CH1 25.03 °C (ref 25.00 ± 0.20)"));

  const sim::SimulatedModule& m = *rig.bench.Find(48879)->sim;
  QCOMPARE(m.ActiveComm().address, std::uint16_t(11));
  QCOMPARE(m.ActiveComm().Baud(), 19200u);
  QCOMPARE(m.ActiveComm().parityCode, sim::kParityEven);
  QCOMPARE(m.Channel(1).sensorType, std::uint16_t(0));
  QCOMPARE(m.Channel(1).compensation, std::int16_t(-250));
  QCOMPARE(m.Channel(1).kValue, 10000);

  // Channel settings first, then address, rate and parity, the restart last.
  const std::vector<std::uint16_t> writes = rig.bench.Writes();
  const auto at = [&](std::uint16_t reg) { return std::find(writes.begin(), writes.end(), reg) - writes.begin(); };
  QCOMPARE(writes.back(), sim::reg::kRestart);
  QVERIFY(at(sim::reg::kStationAddress) > at(sim::reg::kSensorType + 1));
  QVERIFY(at(sim::reg::kStationAddress) > at(sim::reg::kLineCompensation + 1));
  QVERIFY(at(sim::reg::kBaudCode) > at(sim::reg::kStationAddress));
  QVERIFY(at(sim::reg::kParity) > at(sim::reg::kStationAddress));

  // It stays on the line: the run waits for it to leave, then takes the next.
  rig.platform.clock.Advance(3000);
  QCOMPARE(rig.run.CurrentState(), CommissionRun::State::WaitingGone);
  rig.bench.Unplug(48879);
  rig.bench.Plug(4660, 24.9);
  QVERIFY(rig.UntilResults(2));
  QCOMPARE(rig.lines.value(1), QStringLiteral("PASS  ID 4660 -> station 12  CH1 24.90 °C (ref 25.00 ± 0.20)"));
  QCOMPARE(rig.run.PassedCount(), 2);
  QCOMPARE(rig.run.NextAddress(), std::optional<int>(13));
  const ModuleResult& r = rig.run.Results()[1];
  QCOMPARE(r.foundStation, 1);
  QCOMPARE(r.line, (LineParams{19200, line::Parity::Even, line::StopBits::One}));
  QVERIFY(r.channels[1].resistance.has_value());
}

void TestCommissionRun::refusedModules_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<int>("idException");
  QTest::addColumn<int>("answerAs");
  QTest::addColumn<QString>("reason");
  QTest::newRow("ID exception") << 48879 << 2 << 0 << "the ID read at station 1 was answered with exception 02";
  QTest::newRow("ID 0") << 0 << 0 << 0 << "hardware ID 0, which no module has";
  QTest::newRow("ID FFFF") << 0xFFFF << 0 << 0 << "hardware ID 65535, which no module has";
  QTest::newRow("another station") << 48879 << 0 << 7 << "station 7 answered the ID read at station 1";
}

void TestCommissionRun::refusedModules() {
  QFETCH(int, id);
  QFETCH(int, idException);
  QFETCH(int, answerAs);
  QFETCH(QString, reason);
  Rig rig;
  FakeBench::Module& m = rig.bench.Plug(static_cast<std::uint16_t>(id));
  if (idException) m.idException = idException;
  if (answerAs) m.answerAs = answerAs;
  QSignalSpy finished(&rig.run, &CommissionRun::Finished);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  QCOMPARE(finished.count(), 1);
  QCOMPARE(rig.run.EndKind(), CommissionRun::End::Stopped);
  QVERIFY2(rig.run.EndReason().contains(reason), qPrintable(rig.run.EndReason()));
  QVERIFY(rig.run.EndReason().endsWith(QStringLiteral("nothing written")));
  QVERIFY(rig.bench.Writes().empty());
  QVERIFY(rig.run.Results().empty());
}

void TestCommissionRun::silentMidWay_data() {
  QTest::addColumn<int>("reg");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<int>("lastWrite");
  QTest::newRow("after a channel setting")
      << int(sim::reg::kSensorType) << "no answer at \"read back CH1 sensor-type\"" << int(sim::reg::kSensorType);
  QTest::newRow("after the address write")
      << int(sim::reg::kStationAddress) << "no answer at \"read back address\"" << int(sim::reg::kStationAddress);
  QTest::newRow("after the restart") << int(sim::reg::kRestart) << "no answer at \"check at station 11, 19200 8E1\""
                                     << int(sim::reg::kRestart);
}

void TestCommissionRun::silentMidWay() {
  QFETCH(int, reg);
  QFETCH(QString, reason);
  QFETCH(int, lastWrite);
  Rig rig;
  rig.bench.Plug(48879).silentAfterWriteTo = static_cast<std::uint16_t>(reg);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  QVERIFY(!r.pass);
  QCOMPARE(r.reason, reason);
  QCOMPARE(rig.lines.value(0), QStringLiteral("FAIL  ID 48879  ") + reason);
  QCOMPARE(int(rig.bench.Writes().back()), lastWrite);  // nothing written after it
  // A failed module leaves its address to the next.
  QCOMPARE(rig.run.NextAddress(), std::optional<int>(11));
  rig.platform.clock.Advance(2000);
  QCOMPARE(rig.run.CurrentState(), CommissionRun::State::Searching);
}

void TestCommissionRun::restartLooksInsteadOfWaiting_data() {
  QTest::addColumn<int>("restartMs");  // the module's; -1: it never answers again
  QTest::newRow("back after 200 ms") << 200;
  QTest::newRow("back after 1400 ms") << 1400;
  QTest::newRow("never back") << -1;
}

// After the restart the module is looked at, at its new station and rate,
// at once and then at a short interval: it goes on as soon as it answers
// there, and one that stays silent fails no earlier than the restart time
// and the verify time together.
void TestCommissionRun::restartLooksInsteadOfWaiting() {
  QFETCH(int, restartMs);
  Rig rig;
  FakeBench::Module& m = rig.bench.Plug(48879);
  if (restartMs >= 0)
    m.restartMs = restartMs;
  else
    m.silentAfterWriteTo = sim::reg::kRestart;
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  const auto restart = std::find_if(rig.bench.log.begin(), rig.bench.log.end(),
                                    [](const FakeBench::Request& q) { return q.reg == sim::reg::kRestart; });
  QVERIFY(restart != rig.bench.log.end());
  const std::uint64_t restarted = restart->atMs + 20;  // its echo, after the bench's latency
  const auto after = restart + 1;
  QVERIFY(after != rig.bench.log.end());
  // The first look goes as the echo comes, a short one, at the new settings.
  QCOMPARE(after->atMs, restarted);
  QCOMPARE(after->station, 11);
  QCOMPARE(after->line, (LineParams{19200, line::Parity::Even, line::StopBits::One}));
  const RunOptions o;
  QVERIFY(after->waitMs > 0 && after->waitMs < 100);
  if (restartMs < 0) {
    QVERIFY(!r.pass);
    QCOMPARE(r.reason, QStringLiteral("no answer at \"check at station 11, 19200 8E1\""));
    const std::uint64_t failedAt = rig.platform.clock.Now();
    QVERIFY2(failedAt >= restarted + std::uint64_t(o.restartMs + o.verifyMs),
             qPrintable(QString::number(failedAt - restarted)));
    return;
  }
  QVERIFY2(r.pass, qPrintable(r.reason));
  // The temperatures are read within a look's time of the module being back.
  const auto temperatures = std::find_if(after, rig.bench.log.end(), [](const FakeBench::Request& q) {
    return !q.write && q.waitMs < 0 && q.station == 11;
  });
  QVERIFY(temperatures != rig.bench.log.end());
  const std::uint64_t back = restarted + std::uint64_t(restartMs);
  const std::uint64_t look = std::uint64_t(o.restartLookMs + after->waitMs + 2 * 20);
  QVERIFY2(temperatures->atMs >= back && temperatures->atMs <= back + look,
           qPrintable(QStringLiteral("%1 ms after the restart").arg(temperatures->atMs - restarted)));
  // How long the module took is in its result: from being found to the end.
  QVERIFY(r.durationMs >= int(temperatures->atMs - rig.bench.log.front().atMs));
  QVERIFY(r.durationMs <= int(rig.platform.clock.Now()));
}

void TestCommissionRun::readBackMismatchNoRestart() {
  Rig rig;
  rig.bench.Plug(48879).keeps = std::pair<std::uint16_t, std::uint16_t>{sim::reg::kNtcB, 3001};
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  QVERIFY(!r.pass);
  QCOMPARE(r.reason, QStringLiteral("CH1 b-value: wrote 3950, reads 3001; not restarted"));
  const std::vector<std::uint16_t> writes = rig.bench.Writes();
  QVERIFY(std::find(writes.begin(), writes.end(), sim::reg::kRestart) == writes.end());
  QVERIFY(std::find(writes.begin(), writes.end(), sim::reg::kStationAddress) == writes.end());
  QCOMPARE(rig.bench.Find(48879)->sim->ConfiguredComm().address, std::uint16_t(1));
}

void TestCommissionRun::checkOutsideTolerance() {
  Profile p = ProfileOf(kProfile);
  p.checks[0]->reference = 30.0;
  Rig rig(p);
  rig.bench.Plug(48879);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  QCOMPARE(rig.lines.value(0),
           QStringLiteral("FAIL  ID 48879 -> station 11  CH1 25.03 °C (ref 30.00 ± 0.20)  CH1 outside the tolerance"));
  QCOMPARE(rig.run.Results()[0].channels[0].passed, std::optional<bool>(false));
  QCOMPARE(rig.run.FailedCount(), 1);
}

void TestCommissionRun::duplicateIdWaitsForAnother() {
  Rig rig;
  rig.run.SetDoneIds({48879});
  rig.bench.Plug(48879);
  rig.run.Start();
  rig.platform.clock.Advance(1000);
  QCOMPARE(rig.notices, QStringList{"ID 48879 is already in this report: waiting for another module"});
  QCOMPARE(rig.run.CurrentState(), CommissionRun::State::WaitingGone);
  QVERIFY(rig.bench.Writes().empty());
  // Swapped for another at once, with no silence between.
  rig.bench.Unplug(48879);
  rig.bench.Plug(4660);
  QVERIFY(rig.UntilResults(1));
  QCOMPARE(rig.run.Results()[0].id, 4660);
  QCOMPARE(rig.run.Results()[0].station, 11);
}

void TestCommissionRun::anyStationAtSearchRates() {
  // Whichever module answers, at the rates listed: one set to station 5 at 38400 8N1.
  Profile p = ProfileOf(R"({"CH1": {"b-value": 3470}, "addresses": [20, 30],
                            "search": {"station": "any", "rates": [9600, 38400]}})");
  Rig rig(p);
  sim::SimulatedModule& m = *rig.bench.Plug(48879).sim;
  QVERIFY(m.Write(sim::reg::kStationAddress, {5}).exception == sim::Exception::None);
  QVERIFY(m.Write(sim::reg::kBaudCode, {7}).exception == sim::Exception::None);
  m.Restart();
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results()[0];
  QVERIFY2(r.pass, qPrintable(r.reason));
  QCOMPARE(r.foundStation, 5);
  QCOMPARE(r.foundLine.baud, 38400);
  QCOMPARE(r.station, 20);
  QCOMPARE(r.line.baud, 38400);  // the profile leaves the line as it was
  QCOMPARE(m.ActiveComm().address, std::uint16_t(20));
  // Still on the line, it is found again, at station 20: not done twice.
  rig.platform.clock.Advance(600);
  QCOMPARE(rig.run.CurrentState(), CommissionRun::State::WaitingGone);
  QCOMPARE(rig.run.Results().size(), std::size_t(1));
}

void TestCommissionRun::cancelMidModuleKeepsReport() {
  QTemporaryDir dir;
  ReportFiles report;
  QVERIFY(report.Open(dir.filePath("r.csv"), dir.filePath("r.html"), BatchInfo{"B1", {}, "1.2", "p.json", "00"}));
  Rig rig;
  QObject::connect(&rig.run, &CommissionRun::ModuleFinished, [&](const ModuleResult& r) { QVERIFY(report.Add(r)); });
  rig.bench.Plug(48879);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  rig.bench.Unplug(48879);
  rig.bench.Plug(4660);
  QVERIFY(rig.platform.clock.AdvanceUntil([&] { return rig.run.StepText().startsWith("write CH2"); }, 20000));
  rig.run.Cancel();
  QCOMPARE(rig.run.EndKind(), CommissionRun::End::Cancelled);
  QVERIFY2(rig.run.EndReason().contains("of ID 4660, which has no result"), qPrintable(rig.run.EndReason()));
  const std::size_t logged = rig.bench.log.size();
  rig.platform.clock.Advance(10000);
  QCOMPARE(rig.bench.log.size(), logged);  // nothing more is sent
  QCOMPARE(rig.run.Results().size(), std::size_t(1));

  QFile csv(dir.filePath("r.csv"));
  QVERIFY(csv.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 2);
  QVERIFY(lines[1].contains(",48879,11,19200,EVEN,1,"));
}

void TestCommissionRun::planUsedUp() {
  Rig rig(ProfileOf(R"({"CH1": {"b-value": 3470}, "addresses": [20]})"));
  rig.bench.Plug(1111);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  rig.bench.Unplug(1111);
  rig.bench.Plug(2222);
  QVERIFY(
      rig.platform.clock.AdvanceUntil([&] { return rig.run.CurrentState() == CommissionRun::State::Finished; }, 20000));
  QCOMPARE(rig.run.EndKind(), CommissionRun::End::PlanUsedUp);
  QVERIFY(rig.run.EndReason().contains("ID 2222 at station 1 is left as it is"));
  QCOMPARE(rig.run.Results().size(), std::size_t(1));
}

// The window in Chinese: the same run with its steps, notices and reasons in
// Chinese, the texts as written, with no translator installed.
void TestCommissionRun::chineseTexts() {
  QCoreApplication::removeTranslator(&english_);
  const auto restore = qScopeGuard([this] { QCoreApplication::installTranslator(&english_); });
  Rig rig(ProfileOf(kProfile));
  QCOMPARE(rig.run.StepText(), QStringLiteral("未开始"));
  rig.run.SetDoneIds({4660});
  rig.bench.Plug(4660);
  rig.run.Start();
  QCOMPARE(rig.run.StepText(), QStringLiteral("等待站地址 1 的模块"));
  rig.platform.clock.Advance(100);
  QCOMPARE(rig.notices, QStringList{QStringLiteral("ID 4660 已在本报告中：等待另一个模块")});
  QCOMPARE(rig.run.StepText(), QStringLiteral("等待 ID 4660 离开线路"));
  rig.bench.Unplug(4660);
  rig.bench.Plug(48879).silentAfterWriteTo = sim::reg::kStationAddress;
  QVERIFY(
      rig.platform.clock.AdvanceUntil([&] { return rig.run.CurrentState() == CommissionRun::State::Working; }, 10000));
  // What the profile leaves alone is read first, as found.
  QCOMPARE(rig.run.StepText(), QStringLiteral("读 CH1 range"));
  QVERIFY(rig.UntilResults(1));
  QCOMPARE(rig.run.Results().at(0).reason, QStringLiteral("“读回 address”无应答"));
  rig.run.Cancel();
  QCOMPARE(rig.run.EndReason(), QStringLiteral("已中止"));
}

void TestCommissionRun::calibrationBeforeTheChecks_data() {
  QTest::addColumn<bool>("frozen");  // the channel's reading does not follow the compensation
  QTest::newRow("1.20 ohm of leads") << false;
  QTest::newRow("a module that does not react") << true;
}

// A PT100 at 0 °C behind 1.20 ohm of leads, calibrated to 100.00 ohm before
// its resistance is checked; a module whose compensation changes nothing fails
// with its compensation as found.
void TestCommissionRun::calibrationBeforeTheChecks() {
  QFETCH(bool, frozen);
  Rig rig(ProfileOf(R"({"CH1": {"sensor-type": "PT100", "enable": "使能"},
                        "addresses": {"first": 11},
                        "calibrate": {"CH1": {"reference-ohm": 100.00, "tolerance": "0.05 ohm"}},
                        "checks": {"CH1": {"resistance": 100.00, "tolerance": "0.05 ohm"}}})"));
  FakeBench::Module& m = rig.bench.Plug(48879, 0.0, 25.0, 120);
  if (frozen) m.keeps = std::pair<std::uint16_t, std::uint16_t>{sim::reg::kLineCompensation, 0};
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  const auto& cal = r.channels[0].calibration;
  QVERIFY(cal.has_value());
  QCOMPARE(cal->found, std::optional<std::int32_t>(0));
  QVERIFY(cal->before && std::fabs(*cal->before - 101.20) < 0.01);
  if (frozen) {
    QVERIFY(!r.pass);
    QVERIFY2(r.reason.startsWith(QStringLiteral("CH1 compensation: wrote ")) ||
                 r.reason.startsWith(QStringLiteral("CH1 does not react to the trial compensation")),
             qPrintable(r.reason));
    QCOMPARE(m.sim->Channel(0).compensation, std::int16_t(0));
    // Nothing of the line settings was written, nor a restart.
    const std::vector<std::uint16_t> writes = rig.bench.Writes();
    QVERIFY(std::find(writes.begin(), writes.end(), sim::reg::kStationAddress) == writes.end());
    return;
  }
  QVERIFY2(r.pass, qPrintable(r.reason));
  QCOMPARE(cal->written, std::optional<std::int32_t>(120));
  QVERIFY(cal->after && std::fabs(*cal->after - 100.0) <= 0.05);
  QCOMPARE(m.sim->Channel(0).compensation, std::int16_t(120));
  QCOMPARE(rig.lines.value(0), QStringLiteral("PASS  ID 48879 -> station 11  CH1 100.00 Ω (ref 100.00 ± 0.05)"));
  // The calibration's writes come before the address.
  const std::vector<std::uint16_t> writes = rig.bench.Writes();
  const auto at = [&](std::uint16_t reg) { return std::find(writes.begin(), writes.end(), reg) - writes.begin(); };
  QVERIFY(at(sim::reg::kLineCompensation) < at(sim::reg::kStationAddress));
  // What the profile left alone was read as found.
  QCOMPARE(r.found.Get(config::Setting::BValue, 0), std::optional<std::int32_t>(3950));
  QVERIFY(!r.found.Has(config::Setting::SensorType, 0));
}

void TestCommissionRun::slowAtItsNewStation_data() {
  QTest::addColumn<int>("answersAfter");  // ms after the first look at its new station; -1: never
  QTest::addColumn<bool>("pass");
  QTest::newRow("at once") << 0 << true;
  QTest::newRow("2 s late") << 2000 << true;
  QTest::newRow("4.4 s late, within the 5 s") << 4400 << true;
  QTest::newRow("silent") << -1 << false;
}

// A restarted module may take up to the verify time to answer at its new
// station; one that stays silent fails, and no earlier than that time.
void TestCommissionRun::slowAtItsNewStation() {
  QFETCH(int, answersAfter);
  QFETCH(bool, pass);
  const RunOptions options;
  Rig rig(ProfileOf(kProfile), options);
  FakeBench::Module& m = rig.bench.Plug(48879);
  std::uint64_t finishedAt = 0;
  QObject::connect(&rig.run, &CommissionRun::ModuleFinished, [&] { finishedAt = rig.platform.clock.Now(); });
  rig.run.Start();
  const auto restartSent = [&] {
    const std::vector<std::uint16_t> w = rig.bench.Writes();
    return std::find(w.begin(), w.end(), sim::reg::kRestart) != w.end();
  };
  QVERIFY(rig.platform.clock.AdvanceUntil(restartSent, 60000));
  const std::uint64_t sent = rig.platform.clock.Now();
  // Its echo comes, then it restarts and keeps quiet.
  rig.platform.clock.Advance(25);
  m.silent = true;
  const std::uint64_t firstLook = sent + 25 + static_cast<std::uint64_t>(options.restartMs);
  if (answersAfter >= 0)
    rig.platform.clock.At(firstLook + static_cast<std::uint64_t>(answersAfter), [&m] { m.silent = false; });
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  QCOMPARE(r.pass, pass);
  QCOMPARE(r.restarted, pass);
  if (!pass) {
    QCOMPARE(r.reason, QStringLiteral("no answer at \"check at station 11, 19200 8E1\""));
    QVERIFY2(finishedAt >= firstLook + static_cast<std::uint64_t>(options.verifyMs),
             qPrintable(QStringLiteral("failed %1 ms after the first look").arg(finishedAt - firstLook)));
  }
}

// A channel that reads the module's error value fails as an error reading:
// the result and the report show the error value, never -204.80 as a reading.
void TestCommissionRun::errorValueFailsAsAnErrorReading() {
  Profile p = ProfileOf(R"({
    "CH1": {"sensor-type": "PT100", "enable": "使能"},
    "CH2": {"enable": "关闭"},
    "addresses": [11],
    "checks": {"CH1": {"temperature": 25.0, "tolerance": 0.2}, "CH2": {"temperature": 25.0, "tolerance": 1}}
  })");
  Rig rig(p);
  rig.bench.Plug(48879);
  rig.run.Start();
  QVERIFY(rig.UntilResults(1));
  const ModuleResult& r = rig.run.Results().at(0);
  QVERIFY(!r.pass);
  QVERIFY(r.channels[1].errorValue);
  QVERIFY(!r.channels[1].temperature);
  QCOMPARE(r.channels[1].passed, std::optional<bool>(false));
  QCOMPARE(r.channels[0].passed, std::optional<bool>(true));
  QCOMPARE(r.reason, QStringLiteral("CH2 reads %1").arg(ErrorValueText()));
  QVERIFY2(rig.lines.value(0).contains(QStringLiteral("CH2 %1 (ref").arg(ErrorValueText())), qPrintable(rig.lines.value(0)));
  const QStringList cells = ReportCells(r);
  const QString shown = cells.value(ReportColumns().indexOf(QStringLiteral("CH2 temperature")));
  QCOMPARE(shown, ErrorValueText());
  QVERIFY(!cells.join(',').contains(QStringLiteral("-204.80")));
}

// Asked at station 1, a reply of station 2 came (the access names it): no
// module of its own there; the run stops with nothing written.
void TestCommissionRun::answerFromAnotherStation() {
  class OtherStation final : public config::ModuleAccess {
   public:
    void Read(int, const LineParams&, std::uint16_t, std::uint16_t, Done done) override {
      ++reads;
      config::AccessReply r;
      r.otherStation = 2;
      done(r);
    }
    void Write(int, const LineParams&, std::uint16_t, std::vector<std::uint16_t>, Done done) override {
      ++writes;
      done({});
    }
    int reads = 0, writes = 0;
  } access;
  FakePlatform platform;
  CommissionRun run(ProfileOf(kProfile), access, platform.timers, platform.ticks);
  run.Start();
  QVERIFY(platform.clock.AdvanceUntil([&] { return run.CurrentState() == CommissionRun::State::Finished; }, 10000));
  QCOMPARE(run.EndKind(), CommissionRun::End::Stopped);
  QCOMPARE(run.EndReason(), QStringLiteral("station 2 answered the ID read at station 1: nothing written"));
  QCOMPARE(access.reads, 1);
  QCOMPARE(access.writes, 0);
  QVERIFY(run.Results().empty());
}

QTEST_GUILESS_MAIN(TestCommissionRun)
#include "test_CommissionRun.moc"
