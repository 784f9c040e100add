#pragma once

// What the auto-detector sends and where it looks, shared by the window's
// detector and the command line's detect.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace detect {

// Station 0, five registers from 0x0000: a module answers it at any address.
inline constexpr const char* QueryText = "00 03 00 00 00 05";
// The rates tried on each port, in order, as the detector reads them.
inline constexpr const char* BaudListText = "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";
inline constexpr std::int32_t FirstPort = 1;
inline constexpr std::int32_t LastPort = 16;

// BaudListText cut at every "," and each piece read as a decimal number.
inline std::vector<std::int32_t> BaudList() {
  std::vector<std::int32_t> rates;
  for (const QString& piece : QString::fromLatin1(BaudListText).split(QLatin1Char(','))) rates.push_back(piece.toInt());
  return rates;
}

}  // namespace detect
