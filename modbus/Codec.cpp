/*
 * Turns hexadecimal text into request frames and frames back into text, and appends or checks
 * their CRC. FrameRequest runs the parser first and adds the CRC only to a successful result. The
 * checksum arithmetic is left to the rtu functions, and no state is kept between calls.
 */
#include "modbus/Codec.h"

#include "serial/RtuFrame.h"

#include <QStringList>

#include <algorithm>

static int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

HexParse GetByteArrForHexString(const QString& inHexString, const QString& Delimiter) {
  HexParse out;
  // Only U+0020 is trimmed at the ends: other white space is not a blank here.
  qsizetype begin = 0, end = inHexString.size();
  while (begin < end && inHexString.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && inHexString.at(end - 1) == QLatin1Char(' ')) --end;
  if (begin == end) {
    out.error = HexParseError::Empty;
    return out;
  }
  // Empty parts are kept so that a doubled delimiter reaches the loop as an empty token and fails
  // the parse.
  const QStringList tokens = inHexString.mid(begin, end - begin).split(Delimiter, Qt::KeepEmptyParts);
  ByteArray bytes;
  bytes.reserve(static_cast<std::size_t>(tokens.size()));
  for (const QString& token : tokens) {
    if (token.isEmpty()) {
      out.error = HexParseError::EmptyToken;
      return out;
    }
    unsigned value = 0;
    bool tooBig = false;
    for (QChar c : token) {
      const int digit = HexDigit(c);
      if (digit < 0) {
        out.error = HexParseError::NotHex;
        return out;
      }
      value = value * 16 + static_cast<unsigned>(digit);
      // Leading zeros keep the value down; once above FF it stays too big,
      // but a later bad character still makes the token "not hex".
      if (value > 0xFF) {
        tooBig = true;
        // Pinning the value keeps it from overflowing however long the token is: the next step
        // gives at most 0x100F. For "1FFG" it goes 1, 1F, 1FF, then 100, and G still ends in
        // NotHex.
        value = 0x100;
      }
    }
    if (tooBig) {
      out.error = HexParseError::OutOfRange;
      return out;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  // Handed over only here, so an error return above leaves no partial bytes in the result.
  out.bytes = std::move(bytes);
  return out;
}

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t count) { return rtu::Crc16Modbus(data, count); }

void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
  const std::size_t n = Nums <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(Nums), Data.size());
  const std::uint16_t crc = Crc16Modbus(Data.data(), n);
  crcL = static_cast<std::uint8_t>(crc & 0xFF);
  crcH = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCRC(const ByteArray& Data, int Nums) {
  // One data byte and two CRC bytes are the least; testing this first also keeps a negative count
  // from the unsigned cast.
  if (Nums < 3 || static_cast<std::size_t>(Nums) > Data.size()) return false;
  return rtu::CrcOk(Data.data(), static_cast<std::size_t>(Nums));
}

QString GetHEXString(const ByteArray& bData) {
  static const char digits[] = "0123456789ABCDEF";
  if (bData.empty()) return QString();
  // Prefilled with blanks, so the loop writes digits only: two bytes take 5 characters. Empty
  // input must have returned before, as its length would be -1.
  QString out(static_cast<qsizetype>(bData.size()) * 3 - 1, QLatin1Char(' '));
  QChar* p = out.data();
  for (std::size_t i = 0; i < bData.size(); ++i) {
    p[i * 3] = QLatin1Char(digits[bData[i] >> 4]);
    p[i * 3 + 1] = QLatin1Char(digits[bData[i] & 0x0F]);
  }
  return out;
}

void AppendCrc(ByteArray& frame) {
  // Taken before the first push_back, which would otherwise change the bytes it covers.
  const std::uint16_t crc = Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

HexParse FrameRequest(const QString& requestText) {
  HexParse p = GetByteArrForHexString(requestText, QStringLiteral(" "));
  if (p.ok()) AppendCrc(p.bytes);
  return p;
}
