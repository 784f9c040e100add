// tavrin-cli commission in-process against the simulator's bench on a pty:
// modules in turn, a failing check, a module that falls silent, Ctrl-C, and
// a module that no module can be.

#include "../fakes/CliHarness.h"
#include "commission/Profile.h"
#include "commission/Report.h"
#include "config/ModuleConfig.h"
#include "config/Transfer.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "tests/fakes/ForwardingLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// CH1 a PT100 checked against `ch1Reference` ± 0.2 °C; the modules go to 19200 8E1.
QByteArray Profile(double ch1Reference) {
  return QStringLiteral(R"({
  "module": {"baud": 19200, "parity": "EVEN", "stop-bits": 1},
  "CH1": {"enable": "使能", "sensor-type": "PT100", "range": "自动", "line-loss": 0},
  "CH2": {"enable": "使能", "sensor-type": "NTC负温系数", "b-value": 3950, "k-value": 10000},
  "addresses": {"first": 11, "step": 1},
  "checks": {"CH1": {"temperature": %1, "tolerance": "±0.2 °C"}}
})")
      .arg(ch1Reference, 0, 'f', 1)
      .toUtf8();
}

// A bench of `count` modules at 25.00 °C on CH1, each leaving 2 s after its restart.
sim::SimOptions Bench(int count) {
  sim::SimOptions o;
  o.bench.count = count;
  o.bench.leaveMs = 2000;  // the run looks for it at its new station 1.5 s after the restart
  o.module.channels[0].temperature = 25.0;
  o.module.channels[0].sensor = sim::SensorType::Pt100;
  return o;
}

// What a module holds, read by the configuration library straight from the simulator.
class SimModuleAccess final : public config::ModuleAccess {
 public:
  SimModuleAccess(sim::SimServer& server, std::size_t index) : server_(server), index_(index) {}
  void Read(int, const config::LineParams&, std::uint16_t reg, std::uint16_t count, Done done) override {
    config::AccessReply r;
    const sim::Exception e =
        server_.WithModule(index_, [&](sim::SimulatedModule& m) { return m.Read(reg, count, r.words); });
    r.outcome = e == sim::Exception::None ? config::Outcome::Answered : config::Outcome::Exception;
    done(r);
  }
  void Write(int, const config::LineParams&, std::uint16_t, std::vector<std::uint16_t>, Done done) override {
    done({});
  }

 private:
  sim::SimServer& server_;
  std::size_t index_;
};

// A line that hears nothing more after a write to `reg` has been answered.
class DeafAfter final : public ForwardingLine {
 public:
  DeafAfter(std::unique_ptr<line::ByteLine> inner, std::uint16_t reg) : ForwardingLine(std::move(inner)), reg_(reg) {}
  std::int64_t Read(char* buf, std::int64_t max) override {
    const std::int64_t n = Inner().Read(buf, max);
    return deaf_ && n > 0 ? 0 : n;
  }
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override {
    deaf_ = deaf_ || written_;
    written_ = len >= 4 && (std::uint8_t(buf[2]) << 8 | std::uint8_t(buf[3])) == reg_ &&
               (buf[1] == modbus::kWriteSingle || buf[1] == modbus::kWriteMultiple);
    return Inner().Write(buf, len, timeoutMs);
  }
  bool WaitForBytes(int timeoutMs) override {
    if (!deaf_) return Inner().WaitForBytes(timeoutMs);
    char drop[256];
    if (Inner().WaitForBytes(timeoutMs))
      while (Inner().Read(drop, sizeof drop) > 0) {
      }
    return false;
  }

 private:
  std::uint16_t reg_;
  bool written_ = false;
  bool deaf_ = false;
};

