#pragma once

// A scripted byte line for tests, with its own virtual clock (it is the
// LineClock of whatever it is lent to): which open result comes, which
// settings are refused, when which bytes arrive, when the line hangs up;
// it records every call. Time moves only when a caller waits or sleeps.

#include "platform/Bytes.h"
#include "serial/Line.h"
#include "serial/LineClock.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace line {

class FakeLine final : public ByteLine, public LineClock {
 public:
  explicit FakeLine(QString name = QStringLiteral("fake")) : name_(std::move(name)) {}

  // --- the script
  OpenResult openResult;                         // what every Open gives
  Settings deviceSettings;                       // what an Open finds on the device
  std::function<bool(const Settings&)> accepts;  // empty: every setting is taken
  bool modemLinesResult = true;
  bool network = false;                 // IsNetwork
  std::optional<std::int32_t> farBaud;  // FarLineBaud
  int receiveLatencyMs = kAdapterLatencyMs;
  // Runs after every Write, e.g. to script a reply.
  std::function<void(const ByteArray& bytes)> onWrite;
  // Bytes that reach the input at virtual time `atNs` (dropped while closed,
  // as a driver does).
  void Arrive(std::int64_t atNs, ByteArray bytes);
  void ArriveIn(std::int64_t afterNs, ByteArray bytes) { Arrive(now_ + afterNs, std::move(bytes)); }
  // The device goes away at `atNs`.
  void HangUpAt(std::int64_t atNs);

  // --- what happened
  QStringList calls;  // "Open", "Configure(9600 8N1)", "Write(8)", ...
  struct Written {
    std::int64_t atNs;
    ByteArray bytes;
    int timeoutMs;
  };
  std::vector<Written> writes;
  std::size_t Pending() const { return input_.size(); }

  // --- ByteLine
  OpenResult Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Configure(const Settings& settings) override;
  Settings CurrentSettings() const override { return settings_; }
  bool SetModemLines(std::optional<bool> dtr, std::optional<bool> rts) override;
  std::int64_t Read(char* buf, std::int64_t max) override;
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override;
  bool WaitForBytes(int timeoutMs) override;
  bool HungUp() const override { return hungUp_; }
  // A script's input is kept whole: tests flood it on purpose.
  std::int64_t Buffered() const override { return static_cast<std::int64_t>(input_.size()); }
  QString Name() const override { return name_; }
  QString ErrorString() const override { return error_; }
  bool IsNetwork() const override { return network; }
  std::optional<std::int32_t> FarLineBaud() const override { return farBaud; }
  int ReceiveLatencyMs() const override { return receiveLatencyMs; }

  // --- LineClock
  std::int64_t NowNanos() const override { return now_; }
  void SleepUntilNanos(std::int64_t nanos) override { AdvanceTo(nanos); }
  // Moves the clock on, running what falls due on the way.
  void AdvanceTo(std::int64_t nanos);

  static QString Describe(const Settings& s);

 private:
  struct Event {
    ByteArray bytes;
    bool hangUp = false;
  };
  void RunDue();

  QString name_;
  std::int64_t now_ = 0;
  std::multimap<std::int64_t, Event> events_;
  std::deque<std::uint8_t> input_;
  Settings settings_;
  bool open_ = false;
  bool hungUp_ = false;
  QString error_;
};

}  // namespace line
