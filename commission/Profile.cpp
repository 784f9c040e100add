/*
 * Turns the JSON text of a commissioning profile into a Profile, or into one error text that names
 * the item at fault. ReadProfile drives it: it parses the text, lets config::FromJson read the
 * module settings, validates them and then hands the commissioning sections to small readers. The
 * section readers fill the Profile in place and return an error text, where an empty one means
 * success, so reading stops at the first fault. AddressPlan::At later turns the plan that was read
 * into station numbers, one index at a time.
 */
#include "commission/Profile.h"

#include "config/ConfigJson.h"
#include "device/Numbers.h"
#include "modbus/Protocol.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <utility>
#include <algorithm>
#include <cmath>

namespace commission {

namespace {

// The fastest rate of the module's list is far below this: a bound for the
// number before it is looked up.
constexpr int kHighestRate = 10'000'000;

using config::Setting;

// ReadProfile uses these names twice: in the list of other sections it gives to config::FromJson,
// and where it reads the section itself. A new section has to be entered in both places.
const QString kAddresses = QStringLiteral("addresses");
const QString kSearch = QStringLiteral("search");
const QString kChecks = QStringLiteral("checks");
const QString kBatch = QStringLiteral("batch");
const QString kCalibrate = QStringLiteral("calibrate");
const QString kOperator = QStringLiteral("operator");
const QString kCustomer = QStringLiteral("customer");
const QString kOrder = QStringLiteral("order");
const QString kReference = QStringLiteral("reference");

// A whole number of the file within [lo, hi], checked before it becomes an
// int: a cast of 1e300 or of a NaN is undefined.
std::optional<int> WholeIn(const QJsonValue& v, int lo, int hi) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // The floor test refuses fractions: 9600.5 floors to 9600 and differs, while 9600.0 passes.
  if (!std::isfinite(d) || d < lo || d > hi || d != std::floor(d)) return std::nullopt;
  return static_cast<int>(d);
}

// Writes to out only on success, so a caller's default survives a refused value.
bool Station(const QJsonValue& v, int* out) {
  const std::optional<int> n = WholeIn(v, modbus::kFirstStation, modbus::kLastStation);
  if (!n) return false;
  *out = *n;
  return true;
}

// Fills the plan from either form. Only the list needs a search for duplicates: with a step of at
// least 1 the other form cannot come to a station twice.
QString ReadAddresses(const QJsonValue& v, AddressPlan& plan) {
  const QString bad = QStringLiteral("addresses: a list of stations 1..247, or {\"first\": N, \"step\": N}");
  if (v.isArray()) {
    for (const QJsonValue& e : v.toArray()) {
      int s = 0;
      if (!Station(e, &s)) return bad;
      // Two modules given one station could never be told apart on the line.
      if (std::find(plan.list.begin(), plan.list.end(), s) != plan.list.end())
        return QStringLiteral("addresses: station %1 is in the list twice").arg(s);
      plan.list.push_back(s);
    }
    // At() takes an empty list to mean first and step, so an empty array let through here would
    // number the modules 1, 2, 3... from the defaults.
    return plan.list.empty() ? bad : QString();
  }
  if (!v.isObject()) return bad;
  const QJsonObject o = v.toObject();
  // An unknown key is refused, or a misspelled "step" would quietly leave the step at 1.
  for (const QString& k : o.keys())
    if (k != QLatin1String("first") && k != QLatin1String("step")) return bad;
  // "first" is required in this form: a missing key gives an undefined value, which is no number,
  // so Station fails on it.
  if (!Station(o.value(QStringLiteral("first")), &plan.first)) return bad;
  if (o.contains(QStringLiteral("step"))) {
    // With stations up to 247 the largest step is 246, which still reaches a second address from
    // station 1: 1 + 246 = 247. A step of 0 or less is refused, since At() counts on addresses
    // that rise.
    const std::optional<int> step = WholeIn(o.value(QStringLiteral("step")), 1, modbus::kLastStation - 1);
    if (!step) return bad;
    plan.step = *step;
  }
  return {};
}

// Each key present replaces one default of Search, and keys left out keep theirs. Values go in as
// they are read, so after an error the search may be half changed.
QString ReadSearch(const QJsonValue& v, Search& search) {
  if (!v.isObject()) return QStringLiteral("search: an object (station, rates, parity, stop-bits)");
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString k = it.key();
    if (k == QLatin1String("station")) {
      // toString() of a number is an empty text, so numbers go on to Station. The 0 that means any
      // module is set only here, by the word.
      if (it.value().toString() == QLatin1String("any")) {
        search.station = 0;
      } else if (!Station(it.value(), &search.station)) {
        return QStringLiteral("search station: 1..247 or \"any\"");
      }
    } else if (k == QLatin1String("rates")) {
      // The rates given replace the default 9600 and are not added to it.
      search.rates.clear();
      // A single value is wrapped into a list, so 9600 and [9600] read the same.
      const QJsonArray rates = it.value().isArray() ? it.value().toArray() : QJsonArray{it.value()};
      for (const QJsonValue& r : rates) {
        // A rate, never a list index: 5 is no rate.
        const std::optional<double> rate = r.isDouble() ? std::optional<double>(r.toDouble()) : ParseNumber(r.toString());
        // A number out of a text has not been checked yet, so both kinds pass through WholeIn.
        // What is no whole number in the range becomes code -1 and is left to UsableBaudCode to
        // refuse.
        const std::optional<int> whole = rate ? WholeIn(QJsonValue(*rate), 1, kHighestRate) : std::nullopt;
        const int code = whole ? config::CodeOfBaud(*whole) : -1;
        if (!config::UsableBaudCode(code))
          return QStringLiteral("search rates: \"%1\" is no rate of the module").arg(r.toVariant().toString());
        search.rates.push_back(config::BaudOfCode(code));
      }
      if (search.rates.empty()) return QStringLiteral("search rates: at least one");
    } else if (k == QLatin1String("parity")) {
      // ListIndexOf takes the raw JSON value, and a negative index means that the list has no such
      // item.
      const int p = config::ListIndexOf(Field::usart_PS, it.value());
      if (p < 0) return QStringLiteral("search parity: NONE, ODD or EVEN");
      search.parity = config::ParityOfCode(p);
    } else if (k == QLatin1String("stop-bits")) {
      const int s = config::ListIndexOf(Field::usart_stop, it.value());
      // Only indexes 0 and 2 of the module's list are accepted. Any other index, and a value not
      // found, ends in the same message.
      if (s != 0 && s != 2) return QStringLiteral("search stop-bits: 1 or 2");
      search.stopBits = config::StopBitsOfCode(s);
    } else {
      return QStringLiteral("search holds no item %1").arg(k);
    }
  }
  return {};
}

