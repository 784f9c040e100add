#include "cli/Commands.h"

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

namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

QString ChannelName(int channel) { return Utf8(ListItems(Field::CHx)[static_cast<std::size_t>(channel)]); }

// Pads to `width` terminal columns: CJK characters take two ("使能", "NTC负温系数").
QString Pad(const QString& text, int width) {
  int columns = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    columns += wide ? 2 : 1;
  }
  return text + QString(std::max(0, width - columns), QLatin1Char(' '));
}

QString LineText(const RtuMaster::Settings& s) { return config::LineText({s.baud, s.parity, s.stopBits}); }

// A value as JSON: a number where the value is one, list entries too (a rate
// of 9600, 1.5 stop bits), else the text ("PT100", "自动", "错误").
QJsonValue JsonValueOf(const ItemValue& v) {
  if (const auto n = ParseNumber(v.text)) return *n;
  return v.text;
}

// The worse of two stations' exit codes: an interruption, a port, a refused
// value, a difference, an exception, silence, success.
int Worse(int a, int b) {
  static constexpr int kOrder[] = {kExitInterrupted, kExitPort,     kExitUsage, kExitDifference,
                                   kExitException,   kExitNoAnswer, kExitOk};
  for (const int rc : kOrder)
    if (a == rc || b == rc) return rc;
  return a != kExitOk ? a : b;
}

QString StationHeading(int station) { return QStringLiteral("station %1").arg(station); }

class Runner {
 public:
  Runner(const CliOptions& o, const CliIo& io) : o_(o), io_(io) {}

  int Run();

 private:
  // --- output
  void Out(const QString& line) const {
    if (io_.out) io_.out(line);
  }
  // Every message names the program, as the shell's tools do.
  void Err(const QString& line) const {
    static const QString kPrefix = QStringLiteral("tavrin-cli: ");
    if (io_.err) io_.err(line.startsWith(kPrefix) ? line : kPrefix + line);
  }
  // The frame trace of --verbose, as it stands.
  void Trace(const QString& line) const {
    if (io_.err) io_.err(line);
  }
  bool StopRequested() const { return io_.stopRequested && io_.stopRequested(); }
  int Usage(const QString& message) const {
    Err(QStringLiteral("tavrin-cli: ") + message);
    return kExitUsage;
  }

  // --- the line
  int CheckPins();
  // The port table with the command line's and the demo's pins, made on first
  // use: listing the system's devices costs more than a whole exchange.
  PortTable& Table();
  int ResolveDevice(QString* device);
  int OpenLink(const QString& device);
  struct Exchange {
    int exit = kExitOk;
    ByteArray reply;
  };
  // Said once per loss, whatever polls meet the missing device.
  void SayLost(const QString& hint = QString());
  // Frames the request text, sends it and waits; reports a failure.
  Exchange Send(const QString& requestText);
  InputSnapshot Snapshot(int channel) const;
  std::optional<FormatSwitches> Switches(FormatSwitch kind, bool bothKinds);

  // Builds, sends and decodes one read; values in `values`.
  int ReadRow(const CommandRow& row, int channel, const FormatSwitches& switches, std::vector<ItemValue>& values);
  // Builds and sends one write, checking its echo.
  int WriteRow(const CommandRow& row, InputSnapshot in, Exchange* exchange = nullptr);
  int ReadItemValues(const CliItem& item, int channel, std::vector<ItemValue>& values);

  // --- commands
  int CmdPorts();
  int CmdDetect();
  int CmdScan(const QString& device);
  int CmdRead();
  int CmdWrite();
  int CmdRestart();
  int CmdResetComm();
  int CmdDump();
  int CmdApply();
  int CmdWatch();
  int CmdCommission();

  // --- the parts of one station
  struct DumpEntry {
    const CliItem* item;
    int channel;  // -1: the module's
    std::optional<ItemValue> value;
  };
  // Reads every entry dump shows from the current station.
  int DumpStation(std::vector<DumpEntry>& entries);
  struct ApplyStep {
    const CliItem* item;
    int channel;
    QString value;
    const CommandRow* row;
    InputSnapshot in;
  };
  struct ApplyPlan {
    std::vector<ApplyStep> steps;  // channel settings, then the line's
    bool comm = false;             // line settings among them
    QStringList skipped;           // line settings left for --with-comm
  };
  // Checks every value of a dump object; nothing is sent.
  int PlanApply(const QString& fileName, const QJsonObject& root, ApplyPlan& plan);
  // Writes the plan to the current station, reading each back.
  int ExecuteApply(const ApplyPlan& plan);
  // Each station of the list in turn, with its heading; the worst exit code.
  bool Several() const { return !o_.stationList.empty(); }

  const CliOptions& o_;
  const CliIo& io_;
  std::optional<PortTable> table_;
  DemoModule demo_;
  QString demoPath_;
  std::unique_ptr<RtuMaster> link_;
  bool lostSaid_ = false;
  bool answered_ = false;      // a valid reply came on this run's line
  bool answeredSaid_ = false;  // which station answered a write to station 0
  int station_ = 1;            // the station asked now
};

