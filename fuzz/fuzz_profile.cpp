// A commissioning profile from any bytes, and a profile built around a
// fuzzed address plan, check reference and tolerance text. What is read must
// hold only what a run can use: stations 1..247 each once, finite references
// within their bounds, tolerances within theirs that let the reference
// itself pass; and the tolerance's text reads back as the same tolerance.

#include "commission/Profile.h"
#include "commission/Tolerance.h"
#include "fuzz/FuzzCheck.h"
#include "modbus/Protocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <set>

namespace {

using namespace commission;

void CheckTolerance(const Tolerance& t, Quantity q) {
  FUZZ_CHECK(std::isfinite(t.value) && t.value >= 0);
  if (t.kind == ToleranceKind::Percent) FUZZ_CHECK(t.value <= kMaxPercentTolerance);
  if (t.kind == ToleranceKind::Absolute) FUZZ_CHECK(t.value <= MaxTolerance(q));
  if (t.kind != ToleranceKind::Absolute && t.kind != ToleranceKind::Percent) FUZZ_CHECK(q == Quantity::Temperature);
  const auto again = ParseTolerance(QJsonValue(ToleranceText(t, q)), q);
  FUZZ_CHECK(again.has_value() && again->kind == t.kind);
  FUZZ_CHECK(std::fabs(again->value - t.value) <= 1e-9 * std::max(1.0, t.value));
}

void CheckProfile(const ProfileRead& r) {
  if (!r.Ok()) {
    FUZZ_CHECK(!r.error.isEmpty());
    return;
  }
  const Profile& p = r.profile;
  std::set<int> seen;
  for (int n = 0; n < 300; ++n) {
    const std::optional<int> a = p.addresses.At(n);
    if (!a) break;
    FUZZ_CHECK(modbus::IsStation(*a));
    FUZZ_CHECK(seen.insert(*a).second);
  }
  FUZZ_CHECK(!seen.empty());
  FUZZ_CHECK(p.search.station == 0 || modbus::IsStation(p.search.station));
  FUZZ_CHECK(!p.search.rates.empty());
  for (const std::int32_t rate : p.search.rates) FUZZ_CHECK(rate >= 1200 && rate <= 115200 && rate != 43000);
  for (const std::optional<Check>& c : p.checks) {
    if (!c) continue;
    const auto [lo, hi] = ReferenceRange(c->quantity);
    FUZZ_CHECK(std::isfinite(c->reference) && c->reference >= lo && c->reference <= hi);
    CheckTolerance(c->tolerance, c->quantity);
    const double allowed = AllowedDeviation(*c);
    FUZZ_CHECK(std::isfinite(allowed) && allowed >= 0);
    FUZZ_CHECK(Passes(*c, c->reference));
    FUZZ_CHECK(!Passes(*c, c->reference + 2 * allowed + 1));
  }
}

// The JSON text of `s` as a string.
QByteArray Quoted(const QByteArray& s) {
  return QJsonDocument::fromVariant(QVariantList{QString::fromUtf8(s)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The bytes as a whole profile.
  CheckProfile(ReadProfile(bytes));

  // The bytes as "plan \n reference \n tolerance", each put where it belongs;
  // the plan and the reference as JSON as they stand, the tolerance as a text.
  const QList<QByteArray> parts = bytes.split('\n');
  if (parts.size() < 3) return 0;
  const bool resistance = !parts[1].isEmpty() && (static_cast<std::uint8_t>(parts[1][0]) & 1);
  const Quantity q = resistance ? Quantity::Resistance : Quantity::Temperature;
  const QByteArray reference = resistance ? parts[1].mid(1) : parts[1];
  const QByteArray tolerance = parts[2];
  const QByteArray profile = "{\"addresses\": " + parts[0] + ", \"checks\": {\"" +
                             (resistance ? QByteArray("CH2\": {\"resistance\": ") : QByteArray("CH1\": {\"temperature\": ")) +
                             reference + ", \"tolerance\": " + Quoted(tolerance) + "}}}";
  CheckProfile(ReadProfile(profile));
  if (const auto t = ParseTolerance(QJsonValue(QString::fromUtf8(tolerance)), q)) CheckTolerance(*t, q);
  return 0;
}
