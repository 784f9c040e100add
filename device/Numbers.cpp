/*
 * Converts between typed text, whole numbers, register bytes and singles. Input runs from
 * ParseNumber() through WholeOf(), which scales, rounds and checks the range. Output of singles
 * goes through SingleText() and SingleValue(), which both round to seven significant digits, so
 * the shown text and the value behind it agree.
 */
#include "device/Numbers.h"

#include "platform/Rounding.h"

#include <QRegularExpression>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

std::optional<double> ParseNumber(const QString& text) {
  // At least one digit is required, before or after the point: "5." and ".5" pass, while "1,5",
  // "0x10" and "inf" do not.
  static const QRegularExpression kNumber(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
  const QString t = text.trimmed();
  if (!kNumber.match(t).hasMatch()) return std::nullopt;
  // The pattern decides what is a number; toDouble (C locale) only converts it.
  bool ok = false;
  const double v = t.toDouble(&ok);
  // Overflowing exponents ("1e999") come back as not ok or infinite: no number.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> WholeFromText(const QString& text, double scale, std::int64_t lo, std::int64_t hi) {
  const std::optional<double> v = ParseNumber(text);
  if (!v) return std::nullopt;
  return WholeOf(*v, scale, lo, hi);
}

std::optional<std::int64_t> WholeOf(double value, double scale, std::int64_t lo, std::int64_t hi) {
  const double n = RoundHalfEven(value * scale);
  // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
  // It has to precede the cast, which is undefined for a double that does not fit.
  if (!(n >= static_cast<double>(lo) && n <= static_cast<double>(hi))) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// Only the low byte is kept, so a negative number gives its two's complement byte: -1 is "FF".
QString TwoDigitHex(std::int64_t n) {
  return QStringLiteral("%1")
      .arg(static_cast<unsigned>(static_cast<std::uint64_t>(n) & 0xFF), 2, 16, QLatin1Char('0'))
      .toUpper();
}

QString Value16Bytes(std::int64_t n) { return TwoDigitHex(n >> 8) + QLatin1Char(' ') + TwoDigitHex(n); }

// Differs from Value16Bytes() for negative numbers: -1 gives "00 FF" here, because -1 / 256 is 0,
// but "FF FF" there.
QString StationAddressBytes(std::int64_t n) {
  // C++ division already truncates toward zero with the remainder taking n's sign.
  return TwoDigitHex(n / 256) + QLatin1Char(' ') + TwoDigitHex(n % 256);
}

QString Value32Bytes(std::int64_t n) {
  return TwoDigitHex(n >> 24) + QLatin1Char(' ') + TwoDigitHex(n >> 16) + QLatin1Char(' ') + TwoDigitHex(n >> 8) +
         QLatin1Char(' ') + TwoDigitHex(n);
}

// Widening a single directly would expose its binary error: 0.1f becomes 0.10000000149. Going
// through seven-digit text gives the double 0.1 instead. NaN and infinities pass through
// unchanged.
double SingleValue(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buf[32];
  const char* const end =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific, 6).ptr;
  double out = 0;
  std::from_chars(buf, end, out);
  return out;
}

QString SingleText(float value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Negative zero compares equal as well, so it never shows as "-0".
  if (value == 0.0f) return QStringLiteral("0");

  // Round to seven significant digits first; the exponent of the rounded value
  // decides the form (9999999.5 becomes 1E+07, 0.0001f's 9.99999975E-05 becomes 0.0001).
  // to_chars, unlike printf, ignores the process locale that Qt sets.
  char buf[32];
  // One byte is held back for the terminator, which atoi needs below.
  char* const end =
      std::to_chars(buf, buf + sizeof buf - 1, static_cast<double>(value), std::chars_format::scientific, 6).ptr;
  *end = '\0';
  // buf: [-]d.dddddde[+-]xx
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  QString digits;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') digits += QLatin1Char(*p);
  const int exponent = p != end ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

  QString out = negative ? QStringLiteral("-") : QString();
  if (exponent < -4 || exponent >= 7) {
    out += digits.left(1);
    if (digits.size() > 1) out += QLatin1Char('.') + digits.mid(1);
    out += QLatin1Char('E');
    out += QLatin1Char(exponent < 0 ? '-' : '+');
    out += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
  } else if (exponent < 0) {
    // For 0.00123 the digits are "123" and the exponent is -3, so two zeros go in between.
    out += QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
  } else {
    // Digits before the point: 1200 has digits "12" and exponent 3, so two zeros are appended;
    // 25.5 has "255" and exponent 1, so the point follows the second digit.
    const int whole = exponent + 1;
    if (digits.size() <= whole) {
      out += digits + QString(whole - digits.size(), QLatin1Char('0'));
    } else {
      out += digits.left(whole) + QLatin1Char('.') + digits.mid(whole);
    }
  }
  return out;
}

QString WholeText(std::int64_t value) { return QString::number(value); }

// The bytes arrive lowest first, so all four are reversed: registers CDCC and 4CC3 make the bits
// C34CCCCD, which is -204.8.
float SingleOfRegisters(std::uint16_t first, std::uint16_t second) {
  const std::uint32_t bits = std::uint32_t{static_cast<std::uint8_t>(second & 0xFF)} << 24 |
                             std::uint32_t{static_cast<std::uint8_t>(second >> 8)} << 16 |
                             std::uint32_t{static_cast<std::uint8_t>(first & 0xFF)} << 8 |
                             static_cast<std::uint8_t>(first >> 8);
  return std::bit_cast<float>(bits);
}
