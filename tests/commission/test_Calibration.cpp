// Lead-resistance calibration on the simulator's register model and the
// virtual clock: the compensation learnt whichever way the module applies it,
// and each way it fails with the compensation found put back.

#include "../config/FakeBench.h"
#include "commission/Calibration.h"
#include "platform/FakePlatform.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using namespace commission;

namespace {

constexpr std::uint16_t kId = 4660;

// Between the calibration and the bench: a module that applies its
// compensation the other way round, one whose resistance does not move, one
// whose reading wanders.
class Twisted final : public config::ModuleAccess {
 public:
  // The failure table carries these values as int and casts them back, so a new fault can be used
  // there without further code.
  enum class Fault { None, Inverted, Frozen, Wandering };
  Twisted(FakeBench& bench, sim::SimulatedModule& module, Fault fault)
      : bench_(bench), module_(module), fault_(fault) {}

  // Each fault touches one register and lets the others through unchanged. Wandering has to act
  // before the request goes to the bench, so that the reply already carries the moved temperature;
  // Inverted and Frozen alter the reply on its way back.
  void Read(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override {
    // Only resistance reads advance the counter: the first is taken at 0.5 °C, the second at 0.0,
    // and so on, so two in a row never agree.
    if (reg == sim::reg::kResistanceSingle && fault_ == Fault::Wandering)
      module_.SetTemperature(0, (reads_++ % 2) ? 0.0 : 0.5);  // about 0.2 ohm apart
    bench_.Read(station, line, reg, count, [this, reg, done](const config::AccessReply& r) {
      config::AccessReply out = r;
      // The register holds a signed value in an unsigned word: 65416 is -120 and comes back as
      // 120. A reply without words goes on as it is.
      if (reg == sim::reg::kLineCompensation && fault_ == Fault::Inverted && !out.words.empty())
        out.words[0] = static_cast<std::uint16_t>(-static_cast<std::int16_t>(out.words[0]));
      if (reg == sim::reg::kResistanceSingle && fault_ == Fault::Frozen) {
        // The first resistance reply that has words is kept and repeated from then on, whatever
        // compensation is written later.
        if (frozen_.empty()) frozen_ = out.words;
        out.words = frozen_;
      }
      done(out);
    });
  }
  // Turned on the way in as well as on the way out, the compensation reads back exactly as it was
  // written, while the module holds its opposite. The caller sees a module that adds its
  // compensation to the reading.
  void Write(int station, const config::LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override {
    if (reg == sim::reg::kLineCompensation && fault_ == Fault::Inverted)
      words[0] = static_cast<std::uint16_t>(-static_cast<std::int16_t>(words[0]));
    bench_.Write(station, line, reg, std::move(words), std::move(done));
  }
  void Abandon() override { bench_.Abandon(); }

 private:
  FakeBench& bench_;
  sim::SimulatedModule& module_;
  Fault fault_;
  int reads_ = 0;
  std::vector<std::uint16_t> frozen_;
};

struct Rig {
  // A PT100 at 0 °C (100.00 ohm) behind `leadCentiohms` of leads, its
  // compensation `found` to begin with.
  Rig(int leadCentiohms, std::int16_t found, Twisted::Fault fault = Twisted::Fault::None,
      CalibrationTarget target = {0, 100.0, 0.05})
      : bench(platform.clock),
        module(*bench.Plug(kId, 0.0, 25.0, leadCentiohms).sim),
        access(bench, module, fault),
        calibration(access, platform.timers, 1, config::LineParams{}, target) {
    // Written straight to the module, past `access` and the bench: Inverted does not turn it, and
    // Writes() does not count it.
    module.Write(sim::reg::kLineCompensation, {static_cast<std::uint16_t>(found)});
    QObject::connect(&calibration, &Calibration::Finished, [this] { ++finished; });
  }
  // The limit is 60000 ms of virtual time. A calibration that never finishes returns false here
  // instead of hanging the test.
  bool Run() {
    calibration.Start();
    return platform.clock.AdvanceUntil([&] { return finished > 0; }, 60000);
  }
  // The value the module itself holds, so with Inverted it has the opposite sign to what the
  // calibration wrote.
  std::int16_t Compensation() const { return module.Channel(0).compensation; }
  std::size_t Writes() const { return bench.Writes().size(); }

  // The order of these members matters: each is built from those above it, and `calibration` is
  // destroyed before the access and timers it uses.
  FakePlatform platform;
  FakeBench bench;
  sim::SimulatedModule& module;
  Twisted access;
  Calibration calibration;
  int finished = 0;
};

}  // namespace

class TestCalibration : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void compensationFor_data();
  void compensationFor();
  void bringsTheReadingToTheReference_data();
  void bringsTheReadingToTheReference();
  void failuresPutTheCompensationBack_data();
  void failuresPutTheCompensationBack();
  void askedBeforeTheFirstWrite();

