#pragma once

// The exchange times, shared by cComm, the request cycle, the detector, the
// live view and every master. Here, at the lowest of them (cComm).

namespace timing {

// cComm reads the port this often (the window's timer timerPCComm): no reply
// byte waits longer than this to be seen.
inline constexpr int kPollMs = 50;
// A reception ends once this long has passed since the last poll that read
// bytes: two polls, so one empty poll inside a reply does not cut it.
inline constexpr int kSilenceMs = 100;
// A reply is parsed this long after its reception ended, so that bytes still
// on their way (a converter's or a gateway's buffer) join it instead of
// starting a reception of their own.
inline constexpr int kSettleMs = 300;
// How long a master waits for a reply by default, once the request has left
// the line (the window's "ReplyTimeout" setting and the command line's
// --timeout change it): a module that answers at all answers well within it.
inline constexpr int kReplyTimeoutMs = 1000;

}  // namespace timing
