#pragma once

// The one table of replies to a bus scan's ID request, run against the
// classifier itself, the window's scan and the command line's scan: each
// answer is what station kScanAsked sends back (request text, its CRC
// appended), or nothing.

#include "modbus/Codec.h"
#include "modbus/Protocol.h"

#include <QString>
#include <QTest>

namespace scan_table {

inline constexpr int kAsked = 8;

// Columns: "reply" (request text without CRC, empty for silence), "kind"
// (modbus::Outcome as int), "value" (the ID or the exception code).
inline void AddRows() {
  QTest::addColumn<QString>("reply");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("value");
  using modbus::Outcome;
  QTest::newRow("its ID") << "08 03 02 12 34" << int(Outcome::Answered) << 0x1234;
  QTest::newRow("a refusal") << "08 83 02" << int(Outcome::Exception) << 2;
  QTest::newRow("a gateway: no path (0A)") << "08 83 0A" << int(Outcome::Gateway) << 0;
  QTest::newRow("a gateway: no response (0B)") << "08 83 0B" << int(Outcome::Gateway) << 0;
  QTest::newRow("a late answer from 7 while 8 is asked") << "07 03 02 12 34" << int(Outcome::Garbled) << 0;
  QTest::newRow("a reply of the wrong length") << "08 03 04 00 01 00 02" << int(Outcome::Garbled) << 0;
  QTest::newRow("silence") << "" << int(Outcome::Silent) << 0;
  // Bytes before "|" come as they stand, ahead of the frame: line noise.
  QTest::newRow("a refusal behind a stray byte") << "FF | 08 83 02" << int(Outcome::Exception) << 2;
  QTest::newRow("its ID behind a stray byte") << "00 | 08 03 02 12 34" << int(Outcome::Answered) << 0x1234;
}

inline ByteArray Frame(const QString& reply) {
  if (reply.isEmpty()) return {};
  const qsizetype bar = reply.indexOf(QLatin1Char('|'));
  if (bar < 0) return FrameRequest(reply).bytes;
  ByteArray bytes = GetByteArrForHexString(reply.left(bar).trimmed()).bytes;
  const ByteArray frame = FrameRequest(reply.mid(bar + 1).trimmed()).bytes;
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

}  // namespace scan_table
