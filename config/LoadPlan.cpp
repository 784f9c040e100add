/*
 * Takes one module's settings out of a configuration text and works out what loading them would
 * change. ConfigurationForStation yields the settings, PlanLoad compares them with the values read
 * beforehand and sorts them into rows and problems, and LoadPlan::WriteOrder puts the rows to be
 * written in sending order. Nothing is sent from here; the plan is plain data that can be shown
 * first.
 */
#include "config/LoadPlan.h"

#include <QCoreApplication>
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

QString KeptText() { return QCoreApplication::translate("config", "模块中的值不在设置范围内, 保留不写"); }

QString LoadRow::Text() const {
  if (action == Action::Keep) return QStringLiteral("%1: %2 (%3)").arg(setting, module, KeptText());
  return QStringLiteral("%1: %2 -> %3").arg(setting, module, file);
}

bool LoadPlan::HasLine() const {
  return std::any_of(rows.begin(), rows.end(), [](const LoadRow& r) { return r.line && r.Writes(); });
}

std::vector<LoadRow> LoadPlan::WriteOrder(bool withLine) const {
  // The rows to write go into a scratch configuration so that the free WriteOrder can sort them;
  // config:: is needed below because this member hides it.
  ModuleConfig writes;
  for (const LoadRow& r : rows)
    if (r.Writes()) writes.Set(r.key.setting, r.key.channel, r.fileValue);
  std::vector<LoadRow> out;
  // Each key came from a row, so the search succeeds as long as rows carry keys as Keys() forms
  // them, with channel -1 for the module's own settings.
  for (const Key& key : config::WriteOrder(writes, withLine))
    out.push_back(*std::find_if(rows.begin(), rows.end(), [&key](const LoadRow& r) { return r.key == key; }));
  return out;
}

std::vector<Key> LoadPlan::LineLeft(bool withLine) const {
  std::vector<Key> out;
  if (withLine) return out;
  for (const LoadRow& r : rows)
    if (r.line && r.Writes()) out.push_back(r.key);
  return out;
}

LoadPlan PlanLoad(const ModuleConfig& module, const ModuleConfig& file, const PlanOptions& options) {
  LoadPlan plan;
  for (const Key& key : file.Keys()) {
    const SettingInfo& info = Info(key.setting);
    if (!info.writable) continue;
    const std::int32_t wanted = *file.Get(key.setting, key.channel);
    const std::optional<std::int32_t> held = module.Get(key.setting, key.channel);
    const QString problem = ValueProblem(key, wanted);
    LoadRow row{key,
                KeyName(key),
                held ? ValueText(key.setting, *held) : QStringLiteral("-"),
                ValueText(key.setting, wanted),
                info.line,
                LoadRow::Action::Write,
                held,
                wanted};
    // An unread value is nullopt and equals no wanted value, so it is written or refused. This
    // test precedes the one on all, so even a full load leaves a kept value alone.
    if (held == wanted && !problem.isEmpty()) {
      row.action = LoadRow::Action::Keep;
    } else if (!problem.isEmpty()) {
      // The row is still added below for display; the problem makes Writable() false.
      plan.problems.push_back({key, problem});
    } else if (held == wanted && !options.all) {
      continue;
    }
    plan.rows.push_back(std::move(row));
  }
  return plan;
}

}  // namespace config
