/*
 * Runs one command line from its arguments to its exit code. RunCli picks the language and
 * installs its translations, parses the arguments and hands the options to a Runner, whose Run
 * finds the device, opens the link and calls the command. The helpers here carry the exchanges: a
 * catalogue row becomes a request, SendFrame sends it over link_ and sorts the outcome, and the
 * reply is decoded into values or checked as a write's echo. Failures travel back as exit codes,
 * with the message already said where they arose, and failure_ keeps the last one's name for JSON
 * output. OpenLink must have succeeded before anything is sent, because the exchange code uses
 * link_ without testing it.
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

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// The channel must be a valid index into the list: -1, which elsewhere stands for the whole
// module, would turn into a huge subscript in the cast.
QString ChannelName(int channel) { return Utf8(ListItems(Field::CHx)[static_cast<std::size_t>(channel)]); }

// Text already wider than `width` comes back whole, never cut. "使能" counts as 4 columns, so a
// width of 10 adds 6 spaces.
QString Pad(const QString& text, int width) {
  int columns = 0;
  for (const QChar c : text) {
    // These are UTF-16 units: a character outside the basic plane arrives as two surrogates,
    // neither in the ranges below, and so counts 1 + 1 = 2 columns.
    const char16_t u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    columns += wide ? 2 : 1;
  }
  return text + QString(std::max(0, width - columns), QLatin1Char(' '));
}

QString LineText(const RtuMaster::Settings& s) { return config::LineText({s.baud, s.parity, s.stopBits}); }

QJsonValue JsonValueOf(const ItemValue& v) {
  // A list entry that names a number (a rate, stop bits) is that number.
  if (v.index >= 0) {
    // An entry such as "9600" goes out as the number 9600, while one that does not parse, such as
    // "PT100", stays a text.
    if (const auto n = ParseNumber(v.text)) return *n;
    return v.text;
  }
  // The error value is "错误"; the text of a single that is no number ("NaN") stays a text.
  if (v.errorValue || !v.value || !std::isfinite(*v.value)) return v.text;
  // Only a finite number gets here, since JSON has no way to write NaN or infinity.
  return *v.value;
}

// Severity is the place in kOrder, not the size of the code: the first entry that equals either
// argument wins. For kExitNoAnswer and kExitException the result is kExitException, whichever
// comes first. kExitOk stands last, so one good station cannot hide another's failure.
int Worse(int a, int b) {
  static constexpr int kOrder[] = {kExitInterrupted, kExitPort,     kExitUsage, kExitDifference,
                                   kExitException,   kExitNoAnswer, kExitOk};
  for (const int rc : kOrder)
    if (a == rc || b == rc) return rc;
  return a != kExitOk ? a : b;
}

// Scripts split a list's output at it: the same in every language, like the scan lines.
QString StationHeading(int station) { return QStringLiteral("station %1").arg(station); }

QJsonObject Runner::FailureJson(int station, int exit) const {
  QString what = failure_.what;
  // The name noted by the last exchange is the more exact one ("garbled", "device-gone"). Where
  // nothing was noted, the exit code has to supply a coarser name.
  if (what.isEmpty())
    what = exit == kExitNoAnswer    ? QStringLiteral("no-answer")
           : exit == kExitException ? QStringLiteral("exception")
           : exit == kExitPort      ? QStringLiteral("port")
                                    : QStringLiteral("refused");
  QJsonObject j{{"station", station}, {"error", what}};
  // -1 means that no code was recorded, so the key is left out rather than written as -1. A
  // module's exception 2 at station 3 gives station 3, error "exception", exception 2.
  if (what == QLatin1String("exception") && failure_.exception >= 0)
    j.insert(QStringLiteral("exception"), failure_.exception);
  return j;
}

// The order matters: help and version touch no device, the demo must be up before a port is
// resolved, and ports and detect run without a chosen device. Commands after OpenLink may rely on
// link_.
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
    // An empty path is the sign of failure. demo_ is a member, so the demo module stays in place
    // while the command runs.
    demoPath_ = demo_.Start(DemoChoice{o_.demoModules, o_.demoBench, o_.demoLive}, &error);
    if (demoPath_.isEmpty()) {
      Err(QStringLiteral("tavrin-cli: --demo: ") + error);
      return kExitPort;
    }
    if (o_.verbose) Err(Tr("cli", "demo module on %1").arg(demoPath_));
  }
  // This has to come before any use of Table(), which takes the number and path of each pin
  // without looking at its `ok`.
  if (const int rc = CheckPins(); rc != kExitOk) return rc;

  const QString& c = o_.command;
  if (c == QLatin1String("ports")) return CmdPorts();
  if (c == QLatin1String("detect")) return CmdDetect();

  QString device;
  if (const int rc = ResolveDevice(&device); rc != kExitOk) return rc;
  // scan is handed the device's path before OpenLink, so link_ is not yet set when it starts.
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
  if (c == QLatin1String("regs")) return CmdRegs();
  if (c == QLatin1String("calibrate")) return CmdCalibrate();
  return Usage(Tr("cli", "unknown command %1").arg(c));
}

// Stops at the first bad pin and reports it as a usage error. The parsed pins are not kept;
// Table() parses them again.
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
  // Pinned after Refresh, so that the command line's choices are laid over the system's own list.
  for (const QString& pin : o_.pins) {
    const PortPinArgument p = ParsePortPin(pin);
    table_->Pin(p.number, p.path);
  }
  // The demo module's virtual port is reached by its number like any other.
  if (!demoPath_.isEmpty() && table_->NumberOf(demoPath_) == 0) {
    // With no free number the demo gets no pin; it can still be used without --port, as
    // ResolveDevice then returns its path directly.
    if (const int n = table_->LowestFreeNumber(); n > 0) table_->Pin(n, demoPath_, Tr("cli", "demo module"));
  }
  return *table_;
}

// Without --port the demo's path is taken if there is one, otherwise port number 1. A name that is
// not a numbered port passes through as a path, unchecked until it is opened, and does not cause
// the port table to be built.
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
  // toInt gives 0 when the digits overflow an int, so an absurdly long number fails the range test
  // and ends as "no such port", like 0 itself.
  const int n = digits->toInt();
  *device = n >= 1 && n <= PortTable::MaxPort ? Table().DevicePath(n) : QString();
  if (device->isEmpty()) {
    Err(Tr("cli", "COM%1: no such port (tavrin-cli ports lists them; --port PATH names a device)").arg(*digits));
    return kExitPort;
  }
  return kExitOk;
}

RtuMaster::Settings Runner::LinkSettings(const QString& device) const {
  RtuMaster::Settings s;
  s.device = device;
  s.baud = o_.baud;
  // Keeps apart a rate the user asked for and the default, which the value of `baud` alone cannot
  // show.
  s.baudNamed = o_.baudGiven;
  s.parity = o_.parity;
  s.stopBits = o_.stopBits;
  s.timeoutMs = o_.timeoutMs;
  s.retries = o_.retries;
  return s;
}

// The callbacks capture `this`, so the link must not outlive the runner. LineFor may hand over a
// null line.
std::unique_ptr<RtuMaster> Runner::MakeLink(const RtuMaster::Settings& settings) {
  auto link = std::make_unique<RtuMaster>(settings, LineFor(settings.device));
  if (o_.verbose) link->trace = [this](const QString& line) { Trace(line); };
  link->interrupted = [this] { return StopRequested(); };
  return link;
}

int Runner::OpenLink(const QString& device) {
  RtuMaster::Settings s = LinkSettings(device);
  // The command's own time-out replaces the default only; a --timeout given by the user stands,
  // here and for dump.
  if (o_.command == QLatin1String("commission") && !o_.timeoutGiven) s.timeoutMs = kCommissionTimeoutMs;
  // dump --stations asks the stations a scan asks, and waits as briefly.
  if (o_.command == QLatin1String("dump") && !o_.stations.empty() && !o_.timeoutGiven) s.timeoutMs = 100;
  link_ = MakeLink(s);
  const line::OpenResult opened = link_->Open();
  if (!opened.ok()) {
    // An interrupted connect also looks like a failed open, so this is asked first and no failure
    // message appears.
    if (StopRequested()) return kExitInterrupted;  // Ctrl-C while connecting
    Err(QStringLiteral("tavrin-cli: ") + OpenFailureText(opened.failure, device, opened.reason));
    link_.reset();
    return kExitPort;
  }
  return kExitOk;
}

Runner::Exchange Runner::Send(const modbus::Request& request) { return SendFrame(modbus::Frame(request)); }

// Turns the outcome of one exchange into an exit code, a message and, for most failures, a name in
// failure_. A good reply does not clear failure_, so it must be emptied before a new station is
// asked.
Runner::Exchange Runner::SendFrame(const ByteArray& frame) {
  Exchange x;
  const RtuMaster::Reply& r = link_->Transact(frame, modbus::ExpectedReplyLength(frame));
  x.reply = r.bytes;
  // Set anew by every exchange, whereas answered_ below stays true once a valid reply has come.
  gatewaySilent_ = r.outcome == modbus::Outcome::Gateway;
  if (modbus::Replied(r.outcome)) answered_ = true;
  switch (r.outcome) {
    case modbus::Outcome::Answered:
      break;
    case modbus::Outcome::Exception:
      failure_ = {QStringLiteral("exception"), r.exceptionCode};
      Err(ExceptionLine(r.bytes).value_or(modbus::ExceptionMeaning(static_cast<std::uint8_t>(r.exceptionCode))));
      x.exit = kExitException;
      break;
    // Ends without a message and leaves failure_ alone: the user asked for the stop.
    case modbus::Outcome::Interrupted:
      x.exit = kExitInterrupted;
      break;
    // failure_ is not set here; if it was empty, FailureJson makes "no-answer" from the exit code.
    case modbus::Outcome::Gateway:
      // Silence behind a gateway, as the scan takes it: no module answered.
      Err(Tr("cli", "no answer from station %1 behind the gateway on %2 (exception %3: %4)")
              .arg(frame[0])
              .arg(link_->CurrentSettings().device, TwoDigitHex(r.exceptionCode),
                   modbus::ExceptionMeaning(static_cast<std::uint8_t>(r.exceptionCode))));
      x.exit = kExitNoAnswer;
      break;
    case modbus::Outcome::Silent:
    case modbus::Outcome::Garbled:
    case modbus::Outcome::NotOpen: {
      x.exit = kExitNoAnswer;
      const RtuMaster::Settings& s = link_->CurrentSettings();
      // A Modbus TCP server takes an RTU frame for a bad header: it closes the
      // connection before any answer, or answers in its own framing.
      const bool rtuOverTcp = s.device.trimmed().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
      // Bytes that made no valid RTU reply may still have the shape of a Modbus TCP header, which
      // shows the server's framing more surely than a closed connection does.
      const bool mbapAnswer = r.Garbled() && line::mbap::LooksLikeAdu(r.garbledBytes.data(), r.garbledBytes.size());
      // A connection that closes counts as a hint only while no valid reply has come in this run.
      // After one, the peer has proved that it speaks RTU, and the closing is a plain loss.
      const bool tcpHint = rtuOverTcp && (mbapAnswer || (!link_->IsOpen() && !answered_));
      const QString server = s.device.trimmed().mid(6);
      QString hint;
      if (tcpHint && mbapAnswer)
        hint = Tr("cli", " (the answer is Modbus TCP framing: a Modbus TCP server? then name it modbus-tcp://%1)")
                   .arg(server);
      else if (tcpHint)
        hint = Tr("cli", " (a Modbus TCP server? then name it modbus-tcp://%1)").arg(server);
      failure_ = {r.Garbled() ? QStringLiteral("garbled") : QStringLiteral("no-answer"), -1};
      // Replaces the name set just above and takes SayLost's message in place of the time-out
      // text, because a closed line says more than silence.
      if (!link_->IsOpen()) {  // hung up: unplugged, or the peer closed
        failure_.what = QStringLiteral("device-gone");
        SayLost(hint);
        break;
      }
      Err((r.Garbled() ? Tr("cli", "no valid reply from station %1 on %2 at %3 (time-out %4 ms)%5")
                       : Tr("cli", "no answer from station %1 on %2 at %3 (time-out %4 ms)%5"))
              .arg(frame[0])
              .arg(s.device, LineText(s))
              .arg(s.timeoutMs)
              .arg(hint));
      break;
    }
  }
  return x;
}

// A null line is passed back as null instead of being wrapped. Otherwise the two-wire layer goes
// on top whatever o_.twoWire holds, and reports echoes through SayEcho.
std::unique_ptr<line::ByteLine> Runner::LineFor(const QString& device) {
  std::unique_ptr<line::ByteLine> inner = io_.makeLine ? io_.makeLine(device) : line::MakeLine(device);
  if (!inner) return nullptr;
  return std::make_unique<line::TwoWireLine>(std::move(inner), o_.twoWire,
                                             [this](line::EchoSeen seen) { SayEcho(seen); });
}

// Each kind has its own flag, so having told of one does not silence the other.
void Runner::SayEcho(line::EchoSeen seen) {
  if (seen == line::EchoSeen::Echoed && !echoSaid_) {
    echoSaid_ = true;
    Err(Tr("cli",
           "the line echoes: every frame sent comes back ahead of its reply "
           "(a two-wire adapter without direction control); use --echo, without it a write "
           "takes its own echo for the module's answer"));
  } else if (seen == line::EchoSeen::WrongEcho && !wrongEchoSaid_) {
    wrongEchoSaid_ = true;
    Err(Tr("cli",
           "line fault: what came back first is not the frame sent "
           "(a collision or noise on the pair; on a line that does not echo, leave out --echo)"));
  }
}

void Runner::SayLost(const QString& hint) {
  if (lostSaid_) return;
  lostSaid_ = true;
  // The hint and the note for watch bring their own leading space or semicolon, so an empty one
  // leaves no gap in the sentence.
  Err(Tr("cli", "%1: the device went away%2%3")
          .arg(link_->CurrentSettings().device, hint,
               o_.command == QLatin1String("watch") ? Tr("cli", "; opening it again at every poll") : QString()));
}

// Fills in what reads and writes have in common; the other inputs keep their defaults until the
// caller sets them. A guard not given on the command line keeps the default of InputSnapshot.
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
  // Both boxes off means tenths for temperatures and whole numbers for resistances, which is why
  // those two formats return `s` unchanged further down.
  FormatSwitches s;
  const QString& f = o_.format;
  if (f.isEmpty()) return s;
  const bool temperature = kind == FormatSwitch::Temperature || bothKinds;
  const bool resistance = kind == FormatSwitch::Resistance || bothKinds;
  // For a temperature row "float" ticks temp_float alone; with `bothKinds` it ticks both. A row of
  // neither kind falls through to the usage error.
  if (f == QLatin1String("float") && (temperature || resistance)) {
    s.temp_float = temperature;
    s.float_R = resistance;
    return s;
  }
  // With `bothKinds` this changes the temperatures only, and resistances stay whole.
  if (f == QLatin1String("hundredths") && temperature) {
    s.temp_High = true;
    return s;
  }
  if ((f == QLatin1String("tenths") && temperature) || (f == QLatin1String("whole") && resistance)) return s;
  Usage(Tr("cli",
           "--format %1 does not apply here (temperatures: tenths, hundredths, float; "
           "resistances: whole, float)")
            .arg(f));
  // An empty result means that the message is already out; the caller has only to return
  // kExitUsage.
  return std::nullopt;
}

// Appends to `values` only after the whole row has been decoded, so a failed read adds nothing and
// leaves the values of earlier rows in place.
int Runner::ReadRow(const CommandRow& row, int channel, const FormatSwitches& switches,
                    std::vector<ItemValue>& values) {
  const std::optional<modbus::Request> request = ReadRequest(row, station_, channel, switches);
  if (!request) return Usage(Tr("cli", "%1: no such channel").arg(Utf8(row.quantity)));
  const Exchange x = Send(*request);
  if (x.exit != kExitOk) return x.exit;
  const Decoded d = DecodeReply(x.reply, row.code, switches, Snapshot(channel).resetGuard);
  std::vector<ItemValue> got = ValuesOf(row, channel, d);
  const DecodeRow* decodes = FindDecodeRow(row.code);
  // Fewer values than the row's count means that something in the reply could not be turned into a
  // value.
  if (decodes && static_cast<int>(got.size()) < decodes->count) {
    // A list code the list does not hold (rate code 12): the window keeps its
    // old choice, which would show a value the module does not have.
    failure_ = {QStringLiteral("not-a-list-entry"), -1};
    // The first register follows station, function and byte count, high byte first: data bytes 00
    // 0C give 0 * 256 + 12 = 12. A reply too short to hold it shows -1.
    Err(Tr("cli", "%1: the module holds %2, which is no entry of the list")
            .arg(Utf8(row.quantity))
            .arg(x.reply.size() > 4 ? x.reply[3] * 256 + x.reply[4] : -1));
    return kExitUsage;
  }
  values.insert(values.end(), got.begin(), got.end());
  return kExitOk;
}

// An item with a row for each channel, asked for without a channel, is read for both in turn. If
// the second fails, the values of the first are already in `values`.
int Runner::ReadItemValues(const CliItem& item, int channel, std::vector<ItemValue>& values) {
  // The leading :: is needed: inside the class, plain ReadRow means the member that carries out
  // the exchange.
  const CommandRow* row = ::ReadRow(item, channel);
  if (!row && channel >= 0) return Usage(Tr("cli", "%1 has no channel; leave out --channel").arg(item.name));
  if (!row) {
    // The recursion goes one level deep, because with a channel of 0 or 1 a missing row ends in
    // the usage error above.
    for (int ch = 0; ch < 2; ++ch)
      if (const int rc = ReadItemValues(item, ch, values); rc != kExitOk) return rc;
    return kExitOk;
  }
  const auto switches = Switches(row->format, false);
  if (!switches) return kExitUsage;
  return ReadRow(*row, channel, *switches, values);
}

// A value that BuildRequest refuses is never sent, and `exchange` is then left untouched. After a
// send it is filled in, whether the write succeeded or not.
int Runner::WriteRow(const CommandRow& row, InputSnapshot in, Exchange* exchange) {
  const BuildResult b = BuildRequest(row, in);
  if (!b.Accepted()) {
    Err(b.refusal->message.trimmed() +
        (row.channel == ChannelUse::Chosen && in.CHx < 0 ? QStringLiteral(" (--channel 1|2)") : QString()));
    return kExitUsage;
  }
  Exchange x = Send(b.request.wire);
  if (x.exit == kExitOk) {
    // The frame is built again from the same request, to have the sent bytes at hand for
    // comparison with the echo.
    const ByteArray request = modbus::Frame(b.request.wire);
    const bool broadcast = request[0] == modbus::kBroadcastStation;
    // A reply can be valid as a frame and still not confirm this write; such a mismatch counts as
    // no answer.
    if (!modbus::WriteEchoMatches(request, x.reply)) {
      Err(Tr("cli", "the module's echo %1 does not match the request").arg(GetHEXString(x.reply)));
      x.exit = kExitNoAnswer;
    } else if (broadcast && !answeredSaid_) {
      // Once: apply writes many times to the same module.
      answeredSaid_ = true;
      // Station 0 addresses whichever module is there, so the reply's first byte is what tells the
      // user which one took the write.
      Err(Tr("cli", "station %1 answered").arg(x.reply[0]));
    }
  }
  if (exchange) *exchange = x;
  return x.exit;
}

}  // namespace cli

using cli::Runner;
using cli::Tr;

// The two literals are joined at compile time, so TAVRIN_VERSION has to be a string literal
// itself.
QString VersionLine() { return QStringLiteral("tavrin-cli " TAVRIN_VERSION); }

// Network names are dealt with before the switch, since its texts speak of serial devices.
// Failures without a text of their own leave the switch and get the general message with the
// system's reason.
QString OpenFailureText(line::OpenFailure failure, const QString& device, const QString& reason) {
  if (failure == line::OpenFailure::None) return QString();
  // The URL names the host; the system's reason says the rest.
  if (line::IsNetworkName(device)) return Tr("cli", "cannot connect to %1: %2").arg(device, reason);
  switch (failure) {
    case line::OpenFailure::None:
      return QString();
    case line::OpenFailure::NoSuchDevice:
      // A file that is there but answers no terminal call (/etc/passwd, /dev/null).
      if (QFileInfo::exists(device)) return Tr("cli", "cannot open %1: not a serial device").arg(device);
      return Tr("cli", "cannot open %1: no such device").arg(device);
    case line::OpenFailure::AccessDenied:
#ifdef _WIN32
      return Tr("cli", "cannot open %1: access denied (%2)").arg(device, reason);
#else
      return line::AccessDeniedText(device);
#endif
    case line::OpenFailure::Busy:
      return Tr("cli", "cannot open %1: it is in use by another program (%2)").arg(device, reason);
    case line::OpenFailure::BadSettings:
      return Tr("cli", "cannot set %1 to the line settings: %2").arg(device, reason);
    case line::OpenFailure::StaleLock:
    case line::OpenFailure::Refused:
    case line::OpenFailure::Other:
      break;
  }
  return Tr("cli", "cannot open %1: %2").arg(device, reason);
}

// The first value that is not empty decides, so the caller's order is the precedence. With LC_ALL
// empty, LC_MESSAGES "zh_CN.UTF-8" and LANG "en_US.UTF-8" the result is "zh"; "C" gives "en".
QString LanguageOfLocale(const QStringList& lcAllMessagesLang) {
  for (const QString& value : lcAllMessagesLang)
    if (!value.isEmpty()) return value.startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
  return QStringLiteral("en");
}

// The runner keeps references to both arguments, which must live until Run returns.
int RunCommand(const CliOptions& options, const CliIo& io) {
  Runner runner(options, io);
  return runner.Run();
}

namespace {

// The --lang of the arguments, read before they are parsed so that the
// parser's messages are in it too; the last that names a language counts.
QString LanguageAsked(const QStringList& arguments) {
  QString asked;
  // The ++i below steps over the value, so it is not looked at as an option itself. A --lang at
  // the very end has no value and is passed over here.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    QString value;
    if (arguments[i] == QLatin1String("--lang") && i + 1 < arguments.size())
      value = arguments[++i];
    else if (arguments[i].startsWith(QLatin1String("--lang=")))
      value = arguments[i].mid(7);
    else
      continue;
    value = value.trimmed().toLower();
    // An unknown language does not undo an earlier good one: "--lang=ZH --lang fr" gives "zh".
    if (value == QLatin1String("en") || value == QLatin1String("zh")) asked = value;
  }
  return asked;
}

}  // namespace

// The translator goes in before the arguments are parsed and comes out after the command has
// ended, so parse errors and the command's messages are both in the chosen language.
int RunCli(const QStringList& arguments, const CliIo& io) {
  const QString asked = LanguageAsked(arguments);
  const QString language =
      !asked.isEmpty()
          ? asked
          : LanguageOfLocale(QStringList{qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                                         qEnvironmentVariable("LANG")});
  // The texts shared with the window are written in Chinese, the command
  // line's own in English: each language takes the catalogue of the other's.
  const bool english = language == QLatin1String("en");
  const QString catalogue = english ? QStringLiteral("tavrin_en") : QStringLiteral("tavrin-cli_zh");
  const QString programDir = QCoreApplication::applicationDirPath();
  // Directories given in `io` replace the two beside the program; they are not added to them.
  const QStringList dirs = !io.translationDirs.isEmpty()
                               ? io.translationDirs
                               : QStringList{programDir + QStringLiteral("/../share/tavrin-tool/translations"),
                                             programDir + QStringLiteral("/../translations")};
  QTranslator translator;
  bool loaded = false;
  // The first directory with a loadable catalogue wins, and the later ones are not tried.
  for (const QString& dir : dirs)
    if ((loaded = translator.load(catalogue, dir))) break;
  // False too when the catalogue loads but cannot be installed, so the warning below covers both
  // cases. It is given only for a language named by --lang, not for one taken from the
  // environment.
  const bool shown = loaded && QCoreApplication::installTranslator(&translator);
  // Said in English either way: there is no catalogue to say it in.
  if (!asked.isEmpty() && !shown && io.err)
    io.err(english ? QStringLiteral("tavrin-cli: no English translations found; values stay in Chinese")
                   : QStringLiteral("tavrin-cli: no Chinese translations found; messages stay in English"));

  // Starts as the usage error, so arguments that do not parse return it even when there is no
  // `err` to write to.
  int rc = kExitUsage;
  const CliParse parse = ParseCliArguments(arguments);
  if (parse.options) {
    rc = RunCommand(*parse.options, io);
  } else if (io.err) {
    io.err(QStringLiteral("tavrin-cli: ") + parse.error);
    io.err(QStringLiteral("tavrin-cli: ") + Tr("cli", "tavrin-cli --help lists the commands and options"));
  }
  // Taken out again so that a further call in the same process does not begin in this run's
  // language.
  if (shown) QCoreApplication::removeTranslator(&translator);
  return rc;
}
