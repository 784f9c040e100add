/*
 * Turns a profile into a queue of steps for each module found and drives that queue by replies and
 * one timer. Seek looks for a module, BeginModule builds the steps, and RunAction issues the
 * current one. OnActionReply or OnCalibrated then checks its outcome and moves on, or hands a
 * reason to Fail. Each path through a module ends in FinishModule, which stores the result and
 * leaves Look to poll until the module is gone, when the search begins again. The calls return at
 * once, so the state, the step index and a generation number tie a reply to its request.
 */
#include "commission/Run.h"

#include "config/LoadPlan.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"
#include "serial/LineTiming.h"

#include <cmath>

namespace commission {

namespace {

using config::Setting;

// The two channels' readings the run takes: temperatures in hundredths
// (signed 32, high word first) and resistances as singles (least significant
// byte first), each one read of both channels.
Register ReadingRegister(const char* quantity, Form form) {
  // The form is the index into the command's registers, so the catalogue must hold a read command
  // of this name with its registers in the order of Form. The result is used unchecked.
  return FindCommand(QString::fromLatin1(quantity), Access::Read, -1)->registers[static_cast<std::size_t>(form)];
}

// High byte first: high 0x01 and low 0x2C give 0x012C.
std::uint16_t Address(const Register& r) { return static_cast<std::uint16_t>(r.high << 8 | r.low); }

// A line setting the configuration leaves out keeps its value from `otherwise`. With only a baud
// rate given, parity and stop bits stay as the module was found.
LineParams LineOf(const config::ModuleConfig& c, const LineParams& otherwise) {
  LineParams p = otherwise;
  if (const auto b = c.Get(Setting::Baud)) p.baud = config::BaudOfCode(*b);
  if (const auto v = c.Get(Setting::Parity)) p.parity = config::ParityOfCode(*v);
  if (const auto v = c.Get(Setting::StopBits)) p.stopBits = config::StopBitsOfCode(*v);
  return p;
}

// The code is shown as two hex digits, so exception 2 reads 02.
QString ExceptionText(const AccessReply& r) {
  return CommissionRun::tr("异常 %1 (%2)")
      .arg(r.exceptionCode, 2, 16, QLatin1Char('0'))
      .arg(modbus::ExceptionMeaning(static_cast<std::uint8_t>(r.exceptionCode)));
}

QString Fixed2(double v) { return QString::number(v, 'f', 2); }

// Empty when the quantity was not read or gave no usable value, which a check counts as failed.
std::optional<double> Reading(const ChannelResult& c, Quantity q) {
  return q == Quantity::Temperature ? c.temperature : c.resistance;
}

}  // namespace

// The reading part depends on the checks: with at least one, only checked channels are shown, each
// in the quantity of its check; with none, both channels show their temperature.
QString ResultLine(const ModuleResult& r) {
  QString line = (r.pass ? QStringLiteral("PASS  ID %1") : QStringLiteral("FAIL  ID %1")).arg(r.id);
  if (r.restarted) line += QStringLiteral(" -> station %1").arg(r.station);
  if (r.read) {
    bool checked = false;
    for (int ch = 0; ch < 2; ++ch) checked = checked || r.channels[static_cast<std::size_t>(ch)].check.has_value();
    for (int ch = 0; ch < 2; ++ch) {
      const ChannelResult& c = r.channels[static_cast<std::size_t>(ch)];
      if (checked && !c.check) continue;
      const Quantity q = c.check ? c.check->quantity : Quantity::Temperature;
      const std::optional<double> v = Reading(c, q);
      // A missing value shows the error text if the channel's temperature read as the error value,
      // else a dash.
      line += QStringLiteral("  CH%1 %2")
                  .arg(ch + 1)
                  .arg(v              ? Fixed2(*v) + QLatin1Char(' ') + UnitText(q)
                       : c.errorValue ? ErrorValueText()
                                      : QStringLiteral("-"));
      if (c.check)
        line += QStringLiteral(" (ref %1 ± %2)").arg(Fixed2(c.check->reference), Fixed2(AllowedDeviation(*c.check)));
    }
  }
  if (!r.pass) line += QStringLiteral("  ") + r.reason;
  return line;
}

// The access, the timer factory and the tick counter are kept by reference, so they must outlive
// the run.
CommissionRun::CommissionRun(Profile profile, ModuleAccess& access, TimerFactory& timers, TickCounter& ticks,
                             RunOptions options, QObject* parent)
    : QObject(parent),
      profile_(std::move(profile)),
      access_(access),
      timers_(timers),
      ticks_(ticks),
      options_(options),
      timer_(timers.CreateTimer()) {
  connect(timer_.get(), &WindowTimer::Tick, this, &CommissionRun::OnTick);
}

CommissionRun::~CommissionRun() {
  ++generation_;
  timer_->SetEnabled(false);
}

int CommissionRun::PassedCount() const {
  int n = 0;
  for (const ModuleResult& r : results_) n += r.pass;
  return n;
}

// A module in the results has either passed or failed, so 5 results with 3 passes give 2. One
// cancelled midway is not in the results and counts in neither.
int CommissionRun::FailedCount() const { return static_cast<int>(results_.size()) - PassedCount(); }

// The field changes before the signal, so a slot that asks CurrentState or StepText gets the new
// state.
void CommissionRun::SetState(State s) {
  state_ = s;
  emit StateChanged();
}

// Works once: a run that has finished, or was cancelled before it began, does not start again.
void CommissionRun::Start() {
  if (state_ != State::Idle) return;
  SetState(State::Searching);
  Seek();
}

void CommissionRun::Cancel() {
  if (state_ == State::Finished) return;
  const bool working = state_ == State::Working;
  // Taken before anything is cancelled, because the text may include the calibration's own current
  // step and Stop replaces it with the end reason.
  const QString step = StepText();
  for (auto& c : calibrations_)
    if (c) {
      // Disconnected first, so that a Finished sent while cancelling is not taken as the module's
      // result; the generation has not been raised yet at this point.
      disconnect(c.get(), nullptr, this, nullptr);
      c->Cancel();
    }
  access_.Abandon();
  Stop(End::Cancelled, working ? tr("中止于“%1”（ID %2），该模块无结果").arg(step).arg(current_.id) : tr("已中止"));
}

// The end and its reason are set before the state changes, so slots of StateChanged and Finished
// can already read them. Raising the generation drops replies still under way.
void CommissionRun::Stop(End end, const QString& reason) {
  ++generation_;
  timer_->SetEnabled(false);
  end_ = end;
  endReason_ = reason;
  SetState(State::Finished);
  emit Finished();
}

// One timer serves all waits, so a new wait replaces the one before. It is switched off first to
// start the interval afresh, and 0 ms becomes 1.
void CommissionRun::Wait(int ms) {
  timer_->SetEnabled(false);
  timer_->SetInterval(std::max(1, ms));
  timer_->SetEnabled(true);
}

// Switching the timer off makes each wait end once; what follows depends on the state alone. While
// Working, the only wait is the one between looks of Verify, so the tick repeats that step.
void CommissionRun::OnTick() {
  timer_->SetEnabled(false);
  switch (state_) {
    case State::Searching:
      Seek();
      break;
    case State::WaitingGone:
      Look();
      break;
    case State::Working:
      RunAction();
      break;
    case State::Idle:
    case State::Finished:
      break;
  }
}

// The generation is captured when the request is made and compared when its reply comes: a request
// made at 3 is ignored once Stop has raised it to 4. Steps of one module share a number, so only
// one request may be pending at a time.
ModuleAccess::Done CommissionRun::Bind(void (CommissionRun::*handler)(const AccessReply&)) {
  return [this, handler, gen = generation_](const AccessReply& r) {
    if (gen == generation_) (this->*handler)(r);
  };
}

QString CommissionRun::ActionText(const Action& a) const {
  const QString key = config::KeyName(a.key);
  switch (a.kind) {
    case Action::Kind::ReadFound:
      return tr("读 %1").arg(key);
    case Action::Kind::Calibrate:
      // The calibration object exists only once its step has started; before that the plain text
      // below is used.
      if (const auto& c = calibrations_[static_cast<std::size_t>(a.key.channel)])
        return tr("校准 CH%1：%2").arg(a.key.channel + 1).arg(c->StepText());
      return tr("校准 CH%1").arg(a.key.channel + 1);
    case Action::Kind::Write:
      return tr("写 %1 %2").arg(key, config::ValueText(a.key.setting, a.value));
    case Action::Kind::ReadBack:
      return tr("读回 %1").arg(key);
    case Action::Kind::Restart:
      return tr("重启");
    case Action::Kind::AwaitRestart:
      return tr("等待重启");
    case Action::Kind::Verify:
      return tr("在站地址 %1、%2 检查").arg(current_.station).arg(LineText(current_.line));
    case Action::Kind::Temperatures:
      return tr("读温度");
    case Action::Kind::Resistances:
      return tr("读电阻");
  }
  return {};
}

QString CommissionRun::StepText() const {
  switch (state_) {
    case State::Idle:
      return tr("未开始");
    case State::Searching:
      return profile_.search.station == 0 ? tr("等待模块") : tr("等待站地址 %1 的模块").arg(profile_.search.station);
    case State::Working:
      // The index may be past the last step just before the result is made, hence the bounds test.
      return action_ < actions_.size() ? ActionText(actions_[action_]) : tr("检查");
    case State::WaitingGone:
      return tr("等待 ID %1 离开线路").arg(current_.id);
    case State::Finished:
      return endReason_;
  }
  return {};
}

// --- waiting for a module

void CommissionRun::Seek() {
  const commission::Search& s = profile_.search;
  // The index is brought into range before it is used; the profile must name at least one rate.
  if (rateIndex_ >= s.rates.size()) rateIndex_ = 0;
  const LineParams line{s.rates[rateIndex_], s.parity, s.stopBits};
  access_.Look(s.station, line, config::RegisterOf(Setting::Id, -1), 1, LookWaitMs(line),
               Bind(&CommissionRun::OnSearchReply));
}

void CommissionRun::OnSearchReply(const AccessReply& r) {
  const commission::Search& s = profile_.search;
  // The index has not moved since Seek, so this is the line the request was made on.
  const LineParams line{s.rates[rateIndex_], s.parity, s.stopBits};
  const QString asked = s.station == 0 ? tr("读硬件ID") : tr("站地址 %1 的读硬件ID").arg(s.station);
  if (!modbus::Replied(r.outcome)) {
    if (r.otherStation >= 0) {
      StopForOtherStation(r.otherStation, asked);
      return;
    }
    // The rates are tried one right after the other and the pause comes only after a full round:
    // three rates make three looks, then one wait of pollMs.
    if (++rateIndex_ < s.rates.size()) {
      Seek();
    } else {
      rateIndex_ = 0;
      Wait(options_.pollMs);
    }
    return;
  }
  if (r.outcome == Outcome::Exception) {
    Stop(End::Stopped, tr("%1的应答为%2：未写入任何设置").arg(asked, ExceptionText(r)));
    return;
  }
  // Nothing is written to a module whose answers do not fit one.
  if ((s.station != modbus::kBroadcastStation && r.station != s.station) || !modbus::IsStation(r.station)) {
    // Asked at station 5, an answer from 7 ends the run here. A broadcast search accepts whichever
    // station answers, as long as its number is a valid one.
    StopForOtherStation(r.station, asked);
    return;
  }
  if (r.words.empty()) {
    Stop(End::Stopped, tr("%1的应答缺少寄存器：未写入任何设置").arg(asked));
    return;
  }
  const int id = r.words[0];
  // Leaves 1 to 65534 as IDs. This comes before the lookup in doneIds_, so neither excluded value
  // is ever recorded as done.
  if (id == 0 || id == 0xFFFF) {
    Stop(End::Stopped, tr("站地址 %1 的硬件ID为 %2，不是模块的ID：未写入任何设置").arg(r.station).arg(id));
    return;
  }
  if (doneIds_.contains(id)) {
    emit Notice(tr("ID %1 已在本报告中：等待另一个模块").arg(id));
    // Only the ID is filled in: OnLookReply compares against it to see the module leave, and no
    // result is stored for it.
    current_ = ModuleResult{};
    current_.id = id;
    lookStation_ = r.station;
    lookLine_ = line;
    misses_ = 0;
    SetState(State::WaitingGone);
    Wait(options_.pollMs);
    return;
  }
  BeginModule(r.station, line, id);
}

void CommissionRun::StopForOtherStation(int station, const QString& asked) {
  Stop(End::Stopped, tr("站地址 %1 应答了%2：未写入任何设置").arg(station).arg(asked));
}

// --- one module

void CommissionRun::BeginModule(int station, const LineParams& line, int id) {
  // Asked for before anything is written, so that a module for which no address is left stays as
  // it was found.
  const std::optional<int> address = NextAddress();
  if (!address) {
    Stop(End::PlanUsedUp, tr("站地址计划已用完：ID %1（站地址 %2）保持原样").arg(id).arg(station));
    return;
  }
  // Clears the previous module's calibrations, so that ActionText cannot show one of their steps
  // for this module.
  for (auto& c : calibrations_) c.reset();
  current_ = ModuleResult{};
  foundTick_ = ticks_.GetTickCount();
  current_.id = id;
  current_.foundStation = station;
  current_.foundLine = line;
  current_.station = *address;
  current_.given = profile_.configuration;
  // Set after the profile's configuration is copied, so the planned address replaces one the
  // configuration might hold.
  current_.given.Set(Setting::Address, *address);
  current_.line = LineOf(profile_.configuration, line);
  for (int ch = 0; ch < 2; ++ch)
    current_.channels[static_cast<std::size_t>(ch)].check = profile_.checks[static_cast<std::size_t>(ch)];
  // Where the steps talk to the module. It stays the place found until Verify succeeds, since the
  // new address and line settings count only after the restart.
  station_ = station;
  line_ = line;

  // Channel settings first, then the address and the line settings, which the
  // module takes only at its restart; the restart only if all of it read back.
  actions_.clear();
  // What the profile leaves alone is read as found, for the certificate.
  for (int ch = 0; ch < 2; ++ch)
    for (const Setting s : {Setting::Enable, Setting::SensorType, Setting::Range, Setting::BValue, Setting::KValue,
                            Setting::LineLoss, Setting::ErrorOutput})
      if (!current_.given.Has(s, ch)) actions_.push_back({Action::Kind::ReadFound, config::Key{s, ch}});
  // A calibration once the channels are set (its sensor type first), before
  // the line settings: at the station where the module was found, so that a
  // bench module, which leaves soon after its restart, has it behind it.
  bool calibrated = false;
  // Called before the first line setting and again after the loop, for a plan that has none. The
  // flag keeps the second call from queuing the calibrations twice.
  const auto calibrate = [&] {
    if (calibrated) return;
    for (int ch = 0; ch < 2; ++ch)
      if (profile_.calibrate[static_cast<std::size_t>(ch)])
        actions_.push_back({Action::Kind::Calibrate, config::Key{Setting::LineLoss, ch}});
    calibrated = true;
  };
  // Every value is written, whatever the module held: the one plan, told to write all.
  for (const config::LoadRow& row : config::PlanLoad({}, current_.given, {.all = true}).WriteOrder(true)) {
    // Relies on WriteOrder placing the channel rows before the line settings; otherwise a channel
    // would be calibrated before it is set.
    if (config::Info(row.key.setting).line) calibrate();
    actions_.push_back({Action::Kind::Write, row.key, row.fileValue});
    // Follows its own write directly, so a wrong value ends the module before the next setting is
    // written.
    actions_.push_back({Action::Kind::ReadBack, row.key, row.fileValue});
  }
  calibrate();
  for (const Action::Kind k : {Action::Kind::Restart, Action::Kind::AwaitRestart, Action::Kind::Verify,
                               Action::Kind::Temperatures, Action::Kind::Resistances})
    actions_.push_back({k});
  action_ = 0;
  // Raised before the first request, so that the requests of this module carry the new number.
  ++generation_;
  state_ = State::Working;  // RunAction tells
  RunAction();
}

void CommissionRun::RunAction() {
  // Reached only when no step has failed; the reason is then still empty, and FinishModule goes on
  // to judge the checks.
  if (action_ >= actions_.size()) {
    FinishModule();
    return;
  }
  emit StateChanged();
  const Action& a = actions_[action_];
  const auto done = Bind(&CommissionRun::OnActionReply);
  switch (a.kind) {
    case Action::Kind::Write:
      access_.Write(station_, line_, config::RegisterOf(a.key.setting, a.key.channel),
                    config::RegisterWords(a.key.setting, a.value), done);
      break;
    case Action::Kind::Calibrate: {
      // The step is queued only for channels whose profile entry is set, so the entry can be
      // dereferenced below.
      const auto ch = static_cast<std::size_t>(a.key.channel);
      auto& c = calibrations_[ch];
      c = std::make_unique<Calibration>(access_, timers_, station_, line_, *profile_.calibrate[ch],
                                        options_.calibration);
      // Passed on, so that a status line showing StepText follows the steps inside the
      // calibration.
      connect(c.get(), &Calibration::StateChanged, this, &CommissionRun::StateChanged);
      // Has the same generation guard as Bind, since this result does not come through it.
      connect(c.get(), &Calibration::Finished, this, [this, gen = generation_](const CalibrationResult& result) {
        if (gen == generation_) OnCalibrated(result);
      });
      // Started after both connections, so that a calibration that ends at once is still heard.
      c->Start();
      break;
    }
    case Action::Kind::ReadFound:
    case Action::Kind::ReadBack:
      access_.Read(station_, line_, config::RegisterOf(a.key.setting, a.key.channel),
                   config::RegisterCount(a.key.setting), done);
      break;
    case Action::Kind::Restart: {
      const CommandRow* row = FindCommand(QStringLiteral("restart"), Access::Write, -1);
      // Still sent to the old station and line.
      access_.Write(station_, line_, Address(row->registers[0]), {options_.restartGuard}, done);
      break;
    }
    case Action::Kind::AwaitRestart:
      // No fixed wait: the looks begin at once.
      verifyStart_ = ticks_.GetTickCount();
      // This step sends nothing and so gets no reply; it has to move on by itself.
      ++action_;
      RunAction();
      break;
    case Action::Kind::Verify:
      // Uses the new station and line directly, as station_ and line_ change only once the right
      // ID has answered.
      access_.Look(current_.station, current_.line, config::RegisterOf(Setting::Id, -1), 1, LookWaitMs(current_.line),
                   done);
      break;
    case Action::Kind::Temperatures: {
      const Register reg = ReadingRegister("temperature", Form::Hundredths);
      access_.Read(station_, line_, Address(reg), reg.count, done);
      break;
    }
    case Action::Kind::Resistances: {
      const Register reg = ReadingRegister("resistance", Form::Single);
      access_.Read(station_, line_, Address(reg), reg.count, done);
      break;
    }
  }
}

void CommissionRun::OnActionReply(const AccessReply& r) {
  const Action a = actions_[action_];
  const QString step = ActionText(a);
  // Verify is asked at the new station, the other steps where the module answers now.
  const int expected = a.kind == Action::Kind::Verify ? current_.station : station_;
  if (!modbus::Replied(r.outcome) && r.otherStation >= 0 && a.kind != Action::Kind::Restart) {
    Fail(tr("站地址 %1 应答了“%2”").arg(r.otherStation).arg(step));
    return;
  }
  if (!modbus::Replied(r.outcome)) {
    // Silence after a restart is no failure. The next steps look for the module at its new
    // station, and they decide.
    if (a.kind == Action::Kind::Restart) {
      // A module may restart before its echo is out.
      ++action_;
      RunAction();
      return;
    }
    // Silence is accepted for restartMs plus verifyMs, 6500 ms by default. The step index stays,
    // so the tick repeats the look after restartLookMs. An exception, a wrong station or a wrong
    // ID is not retried.
    if (a.kind == Action::Kind::Verify &&
        ticks_.GetTickCount() - verifyStart_ < static_cast<std::uint32_t>(options_.restartMs + options_.verifyMs)) {
      Wait(options_.restartLookMs);
      return;
    }
    Fail(tr("“%1”无应答").arg(step));
    return;
  }
  if (r.outcome == Outcome::Exception) {
    Fail(tr("“%1”的应答为%2").arg(step, ExceptionText(r)));
    return;
  }
  if (r.station != expected) {
    Fail(tr("站地址 %1 应答了“%2”").arg(r.station).arg(step));
    return;
  }
  // Tested before the registers of a reply are read, as a reply may be shorter than asked for.
  const auto words = [&](std::size_t n) { return r.words.size() >= n; };
  switch (a.kind) {
    case Action::Kind::Write:
    // The reply to a write is not compared with the value; the ReadBack queued after it does that.
    case Action::Kind::Restart:
    case Action::Kind::AwaitRestart:
      break;
    // Listed for completeness: a calibration reports to OnCalibrated, not here.
    case Action::Kind::Calibrate:
      break;
    case Action::Kind::ReadFound:
      if (!words(config::RegisterCount(a.key.setting))) {
        Fail(tr("“%1”的应答缺少寄存器").arg(step));
        return;
      }
      // Only recorded, not compared with anything.
      current_.found.Set(a.key.setting, a.key.channel, config::ValueOfWords(a.key.setting, r.words));
      break;
    case Action::Kind::ReadBack: {
      if (!words(config::RegisterCount(a.key.setting))) {
        Fail(tr("“%1”的应答缺少寄存器").arg(step));
        return;
      }
      const std::int32_t got = config::ValueOfWords(a.key.setting, r.words);
      // Stored before the comparison, so that the result of a failed module also holds the value
      // it really read back.
      current_.readBack.Set(a.key.setting, a.key.channel, got);
      if (got != a.value) {
        Fail(tr("%1：写入 %2，读回 %3；未重启")
                 .arg(config::KeyName(a.key), config::ValueText(a.key.setting, a.value),
                      config::ValueText(a.key.setting, got)));
        return;
      }
      break;
    }
    case Action::Kind::Verify:
      // An answer from the right station is not enough: the ID must be that of the module being
      // worked on. An answer without a register shows as -1.
      if (!words(1) || r.words[0] != current_.id) {
        Fail(tr("站地址 %1 应答的ID为 %2，而不是 %3")
                 .arg(current_.station)
                 .arg(words(1) ? int(r.words[0]) : -1)
                 .arg(current_.id));
        return;
      }
      // From here on the readings go to the new place, and FinishModule looks for the module there
      // too.
      current_.restarted = true;
      station_ = current_.station;
      line_ = current_.line;
      break;
    case Action::Kind::Temperatures:
      // Two registers for each channel, channel 1 first.
      if (!words(4)) {
        Fail(tr("“%1”的应答缺少寄存器").arg(step));
        return;
      }
      for (std::size_t ch = 0; ch < 2; ++ch) {
        // Words 0xFFFF and 0xFF9C give -100, that is -1.00 °C. The high word is widened to
        // unsigned before the shift, as shifting it as an int could overflow from 0x8000 on.
        const auto v = static_cast<std::int32_t>(std::uint32_t{r.words[2 * ch]} << 16 | r.words[2 * ch + 1]);
        ChannelResult& c = current_.channels[ch];
        c.errorValue = v == kErrorHundredths;
        // The error value leaves the temperature empty, so a temperature check fails instead of
        // comparing -204.8.
        if (!c.errorValue) c.temperature = v / 100.0;
      }
      // Set by the temperatures alone, so ResultLine still shows them when the resistance step
      // fails.
      current_.read = true;
      break;
    case Action::Kind::Resistances:
      if (!words(4)) {
        Fail(tr("“%1”的应答缺少寄存器").arg(step));
        return;
      }
      for (std::size_t ch = 0; ch < 2; ++ch) {
        const float f = SingleOfRegisters(r.words[2 * ch], r.words[2 * ch + 1]);
        // Infinity or NaN leaves the resistance empty. That fails a resistance check, but does not
        // by itself fail a channel without one.
        if (std::isfinite(f)) current_.channels[ch].resistance = f;
      }
      break;
  }
  // Shared by the cases that did not fail; those have returned already.
  ++action_;
  RunAction();
}

void CommissionRun::OnCalibrated(const CalibrationResult& c) {
  // The calibration stays until the next module: this is its own call.
  current_.channels[static_cast<std::size_t>(c.target.channel)].calibration = c;
  // The calibration's result is kept whether it passed or not. A failure ends the module before
  // its restart, as calibrations are queued ahead of it.
  if (!c.passed) {
    Fail(c.reason);
    return;
  }
  ++action_;
  RunAction();
}

// The reason must not be empty, because FinishModule takes an empty one to mean that each step
// succeeded.
void CommissionRun::Fail(const QString& reason) {
  current_.pass = false;
  current_.reason = reason;
  FinishModule();
}

void CommissionRun::FinishModule() {
  // From here on, replies to requests made for this module are dropped.
  ++generation_;
  // The checks are judged only when no step failed; otherwise each channel's passed stays empty
  // and the step's reason stands.
  if (current_.reason.isEmpty()) {
    QStringList out;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      ChannelResult& c = current_.channels[ch];
      if (!c.check) continue;
      const std::optional<double> v = Reading(c, c.check->quantity);
      // No reading counts as not passed. A channel without a check was skipped above and keeps
      // passed empty.
      c.passed = v && Passes(*c.check, *v);
      if (*c.passed) continue;
      out << (v ? tr("CH%1 超出允许误差").arg(ch + 1)
                : tr("CH%1 读数为%2").arg(ch + 1).arg(c.errorValue ? ErrorValueText() : tr("无")));
    }
    // With no checks in the profile the list is empty, so a module that got through its steps
    // passes.
    current_.pass = out.isEmpty();
    current_.reason = out.join(tr("，"));
  }
  current_.time = now ? now() : QDateTime::currentDateTime();
  current_.durationMs = static_cast<int>(ticks_.GetTickCount() - foundTick_);
  // Only a pass uses up a place in the plan: after a failure at index 4 the next module is offered
  // index 4 again, after a pass index 5. A failed ID is not recorded either, so that module can be
  // done again.
  if (current_.pass) {
    doneIds_.insert(current_.id);
    ++nextIndex_;
  }
  // Stored before the signals, so that slots reading the results or the counts find this module
  // included.
  results_.push_back(current_);
  // Where the module is now, to see it leave.
  lookStation_ = current_.restarted ? current_.station : current_.foundStation;
  // Station and line are chosen by the same test, so they always belong together.
  lookLine_ = current_.restarted ? current_.line : current_.foundLine;
  misses_ = 0;
  SetState(State::WaitingGone);
  emit ModuleFinished(results_.back());
  // A slot of the signals above may have cancelled the run; polling must not start again then.
  if (state_ == State::WaitingGone) Wait(options_.pollMs);
}

