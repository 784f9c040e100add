/*
 * Turns register reads and writes into Modbus frames and passes them to the live scheduler. Read
 * and Write differ just in the frame they build; Send does the rest and judges the reply. Abandon
 * makes the replies still to come count for nothing.
 */
#include "app/WindowAccess.h"

#include "config/FrameAccess.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>

QString WindowAccess::Caption() { return QCoreApplication::translate("WindowAccess", "配置"); }

void WindowAccess::Read(int station, const config::LineParams&, std::uint16_t reg, std::uint16_t count, Done done) {
  Send(config::ReadFrame(station, reg, count), std::move(done));
}

void WindowAccess::Write(int station, const config::LineParams&, std::uint16_t reg, std::vector<std::uint16_t> words,
                         Done done) {
  Send(config::WriteFrame(station, reg, words), std::move(done));
}

void WindowAccess::Abandon() {
  // Raised before the scheduler is told, so a reply delivered during AbandonAccess is already out
  // of date.
  ++*generation_;
  live_.AbandonAccess();
}

void WindowAccess::Send(const ByteArray& frame, Done done) {
  // The cycle appends the CRC itself.
  const ByteArray request = frame;
  ByteArray body(frame.begin(), frame.end() - 2);
  live_.Access(body, Caption(),
               [request, done = std::move(done), generation = generation_, at = *generation_](const ExchangeResult& r) {
                 // The lambda shares ownership of the counter, so this test works even after the
                 // WindowAccess is gone.
                 if (*generation != at) return;
                 config::FrameReply reply;
                 if (!r.reply.empty()) {
                   reply.bytes = r.reply;
                   // An exception reply carries the function code with the top bit set, 0x83 for a
                   // read with 0x03.
                   reply.status = r.reply.size() > 1 && (r.reply[1] & modbus::kExceptionBit)
                                      ? config::FrameReply::Status::Exception
                                      : config::FrameReply::Status::Ok;
                 }
                 done(config::ReplyOf(request, reply));
               });
}
