/*
 * Reads or writes one item, restarts the module and sends the communication reset. The writing
 * commands take a snapshot of the inputs and hand it to WriteRow, whose exit code decides what
 * else is said. Reading goes through ReadItemValues, once for a single station or in turn for a
 * list, and station_ must be set before each request because it selects who is asked.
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

int Runner::CmdRead() {
  const CliItem* item = FindCliItem(o_.args[0]);
  const auto json = [&](const std::vector<ItemValue>& values) {
    QJsonObject j{{"item", item->name}};
    for (const ItemValue& v : values)
      j.insert(v.channel < 0 ? QStringLiteral("value") : ChannelName(v.channel), JsonValueOf(v));
    return j;
  };
  const auto text = [&](const std::vector<ItemValue>& values) {
    // A lone value is printed bare, so ChannelName is not asked to name channel -1, which marks a
    // value of the whole module.
    if (values.size() == 1) {
      Out(values[0].text);
      return;
    }
    for (const ItemValue& v : values) Out(QStringLiteral("%1: %2").arg(ChannelName(v.channel), v.text));
  };
  if (!Several()) {
    std::vector<ItemValue> values;
    // The option counts channels from 1 and the code from 0: 2 becomes 1, and 0 becomes -1, no
    // channel chosen.
    if (const int rc = ReadItemValues(*item, o_.channel - 1, values); rc != kExitOk) return rc;
    if (o_.json)
      Out(QString::fromUtf8(QJsonDocument(json(values)).toJson(QJsonDocument::Compact)));
    else
      text(values);
    return kExitOk;
  }
  int result = kExitOk;
  QJsonArray all;
  for (const int station : o_.stationList) {
    station_ = station;
    failure_ = {};
    std::vector<ItemValue> values;
    const int rc = ReadItemValues(*item, o_.channel - 1, values);
    // One station's failure does not stop the list: after a success, a silence and an exception,
    // the result is kExitException.
    result = Worse(result, rc);
    // An interruption ends the list at once, and in JSON mode the elements gathered so far are not
    // printed.
    if (rc == kExitInterrupted) return rc;
    if (rc != kExitOk) {
      // Every station asked has its element, so a script sees which failed and why.
      if (o_.json) {
        QJsonObject j = FailureJson(station, rc);
        j.insert(QStringLiteral("item"), item->name);
        all.append(j);
      }
      continue;
    }
    if (o_.json) {
      QJsonObject j = json(values);
      j.insert(QStringLiteral("station"), station);
      all.append(j);
    } else {
      Out(StationHeading(station));
      text(values);
    }
  }
  if (o_.json) Out(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
  return result;
}

int Runner::CmdWrite() {
  const CliItem* item = FindCliItem(o_.args[0]);
  const int channel = o_.channel - 1;
  // A per-channel write without a channel goes to the catalogue with none
  // chosen, so that it refuses with the window's own text.
  const CommandRow* row = ::WriteRow(*item, item->perChannel ? std::max(channel, 0) : channel);
  if (!row) return Usage(Tr("cli", "%1 has no channel; leave out --channel").arg(item->name));
  // For a per-channel item without --channel the row was looked up as channel 0, but the snapshot
  // keeps -1, and that is what gets the request refused.
  InputSnapshot in = Snapshot(item->perChannel ? channel : -1);
  if (const auto error = SetWriteValue(in, *row, o_.args[1])) return Usage(*error);
  // Only a notice: the write still goes out.
  if (row->source == Field::usart_stop && ListIndexFor(Field::usart_stop, o_.args[1]) == 1)
    Err(QCoreApplication::translate("Commands", "PC端不支持1.5，可使用2.0停止位测试"));
  const int rc = WriteRow(*row, in);
  if (rc == kExitOk && item->comm) Err(Tr("cli", "the module takes the new %1 at its next restart").arg(item->name));
  return rc;
}

int Runner::CmdRestart() { return WriteRow(*FindCommand(QStringLiteral("restart"), Access::Write, -1), Snapshot(-1)); }

int Runner::CmdResetComm() {
  const InputSnapshot in = Snapshot(-1);
  Exchange x;
  const CommandRow& row = *FindCommand(QStringLiteral("reset-comm"), Access::Write, -1);
  // Built here for the request code that DecodeReply needs; WriteRow builds its own from the same
  // row and snapshot. A refused request makes WriteRow fail, so b.request is not used then.
  const BuildResult b = BuildRequest(row, in);
  if (const int rc = WriteRow(row, in, &x); rc != kExitOk) {
    if (rc == kExitException) Err(Tr("cli", "the module takes the reset only within 2 s of power-up"));
    return rc;
  }
  const Decoded d = DecodeReply(x.reply, b.request.code, in.Switches(), in.resetGuard);
  for (const Reading& u : d.readings) {
    // Only a Message reading confirms the reset; without one the command fails even though the
    // echo passed WriteRow.
    if (u.kind != Reading::Kind::Message) continue;
    Out(u.text);
    return kExitOk;
  }
  Err(Tr("cli", "the module's echo %1 is not the reset guard").arg(GetHEXString(x.reply)));
  return kExitNoAnswer;
}

}  // namespace cli
