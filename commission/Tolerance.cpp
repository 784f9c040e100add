/*
 * Reads a profile's tolerance from JSON, works out the deviation it allows at a check's reference,
 * and judges readings against that. ParseTolerance yields a kind and a value, bounded through
 * MaxTolerance. Passes then asks AllowedDeviation, which turns a percentage or a class into
 * degrees or ohms, the class by way of ClassLimit. ToleranceText goes the other way, from a
 * tolerance to its display text.
 */
#include "commission/Tolerance.h"

#include "device/Numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace commission {

double MaxTolerance(Quantity q) {
  return q == Quantity::Temperature ? kMaxTemperatureTolerance : kMaxResistanceTolerance;
}

ReferenceBounds ReferenceRange(Quantity q) {
  return q == Quantity::Temperature ? ReferenceBounds{-273.15, 2000.0} : ReferenceBounds{0.0, 1e7};
}

double ClassLimit(ToleranceKind kind, double t) {
  // The limits are symmetric about 0 °C: at -100, class B gives 0.3 + 0.005 * 100 = 0.8.
  const double a = std::fabs(t);
  switch (kind) {
    case ToleranceKind::ClassAA:
      return 0.1 + 0.0017 * a;
    case ToleranceKind::ClassA:
      return 0.15 + 0.002 * a;
    case ToleranceKind::ClassB:
      return 0.3 + 0.005 * a;
    case ToleranceKind::Absolute:
    case ToleranceKind::Percent:
      break;
  }
  return 0;
}

double AllowedDeviation(const Check& check) {
  switch (check.tolerance.kind) {
    case ToleranceKind::Absolute:
      return check.tolerance.value;
    case ToleranceKind::Percent:
      // The magnitude keeps the limit positive below zero: 1 % of -40 allows 0.4. A reference of 0
      // allows no deviation at all.
      return std::fabs(check.reference) * check.tolerance.value / 100.0;
    default:
      return ClassLimit(check.tolerance.kind, check.reference);
  }
}

// The limit itself passes; a NaN or infinite reading fails under any tolerance.
bool Passes(const Check& check, double reading) {
  // A hair of slack, so that 25.20 against 25.00 +- 0.20 is not failed by the
  // binary form of the decimals.
  return std::isfinite(reading) && std::fabs(reading - check.reference) <= AllowedDeviation(check) + 1e-9;
}

std::optional<Tolerance> ParseTolerance(const QJsonValue& value, Quantity quantity) {
  const auto within = [quantity](ToleranceKind kind, double v) -> std::optional<Tolerance> {
    const double max = kind == ToleranceKind::Percent ? kMaxPercentTolerance : MaxTolerance(quantity);
    // NaN compares false with both bounds, so it needs the isfinite test. Zero is accepted and
    // asks for an exact match.
    if (!std::isfinite(v) || v < 0 || v > max) return std::nullopt;
    return Tolerance{kind, v};
  };
  if (value.isDouble()) return within(ToleranceKind::Absolute, value.toDouble());
  if (!value.isString()) return std::nullopt;
  QString t = value.toString().trimmed();
  static const QRegularExpression kClass(QStringLiteral("^(?:class\\s*)?(AA|A|B)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  if (const auto m = kClass.match(t); m.hasMatch()) {
    if (quantity != Quantity::Temperature) return std::nullopt;
    const QString c = m.captured(1).toUpper();
    // The value stays 0 because a class takes its limit from the reference alone.
    return Tolerance{c == QLatin1String("AA")  ? ToleranceKind::ClassAA
                     : c == QLatin1String("A") ? ToleranceKind::ClassA
                                               : ToleranceKind::ClassB,
                     0};
  }
  // One sign at most is taken off, so "±-0.3" still carries its minus and cannot pass as 0.3.
  for (const QString& sign : {QStringLiteral("±"), QStringLiteral("+-"), QStringLiteral("+/-")})
    if (t.startsWith(sign)) {
      t = t.mid(sign.size()).trimmed();
      break;
    }
  ToleranceKind kind = ToleranceKind::Absolute;
  if (t.endsWith(QLatin1Char('%'))) {
    kind = ToleranceKind::Percent;
    t.chop(1);
  } else {
    // Longer units come first: were "C" tried before "°C", "0.3 °C" would keep a stray degree sign
    // in front of ParseNumber. Only the units of the check's own quantity are removed.
    const QStringList units = quantity == Quantity::Temperature
                                  ? QStringList{QStringLiteral("°C"), QStringLiteral("℃"), QStringLiteral("C")}
                                  : QStringList{QStringLiteral("Ω"), QStringLiteral("ohm")};
    for (const QString& unit : units)
      if (t.endsWith(unit, Qt::CaseInsensitive)) {
        t.chop(unit.size());
        break;
      }
  }
  const std::optional<double> n = ParseNumber(t.trimmed());
  if (!n) return std::nullopt;
  return within(kind, *n);
}

QString UnitText(Quantity q) { return q == Quantity::Temperature ? QStringLiteral("°C") : QStringLiteral("Ω"); }

QString ToleranceText(const Tolerance& t, Quantity q) {
  switch (t.kind) {
    case ToleranceKind::Absolute:
      // Twelve significant digits hide the binary tail of a decimal, so 0.3 shows as 0.3.
      return QStringLiteral("±%1 %2").arg(QString::number(t.value, 'g', 12), UnitText(q));
    case ToleranceKind::Percent:
      return QStringLiteral("±%1 %").arg(QString::number(t.value, 'g', 12));
    case ToleranceKind::ClassAA:
      return QStringLiteral("class AA");
    case ToleranceKind::ClassA:
      return QStringLiteral("class A");
    case ToleranceKind::ClassB:
      return QStringLiteral("class B");
  }
  return {};
}

}  // namespace commission
