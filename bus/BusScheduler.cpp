#include "bus/BusScheduler.h"

#include "device/Decoding.h"
#include "modbus/Protocol.h"

#include <algorithm>

namespace bus {

namespace {

// The readings in their single forms: the full resolution, whatever the
// main window's check boxes say.
constexpr FormatSwitches kSwitches{false, true, true};

// The column of a reading on `channel`: its own, or for a reading of the
// channel the request chose, the one asked.
int ColumnOf(device::Quantity quantity, int channel) {
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnInfo& info = InfoOf(static_cast<Column>(c));
    if (info.quantity != quantity) continue;
    if (info.channel < 0 || channel < 0 || info.channel == channel) return c;
  }
  return -1;
}

Cell CellFrom(const Reading& u) { return Cell{u.text.trimmed(), u.value, -1, u.errorValue}; }

bool Temperature(device::Quantity q) {
  return q == device::Quantity::Temperature || q == device::Quantity::ModuleTemperature;
}

}  // namespace

std::vector<BusScheduler::Step> BusScheduler::ConfigSteps() {
  // ID first: a station that answers it is there, one that does not is given up at once.
  std::vector<Step> steps = {{"Command58", -1}, {"Command25", -1}, {"Command20", -1},
                             {"Command7", -1},  {"Command57", -1}, {"Command65", -1}};
  for (int ch : {0, 1})
    for (const char* b : {"Command13", "Command15", "Command10", "Command27", "Command2"}) steps.push_back({b, ch});
  for (const Step& s : LiveSteps()) steps.push_back(s);
  return steps;
}

std::vector<BusScheduler::Step> BusScheduler::LiveSteps() { return {{"Command12", -1}, {"Command66", -1}}; }

BusScheduler::BusScheduler(BusTable& table, BusLine& line, TimerFactory& timers, TickCounter& ticks,
                           std::function<QDateTime()> now, QObject* parent)
    : QObject(parent),
      table_(table),
      line_(line),
      ticks_(ticks),
      now_(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); })),
      timer_(timers.CreateTimer()) {
  timer_->SetEnabled(false);
  connect(timer_.get(), &WindowTimer::Tick, this, &BusScheduler::Run, Qt::DirectConnection);
}

BusScheduler::~BusScheduler() {
  // A reply that comes after the scheduler has gone finds nothing to call.
  ++generation_;
  line_.Cancel();
}

void BusScheduler::ReadAll() {
  readWanted_ = true;
  Run();
}

void BusScheduler::SetLive(bool on) {
  if (on == live_) return;
  live_ = on;
  roundStarted_ = false;
  if (!on && state_ == State::Waiting) state_ = State::Idle;
  Run();
}

void BusScheduler::SetIntervalMs(int ms) {
  intervalMs_ = std::max(1, ms);
  Arm();
}

void BusScheduler::SetTimeoutMs(int ms) { timeoutMs_ = std::max(1, ms); }

void BusScheduler::Stop() {
  live_ = false;
  readWanted_ = false;
  jobs_.clear();
  next_ = 0;
  state_ = State::Idle;
  if (awaiting_) {
    // Its `done` still comes, and finds another generation.
    ++generation_;
    awaiting_ = false;
    line_.Cancel();
  }
  Arm();
}

void BusScheduler::Run() {
  // A reply given before Exchange returns comes back in here.
  if (running_) {
    again_ = true;
    return;
  }
  running_ = true;
  do {
    again_ = false;
    RunOnce();
  } while (again_);
  running_ = false;
  Arm();
}

void BusScheduler::RunOnce() {
  if (awaiting_) return;
  const bool underway = state_ == State::Reading || state_ == State::Live;
  // A live round gives way to a configuration pass between two requests.
  if (readWanted_ && state_ != State::Reading) {
    if (underway && station_ != 0) EndStation(station_);
    Begin(State::Reading);
    return;
  }
  if (state_ == State::Live && !live_) {
    // Off: the round ends at the request that was on the line.
    if (station_ != 0) EndStation(station_);
    jobs_.clear();
    next_ = 0;
    station_ = 0;
    state_ = State::Idle;
    return;
  }
  if (underway) {
    SendNext();
    return;
  }
  if (!live_) {
    state_ = State::Idle;
    return;
  }
  if (roundStarted_ && ticks_.GetTickCount() - roundStartTick_ < static_cast<std::uint32_t>(intervalMs_)) {
    state_ = State::Waiting;
    return;
  }
  Begin(State::Live);
}