int Runner::Run() {
  station_ = o_.station;
  if (o_.command == QLatin1String("help")) {
    for (const QString& line : CliUsage().split(QLatin1Char('\n'))) Out(line);
    return kExitOk;
  }
  if (o_.command == QLatin1String("version")) {
    Out(VersionLine());
    return kExitOk;
  }
  if (o_.demo) {
    QString error;
    demoPath_ = demo_.Start(DemoChoice{o_.demoModules, o_.demoBench, o_.demoLive}, &error);
    if (demoPath_.isEmpty()) {
      Err(QStringLiteral("tavrin-cli: --demo: ") + error);
      return kExitPort;
    }
    if (o_.verbose) Err(QStringLiteral("demo module on %1").arg(demoPath_));
  }
  if (const int rc = CheckPins(); rc != kExitOk) return rc;

  const QString& c = o_.command;
  if (c == QLatin1String("ports")) return CmdPorts();
  if (c == QLatin1String("detect")) return CmdDetect();

  QString device;
  if (const int rc = ResolveDevice(&device); rc != kExitOk) return rc;
  if (c == QLatin1String("scan")) return CmdScan(device);
  if (const int rc = OpenLink(device); rc != kExitOk) return rc;
  if (c == QLatin1String("read")) return CmdRead();
  if (c == QLatin1String("write")) return CmdWrite();
  if (c == QLatin1String("restart")) return CmdRestart();
  if (c == QLatin1String("reset-comm")) return CmdResetComm();
  if (c == QLatin1String("dump")) return CmdDump();
  if (c == QLatin1String("apply")) return CmdApply();
  if (c == QLatin1String("watch")) return CmdWatch();
  if (c == QLatin1String("commission")) return CmdCommission();
  return Usage(QStringLiteral("unknown command ") + c);
}

int Runner::CheckPins() {
  for (const QString& pin : o_.pins)
    if (const PortPinArgument p = ParsePortPin(pin); !p.ok)
      return Usage(QStringLiteral("--port %1: %2").arg(pin, p.error));
  return kExitOk;
}

PortTable& Runner::Table() {
  if (table_) return *table_;
  table_.emplace();
  table_->Refresh();
  for (const QString& pin : o_.pins) {
    const PortPinArgument p = ParsePortPin(pin);
    table_->Pin(p.number, p.path);
  }
  // The demo module's virtual port is reached by its number like any other.
  if (!demoPath_.isEmpty() && table_->NumberOf(demoPath_) == 0) {
    if (const int n = table_->LowestFreeNumber(); n > 0) table_->Pin(n, demoPath_, QStringLiteral("demo module"));
  }
  return *table_;
}

int Runner::ResolveDevice(QString* device) {
  QString port = o_.port;
  if (port.isEmpty()) {
    if (!demoPath_.isEmpty()) {
      *device = demoPath_;
      return kExitOk;
    }
    port = PortName(1);
  }
  const std::optional<QString> digits = ParsePortName(port);
  if (!digits) {
    *device = port;
    return kExitOk;
  }
  const int n = digits->toInt();
  *device = n >= 1 && n <= PortTable::MaxPort ? Table().DevicePath(n) : QString();
  if (device->isEmpty()) {
    Err(QStringLiteral("tavrin-cli: COM%1: no such port (tavrin-cli ports lists them; --port PATH names a device)")
            .arg(*digits));
    return kExitPort;
  }
  return kExitOk;
}

int Runner::OpenLink(const QString& device) {
  RtuMaster::Settings s;
  s.device = device;
  s.baud = o_.baud;
  s.baudNamed = o_.baudGiven;
  s.parity = o_.parity;
  s.stopBits = o_.stopBits;
  s.timeoutMs = o_.command == QLatin1String("commission") && !o_.timeoutGiven ? kCommissionTimeoutMs : o_.timeoutMs;
  // dump --stations asks the stations a scan asks, and waits as briefly.
  if (o_.command == QLatin1String("dump") && !o_.stations.empty() && !o_.timeoutGiven) s.timeoutMs = 100;
  s.retries = o_.retries;
  link_ = std::make_unique<RtuMaster>(s, io_.makeLine ? io_.makeLine(device) : nullptr);
  if (o_.verbose) link_->trace = [this](const QString& line) { Trace(line); };
  link_->interrupted = [this] { return StopRequested(); };
  const line::OpenResult opened = link_->Open();
  if (!opened.ok()) {
    if (StopRequested()) return kExitInterrupted;  // Ctrl-C while connecting
    Err(QStringLiteral("tavrin-cli: ") + OpenFailureText(opened.failure, device, opened.reason));
    link_.reset();
    return kExitPort;
  }
  return kExitOk;
}

Runner::Exchange Runner::Send(const QString& requestText) {
  Exchange x;
  const HexParse frame = FrameRequest(requestText);
  if (!frame.ok()) {  // the catalogue builds only well-formed texts
    Err(QStringLiteral("tavrin-cli: bad request text ") + requestText);
    x.exit = kExitUsage;
    return x;
  }
  const RtuMaster::Reply& r = link_->Transact(frame.bytes, modbus::ExpectedReplyLength(frame.bytes));
  x.reply = r.bytes;
  if (r.status == RtuMaster::Status::Ok || r.status == RtuMaster::Status::Exception) answered_ = true;
  switch (r.status) {
    case RtuMaster::Status::Ok:
      break;
    case RtuMaster::Status::Exception:
      Err(ExceptionLine(r.bytes).value_or(modbus::ExceptionMeaning(static_cast<std::uint8_t>(r.exceptionCode))));
      x.exit = kExitException;
      break;
    case RtuMaster::Status::Interrupted:
      x.exit = kExitInterrupted;
      break;
    case RtuMaster::Status::Timeout: {
      x.exit = kExitNoAnswer;
      const RtuMaster::Settings& s = link_->CurrentSettings();
      // A Modbus TCP server takes an RTU frame for a bad header: it closes the
      // connection before any answer, or answers in its own framing.
      const bool rtuOverTcp = s.device.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
      const bool mbapAnswer = r.Garbled() && line::mbap::LooksLikeAdu(r.garbledBytes.data(), r.garbledBytes.size());
      const QString hint =
          rtuOverTcp && (mbapAnswer || (!link_->IsOpen() && !answered_))
              ? QStringLiteral(" (%1 Modbus TCP server? then name it modbus-tcp://%2)")
                    .arg(mbapAnswer ? QStringLiteral("the answer is Modbus TCP framing: a") : QStringLiteral("a"),
                         s.device.trimmed().mid(6))
              : QString();
      if (!link_->IsOpen()) {  // hung up: unplugged, or the peer closed
        SayLost(hint);
        break;
      }
      Err(QStringLiteral("%1 from station %2 on %3 at %4 (time-out %5 ms)%6")
              .arg(r.Garbled() ? QStringLiteral("no valid reply") : QStringLiteral("no answer"))
              .arg(frame.bytes[0])
              .arg(s.device, LineText(s))
              .arg(s.timeoutMs)
              .arg(hint));
      break;
    }
  }
  return x;
}

