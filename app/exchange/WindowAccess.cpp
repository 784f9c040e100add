#include "app/exchange/WindowAccess.h"

#include "config/FrameAccess.h"

#include <algorithm>

void WindowAccess::Read(int station, const config::LineParams&, std::uint16_t reg, std::uint16_t count, Done done) {
  Send(config::ReadFrame(station, reg, count), timeoutMs_, std::move(done));
}

void WindowAccess::Look(int station, const config::LineParams&, std::uint16_t reg, std::uint16_t count, int waitMs,
                        Done done) {
  Send(config::ReadFrame(station, reg, count), std::max(1, waitMs), std::move(done));
}

void WindowAccess::Write(int station, const config::LineParams&, std::uint16_t reg, std::vector<std::uint16_t> words,
                         Done done) {
  Send(config::WriteFrame(station, reg, words), timeoutMs_, std::move(done));
}

void WindowAccess::Send(const ByteArray& frame, int timeoutMs, Done done) {
  live_.SendPrompt(
      frame, timeoutMs,
      [frame, done = std::move(done), generation = generation_, at = *generation_](const CommMaster::Result& r) {
        if (*generation != at) return;
        // A request that got no reply keeps what came: another station's among it is named.
        done(config::ReplyOf(frame, {r.outcome, r.reply.empty() ? r.during : r.reply}));
      },
      this);
}
