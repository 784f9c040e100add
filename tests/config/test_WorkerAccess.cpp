// The worker thread's access against the simulated module on a pty: replies
// come back as events, never within the call; the line follows each request's
// settings; what is abandoned never answers; a device that went away is
// opened again when it is back.

#include "../fakes/CliHarness.h"
#include "config/ConfigJson.h"
#include "config/ModuleConfig.h"
#include "config/WorkerAccess.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using config::AccessReply;
using config::LineParams;
using config::Outcome;

namespace {

RtuMaster::Settings On(const QString& device) {
  RtuMaster::Settings s;
  s.device = device;
  s.timeoutMs = 200;
  return s;
}

bool Opened(config::WorkerAccess& access) {
  std::optional<bool> ok;
  access.Open([&](const line::OpenResult& r) { ok = r.ok(); });
  return QTest::qWaitFor([&] { return ok.has_value(); }, 5000) && *ok;
}

const std::uint16_t kId = config::RegisterOf(config::Setting::Id, -1);

}  // namespace

class TestWorkerAccess : public QObject {
  Q_OBJECT
 private slots:
  void repliesComeAsEvents();
  void lineFollowsEachRequest();
  void abandonedNeverAnswers();
  void deviceBackIsOpenedAgain();
};

void TestWorkerAccess::repliesComeAsEvents() {
  sim::SimOptions o;
  o.module.hardwareId = 0x1234;
  SimLine sim(o);
  config::WorkerAccess access(On(sim.path));
  QVERIFY(Opened(access));
  std::optional<AccessReply> got;
  access.Read(1, LineParams{}, kId, 1, [&](const AccessReply& r) { got = r; });
  QVERIFY(!got);  // never within the call: the interface thread goes on
  QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
  QCOMPARE(got->outcome, Outcome::Answered);
  QCOMPARE(got->station, 1);
  QCOMPARE(got->words, std::vector<std::uint16_t>{0x1234});

  got.reset();
  const std::uint16_t address = config::RegisterOf(config::Setting::Address, -1);
  access.Write(1, LineParams{}, address, {7}, [&](const AccessReply& r) { got = r; });
  QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
  QCOMPARE(got->outcome, Outcome::Answered);
  QCOMPARE(sim.server->ConfiguredComm().address, std::uint16_t(7));
}

void TestWorkerAccess::lineFollowsEachRequest() {
  sim::SimOptions o;
  o.module.comm.baudCode = static_cast<std::uint16_t>(config::CodeOfBaud(19200));
  o.module.comm.parityCode = 2;
  SimLine sim(o);
  config::WorkerAccess access(On(sim.path));
  QVERIFY(Opened(access));
  std::vector<Outcome> outcomes;
  const auto keep = [&](const AccessReply& r) { outcomes.push_back(r.outcome); };
  access.Read(1, LineParams{9600, line::Parity::None, line::StopBits::One}, kId, 1, keep);
  access.Read(1, LineParams{19200, line::Parity::Even, line::StopBits::One}, kId, 1, keep);
  access.Read(1, LineParams{9600, line::Parity::None, line::StopBits::One}, kId, 1, keep);
  QVERIFY(QTest::qWaitFor([&] { return outcomes.size() == 3; }, 5000));
  QCOMPARE(outcomes, (std::vector<Outcome>{Outcome::Silent, Outcome::Answered, Outcome::Silent}));
}

void TestWorkerAccess::abandonedNeverAnswers() {
  SimLine sim;
  config::WorkerAccess access(On(sim.path));
  QVERIFY(Opened(access));
  int early = 0;
  std::optional<AccessReply> late;
  access.Read(9, LineParams{}, kId, 1, [&](const AccessReply&) { ++early; });  // nobody at 9: a time-out
  access.Read(1, LineParams{}, kId, 1, [&](const AccessReply&) { ++early; });
  access.Abandon();
  access.Read(1, LineParams{}, kId, 1, [&](const AccessReply& r) { late = r; });
  QVERIFY(QTest::qWaitFor([&] { return late.has_value(); }, 5000));
  QCOMPARE(late->outcome, Outcome::Answered);
  QTest::qWait(300);  // past the abandoned time-out
  QCOMPARE(early, 0);
}

void TestWorkerAccess::deviceBackIsOpenedAgain() {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("ttyBench"));
  auto sim = std::make_unique<SimLine>();
  QVERIFY(QFile::link(sim->path, link));
  config::WorkerAccess access(On(link));
  QVERIFY(Opened(access));
  QSignalSpy told(&access, &config::WorkerAccess::LineState);
  std::vector<AccessReply> got;
  const auto keep = [&](const AccessReply& r) { got.push_back(r); };
  const auto ask = [&] {
    const std::size_t before = got.size();
    access.Read(1, LineParams{}, kId, 1, keep);
    return QTest::qWaitFor([&] { return got.size() > before; }, 5000);
  };

  // The pty hangs up and its node goes, as an adapter's does when pulled out
  // (a pty's number may meanwhile be another test's: never opened again here).
  sim->server->Stop();
  QVERIFY(QFile::remove(link));
  QVERIFY(ask());
  QVERIFY(ask());
  // Gone: the line closes under the first request, the second finds it closed.
  QCOMPARE(got[0].outcome, Outcome::NotOpen);
  QCOMPARE(got[1].outcome, Outcome::NotOpen);
  QVERIFY(QTest::qWaitFor([&] { return told.size() == 1; }, 2000));
  QCOMPARE(told[0][0].toBool(), false);  // once, not at every request

  sim::SimOptions o;
  o.module.hardwareId = 0x2345;
  sim = std::make_unique<SimLine>(o);
  QVERIFY(QFile::link(sim->path, link));
  QVERIFY(ask());
  QCOMPARE(got.back().outcome, Outcome::Answered);
  QCOMPARE(got.back().words, std::vector<std::uint16_t>{0x2345});
  QVERIFY(QTest::qWaitFor([&] { return told.size() == 2; }, 2000));
  QCOMPARE(told[1][0].toBool(), true);
}

QTEST_GUILESS_MAIN(TestWorkerAccess)
#include "test_WorkerAccess.moc"