// A module that answers as another station: every reply goes out with
// `station` in its first byte (and a CRC to match), as from a module set to
// that address that still hears its old one.
class AnswersAs final : public ForwardingLine {
 public:
  AnswersAs(std::unique_ptr<line::ByteLine> inner, std::uint8_t station)
      : ForwardingLine(std::move(inner)), station_(station) {}
  std::int64_t Read(char* buf, std::int64_t max) override {
    Fill();
    const std::int64_t n = std::min<std::int64_t>(max, static_cast<std::int64_t>(ready_.size()));
    std::copy_n(ready_.begin(), n, buf);
    ready_.erase(ready_.begin(), ready_.begin() + n);
    return n;
  }
  bool WaitForBytes(int timeoutMs) override {
    Fill();
    if (!ready_.empty()) return true;
    return Inner().WaitForBytes(timeoutMs);
  }
  std::int64_t Buffered() const override {
    return Inner().Buffered() + static_cast<std::int64_t>(pending_.size() + ready_.size());
  }

 private:
  // A reply is passed on once it is whole (its CRC holds), with its station changed.
  void Fill() {
    char b[256];
    for (std::int64_t n; (n = Inner().Read(b, sizeof b)) > 0;) pending_.insert(pending_.end(), b, b + n);
    if (pending_.size() < 5 || !modbus::FrameCrcOk(pending_)) return;
    pending_[0] = station_;
    pending_.resize(pending_.size() - 2);
    AppendCrc(pending_);
    ready_.insert(ready_.end(), pending_.begin(), pending_.end());
    pending_.clear();
  }
  std::uint8_t station_;
  ByteArray pending_, ready_;
};

struct Files {
  QTemporaryDir dir;
  QString profile, csv, html;
  explicit Files(const QByteArray& profileText) {
    profile = dir.filePath(QStringLiteral("profile.json"));
    csv = dir.filePath(QStringLiteral("report.csv"));
    html = dir.filePath(QStringLiteral("report.html"));
    QFile f(profile);
    if (!f.open(QIODevice::WriteOnly) || f.write(profileText) != profileText.size()) qFatal("cannot write the profile");
  }
  QStringList Args(const QStringList& more = {}) const {
    return QStringList{"commission", profile, "--report", csv} + more;
  }
  // The CSV's rows without its header.
  std::vector<QStringList> Rows() const {
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) rows.push_back(commission::SplitCsvLine(lines[i]));
    return rows;
  }
  QString Html() const {
    QFile f(html);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

int Column(const QString& name) { return static_cast<int>(commission::ReportColumns().indexOf(name)); }

}  // namespace

class TestCliCommission : public QObject {
  Q_OBJECT
 private slots:
  void benchOfThree();
  void checkFailsNamingTheReading();
  void silentAfterAddressWrite();
  void interruptMidModuleKeepsFinished();
  void moduleThatNoModuleCanBe();
  void continuedReportGoesOn();
  void adapterPulledOutAndBack();
  void moduleAnsweringAsAnotherStation();
  void usedUpPlanLeavesTheModule();
  void reportWithoutItsLastLineBreak();
};

