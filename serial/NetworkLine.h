#pragma once

// The lines of a serial server or a gateway on the network:
// - "tcp://HOST:PORT": the RS-485 line's bytes carried as they are (RTU over
//   TCP); reception is a byte stream, as on a serial line.
// - "modbus-tcp://HOST:PORT": Modbus TCP. Each Write is one RTU frame and goes
//   out as an MBAP ADU; the answer to it is read as the RTU frame it stands
//   for, with a CRC computed here (serial/Mbap.h).
// Line settings and modem lines do not apply and are accepted as they come.
// A "?baud=N" after HOST:PORT names the rate of the serial line behind the
// server, whose silences the master then keeps between frames; without it
// the network paces the frames.
// Connecting is bounded by a time-out; a peer that closes the connection hangs
// the line up. HOST is a name, an IPv4 address or an IPv6 address in brackets.

#include "serial/Line.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace line {

// Long enough for a gateway across a site's network, short enough that a
// mistyped address does not seem to hang the tool.
constexpr int kDefaultConnectTimeoutMs = 3000;

struct NetworkAddress {
  bool modbusTcp = false;
  QString host;
  std::uint16_t port = 0;
  std::optional<std::int32_t> farBaud;  // "?baud=N"
};

// The address in a network name; empty, with `error` saying why (without the
// name), for a name that is no network URL or has no valid HOST:PORT.
std::optional<NetworkAddress> ParseNetworkName(const QString& url, QString* error = nullptr);

std::unique_ptr<ByteLine> MakeNetworkLine(const QString& url, int connectTimeoutMs = kDefaultConnectTimeoutMs);

}  // namespace line