// --- waiting for the module to leave

int CommissionRun::LookWaitMs(const LineParams& line) const {
  line::Settings s;
  s.baud = line.baud;
  s.parity = line.parity;
  s.stopBits = line.stopBits;
  // A line may hand the ID's 7-byte reply over whole only once it is in.
  return options_.lookWaitMs + line::LineTimeMs(s, 7);
}

void CommissionRun::Look() {
  access_.Look(lookStation_, lookLine_, config::RegisterOf(Setting::Id, -1), 1, LookWaitMs(lookLine_),
               Bind(&CommissionRun::OnLookReply));
}

void CommissionRun::OnLookReply(const AccessReply& r) {
  // An exception also counts as the module still being there, since something answers at its
  // station.
  const bool same = r.outcome == Outcome::Exception ||
                    (r.outcome == Outcome::Answered && !r.words.empty() && r.words[0] == current_.id);
  if (same)
    misses_ = 0;
  else if (!modbus::Replied(r.outcome))
    ++misses_;
  else
    misses_ = options_.goneAfter;  // another module in its place: it has left
  // With the default of 2, one silent look followed by an answer starts the count again; two in a
  // row mean the module has left.
  if (misses_ >= options_.goneAfter) {
    // The next search begins with the profile's first rate.
    rateIndex_ = 0;
    SetState(State::Searching);
  }
  // The same wait serves both outcomes: the tick looks again while WaitingGone and seeks once
  // Searching.
  Wait(options_.pollMs);
}

}  // namespace commission