// The check is built in a local copy and handed over at the end, so a refused one leaves the
// channel without a check.
QString ReadCheck(const QString& channel, const QJsonValue& v, std::optional<Check>& check) {
  if (!v.isObject()) return QStringLiteral("checks %1: an object").arg(channel);
  const QJsonObject o = v.toObject();
  Check c;
  int references = 0;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString k = it.key();
    if (k == QLatin1String("temperature") || k == QLatin1String("resistance")) {
      c.quantity = k == QLatin1String("temperature") ? Quantity::Temperature : Quantity::Resistance;
      const auto [lo, hi] = ReferenceRange(c.quantity);
      const double d = it.value().toDouble();
      // The type test matters although the range is tested too: a text reads as 0, which can be a
      // valid temperature.
      if (!it.value().isDouble() || !std::isfinite(d) || d < lo || d > hi)
        return QStringLiteral("checks %1 %2: a number from %3 to %4")
            .arg(channel, k, QString::number(lo, 'g', 12), QString::number(hi, 'g', 12));
      c.reference = d;
      ++references;
    } else if (k != QLatin1String("tolerance")) {
      return QStringLiteral("checks %1 holds no item %2 (temperature or resistance, tolerance)").arg(channel, k);
    }
  }
  // The count is 0 when no reference is given and 2 when both temperature and resistance are.
  // Either way it would be unclear what to compare the reading with.
  if (references != 1) return QStringLiteral("checks %1: one reference, temperature or resistance").arg(channel);
  if (!o.contains(QStringLiteral("tolerance"))) return QStringLiteral("checks %1: no tolerance").arg(channel);
  // The tolerance is read after the loop because its meaning depends on the quantity, and the keys
  // may come in an order that puts it before the reference.
  const auto t = ParseTolerance(o.value(QStringLiteral("tolerance")), c.quantity);
  if (!t)
    return QStringLiteral(
               "checks %1 tolerance: a number, \"±0.3 °C\", \"0.1 %\", or a class (AA, A, B) of a "
               "temperature; at most %2 %3 or %4 %")
        .arg(channel, QString::number(MaxTolerance(c.quantity), 'g', 12), UnitText(c.quantity),
             QString::number(kMaxPercentTolerance, 'g', 12));
  c.tolerance = *t;
  check = c;
  return {};
}

