/*
 * Converts a sensor's temperature to its resistance and back. SensorResistance and
 * SensorTemperature choose the curve by sensor type: an NTC uses b and k, while a platinum sensor
 * ignores both and takes its resistance at 0 degrees from R0Of. The inverse functions check their
 * input and result and may return nothing; the forward ones compute whatever they are given.
 */
#include "sim/SensorModel.h"

#include <cmath>

namespace sim {

namespace {
double R0Of(SensorType type) { return type == SensorType::Pt1000 ? 1000.0 : 100.0; }
}  // namespace

double PtResistance(double r0, double celsius) {
  const double t = celsius;
  double ratio = 1.0 + kCvdA * t + kCvdB * t * t;
  if (t < 0.0) ratio += kCvdC * (t - 100.0) * t * t * t;
  return r0 * ratio;
}

std::optional<double> PtTemperature(double r0, double ohms) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (!(ohms > 0.0)) return std::nullopt;
  const double ratio = ohms / r0;
  // Above 0 degrees the curve is a quadratic with a closed-form root.
  double t = (-kCvdA + std::sqrt(kCvdA * kCvdA - 4.0 * kCvdB * (1.0 - ratio))) / (2.0 * kCvdB);
  if (ratio < 1.0) {
    // Below 0 the C term joins in; Newton from the quadratic's root converges in a few steps.
    for (int i = 0; i < 20; ++i) {
      const double f = PtResistance(1.0, t) - ratio;
      const double df = kCvdA + 2.0 * kCvdB * t + kCvdC * (4.0 * t * t * t - 300.0 * t * t);
      const double step = f / df;
      t -= step;
      if (std::fabs(step) < 1e-12) break;
    }
  }
  // A ratio above about 7.6 makes the square root's argument negative and t NaN, which this
  // negated range test also rejects.
  if (!(t >= kPtMinC && t <= kPtMaxC)) return std::nullopt;
  return t;
}

double NtcResistance(double b, double k, double celsius) {
  const double kelvin = celsius + kKelvinOffset;
  return k * std::exp(b * (1.0 / kelvin - 1.0 / kNtcReferenceK));
}

std::optional<double> NtcTemperature(double b, double k, double ohms) {
  if (!(ohms > 0.0) || !(b > 0.0) || !(k > 0.0)) return std::nullopt;
  // With ohms equal to k the logarithm is 0 and the result is exactly 25 degrees.
  const double inverse = 1.0 / kNtcReferenceK + std::log(ohms / k) / b;
  if (!(inverse > 0.0)) return std::nullopt;
  const double t = 1.0 / inverse - kKelvinOffset;
  if (!(t >= kNtcMinC && t <= kNtcMaxC)) return std::nullopt;
  return t;
}

double SensorResistance(SensorType type, double b, double k, double celsius) {
  if (type == SensorType::Ntc) return NtcResistance(b, k, celsius);
  return PtResistance(R0Of(type), celsius);
}

std::optional<double> SensorTemperature(SensorType type, double b, double k, double ohms) {
  if (type == SensorType::Ntc) return NtcTemperature(b, k, ohms);
  return PtTemperature(R0Of(type), ohms);
}

}  // namespace sim
