#pragma once

// Continuous reading and the bus scan: what the window sends on its own,
// paced on a platform timer, always through the same catalogue, SendCommand
// and settle as the buttons, and only while the cycle is idle. A click made
// while either runs and the cycle is busy waits, and goes before the next
// request of theirs. No widgets.

#include "app/ExchangeWindow.h"
#include "app/WindowExchange.h"
#include "device/Readings.h"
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
#include <memory>

class LiveScheduler : public QObject {
  Q_OBJECT
 public:
  // How often the scheduler looks whether the cycle has become idle, when no
  // reply or notice has told it: as often as oComm polls the line.
  static constexpr int kLookMs = timing::kPollMs;
  static constexpr int kDefaultIntervalMs = 1000;
  // A station that has not begun to answer by then is taken as absent; one
  // that has is given its full settle.
  static constexpr int kScanTimeoutMs = 100;
  static constexpr int kFirstStation = modbus::kFirstStation;  // station 0 is every module's
  static constexpr int kLastStation = modbus::kLastStation;
  // The two requests of a round: the temperatures' and the resistances' "读取所有".
  static constexpr const char* kRoundButtons[2] = {"Command12", "Command66"};

  // `exchange` and `window` outlive the scheduler; `now` gives the wall time
  // of a round (the system's clock when empty).
  LiveScheduler(WindowExchange& exchange, ExchangeWindow& window, Platform platform,
                std::function<QDateTime()> now = {}, QObject* parent = nullptr);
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

  // Asks each station in turn for its hardware ID on the open port, without
  // logging the frames; one monitor line per answer, a closing line with the
  // count, and the first module found goes into Slaveaddr. With the port
  // closed it says so in a box and does not start. Rounds wait for it.
  void StartScan();
  void StopScan();
  void ToggleScan();
  bool Scanning() const { return scanning_; }
  // The station asked last, or about to be asked.
  int ScanStation() const { return station_; }

  static QString ScanFoundText(int station, int id);

  // A request of the window's own (a configuration read or written setting
  // by setting): `frame` without its CRC goes out as a button's would, its
  // frames not logged, after the clicks waiting and a round or scan under
  // way, one at a time; `done` gets its result, once. With the port closed
  // `done` gets no answer at once. A new round waits while any is queued.
  using AccessDone = std::function<void(const ExchangeResult&)>;
  void Access(const ByteArray& frame, const QString& caption, AccessDone done);
  // The queued ones are dropped and the one under way is no more waited for.
  void AbandonAccess();
  int WaitingAccess() const { return static_cast<int>(access_.size()); }

 signals:
  void RoundDone(const Round& round);
  // A round's request was refused (say, Slaveaddr is no number): the box has
  // been shown once and continuous reading is off.
  void ContinuousStopped();
  void ScanEnded(int modules);

 private:
  enum class Sent : std::uint8_t { Nothing, Click, Round, Scan, Access };
  struct AccessRequest {
    ByteArray frame;
    QString caption;
    AccessDone done;
  };

  void Step();
  void Conclude();
  void Arm();
  void SendRoundStep();
  void EndRound();
  void SendScanStation();
  void SendAccess();
  void FailAccess();
  void EndScan(bool stopped);
  void OnResult(const ExchangeResult& result);
  void Scanned(const ByteArray& reply);
  bool Busy() const;
  void Say(const QString& line);

  WindowExchange& exchange_;
  ExchangeWindow& window_;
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
  std::deque<AccessRequest> access_;
  AccessDone accessDone_;  // of the access under way
  Sent sent_ = Sent::Nothing;
  Outcome answer_ = Outcome::NoAnswer;  // of the request sent last
  bool stepping_ = false;

  bool scanning_ = false;
  int station_ = 0;
  int modules_ = 0;
  int firstModule_ = 0;
};