// The reference is required and the tolerance is optional: left out, it stays at the default of
// CalibrationTarget. The target is handed over only once everything in it has been accepted.
QString ReadCalibration(const QString& channel, const QJsonValue& v, std::optional<CalibrationTarget>& out) {
  const QString bad =
      QStringLiteral("calibrate %1: {\"reference-ohm\": a resistance above 0, \"tolerance\": \"0.05 ohm\"}")
          .arg(channel);
  if (!v.isObject()) return bad;
  const QJsonObject o = v.toObject();
  for (const QString& k : o.keys())
    if (k != QLatin1String("reference-ohm") && k != QLatin1String("tolerance")) return bad;
  const QJsonValue ref = o.value(QStringLiteral("reference-ohm"));
  // Written as not above 0, the test would also refuse a NaN. The upper bound is 1e6 ohm.
  if (!ref.isDouble() || !(ref.toDouble() > 0) || ref.toDouble() > 1e6) return bad;
  CalibrationTarget t;
  // ReadProfile has already refused any name but CH1 and CH2, so whatever is not CH2 here is CH1.
  t.channel = channel == QLatin1String("CH2") ? 1 : 0;
  t.referenceOhm = ref.toDouble();
  if (o.contains(QStringLiteral("tolerance"))) {
    // An ohm value: a share of the reference says nothing about the leads.
    const auto tol = ParseTolerance(o.value(QStringLiteral("tolerance")), Quantity::Resistance);
    // A percentage or a class is refused by its kind, and an absolute tolerance of 0 by its value.
    if (!tol || tol->kind != ToleranceKind::Absolute || !(tol->value > 0)) return bad;
    t.toleranceOhm = tol->value;
  }
  out = t;
  return {};
}

// A missing key is no error and leaves the field empty. A key that is there must hold a text, so a
// customer number has to stand in quotes.
QString ReadText(const QJsonObject& root, const QString& key, QString& out) {
  if (!root.contains(key)) return {};
  if (!root.value(key).isString()) return QStringLiteral("%1: a text").arg(key);
  out = root.value(key).toString();
  return {};
}

}  // namespace

// With first 11 and step 1, At(0) is 11 and At(236) is 247, while At(237) would be 248 and gives
// nullopt. With the list [11, 12, 20], At(2) is 20 and At(3) is nullopt. As the step is at least 1
// in a profile that was read, every later index is past the end too.
std::optional<int> AddressPlan::At(int n) const {
  if (n < 0) return std::nullopt;
  if (!list.empty()) {
    if (n >= static_cast<int>(list.size())) return std::nullopt;
    return list[static_cast<std::size_t>(n)];
  }
  // Multiplied as long long, because a large n times the step could overflow an int.
  const long long a = first + static_cast<long long>(step) * n;
  if (a > modbus::kLastStation) return std::nullopt;
  return static_cast<int>(a);
}

