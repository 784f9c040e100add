#pragma once

// How an exchange ended: one type for every master (the command line's, the
// window's prompt master, the buttons' cycle) and for every reader of what
// came back (the decoding, the bus view, the scans, the configuration and
// commissioning accesses), so that a garbled reply, a silence and a
// gateway's word for silence read the same everywhere.

#include "platform/Bytes.h"

#include <cstdint>

namespace modbus {

enum class Outcome : std::uint8_t {
  Answered,     // a whole reply with a correct CRC that carries what the request asked
  Exception,    // the station refused: an exception reply, its code beside it
  Gateway,      // a gateway's exception 0A or 0B: nothing answered behind it
  Garbled,      // bytes came, but no valid reply to this request (noise, a wrong length or echo)
  Silent,       // nothing came in time
  NotOpen,      // the line was or went closed: nothing asked, or nothing more heard
  Interrupted,  // stopped (Ctrl-C) before a reply came
};

// The asked station itself replied: with what was asked, or with a refusal.
constexpr bool Replied(Outcome o) { return o == Outcome::Answered || o == Outcome::Exception; }
// No module answered: silence, or a gateway's word for it.
constexpr bool IsSilence(Outcome o) { return o == Outcome::Silent || o == Outcome::Gateway; }

// A whole reply found by the completion rule (CRC correct): Exception, or
// Gateway for a 0A / 0B, after an exception bit; Answered otherwise.
Outcome OutcomeOfReply(const ByteArray& reply);
// One exchange as a master hands it on: how it ended, and the whole reply
// (CRC included) when one came (Answered, Exception, Gateway).
struct Reply {
  Outcome outcome = Outcome::Silent;
  ByteArray bytes;
};

// No whole reply came: Garbled when bytes did, Silent when none.
inline Outcome OutcomeOfNoReply(const ByteArray& came) { return came.empty() ? Outcome::Silent : Outcome::Garbled; }

}  // namespace modbus