 private:
  QTranslator english_;
};

void TestCalibration::initTestCase() {
  // The tests compare English reasons, which need this translation loaded.
  QVERIFY(english_.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
  QVERIFY(QCoreApplication::installTranslator(&english_));
}

// Readings are in ohms, compensations in hundredths of an ohm.
void TestCalibration::compensationFor_data() {
  QTest::addColumn<double>("before");
  QTest::addColumn<int>("found");
  QTest::addColumn<int>("trial");
  QTest::addColumn<double>("atTrial");
  QTest::addColumn<int>("expected");  // -1000000: none
  // Reference 100 ohm throughout.
  QTest::newRow("subtracted, from 0") << 101.20 << 0 << 100 << 100.20 << 120;
  // The trial raises the compensation by 1.00 and the reading falls by 1.00. The reading is 3.70
  // too high, so the result is -250 + 370 = 120.
  QTest::newRow("subtracted, from -2.50") << 103.70 << -250 << -150 << 102.70 << 120;
  QTest::newRow("added: the other sign") << 101.20 << 0 << 100 << 102.20 << -120;
  // A trial of 100 moves the reading by only 0.50, so removing 1.20 takes 240.
  QTest::newRow("half the scale") << 101.20 << 0 << 100 << 100.70 << 240;
  QTest::newRow("rounded to whole hundredths") << 101.234 << 0 << 100 << 100.234 << 123;
  // The reading moves by 0.01 ohm, under the 0.2 passed as the last argument, so there is no slope
  // to work from.
  QTest::newRow("no reaction") << 101.20 << 0 << 100 << 101.19 << -1000000;
}

void TestCalibration::compensationFor() {
  QFETCH(double, before);
  QFETCH(int, found);
  QFETCH(int, trial);
  QFETCH(double, atTrial);
  QFETCH(int, expected);
  const auto c = CompensationFor(100.0, found, before, trial, atTrial, 0.2);
  if (expected == -1000000) {
    QVERIFY(!c);
  } else {
    QVERIFY(c);
    QCOMPARE(*c, std::int64_t(expected));
  }
}

void TestCalibration::bringsTheReadingToTheReference_data() {
  QTest::addColumn<int>("lead");
  QTest::addColumn<int>("found");
  QTest::addColumn<bool>("inverted");
  QTest::addColumn<int>("expected");  // the compensation as the tool writes it
  QTest::newRow("1.20 ohm of leads, none compensated") << 120 << 0 << false << 120;
  QTest::newRow("a wrong compensation found") << 120 << -250 << false << 120;
  // With 10000 found, the reading starts at 100 + 99.90 - 100.00 = 99.90 ohm, and there is no room
  // for a higher trial.
  QTest::newRow("at the range's top: the trial goes down") << 9990 << 10000 << false << 9990;
  QTest::newRow("a module that adds its compensation") << 120 << 0 << true << -120;
}

void TestCalibration::bringsTheReadingToTheReference() {
  QFETCH(int, lead);
  QFETCH(int, found);
  QFETCH(bool, inverted);
  QFETCH(int, expected);
  // `found` is what the calibration should read, so an inverted module has to start with the
  // opposite sign.
  Rig rig(lead, static_cast<std::int16_t>(inverted ? -found : found),
          inverted ? Twisted::Fault::Inverted : Twisted::Fault::None);
  QVERIFY(rig.Run());
  const CalibrationResult& r = rig.calibration.Result();
  QVERIFY2(r.passed, qPrintable(r.reason));
  QCOMPARE(r.found, std::optional<std::int32_t>(found));
  QCOMPARE(r.written, std::optional<std::int32_t>(expected));
  QCOMPARE(rig.Compensation(), std::int16_t(inverted ? -expected : expected));
  // For 120 of leads and -250 found this expects 100 + 3.70 = 103.70 ohm. The inverted row has 0
  // found, where the sign makes no difference.
  QVERIFY(r.before && std::fabs(*r.before - (100.0 + (lead - found) / 100.0)) < 0.01);
  QVERIFY(r.after && std::fabs(*r.after - 100.0) <= 0.05);
  QCOMPARE(rig.module.Resistance(0), 100.0);
  QCOMPARE(rig.calibration.CurrentState(), Calibration::State::Done);
  QVERIFY(CalibrationLine(r).startsWith(QStringLiteral("PASS  CH1 100.00 Ω (ref 100.00 ± 0.05)  compensation ")));
}

void TestCalibration::failuresPutTheCompensationBack_data() {
  QTest::addColumn<int>("lead");
  QTest::addColumn<int>("fault");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<bool>("written");  // anything was written before the failure
  QTest::newRow("no reaction to the trial")
      << 120 << int(Twisted::Fault::Frozen) << "CH1 does not react to the trial compensation" << true;
  // The trial itself is within the range and gets written; only the value worked out from it,
  // 15000 hundredths, is not.
  QTest::newRow("out of range") << 15000 << int(Twisted::Fault::None)
                                << "CH1 would need a compensation of 150.00 Ω, outside -100.00..100.00 Ω" << true;
  QTest::newRow("a reading that does not settle")
      << 120 << int(Twisted::Fault::Wandering) << "CH1 does not settle: 5 reads differ by" << false;
}

void TestCalibration::failuresPutTheCompensationBack() {
  QFETCH(int, lead);
  QFETCH(int, fault);
  QFETCH(QString, reason);
  QFETCH(bool, written);
  // A compensation other than 0 to begin with tells putting it back from merely clearing it.
  Rig rig(lead, -250, static_cast<Twisted::Fault>(fault));
  QVERIFY(rig.Run());
  const CalibrationResult& r = rig.calibration.Result();
  QVERIFY(!r.passed);
  // Only the start is compared, since measured figures or the note on putting back may follow.
  QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason));
  QCOMPARE(rig.Compensation(), std::int16_t(-250));
  QCOMPARE(r.restored, written);
  if (written) {
    QVERIFY2(r.reason.endsWith(QStringLiteral("; the compensation put back to -2.50 Ω as found")),
             qPrintable(r.reason));
    // The restoring write is the last request of all, with -250 sent as the word 65286.
    QCOMPARE(rig.bench.log.back().write, true);
    QCOMPARE(rig.bench.log.back().words, std::vector<std::uint16_t>{static_cast<std::uint16_t>(-250)});
  } else {
    QCOMPARE(rig.Writes(), std::size_t(0));
  }
  QVERIFY(CalibrationLine(r).startsWith(QStringLiteral("FAIL  CH1")));
}

// The window's way: measured first, nothing written without a yes.
void TestCalibration::askedBeforeTheFirstWrite() {
  for (const bool yes : {false, true}) {
    Rig rig(120, 0);
    std::optional<double> asked;
    // The captured locals outlive the call, because the question comes while Run() advances the
    // clock. If the comparison inside fails, it leaves only this lambda: `proceed` is not called.
    rig.calibration.confirm = [&](const CalibrationResult& sofar, std::function<void(bool)> proceed) {
      asked = sofar.before;
      QCOMPARE(rig.Writes(), std::size_t(0));
      proceed(yes);
    };
    QVERIFY(rig.Run());
    QVERIFY(asked && std::fabs(*asked - 101.20) < 0.01);
    // A no also ends in Finished, as a result that has not passed.
    QCOMPARE(rig.calibration.Result().passed, yes);
    QCOMPARE(rig.Writes(), yes ? std::size_t(2) : std::size_t(0));  // the trial and the compensation
    QCOMPARE(rig.Compensation(), std::int16_t(yes ? 120 : 0));
  }
}

QTEST_GUILESS_MAIN(TestCalibration)
#include "test_Calibration.moc"