// The order matters: the module settings are read, stripped and validated before any commissioning
// section. After an error the profile may be partly filled, so use it only when Ok() holds.
ProfileRead ReadProfile(const QByteArray& text) {
  ProfileRead r;
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &e);
  if (e.error != QJsonParseError::NoError) {
    r.error = QStringLiteral("not a profile: %1 at offset %2").arg(e.errorString()).arg(e.offset);
    return r;
  }
  if (!doc.isObject()) {
    r.error = QStringLiteral("not a profile: the JSON is not an object");
    return r;
  }
  const QJsonObject root = doc.object();
  config::ReadOptions options;
  options.otherSections = {kAddresses, kSearch, kChecks, kBatch, kCalibrate, kOperator, kCustomer, kOrder, kReference};
  config::ReadResult c = config::FromJson(root, options);
  if (!c.Ok()) {
    r.error = c.error;
    return r;
  }
  // The plan gives the address; the rest of the module section is what a dump showed.
  for (const Setting s : {Setting::Address, Setting::Id, Setting::ModuleTemperature}) c.config.Clear(s);
  // Validation comes after the clearing, so it judges only the settings that are left. The first
  // problem alone is reported.
  if (const auto problems = config::Validate(c.config); !problems.empty()) {
    r.error = problems.front().message;
    return r;
  }
  r.profile.configuration = c.config;

  // Of the commissioning sections this is the only one a profile must have.
  if (!root.contains(kAddresses)) {
    r.error = QStringLiteral("addresses: the profile names none");
    return r;
  }
  if (QString err = ReadAddresses(root.value(kAddresses), r.profile.addresses); !err.isEmpty()) {
    r.error = err;
    return r;
  }
  if (root.contains(kSearch))
    if (QString err = ReadSearch(root.value(kSearch), r.profile.search); !err.isEmpty()) {
      r.error = err;
      return r;
    }
  if (root.contains(kChecks)) {
    const QJsonValue checks = root.value(kChecks);
    if (!checks.isObject()) {
      r.error = QStringLiteral("checks: an object with CH1 and CH2");
      return r;
    }
    const QJsonObject o = checks.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      // Channel names are matched exactly, so "ch1" is refused. An empty object passes and leaves
      // both channels without a check.
      const int ch = it.key() == QLatin1String("CH1") ? 0 : it.key() == QLatin1String("CH2") ? 1 : -1;
      if (ch < 0) {
        r.error = QStringLiteral("checks holds no channel %1 (CH1, CH2)").arg(it.key());
        return r;
      }
      if (QString err = ReadCheck(it.key(), it.value(), r.profile.checks[static_cast<std::size_t>(ch)]);
          !err.isEmpty()) {
        r.error = err;
        return r;
      }
    }
  }
  if (root.contains(kBatch)) {
    if (!root.value(kBatch).isString()) {
      r.error = QStringLiteral("batch: a text");
      return r;
    }
    r.profile.batch = root.value(kBatch).toString();
  }
  if (root.contains(kCalibrate)) {
    const QJsonValue cal = root.value(kCalibrate);
    if (!cal.isObject()) {
      r.error = QStringLiteral("calibrate: an object with CH1 and CH2");
      return r;
    }
    const QJsonObject o = cal.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      // Calibration and checks are read independently, so a channel may have either one without
      // the other.
      const int ch = it.key() == QLatin1String("CH1") ? 0 : it.key() == QLatin1String("CH2") ? 1 : -1;
      if (ch < 0) {
        r.error = QStringLiteral("calibrate holds no channel %1 (CH1, CH2)").arg(it.key());
        return r;
      }
      if (QString err = ReadCalibration(it.key(), it.value(), r.profile.calibrate[static_cast<std::size_t>(ch)]);
          !err.isEmpty()) {
        r.error = err;
        return r;
      }
    }
  }
  // Pairs each key with the field it fills. The pointers lead into r.profile, so ReadText writes
  // straight to the result.
  for (const auto& [key, field] : {std::pair{kOperator, &r.profile.operatorName},
                                   std::pair{kCustomer, &r.profile.customer}, std::pair{kOrder, &r.profile.order}})
    if (QString err = ReadText(root, key, *field); !err.isEmpty()) {
      r.error = err;
      return r;
    }
  if (root.contains(kReference)) {
    const QString bad = QStringLiteral("reference: {\"instrument\": a text, \"calibrated\": a date yyyy-mm-dd}");
    const QJsonValue ref = root.value(kReference);
    if (!ref.isObject()) {
      r.error = bad;
      return r;
    }
    const QJsonObject o = ref.toObject();
    // Both keys may be left out, but a key that is there must be one of the two and hold a text.
    for (const QString& k : o.keys())
      if ((k != QLatin1String("instrument") && k != QLatin1String("calibrated")) || !o.value(k).isString()) {
        r.error = bad;
        return r;
      }
    r.profile.instrument = o.value(QStringLiteral("instrument")).toString();
    r.profile.instrumentCalibrated = o.value(QStringLiteral("calibrated")).toString();
    // The date is parsed only to test it, so a 30 February is refused. The profile keeps the text
    // as it was given, and an empty one counts as no date.
    if (!r.profile.instrumentCalibrated.isEmpty() &&
        !QDate::fromString(r.profile.instrumentCalibrated, Qt::ISODate).isValid()) {
      r.error = bad;
      return r;
    }
  }
  return r;
}

}  // namespace commission