void Runner::SayLost(const QString& hint) {
  if (lostSaid_) return;
  lostSaid_ = true;
  Err(QStringLiteral("tavrin-cli: %1: the device went away%2%3")
          .arg(link_->CurrentSettings().device, hint,
               o_.command == QLatin1String("watch") ? QStringLiteral("; opening it again at every poll") : QString()));
}

InputSnapshot Runner::Snapshot(int channel) const {
  InputSnapshot in;
  in.Slaveaddr = QString::number(station_);
  in.CHx = channel;
  if (o_.restartGuard) in.restartGuard = *o_.restartGuard;
  if (o_.resetGuard) in.resetGuard = *o_.resetGuard;
  return in;
}

// The check boxes from --format for a row of `kind`. `bothKinds`: watch reads
// temperatures and resistances, and "float" ticks both boxes.
std::optional<FormatSwitches> Runner::Switches(FormatSwitch kind, bool bothKinds) {
  FormatSwitches s;
  const QString& f = o_.format;
  if (f.isEmpty()) return s;
  const bool temperature = kind == FormatSwitch::Temperature || bothKinds;
  const bool resistance = kind == FormatSwitch::Resistance || bothKinds;
  if (f == QLatin1String("float") && (temperature || resistance)) {
    s.temp_float = temperature;
    s.float_R = resistance;
    return s;
  }
  if (f == QLatin1String("hundredths") && temperature) {
    s.temp_High = true;
    return s;
  }
  if ((f == QLatin1String("tenths") && temperature) || (f == QLatin1String("whole") && resistance)) return s;
  Usage(QStringLiteral("--format %1 does not apply here (temperatures: tenths, hundredths, float; "
                       "resistances: whole, float)")
            .arg(f));
  return std::nullopt;
}

int Runner::ReadRow(const CommandRow& row, int channel, const FormatSwitches& switches,
                    std::vector<ItemValue>& values) {
  InputSnapshot in = Snapshot(channel);
  in.temp_High = switches.temp_High;
  in.temp_float = switches.temp_float;
  in.float_R = switches.float_R;
  const BuildResult b = BuildRequest(row, in);
  if (!b.Accepted()) {
    Err(b.refusal->message.trimmed());
    return kExitUsage;
  }
  const Exchange x = Send(b.request.text);
  if (x.exit != kExitOk) return x.exit;
  const Decoded d = DecodeReply(x.reply, b.request.code, switches, in.resetGuard);
  std::vector<ItemValue> got = ValuesOf(row, channel, d);
  int filled = 0;
  for (Field f : row.fills) filled += f != Field::None;
  if (static_cast<int>(got.size()) < filled) {
    // A list code the list does not hold (rate code 12): the window keeps its
    // old choice, which would show a value the module does not have.
    Err(QStringLiteral("%1: the module holds %2, which is no entry of the list")
            .arg(Utf8(row.quantity))
            .arg(x.reply.size() > 4 ? x.reply[3] * 256 + x.reply[4] : -1));
    return kExitUsage;
  }
  values.insert(values.end(), got.begin(), got.end());
  return kExitOk;
}

int Runner::ReadItemValues(const CliItem& item, int channel, std::vector<ItemValue>& values) {
  const CommandRow* row = ::ReadRow(item, channel);
  if (!row && channel >= 0) return Usage(QStringLiteral("%1 has no channel; leave out --channel").arg(item.name));
  if (!row) {
    for (int ch = 0; ch < 2; ++ch)
      if (const int rc = ReadItemValues(item, ch, values); rc != kExitOk) return rc;
    return kExitOk;
  }
  const auto switches = Switches(row->format, false);
  if (!switches) return kExitUsage;
  return ReadRow(*row, channel, *switches, values);
}

int Runner::WriteRow(const CommandRow& row, InputSnapshot in, Exchange* exchange) {
  const BuildResult b = BuildRequest(row, in);
  if (!b.Accepted()) {
    Err(b.refusal->message.trimmed() +
        (row.channel == ChannelUse::Chosen && in.CHx < 0 ? QStringLiteral(" (--channel 1|2)") : QString()));
    return kExitUsage;
  }
  Exchange x = Send(b.request.text);
  if (x.exit == kExitOk) {
    // 06 echoes the whole request, 10 its register and count; station 0 is
    // echoed from the module's own address.
    const HexParse request = FrameRequest(b.request.text);
    const bool broadcast = request.bytes[0] == modbus::kBroadcastStation;
    if ((!broadcast && x.reply[0] != request.bytes[0]) ||
        !std::equal(x.reply.begin() + 1, x.reply.begin() + 6, request.bytes.begin() + 1)) {
      Err(QStringLiteral("the module's echo %1 does not match the request").arg(GetHEXString(x.reply)));
      x.exit = kExitNoAnswer;
    } else if (broadcast && !answeredSaid_) {
      // Once: apply writes many times to the same module.
      answeredSaid_ = true;
      Err(QStringLiteral("station %1 answered").arg(x.reply[0]));
    }
  }
  if (exchange) *exchange = x;
  return x.exit;
}

