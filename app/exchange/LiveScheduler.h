#pragma once

// Continuous reading, the bus scan and the prompt exchanges: what the window
// sends on its own, only while the line is free, never two at once. The
// rounds go through the same catalogue, SendCommand and settle as the
// buttons; the scan and the prompt exchanges through the window's prompt
// master (WindowExchange::Prompt), which ends each as soon as its reply is
// whole. A round never blanks the fields: each reading replaces the last,
// and one that does not come leaves the last, which the round's result marks
// stale (WindowExchange shows it). A click made
// while any of them runs and the line is busy waits, and goes before the
// next request of theirs. No widgets.

#include "app/exchange/WindowExchange.h"
#include "device/Readings.h"
#include "modbus/BusScan.h"
#include "modbus/CommMaster.h"
#include "modbus/Protocol.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"
#include "serial/ExchangeTiming.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class LiveScheduler : public QObject {
  Q_OBJECT
 public:
  // How often the scheduler looks whether the cycle has become idle, when no
  // reply or notice has told it: as often as oComm polls the line.
  static constexpr int kLookMs = timing::kPollMs;
  static constexpr int kDefaultIntervalMs = 1000;
  static constexpr int kFirstStation = modbus::kFirstStation;  // station 0 is every module's
  static constexpr int kLastStation = modbus::kLastStation;
  // The two requests of a round: the temperatures' and the resistances' "读取所有",
  // in their most precise forms, shown in the forms the check boxes choose.
  static constexpr const char* kRoundButtons[2] = {"Command12", "Command66"};
  // What they read, in the order of Round::values: each quantity on CH1, then CH2.
  static constexpr std::array<device::Quantity, 4> kRoundQuantities = {
      device::Quantity::Temperature, device::Quantity::Temperature, device::Quantity::Resistance,
      device::Quantity::Resistance};

  // `exchange` outlives the scheduler; `now` gives the wall time of a round
  // (the system's clock when empty). The scheduler writes nothing to the
  // window: what it finds goes through the exchange.
  LiveScheduler(WindowExchange& exchange, Platform platform, std::function<QDateTime()> now = {},
                QObject* parent = nullptr);
  ~LiveScheduler() override;

  // Rounds begin `intervalMs` apart (at least 1 ms), the first at once; one
  // that cannot start in time, because the cycle is busy or the last round
  // has not ended, starts as soon as it can, and the next counts from then.
  // While the port is closed no round starts, and one under way is dropped.
  void SetContinuous(bool on);
  void SetIntervalMs(int ms);
  bool Continuous() const { return continuous_; }
  int IntervalMs() const { return intervalMs_; }
  bool RoundUnderway() const { return roundStep_ >= 0; }

  // The click of a request button, sent as WindowExchange::Press sends it.
  void Press(const QString& buttonName);
  int WaitingPresses() const { return static_cast<int>(held_.size()); }

  // Asks each station in turn for its hardware ID on the open port at the
  // line's pace (modbus::BusScan: the same scan as the command line's),
  // without logging the frames; one monitor line per answer, a closing line
  // with the count, and the first module found goes into Slaveaddr. With the
  // port closed it says so in a box and does not start. Rounds wait for it.
  void StartScan();
  void StopScan();
  void ToggleScan();
  bool Scanning() const { return scan_.has_value(); }
  // The station asked last, or about to be asked.
  int ScanStation() const { return station_; }
  // The stations that answered with an ID in the last scan, ascending.
  const std::vector<int>& FoundStations() const { return found_; }
  // The hardware ID `station` answered with in the last scan.
  std::optional<int> FoundId(int station) const {
    const auto at = foundIds_.find(station);
    return at == foundIds_.end() ? std::nullopt : std::optional<int>(at->second);
  }

  static QString ScanFoundText(int station, int id);

  // How a prompt takes its place on the line. A Run (a configuration file,
  // the commissioning run) goes before the rounds and the scan, so that what
  // it asks is asked in one go; a Round (the bus view's) takes turns with the
  // main window's rounds and its scan: a main round due, or the scan's next
  // station, waits for one exchange at most, and after each main round and
  // each station scanned one waiting Round prompt goes.
  enum class Turn : std::uint8_t { Run, Round };

  // A request of the window's own (the bus view's rounds, the configuration
  // files): `frame` (CRC included) goes out on the window's line as soon as
  // it is free and its turn has come, always after the clicks waiting, and
  // `done` runs once with its outcome: the reply as soon as it is whole
  // (Answered, Exception, Gateway), or Garbled or Silent after `timeoutMs`
  // of silence behind the request, or NotOpen when the port is or goes
  // closed. Nothing is logged. `owner` names the sender for DropPrompts.
  void SendPrompt(ByteArray frame, int timeoutMs, CommMaster::Done done, const void* owner = nullptr,
                  Turn turn = Turn::Run);
  int WaitingPrompts() const { return static_cast<int>(prompts_.size()); }
  // The prompts of `owner` not yet sent are dropped, their `done` not
  // called; other senders' still go.
  void DropPrompts(const void* owner);
  // Every prompt exchange and scan request as it ends, before its `done`,
  // for the monitor: its owner (the scheduler itself for the scan), the
  // frame sent (empty for a wait without one) and what came back.
  using PromptTap = std::function<void(const void* owner, const ByteArray& frame, const CommMaster::Result&)>;
  void SetPromptTap(PromptTap tap) { tap_ = std::move(tap); }

 signals:
  void RoundDone(const Round& round);
  // A round's request was refused (say, Slaveaddr is no number): the box has
  // been shown once and continuous reading is off.
  void ContinuousStopped();
  void ScanEnded(int modules);

 private:
  enum class Sent : std::uint8_t { Nothing, Click, Round, Scan, Prompt };
  struct Prompt {
    ByteArray frame;
    int timeoutMs;
    CommMaster::Done done;
    const void* owner;
    Turn turn;
  };

  void Step();
  void Conclude();
  void Arm();
  void SendRoundStep();
  void EndRound();
  void SendScanStation();
  void EndScan(bool stopped);
  void OnResult(const ExchangeResult& result);
  void Scanned(const CommMaster::Result& result);
  // The next prompt to go now, or prompts_.end(): a Run first; a Round
  // only when the main round's turn has not come.
  std::deque<Prompt>::iterator NextPrompt();
  bool MainRoundWaiting() const;
  void SendPromptNow(std::deque<Prompt>::iterator at);
  std::int64_t ScanNowNs() const;
  bool Busy() const;
  void Say(const QString& line);

  WindowExchange& exchange_;
  Platform platform_;
  std::function<QDateTime()> now_;
  std::unique_ptr<WindowTimer> timer_;

  bool continuous_ = false;
  int intervalMs_ = kDefaultIntervalMs;
  std::uint32_t roundStartTick_ = 0;
  bool roundStarted_ = false;  // roundStartTick_ holds a round's start
  int roundStep_ = -1;         // the request of the round to send next; -1: none under way
  Round round_;

  QStringList held_;
  Sent sent_ = Sent::Nothing;
  Outcome answer_ = Outcome::Silent;  // of the request sent last
  bool stepping_ = false;

  std::deque<Prompt> prompts_;
  PromptTap tap_;
  // A main round or a scanned station has ended since the last Round prompt
  // went: the next of theirs waits for one, if one waits.
  bool roundTurnOwed_ = false;

  std::optional<modbus::BusScan> scan_;
  std::uint32_t scanStartTick_ = 0;
  int station_ = 0;
  std::vector<int> found_;
  std::map<int, int> foundIds_;
};
