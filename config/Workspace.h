#pragma once

// A workspace: what the window was set to, so that a piece of work reopens as
// it was left (the port by name and its line, the station, the live interval,
// the log and the trend, the bus view's list and reference row, the register
// view's range). A JSON file with a format name and a version; the window
// writes and opens it, and opens one at start with --workspace FILE.
//
//   {"format": "tavrin-workspace", "version": 1,
//    "port": {"name": "COM3", "baud": 9600, "parity": "none", "stop-bits": 1,
//             "echo": false, "rts": "off", "rts-delay-ms": 0},
//    "station": 1, "interval-ms": 1000,
//    "log": "/home/me/run.csv", "trend": true, "trend-stations": [1, 2],
//    "bus": {"stations": "1-3", "reference": 1},
//    "registers": {"first": 760, "count": 2}}
//
// Every key but "format" and "version" may be left out: the window then
// keeps what it has. A later version of the format is refused, since its
// meaning is unknown here; an earlier one is read.

#include "serial/Line.h"
#include "serial/TwoWire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace config {

inline constexpr int kWorkspaceVersion = 1;
inline constexpr char kWorkspaceFormat[] = "tavrin-workspace";

struct Workspace {
  // The port entry's name ("COM3"), as the window's list shows it.
  std::optional<QString> port;
  std::optional<std::int32_t> baud;
  std::optional<line::Parity> parity;  // none, odd, even
  std::optional<line::StopBits> stopBits;
  std::optional<line::TwoWire> twoWire;
  std::optional<int> station;     // 0 to 255, as "Slaveaddr" takes it
  std::optional<int> intervalMs;  // the live rounds' interval
  std::optional<QString> logFile;  // empty: no log
  std::optional<bool> trend;       // the trend window shown
  std::vector<int> trendStations;  // the bus stations the trend shows; empty: the main window's
  std::optional<QString> busStations;  // "1-3,5"
  std::optional<int> busReference;     // 0: none
  std::optional<std::uint16_t> registerFirst;
  std::optional<int> registerCount;
  bool operator==(const Workspace&) const = default;
};

struct WorkspaceRead {
  std::optional<Workspace> workspace;
  QString error;  // why not, for a message (English; the window words its own)
  enum class Problem { None, NotJson, NotAWorkspace, NewerVersion, BadValue } problem = Problem::None;
  int version = 0;  // NewerVersion: the file's
};

QByteArray WorkspaceJson(const Workspace& w);
WorkspaceRead ReadWorkspace(const QByteArray& json);

}  // namespace config