int Runner::CmdPorts() {
  int listed = 0;
  for (int n = 1; n <= PortTable::MaxPort; ++n) {
    if (Table().DevicePath(n).isEmpty()) continue;
    Out(PortName(n) + QLatin1Char('\t') + Table().Description(n));
    ++listed;
  }
  if (listed == 0) Err(QStringLiteral("no serial ports found"));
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
    RtuMaster link(s, io_.makeLine ? io_.makeLine(device) : nullptr);
    if (o_.verbose) link.trace = [this](const QString& line) { Trace(line); };
    link.interrupted = [this] { return StopRequested(); };
    const QString name = number > 0 ? PortName(number) : device;
    if (const line::OpenResult e = link.Open(); !e.ok()) {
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
      if (!link.SetLine(rate, line::Parity::None, line::StopBits::One)) {
        if (o_.verbose) Err(QStringLiteral("%1 %2 %3: the port refuses this rate").arg(name, device).arg(rate));
        continue;
      }
      const RtuMaster::Reply& r = link.Transact(query.bytes, modbus::ExpectedReplyLength(query.bytes));
      if (r.status == RtuMaster::Status::Interrupted) return kExitInterrupted;
      // A gateway's word that nothing answered behind it is no module.
      const bool gatewaySilence =
          r.status == RtuMaster::Status::Exception && modbus::IsGatewaySilence(std::uint8_t(r.exceptionCode));
      if (o_.verbose && (r.status == RtuMaster::Status::Timeout || gatewaySilence))
        Err(QStringLiteral("%1 %2 %3: %4")
                .arg(name, device)
                .arg(rate)
                .arg(gatewaySilence ? QStringLiteral("the gateway says no module answered (exception %1)")
                                          .arg(TwoDigitHex(r.exceptionCode))
                     : r.Garbled() ? QStringLiteral("the port gave garbled bytes, no valid reply")
                                   : QStringLiteral("no answer")));
      if (r.status == RtuMaster::Status::Timeout || gatewaySilence) continue;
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
  Err(QStringLiteral("no module answered"));
  // Said without --verbose: a user outside the group would never learn why.
  if (!denied.isEmpty())
    Err(QStringLiteral("tavrin-cli: ") +
        OpenFailureText(line::OpenFailure::AccessDenied, denied.join(QStringLiteral(", ")), QString()));
  return kExitNoAnswer;
}

int Runner::CmdScan(const QString& device) {
  RtuMaster::Settings s;
  s.device = device;
  s.baud = o_.baud;
  s.baudNamed = o_.baudGiven;
  s.parity = o_.parity;
  s.stopBits = o_.stopBits;
  s.timeoutMs = o_.timeoutMs;
  s.retries = o_.retries;
  RtuMaster link(s, io_.makeLine ? io_.makeLine(device) : nullptr);
  link.interrupted = [this] { return StopRequested(); };
  if (o_.verbose) link.trace = [this](const QString& line) { Trace(line); };
  if (const line::OpenResult e = link.Open(); !e.ok()) {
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
    InputSnapshot in = Snapshot(-1);
    in.Slaveaddr = QString::number(station);
    const BuildResult b = BuildRequest(row, in);
    const HexParse frame = FrameRequest(b.request.text);
    if (!b.Accepted() || !frame.ok()) return Usage(QStringLiteral("station %1: no request").arg(station));
    frames[station] = frame.bytes;
  }
  // At the line's pace unless told: a reply that begins later is caught when
  // the next station is asked.
  const int timeoutMs = o_.timeoutGiven ? o_.timeoutMs : modbus::ScanTimeoutMs(s.Line(), link.ReceiveLatencyMs());
  modbus::BusScan scan(
      stations, [&frames](int station) { return frames[station]; }, timeoutMs);
  QJsonArray json;
  int answered = 0;
  const auto found = [&](const modbus::BusScan::Finding& f, double ms) {
    QJsonObject j{{"station", f.station}};
    QString text = QStringLiteral("station=%1").arg(f.station);
    switch (f.verdict.kind) {
      case modbus::ScanClass::Id:
        j.insert(QStringLiteral("id"), f.verdict.value);
        j.insert(QStringLiteral("time_ms"), std::round(ms * 10) / 10);
        text += QStringLiteral(" id=%1 time=%2ms").arg(f.verdict.value).arg(ms, 0, 'f', 1);
        break;
      case modbus::ScanClass::Exception:
        j.insert(QStringLiteral("exception"), f.verdict.value);
        text += QStringLiteral(" exception=%1").arg(TwoDigitHex(f.verdict.value));
        break;
      case modbus::ScanClass::Garbled:
        j.insert(QStringLiteral("garbled"), true);
        text += QStringLiteral(" garbled");
        break;
      case modbus::ScanClass::Silent:
        return;
    }
    // Garbled bytes alone may be noise on an idle line: no proof of a module.
    if (f.verdict.kind != modbus::ScanClass::Garbled) ++answered;
    if (o_.json)
      json.append(j);
    else
      Out(text);
  };
  const auto silent = [&](int station) {
    if (o_.verbose) Err(QStringLiteral("station=%1 no answer").arg(station));
  };
  const bool stopped = !modbus::RunScan(scan, link, found, silent) || StopRequested();
  if (o_.json) Out(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
  if (stopped) {
    Err(QStringLiteral("scan interrupted"));
    return kExitInterrupted;
  }
  if (answered == 0) {
    Err(QStringLiteral("no station answered on %1 at %2").arg(device, LineText(link.CurrentSettings())));
    return kExitNoAnswer;
  }
  return kExitOk;
}

int Runner::CmdRead() {
  const CliItem* item = FindCliItem(o_.args[0]);
  const auto json = [&](const std::vector<ItemValue>& values) {
    QJsonObject j{{"item", item->name}};
    for (const ItemValue& v : values)
      j.insert(v.channel < 0 ? QStringLiteral("value") : ChannelName(v.channel), JsonValueOf(v));
    return j;
  };
  const auto text = [&](const std::vector<ItemValue>& values) {
    if (values.size() == 1) {
      Out(values[0].text);
      return;
    }
    for (const ItemValue& v : values) Out(QStringLiteral("%1: %2").arg(ChannelName(v.channel), v.text));
  };
  if (!Several()) {
    std::vector<ItemValue> values;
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
    std::vector<ItemValue> values;
    const int rc = ReadItemValues(*item, o_.channel - 1, values);
    result = Worse(result, rc);
    if (rc == kExitInterrupted) return rc;
    if (rc != kExitOk) continue;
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
  if (!row) return Usage(QStringLiteral("%1 has no channel; leave out --channel").arg(item->name));
  InputSnapshot in = Snapshot(item->perChannel ? channel : -1);
  if (const auto error = SetWriteValue(in, *row, o_.args[1])) return Usage(*error);
  if (row->source == Field::usart_stop && ListIndexFor(Field::usart_stop, o_.args[1]) == 1)
    Err(QCoreApplication::translate("Commands", "PC端不支持1.5，可使用2.0停止位测试"));
  const int rc = WriteRow(*row, in);
  if (rc == kExitOk && item->comm)
    Err(QStringLiteral("the module takes the new %1 at its next restart").arg(item->name));
  return rc;
}

int Runner::CmdRestart() { return WriteRow(*FindCommand(QStringLiteral("restart"), Access::Write, -1), Snapshot(-1)); }

int Runner::CmdResetComm() {
  const InputSnapshot in = Snapshot(-1);
  Exchange x;
  const CommandRow& row = *FindCommand(QStringLiteral("reset-comm"), Access::Write, -1);
  const BuildResult b = BuildRequest(row, in);
  if (const int rc = WriteRow(row, in, &x); rc != kExitOk) {
    if (rc == kExitException) Err(QStringLiteral("the module takes the reset only within 2 s of power-up"));
    return rc;
  }
  const Decoded d = DecodeReply(x.reply, b.request.code, in.Switches(), in.resetGuard);
  for (const FieldUpdate& u : d.updates) {
    if (u.kind != FieldUpdate::Kind::ShowMessage) continue;
    Out(u.text);
    return kExitOk;
  }
  Err(QStringLiteral("the module's echo %1 is not the reset guard").arg(GetHEXString(x.reply)));
  return kExitNoAnswer;
}

int Runner::DumpStation(std::vector<DumpEntry>& entries) {
  entries.clear();
  for (const CliItem& item : CliItems()) {
    // Readings (temperatures, resistances) are watch's; the rest is the module's state.
    const bool info = item.read && !item.write && !item.perChannel;
    if (!info && !item.setting) continue;
    if (item.perChannel)
      for (int ch = 0; ch < 2; ++ch) entries.push_back({&item, ch, std::nullopt});
    else
      entries.push_back({&item, -1, std::nullopt});
  }
  int result = kExitOk;
  for (DumpEntry& e : entries) {
    std::vector<ItemValue> values;
    const int rc = ReadItemValues(*e.item, e.channel, values);
    if (rc == kExitNoAnswer || rc == kExitInterrupted) return rc;  // nobody there: do not wait out every item
    if (rc != kExitOk) {
      if (result == kExitOk) result = rc;
      continue;
    }
    e.value = values.front();
  }
  return result;
}

int Runner::CmdDump() {
  std::vector<DumpEntry> entries;
  // What was read, as the module holds it; a read that failed holds nothing.
  const auto configOf = [&] {
    config::ModuleConfig c;
    for (const DumpEntry& e : entries) {
      const config::SettingInfo* info = config::FindSetting(e.item->name);
      if (!info || !e.value) continue;
      const ItemValue& v = *e.value;
      if (info->list != Field::None) {
        c.Set(info->setting, e.channel, v.index);
        continue;
      }
      // The error value's number is its register's at scale (-204.8: -2048).
      // A writable value is kept whatever it is, so that the dump shows it;
      // a read-only one only within its register's range.
      const std::optional<std::int64_t> whole =
          v.errorValue && v.value ? std::optional<std::int64_t>(std::llround(*v.value * info->scale))
          : info->writable        ? WholeFromText(v.text, info->scale, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max())
                                  : WholeFromText(v.text, info->scale, info->min, info->max);
      if (whole) c.Set(info->setting, e.channel, static_cast<std::int32_t>(*whole));
    }
    return c;
  };
  const auto printJson = [&](const QByteArray& text) {
    for (const QString& line : QString::fromUtf8(text).split('\n'))
      if (!line.isEmpty()) Out(line);
  };
  const auto printTable = [&] {
    const auto text = [](const std::optional<ItemValue>& v) { return v ? v->text : QStringLiteral("-"); };
    bool header = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const DumpEntry& e = entries[i];
      if (e.channel < 0) {
        Out(Pad(e.item->name, 20) + text(e.value));
        continue;
      }
      if (e.channel == 1) continue;
      if (!header) {
        Out(QString());
        Out(Pad(QString(), 20) + Pad(ChannelName(0), 14) + ChannelName(1));
        header = true;
      }
      const std::optional<ItemValue> other = i + 1 < entries.size() ? entries[i + 1].value : std::nullopt;
      Out((Pad(e.item->name, 20) + Pad(text(e.value), 14) + text(other)).trimmed());
    }
  };

  if (!Several()) {
    const int result = DumpStation(entries);
    if (result == kExitNoAnswer || result == kExitInterrupted) return result;
    if (o_.json)
      printJson(config::ToJsonText(configOf()));
    else
      printTable();
    return result;
  }

  // The stations a scan asks (--stations) may be silent; a list of --station names modules.
  const bool scanning = !o_.stations.empty();
  int result = kExitOk;
  int answered = 0;
  std::vector<config::BusEntry> bus;
  for (const int station : o_.stationList) {
    station_ = station;
    const int rc = DumpStation(entries);
    if (rc == kExitInterrupted) return rc;
    if (rc == kExitNoAnswer) {
      Err(QStringLiteral("station %1: no answer, left out").arg(station));
      if (!scanning) result = Worse(result, rc);
      continue;
    }
    ++answered;
    result = Worse(result, rc);
    if (o_.json) {
      const config::ModuleConfig c = configOf();
      bus.push_back({station, c.Get(config::Setting::Id).value_or(-1), c});
      continue;
    }
    if (answered > 1) Out(QString());
    Out(StationHeading(station));
    printTable();
  }
  if (o_.json) printJson(QJsonDocument(config::ToBusJson(bus)).toJson(QJsonDocument::Indented));
  if (scanning && answered == 0) {
    Err(QStringLiteral("no station answered"));
    return Worse(result, kExitNoAnswer);
  }
  return result;
}

int Runner::PlanApply(const QString& fileName, const QJsonObject& root, ApplyPlan& plan) {
  std::vector<ApplyStep> commSteps;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString section = it.key();
    const int channel = section == ChannelName(0) ? 0 : section == ChannelName(1) ? 1 : -1;
    if (channel < 0 && section != QLatin1String("module"))
      return Usage(QStringLiteral("%1: unknown section %2 (module, CH1, CH2)").arg(fileName, section));
    if (!it.value().isObject()) return Usage(QStringLiteral("%1: %2 is not an object").arg(fileName, section));
    const QJsonObject values = it.value().toObject();
    for (auto v = values.begin(); v != values.end(); ++v) {
      const CliItem* item = FindCliItem(v.key());
      if (!item || item->perChannel != (channel >= 0))
        return Usage(QStringLiteral("%1: %2 holds no item %3").arg(fileName, section, v.key()));
      if (!item->setting || v.value().isNull()) continue;  // what the module shows but takes no write for
      if (!v.value().isDouble() && !v.value().isString())
        return Usage(QStringLiteral("%1: %2 %3: a number or a text").arg(fileName, section, v.key()));
      if (item->comm && !o_.withComm) {
        plan.skipped << item->name;
        continue;
      }
      ApplyStep s{item, channel, config::JsonText(v.value()), ::WriteRow(*item, channel), Snapshot(channel)};
      const QString where = channel < 0 ? item->name : section + QLatin1Char(' ') + item->name;
      // A number names a list entry by its value (a rate of 9600, 1.5 stop
      // bits), never by its index; old dumps hold the same as texts.
      if (v.value().isDouble() && IsList(s.row->source) &&
          config::NumericEntryOf(s.row->source, v.value().toDouble()) < 0)
        return Usage(QStringLiteral("%1: %2 is none of %3")
                         .arg(where, s.value, ListItemTexts(s.row->source).join(QStringLiteral(", "))));
      if (const auto error = SetWriteValue(s.in, *s.row, s.value)) return Usage(*error);
      // Every value is checked before the first write, so that a typo does
      // not leave a module half set.
      if (const BuildResult b = BuildRequest(*s.row, s.in); !b.Accepted())
        return Usage(QStringLiteral("%1 %2: %3").arg(section, item->name, b.refusal->message.trimmed()));
      // The window sends what its boxes hold; the module takes only what its
      // boxes' tips name (an address that is not 0, a line loss within
      // +-100 ohms), and a refusal after the first writes would leave it half set.
      const auto within = [&](config::Setting setting) {
        const config::SettingInfo& i = config::Info(setting);
        return WholeFromText(s.value, i.scale, i.min, i.max).has_value();
      };
      if (s.row->source == Field::fhGPRSaddr && !within(config::Setting::Address))
        return Usage(QStringLiteral("%1: a station address is %2 to %3, not %4")
                         .arg(where)
                         .arg(kFirstStation)
                         .arg(kLastStation)
                         .arg(s.value));
      if (s.row->source == Field::just1 && !within(config::Setting::LineLoss))
        return Usage(QStringLiteral("%1: the module takes -100.00 to +100.00 ohms, not %2").arg(where, s.value));
      (item->comm ? commSteps : plan.steps).push_back(s);
    }
  }
  // Channel settings first; the line settings last, as they change nothing
  // before the module's restart.
  const auto order = [](const ApplyStep& a, const ApplyStep& b) { return a.channel < b.channel; };
  std::stable_sort(plan.steps.begin(), plan.steps.end(), order);
  plan.comm = !commSteps.empty();
  plan.steps.insert(plan.steps.end(), commSteps.begin(), commSteps.end());
  return kExitOk;
}

int Runner::ExecuteApply(const ApplyPlan& plan) {
  int differences = 0;
  for (ApplyStep s : plan.steps) {
    s.in.Slaveaddr = QString::number(station_);
    const QString where = s.channel < 0 ? s.item->name : ChannelName(s.channel) + QLatin1Char(' ') + s.item->name;
    if (const int rc = WriteRow(*s.row, s.in); rc != kExitOk) {
      if (rc == kExitInterrupted) return rc;
      Err(QStringLiteral("%1: not written").arg(where));
      return rc;
    }
    std::vector<ItemValue> back;
    if (const int rc = ReadItemValues(*s.item, s.channel, back); rc != kExitOk) {
      if (rc == kExitInterrupted) return rc;
      if (rc == kExitUsage) {  // a code that is no list entry: the module holds something else
        Err(QStringLiteral("difference: %1: wrote %2, reads no entry of the list").arg(where, s.value));
        ++differences;
        continue;
      }
      Err(QStringLiteral("%1: written, but not read back").arg(where));
      return rc;
    }
    const QString got = back.front().text;
    if (ScaledValue(*s.row, s.value) != ScaledValue(*s.row, got)) {
      Err(QStringLiteral("difference: %1: wrote %2, reads %3").arg(where, s.value, got));
      ++differences;
    } else {
      Out(QStringLiteral("%1: %2").arg(where, got));
    }
  }
  if (plan.comm) Err(QStringLiteral("the module takes the new line settings at its next restart"));
  return differences > 0 ? kExitDifference : kExitOk;
}

int Runner::CmdApply() {
  const QString& fileName = o_.args[0];
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return Usage(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
  const QByteArray text = file.readAll();
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  const auto sayNotWritten = [&](QStringList skipped) {
    skipped.removeDuplicates();
    if (!skipped.isEmpty())
      Err(QStringLiteral("not written: %1 (--with-comm writes them)").arg(skipped.join(QStringLiteral(", "))));
  };

  if (doc.isObject()) {
    ApplyPlan plan;
    if (const int rc = PlanApply(fileName, doc.object(), plan); rc != kExitOk) return rc;
    sayNotWritten(plan.skipped);
    if (!Several()) return ExecuteApply(plan);
    int result = kExitOk;
    for (const int station : o_.stationList) {
      station_ = station;
      Out(StationHeading(station));
      const int rc = ExecuteApply(plan);
      if (rc == kExitInterrupted) return rc;
      result = Worse(result, rc);
    }
    return result;
  }
  if (!doc.isArray())
    return Usage(QStringLiteral("%1: not a dump file: %2")
                     .arg(fileName, parseError.error != QJsonParseError::NoError
                                        ? parseError.errorString()
                                        : QStringLiteral("the JSON is not an object with the dump's keys "
                                                         "(module, CH1, CH2)")));

  // A bus file: each station its own element, all of them checked before the first write.
  const config::BusReadResult bus = config::FromBusJson(doc.array());
  if (!bus.Ok())
    return Usage(QStringLiteral("%1: not a dump file: the JSON is not an object with the dump's keys "
                                "(module, CH1, CH2), nor a bus file: %2")
                     .arg(fileName, bus.error));
  std::vector<int> targets = o_.stationList;
  if (targets.empty() && o_.stationGiven) targets = {o_.station};
  if (targets.empty())
    for (const config::BusEntry& e : bus.modules) targets.push_back(e.station);
  std::vector<std::pair<int, ApplyPlan>> plans;  // element index, its plan
  QStringList skipped;
  for (const int station : targets) {
    const auto it = std::find_if(bus.modules.begin(), bus.modules.end(),
                                 [station](const config::BusEntry& e) { return e.station == station; });
    if (it == bus.modules.end())
      return Usage(QStringLiteral("%1: no element for station %2").arg(fileName).arg(station));
    const int index = static_cast<int>(it - bus.modules.begin());
    ApplyPlan plan;
    station_ = station;
    const QString where = QStringLiteral("%1, station %2").arg(fileName).arg(station);
    if (const int rc = PlanApply(where, doc.array()[index].toObject(), plan); rc != kExitOk) {
      Err(QStringLiteral("%1: station %2's element is refused; nothing written").arg(fileName).arg(station));
      return rc;
    }
    skipped += plan.skipped;
    plans.emplace_back(index, std::move(plan));
  }
  sayNotWritten(skipped);

  const CliItem& idItem = *FindCliItem(QStringLiteral("id"));
  int result = kExitOk;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    station_ = targets[k];
    const config::BusEntry& element = bus.modules[static_cast<std::size_t>(plans[k].first)];
    Out(StationHeading(station_));
    // A file of another module at this station (a module swapped since the
    // dump) is not written: its channels may hold other sensors.
    if (element.id >= 0) {
      std::vector<ItemValue> id;
      const int rc = ReadItemValues(idItem, -1, id);
      if (rc == kExitInterrupted) return rc;
      if (rc != kExitOk) {
        Err(QStringLiteral("station %1: hardware ID not read; not written").arg(station_));
        result = Worse(result, rc);
        continue;
      }
      if (!id.front().value || *id.front().value != element.id) {
        Err(QStringLiteral("station %1: hardware ID %2, the file's element is for ID %3; not written")
                .arg(station_)
                .arg(id.front().text)
                .arg(element.id));
        result = Worse(result, kExitUsage);
        continue;
      }
    }
    const int rc = ExecuteApply(plans[k].second);
    if (rc == kExitInterrupted) return rc;
    result = Worse(result, rc);
  }
  return result;
}

int Runner::CmdWatch() {
  const CommandRow* temperatures = FindCommand(QStringLiteral("temperature"), Access::Read, -1);
  const CommandRow* resistances = FindCommand(QStringLiteral("resistance"), Access::Read, -1);
  const auto switches = Switches(FormatSwitch::None, true);
  if (!switches) return kExitUsage;

  CsvLog csv;
  if (!o_.csv.isEmpty() && !csv.Open(o_.csv, CsvLog::Mode::Truncate, Several())) return Usage(csv.Error());
  const QStringList columns = LogColumns(Several());
  Out(columns.join(QLatin1Char('\t')));
  const std::vector<int> stations = Several() ? o_.stationList : std::vector<int>{o_.station};

  int result = kExitOk;
  QElapsedTimer clock;
  clock.start();
  for (int k = 0; o_.count == 0 || k < o_.count; ++k) {
    // Fixed cadence: polls start at k x interval, however long each one took.
    const qint64 due = qint64(k) * o_.intervalMs;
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
          Err(QStringLiteral("tavrin-cli: %1: the device is back").arg(link_->CurrentSettings().device));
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
        if (rc == kExitInterrupted)
          result = rc;
        else if (Several())
          result = Worse(result, rc);
        else if (rc != kExitOk && result == kExitOk)
          result = rc;
        (part == 0 ? round.temperatures : round.resistances) = rc == kExitOk          ? Outcome::Answered
                                                               : rc == kExitException ? Outcome::Exception
                                                                                      : Outcome::NoAnswer;
        for (const ItemValue& v : values)
          round.values[static_cast<std::size_t>(2 * part + v.channel)] =
              RoundValue{v.text, v.value, v.errorValue, v.precision};
      }
      // A round cut short by Ctrl-C is no row.
      if (result == kExitInterrupted) break;
      Out(LogCells(round).join(QLatin1Char('\t')));
      if (csv.IsOpen() && !csv.Append(round)) return Usage(csv.Error());
    }
    if (result == kExitInterrupted) break;
  }
  return result;
}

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
    case CommissionEnd::BadFile:
      break;
  }
  return kExitUsage;
}

}  // namespace