void TestCliCommission::benchOfThree() {
  SimLine sim(Bench(3));
  const Files files(Profile(25.0));
  const CliRun r = sim.Run(files.Args({"--count", "3"}));
  QCOMPARE(r.exit, int(kExitOk));
  QCOMPARE(r.out.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const int id = sim.server->WithModule(std::size_t(i), [](sim::SimulatedModule& m) { return m.HardwareId(); });
    QCOMPARE(r.out[i],
             QStringLiteral("PASS  ID %1 -> station %2  CH1 25.00 °C (ref 25.00 ± 0.20)").arg(id).arg(11 + i));
    // What each module holds now, read back as a configuration: the profile's.
    SimModuleAccess access(*sim.server, std::size_t(i));
    config::ReadOutcome got;
    config::ReadConfiguration(access, {}, {}, [&](const config::ReadOutcome& o) { got = o; });
    QVERIFY(got.Complete());
    QCOMPARE(got.config.Get(config::Setting::Address), std::optional<std::int32_t>(11 + i));
    QCOMPARE(got.config.Get(config::Setting::Baud), std::optional<std::int32_t>(config::CodeOfBaud(19200)));
    QCOMPARE(got.config.Get(config::Setting::Parity), std::optional<std::int32_t>(2));
    const commission::ProfileRead p = commission::ReadProfile(Profile(25.0));
    const std::vector<config::Difference> d = config::Differences(got.config, p.profile.configuration);
    QVERIFY2(d.empty(), qPrintable(config::DifferenceLines(d).join(QLatin1Char('\n'))));
  }
  const auto rows = files.Rows();
  QCOMPARE(rows.size(), std::size_t(3));
  const QString html = files.Html();
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(rows[std::size_t(i)].value(Column("station")), QString::number(11 + i));
    QCOMPARE(rows[std::size_t(i)].value(Column("result")), QStringLiteral("PASS"));
    QVERIFY2(html.contains(rows[std::size_t(i)].value(Column("id"))), qPrintable(rows[std::size_t(i)].join(',')));
  }
  QVERIFY(r.Err().contains(QStringLiteral("3 module(s): 3 passed, 0 failed")));
}

void TestCliCommission::checkFailsNamingTheReading() {
  SimLine sim(Bench(3));
  const Files files(Profile(30.0));
  const CliRun r = sim.Run(files.Args({"--count", "1", "--html", files.dir.filePath("page.html")}));
  QCOMPARE(r.exit, int(kExitDifference));
  QCOMPARE(r.out.size(), 1);
  QVERIFY2(r.out[0].startsWith(QStringLiteral("FAIL  ID ")), qPrintable(r.out[0]));
  QVERIFY2(
      r.out[0].endsWith(QStringLiteral(" -> station 11  CH1 25.00 °C (ref 30.00 ± 0.20)  CH1 outside the tolerance")),
      qPrintable(r.out[0]));
  QCOMPARE(files.Rows().size(), std::size_t(1));
  QVERIFY(QFile::exists(files.dir.filePath("page.html")));
  QVERIFY(!QFile::exists(files.html));
}

void TestCliCommission::silentAfterAddressWrite() {
  SimLine sim(Bench(1));
  const Files files(Profile(25.0));
  CliRun r;
  CliIo io;
  io.translationDirs = TestTranslationDirs();
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.makeLine = [](const QString& device) {
    return std::make_unique<DeafAfter>(line::MakeLine(device), config::RegisterOf(config::Setting::Address, -1));
  };
  r.exit = RunCli(sim.Args(files.Args({"--count", "1"})), io);
  QCOMPARE(r.exit, int(kExitDifference));
  QCOMPARE(r.out.size(), 1);
  QVERIFY2(r.out[0].endsWith(QStringLiteral("no answer at \"read back address\"")), qPrintable(r.out[0]));
  QVERIFY(!r.out[0].contains(QStringLiteral("PASS")));
  const auto rows = files.Rows();
  QCOMPARE(rows.size(), std::size_t(1));
  QCOMPARE(rows[0].value(Column("result")), QStringLiteral("FAIL"));
}

void TestCliCommission::interruptMidModuleKeepsFinished() {
  SimLine sim(Bench(3));
  const Files files(Profile(25.0));
  const int second = sim.server->WithModule(std::size_t(1), [](sim::SimulatedModule& m) { return m.HardwareId(); });
  CliRun r;
  CliIo io;
  io.translationDirs = TestTranslationDirs();
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  // Ctrl-C once the second module is being worked on.
  io.stopRequested = [&r, second] { return r.Err().contains(QStringLiteral("ID %1 at station 1").arg(second)); };
  r.exit = RunCli(sim.Args(files.Args({"--verbose"})), io);
  QCOMPARE(r.exit, int(kExitInterrupted));
  QCOMPARE(r.out.size(), 1);
  QVERIFY(r.out[0].startsWith(QStringLiteral("PASS")));
  QVERIFY2(r.Err().contains(QStringLiteral("of ID %1, which has no result").arg(second)), qPrintable(r.Err()));
  const auto rows = files.Rows();
  QCOMPARE(rows.size(), std::size_t(1));
  QVERIFY(files.Html().contains(rows[0].value(Column("id"))));
}

