#pragma once

// Bytes from and to hex text ("01 03 ..." or "0103..."), kept apart from the
// frame codec so that the layers below it are tested on their own.

#include "platform/Bytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

inline ByteArray Bytes(const QString& hex) {
  const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
  return ByteArray(raw.begin(), raw.end());
}

inline QString Hex(const ByteArray& bytes) {
  QStringList out;
  for (std::uint8_t b : bytes) out << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return out.join(QLatin1Char(' '));
}