QString VersionLine() { return QStringLiteral("tavrin-cli " TAVRIN_VERSION); }

QString OpenFailureText(line::OpenFailure failure, const QString& device, const QString& reason) {
  if (failure == line::OpenFailure::None) return QString();
  // The URL names the host; the system's reason says the rest.
  if (line::IsNetworkName(device)) return QStringLiteral("cannot connect to %1: %2").arg(device, reason);
  switch (failure) {
    case line::OpenFailure::None:
      return QString();
    case line::OpenFailure::NoSuchDevice:
      // A file that is there but answers no terminal call (/etc/passwd, /dev/null).
      if (QFileInfo::exists(device)) return QStringLiteral("cannot open %1: not a serial device").arg(device);
      return QStringLiteral("cannot open %1: no such device").arg(device);
    case line::OpenFailure::AccessDenied:
#ifdef _WIN32
      return QStringLiteral("cannot open %1: access denied (%2)").arg(device, reason);
#else
      return line::AccessDeniedText(device);
#endif
    case line::OpenFailure::Busy:
      return QStringLiteral("cannot open %1: it is in use by another program (%2)").arg(device, reason);
    case line::OpenFailure::BadSettings:
      return QStringLiteral("cannot set %1 to the line settings: %2").arg(device, reason);
    case line::OpenFailure::StaleLock:
    case line::OpenFailure::Refused:
    case line::OpenFailure::Other:
      break;
  }
  return QStringLiteral("cannot open %1: %2").arg(device, reason);
}

