#pragma once

// tavrin-cli commission: the commissioning run (commission/Run) over the
// command line's RTU master, its result lines on stdout and its report files.

#include "cli/CliOptions.h"
#include "modbus/RtuMaster.h"

#include <QString>

#include <functional>

// A module answers within milliseconds; the run asks often while it waits.
inline constexpr int kCommissionTimeoutMs = 300;

struct CommissionIo {
  std::function<void(const QString& line)> out;  // a result line a module
  std::function<void(const QString& line)> err;  // progress and messages
  std::function<bool()> stopRequested;           // Ctrl-C; empty: never
};

enum class CommissionEnd {
  Passed,       // every module passed (or there was none)
  Failed,       // a module failed
  Refused,      // the run stopped on a module it does not trust, or had no address left for one; nothing was written to it
  Interrupted,  // Ctrl-C, every module passed
  BadFile,      // the profile, or the report cannot be read or written
};

// `link` is open; the run sets its line for each request.
CommissionEnd RunCommission(const CliOptions& options, const CommissionIo& io, RtuMaster& link);