void TestCliCommission::moduleThatNoModuleCanBe() {
  sim::SimOptions o;
  o.module.hardwareId = 0xFFFF;
  SimLine sim(o);
  const Files files(Profile(25.0));
  const CliRun r = sim.Run(files.Args());
  QCOMPARE(r.exit, int(kExitRefused));
  QVERIFY(r.out.isEmpty());
  QVERIFY2(r.Err().contains(QStringLiteral("hardware ID 65535, which no module has: nothing written")),
           qPrintable(r.Err()));
  QCOMPARE(sim.server->ConfiguredComm().address, std::uint16_t(1));
  QVERIFY(files.Rows().empty());
}

// A second run on the same report: the next module gets the next address.
void TestCliCommission::continuedReportGoesOn() {
  const Files files(Profile(25.0));
  {
    SimLine sim(Bench(1));
    QCOMPARE(sim.Run(files.Args({"--count", "1"})).exit, int(kExitOk));
  }
  sim::SimOptions other = Bench(1);
  other.module.hardwareId = 0x2345;
  SimLine sim(other);
  const CliRun r = sim.Run(files.Args({"--count", "1"}));
  QCOMPARE(r.exit, int(kExitOk));
  QCOMPARE(r.out, QStringList{QStringLiteral("PASS  ID 9029 -> station 12  CH1 25.00 °C (ref 25.00 ± 0.20)")});
  const auto rows = files.Rows();
  QCOMPARE(rows.size(), std::size_t(2));
  QCOMPARE(rows[1].value(Column("station")), QStringLiteral("12"));
}

// The bench's adapter pulled out after the first module (its pty hangs up)
// and plugged in again under the same name with the next module on it: said
// once each way, and the run goes on with that module.
void TestCliCommission::adapterPulledOutAndBack() {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("ttyBench"));
  auto sim = std::make_unique<SimLine>(Bench(1));
  QVERIFY(QFile::link(sim->path, link));
  const Files files(Profile(25.0));
  enum { First, Gone, Back } phase = First;
  CliRun r;
  CliIo io;
  io.translationDirs = TestTranslationDirs();
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  QElapsedTimer clock;
  clock.start();
  io.stopRequested = [&] {
    if (clock.elapsed() > 30000) return true;  // a run that never comes back: Ctrl-C
    if (phase == First && r.out.size() == 1) {
      // Its node goes too, as an adapter's: a pty's number may be another test's by now.
      sim->server->Stop();
      QFile::remove(link);
      phase = Gone;
    } else if (phase == Gone && r.Err().contains(QStringLiteral("the device went away"))) {
      sim::SimOptions next = Bench(1);
      next.module.hardwareId = 0x1234;
      sim = std::make_unique<SimLine>(next);
      QFile::link(sim->path, link);
      phase = Back;
    }
    return r.out.size() >= 2;
  };
  r.exit = RunCli(QStringList{"--port", link, "--timeout", "300"} + files.Args({"--count", "2"}), io);
  QCOMPARE(phase, Back);
  QCOMPARE(r.exit, int(kExitOk));
  QCOMPARE(r.out.size(), 2);
  QVERIFY2(r.out[0].startsWith(QStringLiteral("PASS")), qPrintable(r.out[0]));
  QCOMPARE(r.out[1], QStringLiteral("PASS  ID %1 -> station 12  CH1 25.00 °C (ref 25.00 ± 0.20)").arg(0x1234));
  QCOMPARE(int(r.Err().count(QStringLiteral("the device went away"))), 1);
  QCOMPARE(int(r.Err().count(QStringLiteral("the device is back"))), 1);
  QCOMPARE(files.Rows().size(), std::size_t(2));
}

