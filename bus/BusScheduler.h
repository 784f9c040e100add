#pragma once

// The bus view's rounds: reads every listed station's whole configuration
// in one pass, and refreshes the live readings in rounds over all stations,
// one station's requests after another, one exchange at a time, through a
// BusLine. A station that does not answer a request is given up for the rest
// of the pass, so that it costs the others one time-out a pass. No widgets.

#include "bus/BusLine.h"
#include "bus/BusTable.h"
#include "device/Catalogue.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bus {

class BusScheduler : public QObject {
  Q_OBJECT
 public:
  enum class State : std::uint8_t {
    Idle,
    Reading,  // a configuration pass
    Live,     // a round of live readings
    Waiting,  // live rounds on, the next not yet due
  };
  Q_ENUM(State)

  // A station that has not begun to answer by then is taken as silent, as in the bus scan.
  static constexpr int kDefaultTimeoutMs = 100;
  static constexpr int kDefaultIntervalMs = 1000;

  // The requests of a configuration pass, by button and channel (-1: none),
  // in the order they go to each station; and those of a live round.
  struct Step {
    const char* button;
    int channel;
  };
  static std::vector<Step> ConfigSteps();
  static std::vector<Step> LiveSteps();

  // `table` and `line` outlive the scheduler; `now` gives a row's time (the system clock when empty).
  BusScheduler(BusTable& table, BusLine& line, TimerFactory& timers, TickCounter& ticks,
               std::function<QDateTime()> now = {}, QObject* parent = nullptr);
  ~BusScheduler() override;

  // One configuration pass over the table's stations; a live round under way
  // gives way at its next request, and live rounds go on after the pass.
  void ReadAll();
  // Rounds begin `IntervalMs` apart, or as soon as the last one has ended.
  // Off, a round under way ends with the request on the line.
  void SetLive(bool on);
  void SetIntervalMs(int ms);
  void SetTimeoutMs(int ms);
  // Ends what is under way: the request on the line is left to end, its reply unused.
  void Stop();

  bool Live() const { return live_; }
  State CurrentState() const { return state_; }

 signals:
  // A row's cells, status or time changed.
  void RowChanged(int station);
  void PassEnded();   // the configuration pass
  void RoundEnded();  // a live round
  // A pass or round could not start: the line is closed. Live rounds are off.
  void LineClosed();

 private:
  struct Job {
    int station;
    const CommandRow* row;
    int channel;
  };

  void Run();
  void RunOnce();
  void Begin(State pass);
  void SendNext();
  void OnReply(std::uint32_t generation, const modbus::Reply& reply);
  void EndStation(int station);
  void EndPass();
  void Arm();
  // False when the reply does not fit its request (too short for what it reads).
  bool Apply(Row& row, const Job& job, const ByteArray& reply);

  BusTable& table_;
  BusLine& line_;
  TickCounter& ticks_;
  std::function<QDateTime()> now_;
  std::unique_ptr<WindowTimer> timer_;

  State state_ = State::Idle;
  bool live_ = false;
  bool readWanted_ = false;
  int intervalMs_ = kDefaultIntervalMs;
  int timeoutMs_ = kDefaultTimeoutMs;
  std::uint32_t roundStartTick_ = 0;
  bool roundStarted_ = false;

  std::vector<Job> jobs_;
  std::size_t next_ = 0;
  bool awaiting_ = false;
  std::uint32_t generation_ = 0;  // a reply of an earlier pass is not this pass's
  // The station under way and what its requests of this pass came to.
  int station_ = 0;
  bool silent_ = false;
  bool garbled_ = false;
  std::uint8_t exception_ = 0;
  bool excepted_ = false;
  bool errorValue_ = false;

  bool running_ = false;
  bool again_ = false;
};

}  // namespace bus
