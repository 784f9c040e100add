#include "cli/Runner.h"

#include "cli/Commission.h"
#include "cli/DemoModule.h"
#include "cli/Items.h"
#include "config/ConfigJson.h"
#include "config/ModuleAccess.h"
#include "detect/DetectQuery.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"
#include "device/Numbers.h"
#include "log/CsvLog.h"
#include "modbus/BusScan.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "platform/FileRead.h"
#include "serial/Line.h"
#include "serial/Mbap.h"
#include "serial/PortTable.h"

#include "TavrinVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QTranslator>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace cli {

int Runner::PlanApply(const QString& fileName, const QJsonObject& root, ApplyPlan& plan) {
  std::vector<ApplyStep> commSteps;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString section = it.key();
    const int channel = section == ChannelName(0) ? 0 : section == ChannelName(1) ? 1 : -1;
    if (channel < 0 && section != QLatin1String("module"))
      return Usage(QStringLiteral("%1: unknown section %2 (module, CH1, CH2)").arg(fileName, section));
    if (!it.value().isObject()) return Usage(QStringLiteral("%1: %2 is not an object").arg(fileName, section));
    const QJsonObject values = it.value().toObject();
    for (auto v = values.begin(); v != values.end(); ++v) {
      const CliItem* item = FindCliItem(v.key());
      if (!item || item->perChannel != (channel >= 0))
        return Usage(QStringLiteral("%1: %2 holds no item %3").arg(fileName, section, v.key()));
      if (!item->setting || v.value().isNull()) continue;  // what the module shows but takes no write for
      if (!v.value().isDouble() && !v.value().isString())
        return Usage(QStringLiteral("%1: %2 %3: a number or a text").arg(fileName, section, v.key()));
      if (item->comm && !o_.withComm) {
        plan.skipped << item->name;
        continue;
      }
      ApplyStep s{item, channel, config::JsonText(v.value()), ::WriteRow(*item, channel), Snapshot(channel)};
      const QString where = channel < 0 ? item->name : section + QLatin1Char(' ') + item->name;
      // A number names a list entry by its value (a rate of 9600, 1.5 stop
      // bits), never by its index; old dumps hold the same as texts.
      if (v.value().isDouble() && IsList(s.row->source) &&
          config::NumericEntryOf(s.row->source, v.value().toDouble()) < 0)
        return Usage(QStringLiteral("%1: %2 is none of %3")
                         .arg(where, s.value, ListItemTexts(s.row->source).join(QStringLiteral(", "))));
      if (const auto error = SetWriteValue(s.in, *s.row, s.value)) return Usage(*error);
      // Every value is checked before the first write, so that a typo does
      // not leave a module half set.
      if (const BuildResult b = BuildRequest(*s.row, s.in); !b.Accepted())
        return Usage(QStringLiteral("%1 %2: %3").arg(section, item->name, b.refusal->message.trimmed()));
      // The window sends what its boxes hold; the module takes only what its
      // boxes' tips name (an address that is not 0, a line loss within
      // +-100 ohms), and a refusal after the first writes would leave it half set.
      const auto within = [&](config::Setting setting) {
        const config::SettingInfo& i = config::Info(setting);
        return WholeFromText(s.value, i.scale, i.min, i.max).has_value();
      };
      if (s.row->source == Field::fhGPRSaddr && !within(config::Setting::Address))
        return Usage(QStringLiteral("%1: a station address is %2 to %3, not %4")
                         .arg(where)
                         .arg(kFirstStation)
                         .arg(kLastStation)
                         .arg(s.value));
      if (s.row->source == Field::just1 && !within(config::Setting::LineLoss))
        return Usage(QStringLiteral("%1: the module takes -100.00 to +100.00 ohms, not %2").arg(where, s.value));
      (item->comm ? commSteps : plan.steps).push_back(s);
    }
  }
  // Channel settings first; the line settings last, as they change nothing
  // before the module's restart.
  const auto order = [](const ApplyStep& a, const ApplyStep& b) { return a.channel < b.channel; };
  std::stable_sort(plan.steps.begin(), plan.steps.end(), order);
  plan.comm = !commSteps.empty();
  plan.steps.insert(plan.steps.end(), commSteps.begin(), commSteps.end());
  return kExitOk;
}

int Runner::ExecuteApply(const ApplyPlan& plan) {
  int differences = 0;
  for (ApplyStep s : plan.steps) {
    s.in.Slaveaddr = QString::number(station_);
    const QString where = s.channel < 0 ? s.item->name : ChannelName(s.channel) + QLatin1Char(' ') + s.item->name;
    if (const int rc = WriteRow(*s.row, s.in); rc != kExitOk) {
      if (rc == kExitInterrupted) return rc;
      Err(QStringLiteral("%1: not written").arg(where));
      return rc;
    }
    std::vector<ItemValue> back;
    if (const int rc = ReadItemValues(*s.item, s.channel, back); rc != kExitOk) {
      if (rc == kExitInterrupted) return rc;
      if (rc == kExitUsage) {  // a code that is no list entry: the module holds something else
        Err(QStringLiteral("difference: %1: wrote %2, reads no entry of the list").arg(where, s.value));
        ++differences;
        continue;
      }
      Err(QStringLiteral("%1: written, but not read back").arg(where));
      return rc;
    }
    const QString got = back.front().text;
    if (ScaledValue(*s.row, s.value) != ScaledValue(*s.row, got)) {
      Err(QStringLiteral("difference: %1: wrote %2, reads %3").arg(where, s.value, got));
      ++differences;
    } else {
      Out(QStringLiteral("%1: %2").arg(where, got));
    }
  }
  if (plan.comm) Err(QStringLiteral("the module takes the new line settings at its next restart"));
  return differences > 0 ? kExitDifference : kExitOk;
}

