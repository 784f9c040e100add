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

int Runner::CmdPorts() {
  int listed = 0;
  for (int n = 1; n <= PortTable::MaxPort; ++n) {
    if (Table().DevicePath(n).isEmpty()) continue;
    Out(PortName(n) + QLatin1Char('\t') + Table().Description(n));
    ++listed;
  }
  if (listed == 0) Err(Tr("cli", "no serial ports found"));
  return kExitOk;
}

int Runner::CmdDetect() {
  // The window's detector's query and rates.
  const HexParse query = FrameRequest(QString::fromLatin1(detect::QueryText));
  const std::vector<qint32> rates = o_.rates.empty() ? DefaultDetectRates() : o_.rates;
  // A module answers within milliseconds; the window waits at least 100 ms too.
  const int silenceMs = o_.timeoutGiven ? o_.timeoutMs : 100;

  std::vector<std::pair<int, QString>> candidates;  // number (0 for a path), device
  if (!o_.port.isEmpty()) {
    QString device;
    if (const int rc = ResolveDevice(&device); rc != kExitOk) return rc;
    candidates.push_back({device == o_.port ? 0 : Table().NumberOf(device), device});
  } else {
    for (int n = o_.firstPort; n <= o_.lastPort; ++n)
      if (const QString d = Table().DevicePath(n); !d.isEmpty()) candidates.push_back({n, d});
  }

  QStringList denied;
  for (const auto& [number, device] : candidates) {
    if (StopRequested()) break;
    RtuMaster::Settings s;
    s.device = device;
    s.baud = rates.front();
    s.timeoutMs = silenceMs;
    const std::unique_ptr<RtuMaster> link = MakeLink(s);
    const QString name = number > 0 ? PortName(number) : device;
    if (const line::OpenResult e = link->Open(); !e.ok()) {
      if (StopRequested()) return kExitInterrupted;
      if (!o_.port.isEmpty()) {
        Err(QStringLiteral("tavrin-cli: ") + OpenFailureText(e.failure, device, e.reason));
        return kExitPort;
      }
      if (o_.verbose) Err(QStringLiteral("%1 %2: %3").arg(name, device, OpenFailureText(e.failure, device, e.reason)));
      if (e.failure == line::OpenFailure::AccessDenied) denied << device;
      continue;
    }
    // Behind a serial server or gateway the rate is the server's setting, not
    // ours: one query tells whether a module answers, and no rate is claimed.
    const bool network = line::IsNetworkName(device);
    for (const qint32 rate : network ? std::vector<qint32>{rates.front()} : rates) {
      if (StopRequested()) break;
      // A rate the port cannot take is skipped, not the port's other rates.
      if (!link->SetLine(rate, line::Parity::None, line::StopBits::One)) {
        if (o_.verbose) Err(Tr("cli", "%1 %2 %3: the port refuses this rate").arg(name, device).arg(rate));
        continue;
      }
      const RtuMaster::Reply& r = link->Transact(query.bytes, modbus::ExpectedReplyLength(query.bytes));
      if (r.outcome == modbus::Outcome::Interrupted) return kExitInterrupted;
      // A gateway's word that nothing answered behind it is no module.
      const bool gatewaySilence = r.outcome == modbus::Outcome::Gateway;
      if (o_.verbose && !modbus::Replied(r.outcome))
        Err(QStringLiteral("%1 %2 %3: %4")
                .arg(name, device)
                .arg(rate)
                .arg(gatewaySilence ? Tr("cli", "the gateway says no module answered (exception %1)")
                                          .arg(TwoDigitHex(r.exceptionCode))
                     : r.Garbled() ? Tr("cli", "the port gave garbled bytes, no valid reply")
                                   : Tr("cli", "no answer")));
      if (!modbus::Replied(r.outcome)) continue;
      // Any other valid reply, an exception too, is a module answering.
      const int station = r.bytes[0];
      if (o_.json) {
        QJsonObject j{{"port", name}, {"device", device}, {"station", station}};
        if (!network) j.insert(QStringLiteral("baud"), rate);
        Out(QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Compact)));
      } else if (network) {
        Out(QStringLiteral("port=%1 device=%2 station=%3").arg(name, device).arg(station));
      } else {
        Out(QStringLiteral("port=%1 device=%2 baud=%3 station=%4").arg(name, device).arg(rate).arg(station));
      }
      return kExitOk;
    }
  }
  if (StopRequested()) return kExitInterrupted;
  Err(Tr("cli", "no module answered"));
  // Said without --verbose: a user outside the group would never learn why.
  if (!denied.isEmpty())
    Err(QStringLiteral("tavrin-cli: ") +
        OpenFailureText(line::OpenFailure::AccessDenied, denied.join(QStringLiteral(", ")), QString()));
  return kExitNoAnswer;
}

