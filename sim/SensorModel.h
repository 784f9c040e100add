#pragma once

// Resistance of the module's sensors against temperature, and back.

#include "sim/Registers.h"

#include <optional>

namespace sim {

// Callendar-Van Dusen coefficients of platinum sensors (IEC 60751).
inline constexpr double kCvdA = 3.9083e-3;
inline constexpr double kCvdB = -5.775e-7;
inline constexpr double kCvdC = -4.183e-12;  // below 0 degrees only
inline constexpr double kPtMinC = -200.0;
inline constexpr double kPtMaxC = 850.0;

// Range over which an NTC's B-value curve is trusted; typical probe data sheets.
inline constexpr double kNtcMinC = -55.0;
inline constexpr double kNtcMaxC = 150.0;
inline constexpr double kNtcReferenceK = 298.15;  // K value is the resistance at 25 degrees
inline constexpr double kKelvinOffset = 273.15;

// Platinum sensor with r0 ohms at 0 degrees.
double PtResistance(double r0, double celsius);
// Inverse of PtResistance; nothing outside -200..850 degrees.
std::optional<double> PtTemperature(double r0, double ohms);

// NTC thermistor: R = K * exp(B * (1/T - 1/298.15)), T in kelvin.
double NtcResistance(double b, double k, double celsius);
// Inverse of NtcResistance; nothing for a resistance <= 0 or outside -55..150 degrees.
std::optional<double> NtcTemperature(double b, double k, double ohms);

// The sensor's resistance at a temperature, with the module's B and K for an NTC.
double SensorResistance(SensorType type, double b, double k, double celsius);
std::optional<double> SensorTemperature(SensorType type, double b, double k, double ohms);

}  // namespace sim
