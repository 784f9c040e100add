// The station lists a user types ("1-10,20"), through the one parser the bus
// view and the command line share: a list taken holds stations 1..247
// ascending, each once, and its shortest text reads back as the same list; a
// list refused holds nothing.

#include "bus/StationList.h"
#include "fuzz/FuzzCheck.h"
#include "modbus/Protocol.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const bus::StationList list = bus::ParseStationList(text);
  if (list.Ok()) {
    FUZZ_CHECK(!list.stations.empty());
    for (std::size_t i = 0; i < list.stations.size(); ++i) {
      FUZZ_CHECK(modbus::IsStation(list.stations[i]));
      if (i > 0) FUZZ_CHECK(list.stations[i - 1] < list.stations[i]);
    }
    const bus::StationList again = bus::ParseStationList(bus::StationListText(list.stations));
    FUZZ_CHECK(again.Ok() && again.stations == list.stations);
  } else {
    FUZZ_CHECK(list.stations.empty());
  }
  return 0;
}
