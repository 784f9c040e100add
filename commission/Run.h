#pragma once

// The commissioning run: module after module from one profile. Each module
// found at the search station and rates has its hardware ID read, the
// profile's channel settings written and read back, then its next address and
// line settings, is restarted only when every read-back matched, is checked
// at its new station and rate, has both channels read against the profile's
// checks, and gives one result; the run then waits for it to leave the line
// and for the next. One state in one field, driven by the access's outcomes
// and one timer of the injected platform.

#include "commission/Profile.h"
#include "config/ModuleConfig.h"
#include "device/Guards.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace commission {

struct ChannelResult {
  std::optional<double> temperature;  // °C, hundredths; nullopt: not read, or the error value
  bool errorValue = false;            // the module read its error value -204.8
  std::optional<double> resistance;   // ohm
  std::optional<Check> check;
  std::optional<bool> passed;  // nullopt: no check
  std::optional<CalibrationResult> calibration;
};

struct ModuleResult {
  QDateTime time;
  int id = -1;
  int foundStation = 0;
  LineParams foundLine;
  int station = 0;                // the address given
  LineParams line;                // the line settings given
  config::ModuleConfig given;     // what the profile wrote
  config::ModuleConfig readBack;  // what the module read back of it
  config::ModuleConfig found;     // the channel settings the profile leaves alone, as found
  bool restarted = false;         // it answered at its new station and rate
  bool read = false;              // its channels were read
  std::array<ChannelResult, 2> channels;
  bool pass = false;
  QString reason;        // FAIL: what failed, naming the step
  QString operatorName;  // the report's, when left empty
  int durationMs = -1;   // from being found to its result
};

// "PASS  ID 48879 -> station 11  CH1 25.03 °C (ref 25.00 ± 0.20)", or "FAIL  ID ... reason".
QString ResultLine(const ModuleResult& r);

struct RunOptions {
  // Between the looks for a module, and whether one has left. A look waits
  // lookWaitMs for its reply to begin (and the reply's line time), not the
  // access's whole time-out, so that looking often costs little.
  int pollMs = 100;
  int lookWaitMs = 50;
  // The most a module takes to restart. It is looked at, at its new station
  // and rate, from the restart on every restartLookMs, and goes on as soon
  // as it answers there.
  int restartMs = 1500;
  int restartLookMs = 20;
  int verifyMs = 5000;   // how much longer a restarted module may take to answer there
  int goneAfter = 2;     // unanswered looks in a row that mean the module has left the line
  std::uint16_t restartGuard = kDefaultRestartGuard;
  CalibrationOptions calibration;
};

class CommissionRun : public QObject {
  Q_OBJECT
 public:
  enum class State : std::uint8_t {
    Idle,
    Searching,    // waiting for a module at the search station and rates
    Working,      // on a module: Step() says where
    WaitingGone,  // the last module is still on the line
    Finished,     // End() says why
  };
  enum class End : std::uint8_t { None, Cancelled, Stopped, PlanUsedUp };

  CommissionRun(Profile profile, ModuleAccess& access, TimerFactory& timers, TickCounter& ticks,
                RunOptions options = {}, QObject* parent = nullptr);
  ~CommissionRun() override;

  // Modules that already passed in this report (a continued batch): not done twice.
  void SetDoneIds(std::set<int> ids) { doneIds_ = std::move(ids); }
  // Where in the address plan the next module's address comes from (0: the first).
  void SetNextAddressIndex(int n) { nextIndex_ = n; }
  std::optional<int> NextAddress() const { return profile_.addresses.At(nextIndex_); }
  // The time of a result; empty: the system's clock.
  std::function<QDateTime()> now;

  void Start();
  // Ends the run at once; the module being worked on gets no result.
  void Cancel();

  State CurrentState() const { return state_; }
  // What the run is doing, for a status line: "write CH1 b-value", "waiting for a module".
  QString StepText() const;
  End EndKind() const { return end_; }
  QString EndReason() const { return endReason_; }
  const std::vector<ModuleResult>& Results() const { return results_; }
  // The module worked on (Working) or last seen (WaitingGone): its ID, where it was found, what it gets.
  const ModuleResult& Current() const { return current_; }
  int PassedCount() const;
  int FailedCount() const;

 signals:
  void StateChanged();
  // Something the user should know that is no result ("ID 48879 is already in this report").
  void Notice(const QString& text);
  void ModuleFinished(const commission::ModuleResult& result);
  void Finished();

 private:
  struct Action {
    enum class Kind : std::uint8_t {
      ReadFound,
      Write,
      ReadBack,
      Restart,
      AwaitRestart,
      Verify,
      Calibrate,
      Temperatures,
      Resistances
    };
    Kind kind;
    config::Key key{config::Setting::Id, -1};
    std::int32_t value = 0;
  };

  void SetState(State s);
  void Stop(End end, const QString& reason);
  void Wait(int ms);
  void OnTick();
  ModuleAccess::Done Bind(void (CommissionRun::*handler)(const AccessReply&));

  void Seek();
  void OnSearchReply(const AccessReply& r);
  void StopForOtherStation(int station, const QString& asked);
  void BeginModule(int station, const LineParams& line, int id);
  void RunAction();
  void OnActionReply(const AccessReply& r);
  void OnCalibrated(const CalibrationResult& c);
  void Fail(const QString& reason);
  void FinishModule();
  void Look();
  void OnLookReply(const AccessReply& r);
  // What a look at `line` waits for its reply to begin.
  int LookWaitMs(const LineParams& line) const;
  QString ActionText(const Action& a) const;

  Profile profile_;
  ModuleAccess& access_;
  TimerFactory& timers_;
  TickCounter& ticks_;
  RunOptions options_;
  std::unique_ptr<WindowTimer> timer_;
  std::array<std::unique_ptr<Calibration>, 2> calibrations_;

  State state_ = State::Idle;
  End end_ = End::None;
  QString endReason_;
  unsigned generation_ = 0;  // replies of an earlier step or module are dropped

  std::size_t rateIndex_ = 0;
  int nextIndex_ = 0;
  std::set<int> doneIds_;

  ModuleResult current_;
  std::vector<Action> actions_;
  std::size_t action_ = 0;
  int station_ = 0;  // where the module answers now
  LineParams line_;
  std::uint32_t verifyStart_ = 0;  // the restart
  std::uint32_t foundTick_ = 0;

  int lookStation_ = 0;  // where the last module was
  LineParams lookLine_;
  int misses_ = 0;

  std::vector<ModuleResult> results_;
};

}  // namespace commission
