/*
 * Formats line settings for display, with 8 data bits fixed and parity N unless odd or even.
 */
#include "config/ModuleAccess.h"

namespace config {

QString LineText(const LineParams& p) {
  const char parity = p.parity == line::Parity::Odd ? 'O' : p.parity == line::Parity::Even ? 'E' : 'N';
  return QStringLiteral("%1 8%2%3").arg(p.baud).arg(QLatin1Char(parity)).arg(p.stopBits == line::StopBits::Two ? 2 : 1);
}

}  // namespace config
