#include "config/ConfigJson.h"

#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <limits>
#include <map>

namespace config {

namespace {

const QString kModule = QStringLiteral("module");
constexpr std::int32_t kErrorTenths = -2048;  // the module temperature's error value

QString SectionName(int channel) {
  return channel < 0 ? kModule : QString::fromUtf8(ListItems(Field::CHx)[static_cast<std::size_t>(channel)]);
}

// A number as dump writes it: the shown text read back, so that -204.8 is
// written as -204.8 and not as the double nearest the single.
QJsonValue NumberOf(const QString& text) {
  if (const auto n = ParseNumber(text)) return *n;
  return text;
}

QJsonValue JsonOf(Setting s, std::int32_t value, NumberTyping typing) {
  const SettingInfo& i = Info(s);
  if (i.list == Field::None) return NumberOf(ValueText(s, value));
  const QString text = ValueText(s, value);
  // The rate and the stop bits are numbers; "不支持" stays a text.
  if (typing == NumberTyping::Numbers && (s == Setting::Baud || s == Setting::StopBits)) return NumberOf(text);
  return text;
}

QString RangeMessage(const Key& key) {
  const SettingInfo& i = Info(key.setting);
  const auto text = [&](std::int64_t v) { return QString::number(double(v) / i.scale, 'g', 12); };
  return KeyName(key) + QStringLiteral(": ") + NumberRangeText(CatalogueText(i.group), text(i.min), text(i.max));
}

// One value of the file into `c`; an error text, or empty.
QString ReadValue(ModuleConfig& c, const Key& key, const QJsonValue& v) {
  const SettingInfo& i = Info(key.setting);
  if (v.isNull()) return {};
  if (key.setting == Setting::Id) {
    // A bus file's element is written only to the module of this ID: one
    // that does not parse must not skip that check.
    const std::optional<int> id = HardwareIdOf(v);
    if (!id) return QStringLiteral("id: a hardware ID is 0 to 65535 (0x0000 to 0xFFFF), not %1").arg(JsonText(v));
    c.Set(key.setting, key.channel, *id);
    return {};
  }
  if (!i.writable) {
    // What the module showed: kept where it is a number, for the bus file's keys.
    if (key.setting == Setting::ModuleTemperature && v.toString() == ErrorValueText()) {
      c.Set(key.setting, key.channel, kErrorTenths);
    } else if (v.isDouble() || v.isString()) {
      if (const auto n = WholeFromText(JsonText(v), i.scale, i.min, i.max))
        c.Set(key.setting, key.channel, static_cast<std::int32_t>(*n));
    }
    return {};
  }
  if (!v.isDouble() && !v.isString()) return KeyName(key) + QStringLiteral(": a number or a text");
  if (i.list != Field::None) {
    int index = ListIndexOf(i.list, v);
    // A code beyond the list is what dump writes for a module that holds one
    // ("range": "12"): taken as it is, for Validate to judge (kept where the
    // module holds it). A code within the list is never taken by its number.
    if (index < 0)
      if (const auto code = WholeFromText(JsonText(v), 1, ListSize(i.list), 0xFFFF)) index = static_cast<int>(*code);
    if (index < 0) return ListProblem(key, JsonText(v));
    c.Set(key.setting, key.channel, index);
    return {};
  }
  // Whole register values within 32 bits; Validate says what the module takes.
  const auto n = WholeFromText(JsonText(v), i.scale, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  if (!n) return RangeMessage(key);
  c.Set(key.setting, key.channel, static_cast<std::int32_t>(*n));
  return {};
}

}  // namespace

QString JsonText(const QJsonValue& v) {
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

int NumericEntryOf(Field list, double value) {
  const int size = ListSize(list);
  for (int i = 0; i < size; ++i)
    if (const auto e = ParseNumber(QString::fromUtf8(ListItems(list)[static_cast<std::size_t>(i)])); e && *e == value)
      return i;
  return -1;
}

int ListIndexOf(Field list, const QJsonValue& value, ListNumbers numbers) {
  const int size = ListSize(list);
  const QString v = JsonText(value).trimmed();
  if (value.isString())
    if (const int i = ListIndexOfText(list, v); i >= 0) return i;
  // "1" for "1.0": a number names the entry of the same value before an index,
  // so that a stop-bit count is never taken for the index of "1.5".
  if (const auto n = ParseNumber(v)) {
    if (const int i = NumericEntryOf(list, *n); i >= 0) return i;
    if (NumericList(list) && numbers == ListNumbers::ValuesOnly) return -1;
    if (const auto whole = WholeFromText(v, 1, 0, size - 1); whole && double(*whole) == *n)
      return static_cast<int>(*whole);
  }
  return -1;
}

std::optional<int> HardwareIdOf(const QJsonValue& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (d >= 0 && d <= 0xFFFF && d == double(int(d))) return int(d);
    return std::nullopt;
  }
  if (!value.isString()) return std::nullopt;
  const QString t = value.toString().trimmed();
  bool ok = false;
  const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  const uint n = hex ? t.mid(2).toUInt(&ok, 16) : t.toUInt(&ok, 10);
  // Digits only: toUInt takes a sign, which no ID has.
  if (!ok || n > 0xFFFF || t.contains(QLatin1Char('+')) || t.contains(QLatin1Char('-'))) return std::nullopt;
  return int(n);
}

QJsonObject ToJson(const ModuleConfig& c, const WriteOptions& options) {
  QJsonObject root;
  for (int ch = -1; ch < 2; ++ch) {
    QJsonObject section;
    for (const SettingInfo& i : Settings()) {
      if (i.perChannel != (ch >= 0)) continue;
      if (const auto v = c.Get(i.setting, ch))
        section.insert(QLatin1String(i.name), JsonOf(i.setting, *v, options.typing));
      else if (options.allItems)
        section.insert(QLatin1String(i.name), QJsonValue(QJsonValue::Null));
    }
    if (options.allItems || !section.isEmpty()) root.insert(SectionName(ch), section);
  }
  return root;
}

QByteArray ToJsonText(const ModuleConfig& c, const WriteOptions& options) {
  return QJsonDocument(ToJson(c, options)).toJson(QJsonDocument::Indented);
}

ReadResult FromJson(const QJsonObject& root, const ReadOptions& options) {
  ReadResult r;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString section = it.key();
    const int channel = section == SectionName(0) ? 0 : section == SectionName(1) ? 1 : -1;
    if (channel < 0 && section != kModule) {
      if (options.otherSections.contains(section)) continue;
      r.error = QStringLiteral("unknown section %1 (module, CH1, CH2)").arg(section);
      return r;
    }
    if (!it.value().isObject()) {
      r.error = QStringLiteral("%1 is not an object").arg(section);
      return r;
    }
    const QJsonObject values = it.value().toObject();
    for (auto v = values.begin(); v != values.end(); ++v) {
      const SettingInfo* info = FindSetting(v.key());
      if (!info || info->perChannel != (channel >= 0)) {
        r.error = QStringLiteral("%1 holds no item %2").arg(section, v.key());
        return r;
      }
      if (QString e = ReadValue(r.config, {info->setting, channel}, v.value()); !e.isEmpty()) {
        r.error = e;
        return r;
      }
    }
  }
  return r;
}

QJsonArray ToBusJson(const std::vector<BusEntry>& modules, const WriteOptions& options) {
  std::vector<BusEntry> sorted = modules;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const BusEntry& a, const BusEntry& b) { return a.station < b.station; });
  QJsonArray out;
  for (BusEntry e : sorted) {
    e.config.Set(Setting::Address, e.station);
    if (e.id >= 0) e.config.Set(Setting::Id, e.id);
    out.append(ToJson(e.config, options));
  }
  return out;
}

