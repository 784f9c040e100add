#include "config/LoadPlan.h"

#include <QJsonDocument>

#include <algorithm>

namespace config {

StationFile ConfigurationForStation(const QByteArray& text, int station, const ReadOptions& options) {
  StationFile out;
  const BusReadResult bus = ReadConfigurationText(text, options);
  if (!bus.Ok()) {
    out.error = bus.error;
    return out;
  }
  // A dump object is the one module's whatever its station; an array of one
  // is a bus file, its element for its station alone (a text that starts
  // with a byte order mark is an array all the same).
  if (bus.modules.size() == 1 && !QJsonDocument::fromJson(text).isArray()) {
    out.config = bus.modules.front().config;
    return out;
  }
  const auto it = std::find_if(bus.modules.begin(), bus.modules.end(),
                               [station](const BusEntry& e) { return e.station == station; });
  if (it == bus.modules.end()) {
    out.error = QStringLiteral("the bus file has no element for station %1").arg(station);
    return out;
  }
  out.config = it->config;
  return out;
}

bool LoadPlan::HasLine() const {
  return std::any_of(rows.begin(), rows.end(), [](const LoadRow& r) { return r.line; });
}

LoadPlan PlanLoad(const ModuleConfig& module, const ModuleConfig& file) {
  LoadPlan plan;
  plan.problems = Validate(file);
  for (const Difference& d : Differences(module, file))
    plan.rows.push_back({d.key, KeyName(d.key), d.module ? ValueText(d.key.setting, *d.module) : QStringLiteral("-"),
                         ValueText(d.key.setting, d.file), Info(d.key.setting).line});
  return plan;
}

}  // namespace config