int Runner::ReadApplyFile(const QString& fileName, QByteArray& text) {
  platform::FileRead read = platform::ReadFileBounded(fileName);
  if (!read.Ok()) return Usage(QStringLiteral("%1: %2").arg(fileName, platform::FileReadError(read)));
  text = std::move(read.bytes);
  return kExitOk;
}

int Runner::CmdApply() {
  const QString& fileName = o_.args[0];
  QByteArray text;
  if (const int rc = ReadApplyFile(fileName, text); rc != kExitOk) return rc;
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  const auto sayNotWritten = [&](QStringList skipped) {
    skipped.removeDuplicates();
    if (!skipped.isEmpty())
      Err(QStringLiteral("not written: %1 (--with-comm writes them)").arg(skipped.join(QStringLiteral(", "))));
  };

  if (doc.isObject()) {
    ApplyPlan plan;
    if (const int rc = PlanApply(fileName, doc.object(), plan); rc != kExitOk) return rc;
    sayNotWritten(plan.skipped);
    if (!Several()) return ExecuteApply(plan);
    int result = kExitOk;
    for (const int station : o_.stationList) {
      station_ = station;
      Out(StationHeading(station));
      const int rc = ExecuteApply(plan);
      if (rc == kExitInterrupted) return rc;
      result = Worse(result, rc);
    }
    return result;
  }
  if (!doc.isArray())
    return Usage(QStringLiteral("%1: not a dump file: %2")
                     .arg(fileName, parseError.error != QJsonParseError::NoError
                                        ? parseError.errorString()
                                        : QStringLiteral("the JSON is not an object with the dump's keys "
                                                         "(module, CH1, CH2)")));

  // A bus file: each station its own element, all of them checked before the first write.
  const config::BusReadResult bus = config::FromBusJson(doc.array());
  if (!bus.Ok())
    return Usage(QStringLiteral("%1: not a dump file: the JSON is not an object with the dump's keys "
                                "(module, CH1, CH2), nor a bus file: %2")
                     .arg(fileName, bus.error));
  if (bus.modules.empty()) return Usage(QStringLiteral("%1: the bus file holds no module; nothing written").arg(fileName));
  std::vector<int> targets = o_.stationList;
  if (targets.empty() && o_.stationGiven) targets = {o_.station};
  if (targets.empty())
    for (const config::BusEntry& e : bus.modules) targets.push_back(e.station);
  std::vector<std::pair<int, ApplyPlan>> plans;  // element index, its plan
  QStringList skipped;
  for (const int station : targets) {
    const auto it = std::find_if(bus.modules.begin(), bus.modules.end(),
                                 [station](const config::BusEntry& e) { return e.station == station; });
    if (it == bus.modules.end())
      return Usage(QStringLiteral("%1: no element for station %2").arg(fileName).arg(station));
    const int index = static_cast<int>(it - bus.modules.begin());
    ApplyPlan plan;
    station_ = station;
    const QString where = QStringLiteral("%1, station %2").arg(fileName).arg(station);
    if (const int rc = PlanApply(where, doc.array()[index].toObject(), plan); rc != kExitOk) {
      Err(QStringLiteral("%1: station %2's element is refused; nothing written").arg(fileName).arg(station));
      return rc;
    }
    skipped += plan.skipped;
    plans.emplace_back(index, std::move(plan));
  }
  sayNotWritten(skipped);

  const CliItem& idItem = *FindCliItem(QStringLiteral("id"));
  int result = kExitOk;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    station_ = targets[k];
    const config::BusEntry& element = bus.modules[static_cast<std::size_t>(plans[k].first)];
    Out(StationHeading(station_));
    // A file of another module at this station (a module swapped since the
    // dump) is not written: its channels may hold other sensors.
    if (element.id >= 0) {
      std::vector<ItemValue> id;
      const int rc = ReadItemValues(idItem, -1, id);
      if (rc == kExitInterrupted) return rc;
      if (rc != kExitOk) {
        Err(QStringLiteral("station %1: hardware ID not read; not written").arg(station_));
        result = Worse(result, rc);
        continue;
      }
      if (!id.front().value || *id.front().value != element.id) {
        Err(QStringLiteral("station %1: hardware ID %2, the file's element is for ID %3; not written")
                .arg(station_)
                .arg(id.front().text)
                .arg(element.id));
        result = Worse(result, kExitUsage);
        continue;
      }
    }
    const int rc = ExecuteApply(plans[k].second);
    if (rc == kExitInterrupted) return rc;
    result = Worse(result, rc);
  }
  return result;
}

}  // namespace cli
