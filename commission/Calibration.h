#pragma once

// Lead-resistance calibration of one channel with a known resistance on its
// input (a reference resistor, or the sensor at a known temperature). The
// module subtracts its line-loss compensation from what it measures; how the
// compensation moves the reading is learnt, not assumed: the reading is
// averaged, a trial compensation is written and the reading averaged again,
// and the compensation that brings the reading to the reference follows from
// the two. It is written, read back, and the reading checked against the
// reference. Whatever goes wrong after the first write, the compensation found
// is written back.
//
// One state in one field, driven by the access's outcomes and one timer of
// the injected platform, like the commissioning run.

#include "config/ModuleAccess.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace commission {

struct CalibrationTarget {
  int channel = 0;            // 0: CH1, 1: CH2
  double referenceOhm = 100;  // what the channel should read
  double toleranceOhm = 0.05;
};

struct CalibrationOptions {
  int samples = 5;        // reads averaged at each point
  int sampleGapMs = 200;  // between the reads of one point
  int settleMs = 600;     // from a written compensation to the first read
  // The widest spread of one point's reads that counts as settled (the tolerance, if wider).
  double settledOhm = 0.05;
  int trialHundredths = 100;  // the trial's distance from the compensation found (1.00 ohm)
  // The smallest change of the reading, as a share of the trial's distance in
  // ohm, that counts as a reaction.
  double minReaction = 0.2;
};

struct CalibrationResult {
  CalibrationTarget target;
  std::optional<double> before;       // ohm, averaged, with the compensation found
  std::optional<std::int32_t> found;  // the compensation found, hundredths of an ohm
  std::optional<std::int32_t> trial;
  std::optional<double> atTrial;
  std::optional<std::int32_t> written;  // the compensation the calibration left written
  std::optional<double> after;          // ohm, averaged, with `written`
  bool restored = false;                // `found` written back after a failure
  bool passed = false;
  QString reason;  // a failure's
};

// The compensation in hundredths that brings `before` (read with `found`) to
// `reference`, given `atTrial` read with `trial`; nullopt when the reading did
// not move by `minChangeOhm`. Not yet checked against the module's range.
std::optional<std::int64_t> CompensationFor(double reference, std::int32_t found, double before, std::int32_t trial,
                                            double atTrial, double minChangeOhm);

// "PASS  CH1 100.00 Ω (ref 100.00 ± 0.05)  compensation 10.93 Ω (was 0.00 Ω)",
// or "FAIL  CH1 ..." and the reason: the command line's result line.
QString CalibrationLine(const CalibrationResult& r);

class Calibration : public QObject {
  Q_OBJECT
 public:
  enum class State : std::uint8_t {
    Idle,
    ReadingFound,  // the compensation the module holds
    Measuring,     // the point with the compensation found
    Confirming,    // waiting for the user's yes before the first write
    WritingTrial,
    MeasuringTrial,
    Writing,  // the compensation worked out
    ReadingBack,
    MeasuringAfter,
    Restoring,  // the compensation found, back after a failure
    Done,
  };

  Calibration(config::ModuleAccess& access, TimerFactory& timers, int station, config::LineParams line,
              CalibrationTarget target, CalibrationOptions options = {}, QObject* parent = nullptr);
  ~Calibration() override;

  // Asked once, before the first write, with what was measured; the answer
  // goes to `proceed`. Empty: no asking.
  std::function<void(const CalibrationResult& sofar, std::function<void(bool)> proceed)> confirm;

  void Start();
  // Ends at once without restoring: the caller has stopped talking to the module.
  void Cancel();
  // Ends as a failure would: the compensation found is written back if anything was written.
  void Abort();

  State CurrentState() const { return state_; }
  const CalibrationResult& Result() const { return result_; }
  // Every step's line so far: "CH1 reads 111.13 Ω (mean of 5)".
  const QStringList& Steps() const { return steps_; }
  QString StepText() const;

 signals:
  void StepAdded(const QString& line);
  void StateChanged();
  void Finished(const commission::CalibrationResult& result);

 private:
  void SetState(State s);
  void Wait(int ms);
  void OnTick();
  config::ModuleAccess::Done Bind(void (Calibration::*handler)(const config::AccessReply&));
  QString Failed(const config::AccessReply& r, const QString& step) const;
  void Note(const QString& line);

  void Sample();
  void OnSample(const config::AccessReply& r);
  void PointDone(double mean);
  void OnFound(const config::AccessReply& r);
  void WriteCompensation(std::int32_t value, State state);
  void OnWritten(const config::AccessReply& r);
  void OnReadBack(const config::AccessReply& r);
  void Fail(const QString& reason);
  void OnRestored(const config::AccessReply& r);
  void Finish();

  config::ModuleAccess& access_;
  std::unique_ptr<WindowTimer> timer_;
  int station_;
  config::LineParams line_;
  CalibrationOptions options_;
  State state_ = State::Idle;
  unsigned generation_ = 0;
  std::vector<double> samples_;
  bool wroteAny_ = false;
  CalibrationResult result_;
  QStringList steps_;
};

}  // namespace commission
