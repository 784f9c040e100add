#pragma once

// Bytes from and to "01 03 ..." text for the line tests, kept apart from the
// frame codec so that the line layer is tested on its own.

#include "platform/Bytes.h"

#include <QString>
#include <QStringList>

inline ByteArray Bytes(const QString& hex) {
  ByteArray out;
  for (const QString& b : hex.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    out.push_back(static_cast<std::uint8_t>(b.toUInt(nullptr, 16)));
  return out;
}

inline QString Hex(const ByteArray& bytes) {
  QStringList out;
  for (std::uint8_t b : bytes) out << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return out.join(QLatin1Char(' '));
}
