#include "cli/Runner.h"

#include "cli/CliText.h"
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

int Runner::DumpStation(std::vector<DumpEntry>& entries) {
  entries.clear();
  for (const CliItem& item : CliItems()) {
    // Readings (temperatures, resistances) are watch's; the rest is the module's state.
    const bool info = item.read && !item.write && !item.perChannel;
    if (!info && !item.setting) continue;
    if (item.perChannel)
      for (int ch = 0; ch < 2; ++ch) entries.push_back({&item, ch, std::nullopt});
    else
      entries.push_back({&item, -1, std::nullopt});
  }
  int result = kExitOk;
  for (DumpEntry& e : entries) {
    std::vector<ItemValue> values;
    int rc = ReadItemValues(*e.item, e.channel, values);
    // A gateway's word that nothing answered behind it is silence, as to the scan.
    if (rc == kExitException && gatewaySilent_) rc = kExitNoAnswer;
    if (rc == kExitNoAnswer || rc == kExitInterrupted) return rc;  // nobody there: do not wait out every item
    if (rc != kExitOk) {
      if (result == kExitOk) result = rc;
      continue;
    }
    e.value = values.front();
  }
  return result;
}

int Runner::CmdDump() {
  std::vector<DumpEntry> entries;
  // What was read, as the module holds it; a read that failed holds nothing.
  const auto configOf = [&] {
    config::ModuleConfig c;
    for (const DumpEntry& e : entries) {
      const config::SettingInfo* info = config::FindSetting(e.item->name);
      if (!info || !e.value) continue;
      const ItemValue& v = *e.value;
      if (info->list != Field::None) {
        c.Set(info->setting, e.channel, v.index);
        continue;
      }
      // The error value's number is its register's at scale (-204.8: -2048).
      // A writable value is kept whatever it is, so that the dump shows it;
      // a read-only one only within its register's range.
      if (!v.value) continue;
      const std::optional<std::int64_t> whole =
          v.errorValue     ? std::optional<std::int64_t>(std::llround(*v.value * info->scale))
          : info->writable ? WholeOf(*v.value, info->scale, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max())
                           : WholeOf(*v.value, info->scale, info->min, info->max);
      if (whole) c.Set(info->setting, e.channel, static_cast<std::int32_t>(*whole));
    }
    return c;
  };
  const auto printJson = [&](const QByteArray& text) {
    for (const QString& line : QString::fromUtf8(text).split('\n'))
      if (!line.isEmpty()) Out(line);
  };
  const auto printTable = [&] {
    const auto text = [](const std::optional<ItemValue>& v) { return v ? v->text : QStringLiteral("-"); };
    bool header = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const DumpEntry& e = entries[i];
      if (e.channel < 0) {
        Out(Pad(e.item->name, 20) + text(e.value));
        continue;
      }
      if (e.channel == 1) continue;
      if (!header) {
        Out(QString());
        Out(Pad(QString(), 20) + Pad(ChannelName(0), 14) + ChannelName(1));
        header = true;
      }
      const std::optional<ItemValue> other = i + 1 < entries.size() ? entries[i + 1].value : std::nullopt;
      Out((Pad(e.item->name, 20) + Pad(text(e.value), 14) + text(other)).trimmed());
    }
  };

  if (!Several()) {
    const int result = DumpStation(entries);
    if (result == kExitNoAnswer || result == kExitInterrupted) return result;
    if (o_.json)
      printJson(config::ToJsonText(configOf()));
    else
      printTable();
    return result;
  }

  // The stations a scan asks (--stations) may be silent; a list of --station names modules.
  const bool scanning = !o_.stations.empty();
  int result = kExitOk;
  int answered = 0;
  QJsonArray bus;
  for (const int station : o_.stationList) {
    station_ = station;
    failure_ = {};
    const int rc = DumpStation(entries);
    if (rc == kExitInterrupted) return rc;
    if (rc == kExitNoAnswer) {
      if (scanning) {
        Err(Tr("cli", "station %1: no answer, left out").arg(station));
        continue;
      }
      // A station named is expected: the bus file says what became of it
      // (an element that apply passes over, holding no settings).
      result = Worse(result, rc);
      if (o_.json) bus.append(FailureJson(station, rc));
      continue;
    }
    ++answered;
    result = Worse(result, rc);
    if (o_.json) {
      const config::ModuleConfig c = configOf();
      bus.append(config::ToBusJson({{station, c.Get(config::Setting::Id).value_or(-1), c}}).first());
      continue;
    }
    if (answered > 1) Out(QString());
    Out(StationHeading(station));
    printTable();
  }
  if (o_.json) printJson(QJsonDocument(bus).toJson(QJsonDocument::Indented));
  if (scanning && answered == 0) {
    Err(Tr("cli", "no station answered"));
    return Worse(result, kExitNoAnswer);
  }
  return result;
}

}  // namespace cli
