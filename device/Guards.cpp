/*
 * Reads a guard word digit by digit, returning the fallback at the first character that is not
 * hexadecimal.
 */
#include "device/Guards.h"

std::uint16_t ParseGuard(const QString& text, std::uint16_t fallback) {
  const QString t = text.trimmed();
  if (t.size() != 4) return fallback;
  std::uint16_t value = 0;
  for (QChar c : t) {
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= '0' && u <= '9') digit = u - '0';
    if (u >= 'A' && u <= 'F') digit = u - 'A' + 10;
    if (u >= 'a' && u <= 'f') digit = u - 'a' + 10;
    if (digit < 0) return fallback;
    // Four digits reach FFFF at most, so the cast loses nothing.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}
