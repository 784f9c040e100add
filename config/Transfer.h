#pragma once

// A configuration to and from a module over a ModuleAccess, one setting after
// another: what the window's "保存配置" / "载入配置" and the command line's
// apply do on one station, by the one plan of config/LoadPlan.

#include "config/LoadPlan.h"
#include "config/ModuleAccess.h"
#include "config/ModuleConfig.h"

#include <functional>
#include <optional>
#include <vector>

namespace config {

struct Station {
  int station = 1;
  LineParams line;
};

struct ReadOutcome {
  ModuleConfig config;  // every value read
  // The first setting refused with an exception (its value is left out and
  // the others are read), and the reply.
  std::optional<Key> refused;
  AccessReply refusal;
  // The setting at which the module fell silent; nothing after it was asked.
  std::optional<Key> silentAt;
  bool Complete() const { return !refused && !silentAt; }
};

// Reads `keys` (every setting when empty); `done` runs once, when all are read
// or the module is silent.
void ReadConfiguration(ModuleAccess& access, const Station& at, std::vector<Key> keys,
                       std::function<void(const ReadOutcome&)> done);

struct ApplyOutcome {
  std::vector<Problem> problems;   // of the file: nothing was written
  std::vector<Key> written;        // read back as the file says, compared by register value
  std::vector<Difference> differ;  // written, but reading back otherwise (`module` is what it reads)
  // Where it stopped: an exception or silence to a write or its read-back.
  std::optional<Key> failedAt;
  AccessReply failure;
  bool Ok() const { return problems.empty() && differ.empty() && !failedAt; }
};

// Writes the plan's rows in its WriteOrder (the line settings only with
// `withLine`, last), each read back. A plan with problems writes nothing.
// Stops at the first write or read-back that is refused or unanswered.
void ApplyPlan(ModuleAccess& access, const Station& at, const LoadPlan& plan, bool withLine,
               std::function<void(const ApplyOutcome&)> done);

// PlanLoad(module, file, options), then ApplyPlan.
void ApplyConfiguration(ModuleAccess& access, const Station& at, const ModuleConfig& module, const ModuleConfig& file,
                        bool withLine, std::function<void(const ApplyOutcome&)> done, const PlanOptions& options = {});

}  // namespace config
