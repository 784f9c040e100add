/*
 * Runs a calibration as a chain of replies: each handler checks its reply, records the value and
 * starts the next request or wait. One measuring point loops through Sample, OnSample and OnTick
 * until enough reads are in, and PointDone then picks the next move from the state. A failure goes
 * through Fail, which either ends the run or first writes the old compensation back and ends it in
 * OnRestored. Replies carry a generation number, raised when a run fails or ends, so that late
 * ones are dropped. The state must be set before a request or wait starts, because the handlers
 * and the timer branch on it.
 */
#include "commission/Calibration.h"

#include "config/ModuleConfig.h"
#include "device/Catalogue.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"

#include <algorithm>
#include <cmath>

namespace commission {

namespace {

using config::AccessReply;
using config::Outcome;
using config::Setting;

// Both channels' resistances as singles, as the run reads them.
Register ResistanceRegister() {
  // Needs a readable "resistance" command in the catalogue; the lookup's result is used directly.
  return FindCommand(QStringLiteral("resistance"), Access::Read, -1)->registers[static_cast<std::size_t>(Form::Single)];
}

// The high byte goes first: high 0x01 and low 0x02 give 0x0102.
std::uint16_t Address(const Register& r) { return static_cast<std::uint16_t>(r.high << 8 | r.low); }

QString Ohm(double v) { return QString::number(v, 'f', 2) + QStringLiteral(" Ω"); }
// Dividing by 100.0 keeps the fraction: 1093 gives "10.93 Ω", -5 gives "-0.05 Ω".
QString Hundredths(std::int32_t v) { return QString::number(v / 100.0, 'f', 2) + QStringLiteral(" Ω"); }

}  // namespace

std::optional<std::int64_t> CompensationFor(double reference, std::int32_t found, double before, std::int32_t trial,
                                            double atTrial, double minChangeOhm) {
  // With found 0, before 110.93, trial 100 and atTrial 109.93, the reading moved by -1.00, which
  // is -0.01 ohm per hundredth. A reference of 100 then needs (100 - 110.93) / -0.01 = 1093
  // hundredths. The sign of the slope is measured too, so a module that adds its compensation
  // would be handled alike.
  const double moved = atTrial - before;
  if (trial == found || std::fabs(moved) < minChangeOhm) return std::nullopt;
  const double perHundredth = moved / (trial - found);
  return std::llround(found + (reference - before) / perHundredth);
}

QString CalibrationLine(const CalibrationResult& r) {
  const CalibrationTarget& t = r.target;
  QString line =
      QStringLiteral("%1  CH%2").arg(r.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")).arg(t.channel + 1);
  // The optional parts appear only as far as the run got: one that failed on its first read shows
  // the target and the reason alone. After a restore, the compensation and the "was" value are the
  // same.
  if (r.after) line += QLatin1Char(' ') + Ohm(*r.after);
  line += QStringLiteral(" (ref %1 ± %2)")
              .arg(QString::number(t.referenceOhm, 'f', 2), QString::number(t.toleranceOhm, 'f', 2));
  if (r.written) line += QStringLiteral("  compensation %1").arg(Hundredths(*r.written));
  if (r.found) line += QStringLiteral(" (was %1)").arg(Hundredths(*r.found));
  if (!r.passed) line += QStringLiteral("  ") + r.reason;
  return line;
}

Calibration::Calibration(config::ModuleAccess& access, TimerFactory& timers, int station, config::LineParams line,
                         CalibrationTarget target, CalibrationOptions options, QObject* parent)
    : QObject(parent),
      access_(access),
      timer_(timers.CreateTimer()),
      station_(station),
      line_(line),
      options_(options) {
  // Nothing is sent and the timer stays idle until Start.
  result_.target = target;
  connect(timer_.get(), &WindowTimer::Tick, this, &Calibration::OnTick);
}

Calibration::~Calibration() {
  ++generation_;
  timer_->SetEnabled(false);
}

void Calibration::SetState(State s) {
  // Stored before the signal, so that a slot asking for CurrentState or StepText gets the new
  // state.
  state_ = s;
  emit StateChanged();
}

void Calibration::Wait(int ms) {
  timer_->SetEnabled(false);
  // At least 1 ms, so that a gap or settling time of 0 still goes through the timer.
  timer_->SetInterval(std::max(1, ms));
  timer_->SetEnabled(true);
}

void Calibration::Note(const QString& line) {
  steps_ << line;
  emit StepAdded(line);
}

config::ModuleAccess::Done Calibration::Bind(void (Calibration::*handler)(const AccessReply&)) {
  // The generation is copied when the request is made. If a failure, a cancel or the end has
  // raised generation_ by the time the reply comes, the handler is not called.
  return [this, handler, gen = generation_](const AccessReply& r) {
    if (gen == generation_) (this->*handler)(r);
  };
}

QString Calibration::StepText() const {
  const int ch = result_.target.channel + 1;
  switch (state_) {
    case State::Idle:
      return tr("未开始");
    case State::ReadingFound:
      return tr("读 CH%1 线损补偿").arg(ch);
    case State::Measuring:
    case State::MeasuringTrial:
    case State::MeasuringAfter:
      // The read under way counts from one: with two samples held of five, this says 3/5.
      return tr("读 CH%1 电阻 (%2/%3)").arg(ch).arg(samples_.size() + 1).arg(options_.samples);
    case State::Confirming:
      return tr("等待确认");
    case State::WritingTrial:
      return tr("写 CH%1 试验补偿").arg(ch);
    case State::Writing:
      return tr("写 CH%1 线损补偿").arg(ch);
    case State::ReadingBack:
      return tr("读回 CH%1 线损补偿").arg(ch);
    case State::Restoring:
      return tr("恢复 CH%1 原来的线损补偿").arg(ch);
    case State::Done:
      return result_.passed ? tr("校准完成") : result_.reason;
  }
  return {};
}

QString Calibration::Failed(const AccessReply& r, const QString& step) const {
  // An exception is told first, with its code as two hex digits (2 becomes "02"). An empty result
  // means that the reply can be used; one from another station counts as a failure even if its
  // data looks right.
  if (r.outcome == Outcome::Exception)
    return tr("“%1”的应答为异常 %2 (%3)")
        .arg(step)
        .arg(r.exceptionCode, 2, 16, QLatin1Char('0'))
        .arg(modbus::ExceptionMeaning(static_cast<std::uint8_t>(r.exceptionCode)));
  if (!modbus::Replied(r.outcome)) return tr("“%1”无应答").arg(step);
  if (r.station != station_) return tr("站地址 %1 应答了“%2”").arg(r.station).arg(step);
  return {};
}

void Calibration::Start() {
  // An object runs once: after Done, a new calibration needs a new object.
  if (state_ != State::Idle) return;
  ++generation_;
  SetState(State::ReadingFound);
  access_.Read(station_, line_, config::RegisterOf(Setting::LineLoss, result_.target.channel),
               config::RegisterCount(Setting::LineLoss), Bind(&Calibration::OnFound));
}

void Calibration::Cancel() {
  // Also works from Idle and in the middle of a restore, and emits Finished either way. The
  // outstanding reply is outdated by the new generation, so that it cannot move the state on from
  // Done.
  if (state_ == State::Done) return;
  ++generation_;
  timer_->SetEnabled(false);
  result_.passed = false;
  result_.reason = tr("已中止");
  access_.Abandon();
  SetState(State::Done);
  emit Finished(result_);
}

void Calibration::Abort() {
  // A restore under way is left to finish, since breaking it off could leave the trial value in
  // the module.
  if (state_ == State::Idle || state_ == State::Done || state_ == State::Restoring) return;
  // Comes before Fail, because Fail may start the restoring write, which must not be abandoned
  // with the old request.
  access_.Abandon();
  Fail(tr("已中止"));
}

void Calibration::OnFound(const AccessReply& r) {
  // Taken before anything changes the state, as the text names the step the reply belongs to.
  const QString step = StepText();
  if (QString why = Failed(r, step); !why.isEmpty()) return Fail(why);
  if (r.words.empty()) return Fail(tr("“%1”的应答缺少寄存器").arg(step));
  // Kept before any write: the trial is reckoned from it, and a restore writes it back.
  result_.found = config::ValueOfWords(Setting::LineLoss, r.words);
  Note(tr("CH%1 线损补偿为 %2").arg(result_.target.channel + 1).arg(Hundredths(*result_.found)));
  samples_.clear();
  SetState(State::Measuring);
  Sample();
}

void Calibration::Sample() {
  const Register reg = ResistanceRegister();
  access_.Read(station_, line_, Address(reg), reg.count, Bind(&Calibration::OnSample));
}

void Calibration::OnSample(const AccessReply& r) {
  const QString step = StepText();
  if (QString why = Failed(r, step); !why.isEmpty()) return Fail(why);
  const auto ch = static_cast<std::size_t>(result_.target.channel);
  // One read brings both channels, two registers each: CH1 is in words 0 and 1, CH2 in words 2 and
  // 3.
  if (r.words.size() < 4) return Fail(tr("“%1”的应答缺少寄存器").arg(step));
  const float f = SingleOfRegisters(r.words[2 * ch], r.words[2 * ch + 1]);
  // A NaN or infinity would spoil the mean and slip through the comparisons after it, so one such
  // read ends the run.
  if (!std::isfinite(f)) return Fail(tr("CH%1 的电阻读数无效").arg(ch + 1));
  samples_.push_back(f);
  if (static_cast<int>(samples_.size()) < options_.samples) {
    Wait(options_.sampleGapMs);
    return;
  }
  // The spread is judged over the whole point, so a single outlier fails it instead of being
  // averaged in. With both limits at 0.05, reads from 100.00 to 100.06 are refused.
  const auto [lo, hi] = std::minmax_element(samples_.begin(), samples_.end());
  double sum = 0;
  for (const double v : samples_) sum += v;
  const double mean = sum / static_cast<double>(samples_.size());
  // A reading that wanders more than the tolerance cannot be held to it.
  if (*hi - *lo > std::max(options_.settledOhm, result_.target.toleranceOhm))
    return Fail(tr("CH%1 的读数不稳定：%2 次读数相差 %3").arg(ch + 1).arg(samples_.size()).arg(Ohm(*hi - *lo)));
  Note(tr("CH%1 读数 %2 (%3 次平均)").arg(ch + 1).arg(Ohm(mean)).arg(samples_.size()));
  PointDone(mean);
}

void Calibration::PointDone(double mean) {
  // The next point must start with no reads, or its mean would mix two compensations.
  samples_.clear();
  const CalibrationTarget& t = result_.target;
  switch (state_) {
    case State::Measuring: {
      result_.before = mean;
      // The trial goes inwards from the found value, so that it stays in the range.
      const std::int32_t step = options_.trialHundredths;
      // With a step of 100 and a maximum of 10000, a found value of 0 is tried at 100, and one of
      // 9950 at 9850.
      result_.trial =
          *result_.found + step <= config::Info(Setting::LineLoss).max ? *result_.found + step : *result_.found - step;
      const auto go = [this](bool yes) {
        // The answer may come late or twice. Once an abort or an earlier answer has left
        // Confirming, it does nothing.
        if (state_ != State::Confirming) return;
        if (!yes) {
          // Nothing has been written yet, so there is nothing to restore and the run ends here.
          result_.reason = tr("未写入：用户取消");
          SetState(State::Done);
          emit Finished(result_);
          return;
        }
        WriteCompensation(*result_.trial, State::WritingTrial);
      };
      if (confirm) {
        SetState(State::Confirming);
        confirm(result_, go);
      } else {
        // Set without StateChanged, as nobody is being asked; it only lets the answer pass its own
        // check.
        state_ = State::Confirming;
        go(true);
      }
      return;
    }
    case State::MeasuringTrial: {
      result_.atTrial = mean;
      // The least change asked for scales with the trial: a distance of 100 hundredths is 1.00
      // ohm, and a share of 0.2 asks for 0.20 ohm.
      const double trialOhm = std::fabs(*result_.trial - *result_.found) / 100.0;
      const auto c = CompensationFor(t.referenceOhm, *result_.found, *result_.before, *result_.trial, mean,
                                     options_.minReaction * trialOhm);
      if (!c)
        return Fail(tr("CH%1 的读数不随试验补偿变化：补偿改变 %2，读数改变 %3")
                        .arg(t.channel + 1)
                        .arg(Ohm(trialOhm))
                        .arg(Ohm(mean - *result_.before)));
      const config::SettingInfo& i = config::Info(Setting::LineLoss);
      // Checked while still 64 bits wide, so that a huge result from a weak reaction cannot wrap
      // into the range when narrowed.
      if (*c < i.min || *c > i.max)
        return Fail(tr("CH%1 所需的线损补偿 %2 超出 -100.00..100.00 Ω").arg(t.channel + 1).arg(Ohm(*c / 100.0)));
      WriteCompensation(static_cast<std::int32_t>(*c), State::Writing);
      return;
    }
    case State::MeasuringAfter:
      result_.after = mean;
      // The tiny allowance keeps a reading exactly on the tolerance from failing through binary
      // rounding.
      if (std::fabs(mean - t.referenceOhm) > t.toleranceOhm + 1e-9)
        return Fail(tr("CH%1 校准后读数 %2，与参考值 %3 相差超过 %4")
                        .arg(t.channel + 1)
                        .arg(Ohm(mean), Ohm(t.referenceOhm), Ohm(t.toleranceOhm)));
      result_.passed = true;
      Note(tr("CH%1 校准合格：线损补偿 %2，读数 %3").arg(t.channel + 1).arg(Hundredths(*result_.written), Ohm(mean)));
      Finish();
      return;
    default:
      return;
  }
}

void Calibration::WriteCompensation(std::int32_t value, State state) {
  SetState(state);
  // Set before the reply: a write whose answer is lost may still have reached the module, so it
  // has to be restored too.
  wroteAny_ = true;
  if (state == State::Writing) result_.written = value;
  Note(tr("写 CH%1 线损补偿 %2").arg(result_.target.channel + 1).arg(Hundredths(value)));
  access_.Write(station_, line_, config::RegisterOf(Setting::LineLoss, result_.target.channel),
                config::RegisterWords(Setting::LineLoss, value),
                Bind(state == State::Restoring ? &Calibration::OnRestored : &Calibration::OnWritten));
}

void Calibration::OnWritten(const AccessReply& r) {
  // Serves the trial and the final write. Only the final one is read back; the trial shows itself
  // in the changed reading, which PointDone checks.
  if (QString why = Failed(r, StepText()); !why.isEmpty()) return Fail(why);
  if (state_ == State::Writing) {
    SetState(State::ReadingBack);
    access_.Read(station_, line_, config::RegisterOf(Setting::LineLoss, result_.target.channel),
                 config::RegisterCount(Setting::LineLoss), Bind(&Calibration::OnReadBack));
    return;
  }
  SetState(State::MeasuringTrial);
  Wait(options_.settleMs);
}

void Calibration::OnReadBack(const AccessReply& r) {
  const QString step = StepText();
  if (QString why = Failed(r, step); !why.isEmpty()) return Fail(why);
  if (r.words.empty()) return Fail(tr("“%1”的应答缺少寄存器").arg(step));
  const std::int32_t got = config::ValueOfWords(Setting::LineLoss, r.words);
  // Both are whole hundredths, so they must match exactly.
  if (got != *result_.written)
    return Fail(tr("CH%1 线损补偿写入 %2，读回 %3")
                    .arg(result_.target.channel + 1)
                    .arg(Hundredths(*result_.written), Hundredths(got)));
  SetState(State::MeasuringAfter);
  Wait(options_.settleMs);
}

void Calibration::OnTick() {
  // Each wait is for one tick; a timer left running would start another read before the last one
  // is answered.
  timer_->SetEnabled(false);
  switch (state_) {
    case State::Measuring:
    case State::MeasuringTrial:
    case State::MeasuringAfter:
      Sample();
      break;
    default:
      break;
  }
}

void Calibration::Fail(const QString& reason) {
  // Raised before the restoring write, which is then bound to the new generation and is the only
  // reply still listened to.
  ++generation_;
  timer_->SetEnabled(false);
  result_.passed = false;
  result_.reason = reason;
  Note(reason);
  // The state check keeps a failure during the restore from starting another one.
  if (wroteAny_ && result_.found && state_ != State::Restoring) {
    WriteCompensation(*result_.found, State::Restoring);
    return;
  }
  Finish();
}

void Calibration::OnRestored(const AccessReply& r) {
  // The run stays failed either way; the first reason is kept and the restore's outcome added to
  // it. If the restore fails, `written` is left as it was, as the module's value is then unknown.
  if (QString why = Failed(r, StepText()); !why.isEmpty()) {
    result_.reason += tr("；原来的线损补偿 %1 未能恢复 (%2)").arg(Hundredths(*result_.found), why);
  } else {
    result_.restored = true;
    result_.written = result_.found;
    result_.reason += tr("；线损补偿已恢复为 %1").arg(Hundredths(*result_.found));
  }
  Finish();
}

void Calibration::Finish() {
  ++generation_;
  timer_->SetEnabled(false);
  // Done is set before the result goes out, so that a slot of Finished sees a run that has ended.
  SetState(State::Done);
  emit Finished(result_);
}

}  // namespace commission