// The run asks station 1 and hears station 2: no module of its own there.
// It stops at once, writes nothing and names the station that answered.
void TestCliCommission::moduleAnsweringAsAnotherStation() {
  SimLine sim(Bench(1));
  const Files files(Profile(25.0));
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  QElapsedTimer clock;
  clock.start();
  // A run that waits for ever is ended here, and fails below.
  io.stopRequested = [&clock] { return clock.elapsed() > 20000; };
  io.makeLine = [](const QString& device) { return std::make_unique<AnswersAs>(line::MakeLine(device), 2); };
  io.translationDirs = TestTranslationDirs();
  r.exit = RunCli(sim.Args(files.Args()), io);
  QCOMPARE(r.exit, int(kExitRefused));
  QVERIFY(r.out.isEmpty());
  QVERIFY2(r.Err().contains(QStringLiteral("station 2 answered the ID read at station 1: nothing written")),
           qPrintable(r.Err()));
  QCOMPARE(sim.server->ConfiguredComm().address, std::uint16_t(1));
  QVERIFY(files.Rows().empty());
}

// Three modules, two addresses left in the plan: the third is left as it
// was, and the run ends with exit 6 saying so.
void TestCliCommission::usedUpPlanLeavesTheModule() {
  SimLine sim(Bench(3));
  QByteArray profile = Profile(25.0);
  profile.replace(R"("addresses": {"first": 11, "step": 1})", R"("addresses": {"first": 246, "step": 1})");
  const Files files(profile);
  const CliRun r = sim.Run(files.Args());
  QCOMPARE(r.exit, int(kExitRefused));
  QCOMPARE(r.out.size(), 2);
  QVERIFY2(r.out[1].contains(QStringLiteral("-> station 247")), qPrintable(r.out[1]));
  const int third = sim.server->WithModule(std::size_t(2), [](sim::SimulatedModule& m) { return m.HardwareId(); });
  QVERIFY2(r.Err().contains(QStringLiteral("the address plan is used up: ID %1 at station 1 is left as it is").arg(third)),
           qPrintable(r.Err()));
  QCOMPARE(sim.server->WithModule(std::size_t(2), [](sim::SimulatedModule& m) { return m.ConfiguredComm().address; }),
           std::uint16_t(1));
  QCOMPARE(files.Rows().size(), std::size_t(2));
}

// A report saved by an editor without its last line break: the next row
// starts on a line of its own, and a later run sees every module in it.
void TestCliCommission::reportWithoutItsLastLineBreak() {
  const Files files(Profile(25.0));
  {
    SimLine sim(Bench(1));
    QCOMPARE(sim.Run(files.Args({"--count", "1"})).exit, int(kExitOk));
  }
  {
    QFile f(files.csv);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.readAll().endsWith('\n'));
    QVERIFY(f.resize(f.size() - 1));
  }
  sim::SimOptions other = Bench(1);
  other.module.hardwareId = 0x2345;
  SimLine sim(other);
  const CliRun r = sim.Run(files.Args({"--count", "1"}));
  QCOMPARE(r.exit, int(kExitOk));
  QCOMPARE(r.out, QStringList{QStringLiteral("PASS  ID 9029 -> station 12  CH1 25.00 °C (ref 25.00 ± 0.20)")});
  const auto rows = files.Rows();
  QCOMPARE(rows.size(), std::size_t(2));
  for (const QStringList& row : rows) QCOMPARE(row.size(), commission::ReportColumns().size());
  commission::ReportFiles again;
  QVERIFY2(again.Open(files.csv, {}, {}), qPrintable(again.Error()));
  QCOMPARE(again.PassedStations(), (std::set<int>{11, 12}));
  QVERIFY(again.PassedIds().contains(0x2345));
}

// A QGuiApplication, as tavrin-cli makes for commission: the certificate is drawn.
QTEST_MAIN(TestCliCommission)
#include "test_CommissionCommand.moc"