void BusScheduler::Begin(State pass) {
  readWanted_ = false;
  if (!line_.LineOpen()) {
    live_ = false;
    state_ = State::Idle;
    emit LineClosed();
    return;
  }
  if (pass == State::Live) {
    roundStartTick_ = ticks_.GetTickCount();
    roundStarted_ = true;
  }
  jobs_.clear();
  const std::vector<Step> steps = pass == State::Reading ? ConfigSteps() : LiveSteps();
  for (int station : table_.Stations())
    for (const Step& s : steps) jobs_.push_back({station, FindCommand(QString::fromLatin1(s.button)), s.channel});
  next_ = 0;
  station_ = 0;
  ++generation_;
  state_ = pass;
  SendNext();
}

void BusScheduler::SendNext() {
  // A silent station's remaining requests are passed over.
  while (next_ < jobs_.size() && jobs_[next_].station == station_ && silent_) ++next_;
  if (next_ < jobs_.size() && jobs_[next_].station != station_) {
    if (station_ != 0) EndStation(station_);
    station_ = jobs_[next_].station;
    silent_ = garbled_ = excepted_ = errorValue_ = false;
    exception_ = 0;
  }
  if (next_ >= jobs_.size()) {
    if (station_ != 0) EndStation(station_);
    EndPass();
    return;
  }
  const Job& job = jobs_[next_];
  // Every step is a read of the catalogue: its request is made for the station as it is.
  const std::optional<modbus::Request> request = ReadRequest(*job.row, job.station, job.channel, kSwitches);
  awaiting_ = true;
  const std::uint32_t generation = generation_;
  line_.Exchange(request.value_or(modbus::Request{}), timeoutMs_,
                 [this, generation](const modbus::Reply& reply) { OnReply(generation, reply); });
}

void BusScheduler::OnReply(std::uint32_t generation, const modbus::Reply& reply) {
  if (generation != generation_ || !awaiting_) return;
  awaiting_ = false;
  const Job job = jobs_[next_++];
  const int at = table_.RowOf(job.station);
  if (at >= 0) {
    Row& row = table_.RowAt(at);
    switch (reply.outcome) {
      case modbus::Outcome::Answered:
        if (!Apply(row, job, reply.bytes)) garbled_ = true;
        break;
      case modbus::Outcome::Exception:
        excepted_ = true;
        exception_ = reply.bytes.size() > 2 ? reply.bytes[2] : 0;
        break;
      case modbus::Outcome::Garbled:
        // It has cost a time-out, as silence does: given up for the pass too.
        garbled_ = silent_ = true;
        break;
      default:  // silence, a gateway's word for it, a closed line
        silent_ = true;
        garbled_ = false;
        break;
    }
    row.lastRead = now_();
    emit RowChanged(job.station);
  }
  Run();
}

bool BusScheduler::Apply(Row& row, const Job& job, const ByteArray& reply) {
  const Decoded decoded = DecodeReply(reply, job.row->code, kSwitches, 0);
  if (decoded.outcome == modbus::Outcome::Garbled) return false;
  for (const Reading& u : decoded.readings) {
    const int c = ColumnOf(u.quantity, u.channel != kNoChannel ? u.channel : job.channel);
    if (c < 0) continue;
    Cell& cell = row.cells[static_cast<std::size_t>(c)];
    if (u.kind == Reading::Kind::Choice) {
      cell = Cell{u.text, std::nullopt, u.index, false};
    } else if (u.kind == Reading::Kind::Value) {
      cell = CellFrom(u);
      if (Temperature(u.quantity) && cell.errorValue) errorValue_ = true;
      // Read in tenths: one decimal in every row, "32.0" beside "31.2".
      if (u.quantity == device::Quantity::ModuleTemperature && cell.value && !cell.errorValue)
        cell.text = QString::number(*cell.value, 'f', 1);
    }
  }
  return true;
}

void BusScheduler::EndStation(int station) {
  const int at = table_.RowOf(station);
  if (at < 0) return;
  Row& row = table_.RowAt(at);
  if (garbled_)
    row.status = RowStatus::Garbled;
  else if (silent_)
    row.status = RowStatus::NoAnswer;
  else if (excepted_) {
    row.status = RowStatus::Exception;
    row.exceptionCode = exception_;
  } else if (errorValue_)
    row.status = RowStatus::ErrorValue;
  else
    row.status = RowStatus::Ok;
  emit RowChanged(station);
}

void BusScheduler::EndPass() {
  const State pass = state_;
  jobs_.clear();
  next_ = 0;
  station_ = 0;
  state_ = live_ ? State::Waiting : State::Idle;
  if (pass == State::Reading)
    emit PassEnded();
  else
    emit RoundEnded();
  again_ = true;
}

void BusScheduler::Arm() {
  timer_->SetEnabled(false);
  if (state_ != State::Waiting || awaiting_) return;
  const std::uint32_t elapsed = ticks_.GetTickCount() - roundStartTick_;
  const int wait = elapsed >= static_cast<std::uint32_t>(intervalMs_) ? 1 : intervalMs_ - static_cast<int>(elapsed);
  timer_->SetInterval(wait);
  timer_->SetEnabled(true);
}

}  // namespace bus
