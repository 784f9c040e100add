#pragma once

// A bus scan at the line's pace: stations asked one by one for their
// hardware ID, each given up after the wait a reply needs to begin at this
// rate, and none lost to a reply that comes after its wait. The scan is a
// state machine without a line or a clock of its own: a driver asks Next for
// the request to send and its wait, runs the exchange (the RTU master's
// blocking one, or the window's on its timers) and hands Conclude every byte
// seen since the request before, with the time. So the command line's scan
// and the window's give the same verdicts.
//
// A late reply shows up while a later station is asked: a whole, correct ID
// or exception reply of a station that stayed silent a moment ago. When the
// asked station's own reply came whole beside it, both are credited and
// neither is asked again. Else the late station is asked again with a long
// wait and credited with its own answer, and the station whose wait the
// late reply fell into is asked again too, as its own reply may have been
// lost under it. A station is asked again for a late reply once at most; a
// late-looking frame that its station does not confirm is the garbage of the
// station it came with.
//
// A line may hand a reply over only once it is whole (a pty whose far end
// writes whole frames, an adapter whose latency timer outlasts the frame):
// its first byte is then seen a reply's line time after it began. A late
// reply seen within that of its station's wait shows such a line, and the
// scan then waits that much longer for every station after (the frame hold),
// so that each module is asked once; a reply later than that (a slow
// module) is asked again as above and leaves the wait as it was.

#include "modbus/Protocol.h"
#include "modbus/RtuMaster.h"
#include "platform/Bytes.h"
#include "serial/ExchangeTiming.h"
#include "serial/Line.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace modbus {

// The bytes of a scan's request (function 03, one register); its reply's
// are kScanReplyLength.
inline constexpr int kScanRequestLength = 8;

// How long a silent station is waited for after its request has left the
// line, in whole milliseconds (rounded up): the time within which a reply
// must begin to be seen: the module's 3.5-character silence before it
// answers, its first character (a UART hands a byte over once its stop bit
// is in), and `latencyMs` for the adapter (line::ByteLine::ReceiveLatencyMs).
// A reply begun within it is waited for by its length (RtuMaster, CommMaster).
int ScanTimeoutMs(const line::Settings& line, int latencyMs);
// What a line that hands replies over whole adds to a station's wait (see
// BusScan): the scan reply's line time beyond its first character, the wait
// then ending when a reply begun in time has come whole, in whole ms.
int ScanFrameHoldMs(const line::Settings& line);
// The whole wait per silent station, from the first byte of the request:
// the request's wire time on top of ScanTimeoutMs.
std::int64_t ScanWaitNanos(const line::Settings& line, int latencyMs);
// The wait of a station asked again for a late reply: as long as the
// window's reply time-out, as a module that answers at all answers within it.
inline constexpr int kLateReplyTimeoutMs = timing::kReplyTimeoutMs;

class BusScan {
 public:
  // One request to send; its wait counts from when it has left the line.
  // Station 0 and no frame: send nothing, only listen that long (after the
  // last station, for a late reply of one of the last).
  struct Ask {
    int station = 0;
    ByteArray frame;
    int expectedLength = 0;
    int timeoutMs = 0;
  };
  // What a station answered (silent stations make none).
  struct Finding {
    int station = 0;
    ScanVerdict verdict;
    ByteArray bytes;  // what it sent (Garbled: all that came)
  };

  // `frameFor` builds the request of a station (the catalogue's "ID 读取");
  // `timeoutMs` is the wait of a silent station (ScanTimeoutMs, or the
  // user's own).
  // `line`: the line's settings, so that the wait may grow by a frame hold
  // (ScanFrameHoldMs) on a line that hands replies over whole; none keeps it
  // as it is.
  BusScan(std::vector<int> stations, std::function<ByteArray(int station)> frameFor, int timeoutMs,
          std::optional<line::Settings> line = std::nullopt);

  // The request to send now, or none when the scan is through. `nowNs`: when
  // it goes out.
  std::optional<Ask> Next(std::int64_t nowNs);
  // What the driver saw of the exchange Next gave last.
  struct Exchange {
    ByteArray before;  // came after the exchange before ended, before this request went out
    ByteArray during;  // came during the wait (and the reply it ran on for)
    ByteArray reply;   // the complete reply taken from `during`, if any
    // When the first byte of `before` (or else of `during`) was seen, on the
    // driver's clock; -1: none, or not known.
    std::int64_t firstByteNs = -1;
  };
  // The wait of a station asked now: its own, and the frame hold once learnt.
  int TimeoutMs() const { return timeoutMs_ + holdMs_; }
  // Ends the exchange Next gave last; returns the stations' answers that
  // this makes known.
  std::vector<Finding> Conclude(const Exchange& exchange, std::int64_t nowNs);

 private:
  struct Silent {
    int station;
    std::int64_t sentNs;
    int timeoutMs;  // its wait
  };
  // Stations whose late answer `bytes` holds (and which were not asked again yet).
  std::vector<Finding> LateStations(const ByteArray& bytes, int asked, std::int64_t nowNs) const;
  // A late reply of `station` at the head of what came, first seen at
  // `seenNs`: within a frame hold of its wait, the line hands frames over whole.
  void LearnHold(int station, std::int64_t seenNs);

  std::vector<int> stations_;
  std::function<ByteArray(int)> frameFor_;
  int timeoutMs_;
  int frameHoldMs_ = 0;
  std::int64_t requestNs_ = 0;  // a request's line time
  int holdMs_ = 0;              // learnt: 0 or frameHoldMs_
  std::size_t next_ = 0;
  std::deque<Ask> queue_;  // asked again, before the next new station
  std::optional<Ask> asked_;
  std::int64_t askedNs_ = 0;
  // Silent a moment ago, oldest first; never a station of again_, so a late
  // reply is awaited once at most.
  std::deque<Silent> silent_;
  std::set<int> again_;  // asked again for a late reply already
  bool listened_ = false;
};

// Runs `scan` to its end on the open `link`, blocking, on the link's clock:
// each answer goes to `found` with the time from its request's sending to
// its reply's end, each silent station to `silent`. False when the link's
// `interrupted` cut it short.
bool RunScan(BusScan& scan, RtuMaster& link, const std::function<void(const BusScan::Finding&, double ms)>& found,
             const std::function<void(int station)>& silent = {});

// How long the scan listens after its last station while one of the last
// was silent: the wait each station had before the scan went at the line's
// pace, so that a late module at the end of the range is found as it was then.
inline constexpr int kTailListenMs = 100;

}  // namespace modbus
