#pragma once

// The checks of a commissioning profile: a reference temperature or
// resistance, and how far a reading may lie from it.

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace commission {

enum class ToleranceKind : std::uint8_t {
  Absolute,  // in the reference's unit: +-0.3 °C, +-5 ohm
  Percent,   // of the reference: an NTC's resistance
  ClassAA,   // platinum sensors, IEC 60751: +-(0.1 + 0.0017 |t|) °C
  ClassA,    // +-(0.15 + 0.002 |t|) °C
  ClassB,    // +-(0.3 + 0.005 |t|) °C
};

struct Tolerance {
  ToleranceKind kind = ToleranceKind::Absolute;
  double value = 0;  // Absolute and Percent
  bool operator==(const Tolerance&) const = default;
};

enum class Quantity : std::uint8_t { Temperature, Resistance };

struct Check {
  Quantity quantity = Quantity::Temperature;
  double reference = 0;  // °C or ohm
  Tolerance tolerance;
};

// The widest tolerances a check takes: beyond these a check passes any
// reading the module can give, which is no check.
inline constexpr double kMaxTemperatureTolerance = 100.0;  // °C
inline constexpr double kMaxResistanceTolerance = 1e6;     // ohm
inline constexpr double kMaxPercentTolerance = 100.0;      // of the reference
// The absolute bound of the check's quantity.
double MaxTolerance(Quantity q);

// The references a check takes: from absolute zero to far above any sensor
// the module reads, and a resistance from 0 to 10 Mohm.
struct ReferenceBounds {
  double lo, hi;
};
ReferenceBounds ReferenceRange(Quantity q);

// IEC 60751's limit of a class at the temperature t (°C); 0 for the other kinds.
double ClassLimit(ToleranceKind kind, double t);

// The largest deviation the check allows from its reference, in its unit.
double AllowedDeviation(const Check& check);

bool Passes(const Check& check, double reading);

// A tolerance as a profile gives it: a number (its unit's), or a text "±0.3 °C",
// "0.3", "+-0.1 %", "1%", "AA", "class A", "B". nullopt for anything else,
// a negative value, one above the bounds above, or a class for a resistance.
std::optional<Tolerance> ParseTolerance(const QJsonValue& value, Quantity quantity);

// "°C" or "Ω".
QString UnitText(Quantity q);
// The tolerance as given: "±0.3 °C", "±0.1 %", "class A".
QString ToleranceText(const Tolerance& t, Quantity q);

}  // namespace commission