int Runner::CmdScan(const QString& device) {
  const RtuMaster::Settings s = LinkSettings(device);
  const std::unique_ptr<RtuMaster> link = MakeLink(s);
  if (const line::OpenResult e = link->Open(); !e.ok()) {
    if (StopRequested()) return kExitInterrupted;
    Err(QStringLiteral("tavrin-cli: ") + OpenFailureText(e.failure, device, e.reason));
    return kExitPort;
  }

  const CommandRow& row = *FindCommand(QStringLiteral("id"), Access::Read, -1);
  std::vector<int> stations = o_.stations;
  if (stations.empty())
    for (int n = kFirstStation; n <= kLastStation; ++n) stations.push_back(n);
  std::map<int, ByteArray> frames;
  for (const int station : stations) {
    const std::optional<modbus::Request> request = ReadRequest(row, station, -1, FormatSwitches{});
    if (!request) return Usage(Tr("cli", "station %1: no request").arg(station));
    frames[station] = modbus::Frame(*request);
  }
  // At the line's pace unless told: a reply that begins later is caught when
  // the next station is asked.
  const int timeoutMs = o_.timeoutGiven ? o_.timeoutMs : modbus::ScanTimeoutMs(s.Line(), link->ReceiveLatencyMs());
  // The user's own wait stays as given; the line's may grow by a frame hold.
  modbus::BusScan scan(
      stations, [&frames](int station) { return frames[station]; }, timeoutMs,
      o_.timeoutGiven ? std::nullopt : std::optional<line::Settings>(s.Line()));
  QJsonArray json;
  int answered = 0;
  const auto found = [&](const modbus::BusScan::Finding& f, double ms) {
    QJsonObject j{{"station", f.station}};
    QString text = QStringLiteral("station=%1").arg(f.station);
    switch (f.verdict.kind) {
      case modbus::Outcome::Answered:
        j.insert(QStringLiteral("id"), f.verdict.value);
        j.insert(QStringLiteral("time_ms"), std::round(ms * 10) / 10);
        text += QStringLiteral(" id=%1 time=%2ms").arg(f.verdict.value).arg(ms, 0, 'f', 1);
        break;
      case modbus::Outcome::Exception:
        j.insert(QStringLiteral("exception"), f.verdict.value);
        text += QStringLiteral(" exception=%1").arg(TwoDigitHex(f.verdict.value));
        break;
      case modbus::Outcome::Garbled:
        j.insert(QStringLiteral("garbled"), true);
        text += QStringLiteral(" garbled");
        break;
      default:  // silence, a gateway's word for it
        return;
    }
    // Garbled bytes alone may be noise on an idle line: no proof of a module.
    if (f.verdict.kind != modbus::Outcome::Garbled) ++answered;
    if (o_.json)
      json.append(j);
    else
      Out(text);
  };
  const auto silent = [&](int station) {
    if (o_.verbose) Err(QStringLiteral("station=%1 no answer").arg(station));
  };
  const bool stopped = !modbus::RunScan(scan, *link, found, silent) || StopRequested();
  if (o_.json) Out(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
  if (stopped) {
    Err(Tr("cli", "scan interrupted"));
    return kExitInterrupted;
  }
  if (answered == 0) {
    Err(Tr("cli", "no station answered on %1 at %2").arg(device, LineText(link->CurrentSettings())));
    return kExitNoAnswer;
  }
  return kExitOk;
}

}  // namespace cli