int RunCommand(const CliOptions& options, const CliIo& io) {
  Runner runner(options, io);
  return runner.Run();
}

int RunCli(const QStringList& arguments, const CliIo& io) {
  const CliParse parse = ParseCliArguments(arguments);
  if (!parse.options) {
    if (io.err) {
      io.err(QStringLiteral("tavrin-cli: ") + parse.error);
      io.err(QStringLiteral("tavrin-cli: tavrin-cli --help lists the commands and options"));
    }
    return kExitUsage;
  }
  // Chinese is the texts as written; English is shown when asked for, and
  // its list values are taken either way.
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList dirs = !io.translationDirs.isEmpty()
                               ? io.translationDirs
                               : QStringList{programDir + QStringLiteral("/../share/tavrin-tool/translations"),
                                             programDir + QStringLiteral("/../translations")};
  QTranslator english;
  bool loaded = false;
  for (const QString& dir : dirs)
    if ((loaded = english.load(QStringLiteral("tavrin_en"), dir))) break;
  const bool shown =
      loaded && parse.options->language == QLatin1String("en") && QCoreApplication::installTranslator(&english);
  if (parse.options->language == QLatin1String("en") && !shown && io.err)
    io.err(QStringLiteral("tavrin-cli: no English translations found; values stay in Chinese"));
  AlsoAcceptListValuesFrom(loaded ? &english : nullptr);
  const int rc = RunCommand(*parse.options, io);
  AlsoAcceptListValuesFrom(nullptr);
  if (shown) QCoreApplication::removeTranslator(&english);
  return rc;
}
