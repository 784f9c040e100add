/*
 * Checks a received frame, lets the module carry out the read or write, and has libmodbus build
 * the matching reply. Respond passes good requests to Send and refused ones to SendException; both
 * make libmodbus write into one end of a socket pair, and Collect reads the bytes back from the
 * other. The register mapping and the socket pair serve every call, so one Respond must finish
 * before the next begins. An effect such as a restart is only returned, and the caller applies it
 * later.
 */
#include "sim/RtuResponder.h"

#include <modbus.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

constexpr std::size_t kReadRequestSize = 8;      // station, 03, address, count, CRC
constexpr std::size_t kWriteSingleSize = 8;      // station, 06, address, value, CRC
constexpr std::size_t kWriteMultipleHeader = 7;  // station, 10, address, count, byte count
constexpr std::uint16_t kMaxWriteCount = 123;    // what fits in one RTU request

std::uint16_t Word(const Bytes& f, std::size_t at) { return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]); }

const char* ExceptionName(Exception e) {
  switch (e) {
    case Exception::IllegalFunction:
      return "exception 01 (function)";
    case Exception::IllegalDataAddress:
      return "exception 02 (address)";
    case Exception::IllegalDataValue:
      return "exception 03 (value)";
    default:
      return "";
  }
}

}  // namespace

RtuResponder::RtuResponder() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error_ = std::string("socketpair: ") + std::strerror(errno);
    return;
  }
  libmodbusEnd_ = ends[0];
  ourEnd_ = ends[1];
  // The mapping holds kEnd registers from address 0, so a Modbus address is directly the index
  // into tab_registers.
  mapping_ = modbus_mapping_new(0, 0, reg::kEnd, 0);
  // The device name is never opened: libmodbus only builds and writes replies here.
  modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
  // On failure ctx_ stays null, which makes Ok() false; the destructor still releases the mapping
  // and both descriptors.
  if (mapping_ == nullptr || ctx == nullptr || modbus_set_socket(ctx, libmodbusEnd_) != 0) {
    error_ = std::string("libmodbus: ") + modbus_strerror(errno);
    if (ctx != nullptr) modbus_free(ctx);
    return;
  }
  // libmodbus sleeps this long before some of its own exception replies; none may stall the line.
  modbus_set_response_timeout(ctx, 0, 1);
  ctx_ = ctx;
}

RtuResponder::~RtuResponder() {
  if (ctx_ != nullptr) modbus_free(ctx_);
  if (mapping_ != nullptr) modbus_mapping_free(mapping_);
  // modbus_free does not close the socket it was given, so both ends are closed here.
  if (libmodbusEnd_ >= 0) ::close(libmodbusEnd_);
  if (ourEnd_ >= 0) ::close(ourEnd_);
}

Response RtuResponder::Respond(SimulatedModule& module, const Bytes& frame) {
  Response silent;
  if (!Ok()) {
    silent.note = error_;
    return silent;
  }
  // Station, function and CRC need 4 bytes, and the checks below index into them.
  if (frame.size() < 4) {
    silent.note = "too short";
    return silent;
  }
  // This comes before the station check, so that a damaged station byte is noted as a bad CRC and
  // not as a request for another station.
  if (!CrcOk(frame)) {
    silent.note = "bad CRC";
    return silent;
  }
  const std::uint16_t own = module.ActiveComm().address;
  if (frame[0] != own && frame[0] != 0) {
    silent.note = "for station " + std::to_string(frame[0]);
    return silent;
  }
  // Codes from 0x80 up are exception replies, not requests; libmodbus would
  // answer one with a function byte that wrapped to another function.
  if ((frame[1] & 0x80) != 0) {
    silent.note = "no request function";
    return silent;
  }
  Bytes request = frame;
  request[0] = static_cast<std::uint8_t>(own);
  // The CRC covers the station byte, so it has to be renewed after the change.
  RewriteCrc(request);

  const std::uint8_t function = request[1];
  if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
    // The exact size also guards the Word calls below, since a frame may have got here with only 4
    // bytes.
    if (request.size() != kReadRequestSize) return SendException(request, Exception::IllegalDataValue);
    const std::uint16_t address = Word(request, 2);
    std::vector<std::uint16_t> values;
    if (const Exception e = module.Read(address, Word(request, 4), values); e != Exception::None) {
      return SendException(request, e);
    }
    // libmodbus takes the data of a read reply from the mapping, so the module's current values
    // are copied in first. The mapping is only a scratch area: what modbus_reply stores there on a
    // write is overwritten by the next read of that register.
    for (std::size_t i = 0; i < values.size(); ++i) mapping_->tab_registers[address + i] = values[i];
    return Send(request, Effect::None);
  }
  if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
    if (request.size() != kWriteSingleSize) return SendException(request, Exception::IllegalDataValue);
    // The module takes the value before the reply is built; only the effect waits until the reply
    // is out.
    const WriteOutcome outcome = module.Write(Word(request, 2), {Word(request, 4)});
    if (outcome.exception != Exception::None) return SendException(request, outcome.exception);
    return Send(request, outcome.effect);
  }
  if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
    // A frame too short to hold the count field yields 0 and is refused below.
    const std::size_t count = request.size() >= kWriteMultipleHeader ? Word(request, 4) : 0;
    // Count, byte count and frame size must all agree: 2 registers need a byte count of 4 and 7 +
    // 4 + 2 = 13 bytes. The largest count, 123, gives 255 bytes.
    if (request.size() < kWriteMultipleHeader + 2 || count == 0 || count > kMaxWriteCount || request[6] != 2 * count ||
        request.size() != kWriteMultipleHeader + 2 * count + 2) {
      return SendException(request, Exception::IllegalDataValue);
    }
    std::vector<std::uint16_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(Word(request, kWriteMultipleHeader + 2 * i));
    const WriteOutcome outcome = module.Write(Word(request, 2), values);
    if (outcome.exception != Exception::None) return SendException(request, outcome.exception);
    return Send(request, outcome.effect);
  }
  return SendException(request, Exception::IllegalFunction);
}

Response RtuResponder::Send(const Bytes& request, Effect effect) {
  if (modbus_reply(ctx_, request.data(), static_cast<int>(request.size()), mapping_) <= 0) return Failure();
  Response r = Collect();
  // Without a reply the effect is dropped, so a module is not restarted on a request that went
  // unanswered.
  r.effect = r.answered ? effect : Effect::None;
  return r;
}

Response RtuResponder::SendException(const Bytes& request, Exception e) {
  if (modbus_reply_exception(ctx_, request.data(), static_cast<unsigned>(e)) <= 0) return Failure();
  // The effect keeps its default None here, so a refused write triggers nothing.
  Response r = Collect();
  r.note = ExceptionName(e);
  return r;
}

Response RtuResponder::Failure() const {
  Response r;
  // errno still belongs to the failed libmodbus call, so nothing that might change it may come
  // between that call and this line.
  r.note = std::string("libmodbus: ") + modbus_strerror(errno);
  return r;
}

// What libmodbus has just written to its end of the pair: one whole reply.
Response RtuResponder::Collect() {
  Response r;
  std::uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
  for (;;) {
    // The reply is already in the socket buffer when libmodbus returns, so reading need not wait,
    // and a blocking call would hang once the buffer is empty. The loop drains it completely, so
    // that no bytes are left to turn up in the next reply.
    const ssize_t n = ::recv(ourEnd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    r.reply.insert(r.reply.end(), buffer, buffer + n);
  }
  r.answered = !r.reply.empty();
  return r;
}

}  // namespace sim
