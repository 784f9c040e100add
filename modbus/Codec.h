#pragma once

// Frame codec: request text <-> bytes, CRC-16/MODBUS, framing, hex dump.
// Pure functions; cAutoComm offers the same four under the same names.

#include "platform/Bytes.h"

#include <QString>

#include <cstddef>
#include <cstdint>

enum class HexParseError {
  None,
  Empty,       // nothing but blanks
  EmptyToken,  // two delimiters in a row
  NotHex,      // a character that is not a hexadecimal digit
  OutOfRange,  // a token above FF
};

// The parse fails as a whole: on failure `bytes` is empty and `error` says why.
struct HexParse {
  ByteArray bytes;
  HexParseError error = HexParseError::None;
  bool ok() const { return error == HexParseError::None; }
};

HexParse GetByteArrForHexString(const QString& inHexString, const QString& Delimiter = QStringLiteral(" "));

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t count);

// CRC of the first Nums bytes (none when Nums <= 0: both outputs 0xFF).
// A Nums past the end of Data is clamped to its size.
void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// True when the first Nums bytes end in the CRC (low byte first) of the bytes
// before it; false below 3 bytes. Bytes from index Nums on are ignored.
bool CheckCRC(const ByteArray& Data, int Nums);

// Two upper-case digits per byte, one blank between bytes.
QString GetHEXString(const ByteArray& bData);

// The request text's bytes followed by their CRC, low byte first.
HexParse FrameRequest(const QString& requestText);

// Appends the CRC of all bytes of `frame` to it.
void AppendCrc(ByteArray& frame);
