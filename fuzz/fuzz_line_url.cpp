// The network lines' names: any text, as a port entry or --port would give
// it. A name that parses names an address that parses back the same, and the
// line factory takes it for a network line.

#include "fuzz/FuzzCheck.h"
#include "serial/Line.h"
#include "serial/NetworkLine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QHostAddress>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static const char* const kPrefixes[] = {"", "tcp://", "modbus-tcp://", "TCP://", "Modbus-TCP://", " tcp://"};
  const QString prefix = QString::fromLatin1(in.PickValueInArray(kPrefixes));
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const QString name = prefix + QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));

  QString why;
  const std::optional<line::NetworkAddress> a = line::ParseNetworkName(name, &why);
  if (!a) {
    FUZZ_CHECK(!why.isEmpty());
    return 0;
  }
  FUZZ_CHECK(why.isEmpty());
  FUZZ_CHECK(line::IsNetworkName(name));
  FUZZ_CHECK(a->port >= 1);
  FUZZ_CHECK(!a->host.isEmpty() && !a->host.contains(QLatin1Char('/')));
  const bool v6 = a->host.contains(QLatin1Char(':'));
  if (v6) FUZZ_CHECK(QHostAddress(a->host).protocol() == QAbstractSocket::IPv6Protocol);
  // Joined, not formatted: a host may hold "%1".
  const QString again = QLatin1String(a->modbusTcp ? "modbus-tcp://" : "tcp://") +
                        (v6 ? QLatin1Char('[') + a->host + QLatin1Char(']') : a->host) + QLatin1Char(':') +
                        QString::number(a->port);
  const std::optional<line::NetworkAddress> b = line::ParseNetworkName(again);
  FUZZ_CHECK(b && b->modbusTcp == a->modbusTcp && b->host == a->host && b->port == a->port);
  return 0;
}
