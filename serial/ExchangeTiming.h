#pragma once

// The window's exchange times, shared by cComm, the request cycle, the
// detector and the live view. Here, at the lowest of them (cComm).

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

}  // namespace timing