BusReadResult FromBusJson(const QJsonValue& root, const ReadOptions& options) {
  BusReadResult r;
  if (root.isObject()) {
    ReadResult one = FromJson(root.toObject(), options);
    if (!one.Ok()) {
      r.error = one.error;
      return r;
    }
    r.modules.push_back(
        {one.config.Get(Setting::Address).value_or(0), one.config.Get(Setting::Id).value_or(-1), one.config});
    return r;
  }
  if (!root.isArray()) {
    r.error = QStringLiteral("not a configuration: neither a dump object (module, CH1, CH2) nor an array of them");
    return r;
  }
  std::map<int, int> seen;  // station -> element
  const QJsonArray array = root.toArray();
  for (int k = 0; k < array.size(); ++k) {
    if (!array[k].isObject()) {
      r.error = QStringLiteral("element %1 is not an object").arg(k + 1);
      return r;
    }
    const QJsonObject element = array[k].toObject();
    if (element.contains(QLatin1String("error")) && !element.contains(QLatin1String("module")) &&
        element.value(QLatin1String("station")).isDouble()) {
      r.unread.push_back(element.value(QLatin1String("station")).toInt());
      continue;
    }
    ReadResult one = FromJson(element, options);
    if (!one.Ok()) {
      r.error = QStringLiteral("element %1: %2").arg(k + 1).arg(one.error);
      return r;
    }
    const std::optional<std::int32_t> station = one.config.Get(Setting::Address);
    if (!station) {
      r.error = QStringLiteral("element %1 names no station (module address)").arg(k + 1);
      return r;
    }
    // The station a write goes to: 300 is not station 44, 0 is no broadcast.
    if (!modbus::IsStation(*station)) {
      r.error = QStringLiteral("element %1: %2").arg(k + 1).arg(ValueProblem({Setting::Address, -1}, *station));
      return r;
    }
    if (const auto [it, fresh] = seen.emplace(*station, k + 1); !fresh) {
      r.error = QStringLiteral("elements %1 and %2 are both station %3").arg(it->second).arg(k + 1).arg(*station);
      return r;
    }
    r.modules.push_back({*station, one.config.Get(Setting::Id).value_or(-1), one.config});
  }
  return r;
}

BusReadResult ReadConfigurationText(const QByteArray& text, const ReadOptions& options) {
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &e);
  if (e.error != QJsonParseError::NoError) {
    BusReadResult r;
    r.error = QStringLiteral("not a configuration file: %1 at offset %2").arg(e.errorString()).arg(e.offset);
    return r;
  }
  return FromBusJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), options);
}

}  // namespace config
