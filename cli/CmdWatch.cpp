/*
 * Polls temperatures and resistances at a fixed interval and prints one tab-separated row per
 * station and round, also appending it to a CSV file if one is named. Each row comes from two
 * requests, whose outcomes are kept separately, so a failed half still gives a row. The link is
 * shared by all rounds and reopened here when it is lost; lostSaid_ keeps a lasting loss from
 * being announced again at each poll.
 */
#include "cli/Runner.h"

#include "cli/CliText.h"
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

int Runner::CmdWatch() {
  const CommandRow* temperatures = FindCommand(QStringLiteral("temperature"), Access::Read, -1);
  const CommandRow* resistances = FindCommand(QStringLiteral("resistance"), Access::Read, -1);
  const auto switches = Switches(FormatSwitch::None, true);
  if (!switches) return kExitUsage;

  CsvLog csv;
  // Opened before the heading is printed, so a file that cannot be opened ends the command with no
  // output rows. Existing contents are replaced.
  if (!o_.csv.isEmpty() && !csv.Open(o_.csv, CsvLog::Mode::Truncate, Several())) return Usage(csv.Error());
  const QStringList columns = LogColumns(Several());
  Out(columns.join(QLatin1Char('\t')));
  const std::vector<int> stations = Several() ? o_.stationList : std::vector<int>{o_.station};

  int result = kExitOk;
  QElapsedTimer clock;
  clock.start();
  // A count of 0 polls until interrupted or until the CSV file fails.
  for (int k = 0; o_.count == 0 || k < o_.count; ++k) {
    // Fixed cadence: polls start at k x interval, however long each one took.
    const qint64 due = qint64(k) * o_.intervalMs;
    // At an interval of 1000 ms, a poll that runs until 2300 delays the one due at 2000, but the
    // next is still due at 3000. Sleeping at most 10 ms at a time lets a stop request be noticed
    // quickly.
    while (!StopRequested() && clock.elapsed() < due)
      QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, due - clock.elapsed())));
    if (StopRequested()) {
      result = kExitInterrupted;
      break;
    }
    for (const int station : stations) {
      station_ = station;
      // A device that went away is looked for at every poll, in the same rhythm;
      // a loss is said before its return, wherever it was noticed.
      if (!link_->IsOpen()) {
        SayLost();
        if (link_->Open().ok()) {
          Err(Tr("cli", "%1: the device is back").arg(link_->CurrentSettings().device));
          // Cleared so that the next loss is announced again.
          lostSaid_ = false;
        }
      }
      Round round;
      round.at = QDateTime::currentDateTime();
      if (Several()) round.station = station;
      for (int part = 0; part < 2 && result != kExitInterrupted; ++part) {
        std::vector<ItemValue> values;
        if (!link_->IsOpen()) SayLost();  // gone between the round's two requests
        const int rc =
            !link_->IsOpen() ? kExitNoAnswer : ReadRow(part == 0 ? *temperatures : *resistances, -1, *switches, values);
        // A single station keeps its first failure, while a list keeps the worst: silence followed
        // by an exception ends as kExitNoAnswer for one and kExitException for the other.
        if (rc == kExitInterrupted)
          result = rc;
        else if (Several())
          result = Worse(result, rc);
        else if (rc != kExitOk && result == kExitOk)
          result = rc;
        (part == 0 ? round.temperatures : round.resistances) = rc == kExitOk          ? Outcome::Answered
                                                               : rc == kExitException ? Outcome::Exception
                                                                                      : Outcome::Silent;
        // Slots 0 and 1 hold the temperatures of the two channels, 2 and 3 the resistances: part
        // 1, channel 1 gives 3.
        for (const ItemValue& v : values)
          round.values[static_cast<std::size_t>(2 * part + v.channel)] =
              RoundValue{v.text, v.value, v.errorValue, v.precision};
      }
      // A round cut short by Ctrl-C is no row.
      if (result == kExitInterrupted) break;
      Out(LogCells(round).join(QLatin1Char('\t')));
      // The row is already on the output when a failed append ends the watch.
      if (csv.IsOpen() && !csv.Append(round)) return Usage(csv.Error());
    }
    // The break above leaves only the station loop; this one ends the polling.
    if (result == kExitInterrupted) break;
  }
  return result;
}

}  // namespace cli
