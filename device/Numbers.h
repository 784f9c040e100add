#pragma once

// Number rules of the requests and the replies: reading typed numbers,
// the two-digit hex forms of request bytes, and the display texts of values.

#include <QString>

#include <cstdint>
#include <optional>

// A typed number: decimal, '.' as separator, an optional leading '+' or '-',
// blanks around it allowed, an optional exponent ("1e3", "2.5E-1") since that is
// the form the tool itself writes large and small values in. Nothing else:
// no ',', no hex, no "inf"/"nan", no blanks inside. Empty text is no number.
std::optional<double> ParseNumber(const QString& text);

// Text x scale, to the nearest whole number (a half to the even neighbour),
// accepted only within lo..hi. Scaling is done in double precision.
std::optional<std::int64_t> WholeFromText(const QString& text, double scale, std::int64_t lo, std::int64_t hi);
// The same for a number read: value x scale, nearest whole, within lo..hi.
std::optional<std::int64_t> WholeOf(double value, double scale, std::int64_t lo, std::int64_t hi);

// The low 8 bits of n as two upper-case hex digits (10 -> 0A, 256 -> 00, -1 -> FF).
QString TwoDigitHex(std::int64_t n);

// n's 16-bit two's complement, high byte first: 3950 -> "0F 6E", -2048 -> "F8 00".
QString Value16Bytes(std::int64_t n);

// The station-address form: n / 256 cut toward zero, then the remainder (its
// sign follows n), each as two-digit hex. For 0..65535 this is n's 16-bit
// value; -1 gives "00 FF".
QString StationAddressBytes(std::int64_t n);

// n's 32-bit two's complement, most significant byte first: -1 -> "FF FF FF FF".
QString Value32Bytes(std::int64_t n);

// Seven significant digits, trailing zeros dropped, no point for a whole value,
// "0." below 1, exponent form ("1.234568E+07", "1E-05") when the exponent
// after rounding to seven digits is below -4 or at least 7. Negative zero shows
// "0"; not-a-number "NaN", infinities "Infinity" and "-Infinity".
QString SingleText(float value);
// The number SingleText shows: `value` rounded to seven significant digits, so
// that the trend and the log hold what the field shows (25.1f gives 25.1, not
// 25.100000381). Not-a-number and infinities stay as they are.
double SingleValue(float value);

QString WholeText(std::int64_t value);

// The module's error value, -204.80, in the two-register temperature reading's hundredths.
inline constexpr std::int32_t kErrorHundredths = -20480;

// A single the module sends least significant byte first, from the two
// registers it fills as read (each high byte first).
float SingleOfRegisters(std::uint16_t first, std::uint16_t second);
