/*
 * Hands the whole run to RunCommission and turns the way it ended into the command's exit code.
 */
#include "cli/Runner.h"

#include "cli/Commission.h"
#include "cli/DemoModule.h"
#include "cli/Items.h"
#include "config/ConfigJson.h"
#include "config/ModuleAccess.h"
#include "detect/DetectQuery.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"
#include "device/Numbers.h"
#include "log/CsvLog.h"
#include "modbus/BusScan.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "serial/Line.h"
#include "serial/Mbap.h"
#include "serial/PortTable.h"

#include "TavrinVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QTranslator>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace cli {

// Output and the stop check are passed on as the runner got them; only the messages take the way
// through Err. The link is the runner's own, so link_ must be set before this is called.
int Runner::CmdCommission() {
  // Its messages and progress lines are the command line's, "tavrin-cli: " first.
  const CommissionIo io{io_.out, [this](const QString& line) { Err(line); }, io_.stopRequested};
  switch (RunCommission(o_, io, *link_)) {
    case CommissionEnd::Passed:
      return kExitOk;
    case CommissionEnd::Failed:
      return kExitDifference;
    case CommissionEnd::Refused:
      return kExitRefused;
    case CommissionEnd::Interrupted:
      return kExitInterrupted;
    // Leaves the switch for the return below it, which gives a bad file the code of a usage error
    // and also serves a value that no case names.
    case CommissionEnd::BadFile:
      break;
  }
  return kExitUsage;
}

}  // namespace cli
