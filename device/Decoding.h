#pragma once

// Reply decoding: one table by PendingCmd code that turns an accepted reply
// into readings by quantity and channel, each with its text and the value
// behind it, and the exchange's outcome. The window shows them in its fields;
// a choice of the rate list goes there through the window's own rules (bt's
// guard turns kUnsupportedRateIndex into kRateReplacementIndex), as a
// user's choice would.

#include "device/Catalogue.h"
#include "device/Readings.h"
#include "platform/Bytes.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// How a code's reply is read. Offsets count from the station byte at 0.
enum class ReplyForm : std::uint8_t {
  Temperature,  // by the temperature form: the first channel from 3, the second from 7 (5 in tenths)
  Resistance,   // by the resistance form: the first from 3, the second from 7; whole numbers unsigned
  ResetEcho,    // bytes 4 and 5 against the reset guard: "复位成功"
  ListIndex,    // byte 4 chooses that entry of the quantity's list
  Unsigned16,   // 3..4, whole-number text
  Signed16,     // 3..4, single text of v / divisor, "错误" for -2048 when errorValue
  Signed32,     // 3..6, whole-number text
};

struct DecodeRow {
  std::int32_t code;
  ReplyForm form;
  device::Quantity quantity;  // None for ResetEcho
  int channel;                // of the first reading: 0, 1, or kNoChannel
  int count;                  // readings: 2 for both channels (CH1, then CH2)
  float divisor;              // Signed16 only
  bool errorValue;            // Signed16: -2048 shows "错误"
  bool colourBand;            // Temperature in hundredths: colour by the 24.95..25.05 band
};

std::span<const DecodeRow> DecodeTable();
const DecodeRow* FindDecodeRow(std::int32_t code);

struct Decoded {
  std::vector<Reading> readings;
  // Answered, Exception, Gateway (0A / 0B) or Garbled (a reply too short for
  // what its code reads): the decoding sees only accepted replies.
  Outcome outcome = Outcome::Answered;
  std::uint8_t exceptionCode = 0;
  // One extra monitor line for a Modbus exception reply, else empty. The
  // caller logs the reply itself as usual.
  QString monitorLine;
};

// `reply` is the accepted reply, CRC included (the last two bytes, never read
// as data). `switches` are the check boxes as they are now, or the forms the
// request was made in. Nothing is decoded for codes the table does not list
// (0 among them), for a reply that ends before the last data byte its code
// reads (Garbled), or for an exception reply (Exception, Gateway).
// `shown`: the forms the fields show readings made as singles in (a round's,
// requested with PreciseSwitches()): each text as the module's register of
// that form would read, the colour band with it, the value the single's.
Decoded DecodeReply(const ByteArray& reply, std::int32_t code, const FormatSwitches& switches, std::uint16_t resetGuard,
                    const std::optional<FormatSwitches>& shown = std::nullopt);

// "异常响应: 功能码 03, 异常码 02 (非法数据地址)" for a reply whose function
// byte has its high bit set and that holds an exception code; else nullopt.
std::optional<QString> ExceptionLine(const ByteArray& reply);

// The text shown for the error value in a temperature field.
QString ErrorValueText();
