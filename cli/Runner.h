#pragma once

// The runner behind every command: the options, the streams, the line and
// the station asked now. Each command lives in a file of its own (Cmd*.cpp).

#include "cli/Commands.h"
#include "cli/DemoModule.h"
#include "cli/Items.h"
#include "config/ConfigJson.h"
#include "config/LoadPlan.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"
#include "modbus/RtuMaster.h"
#include "serial/PortTable.h"
#include "serial/TwoWire.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace cli {

QString Utf8(const char* s);
QString ChannelName(int channel);
// Pads to `width` terminal columns: CJK characters take two ("使能", "NTC负温系数").
QString Pad(const QString& text, int width);
QString LineText(const RtuMaster::Settings& s);
// A value as JSON: a number where the value is one, list entries too (a rate
// of 9600, 1.5 stop bits), else the text ("PT100", "自动", "错误").
QJsonValue JsonValueOf(const ItemValue& v);
// The worse of two stations' exit codes: an interruption, a port, a refused
// value, a difference, an exception, silence, success.
int Worse(int a, int b);
QString StationHeading(int station);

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
  // The master's settings from --baud, --parity, --stop, --timeout, --retries.
  RtuMaster::Settings LinkSettings(const QString& device) const;
  // A master on LineFor(device), tracing for --verbose and stopping at Ctrl-C.
  std::unique_ptr<RtuMaster> MakeLink(const RtuMaster::Settings& settings);
  // The line every command talks on: the test's or the system's, under the
  // two-wire handling of --echo and --rts (serial/TwoWire.h).
  std::unique_ptr<line::ByteLine> LineFor(const QString& device);
  // Said once a run for each kind of echo.
  void SayEcho(line::EchoSeen seen);
  struct Exchange {
    int exit = kExitOk;
    ByteArray reply;
  };
  // Said once per loss, whatever polls meet the missing device.
  void SayLost(const QString& hint = QString());
  // Sends the request and waits; reports a failure.
  Exchange Send(const modbus::Request& request);
  Exchange SendFrame(const ByteArray& frame);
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
  int CmdRegs();
  int CmdCalibrate();

  // --- the parts of one station
  struct DumpEntry {
    const CliItem* item;
    int channel;  // -1: the module's
    std::optional<ItemValue> value;
  };
  // Reads every entry dump shows from the current station.
  int DumpStation(std::vector<DumpEntry>& entries);
  // One station of apply: its file, the module's values as read, the plan.
  struct ApplyTarget {
    int station = 0;
    const config::BusEntry* element = nullptr;
    bool checkId = false;  // a bus file's element is for the module of its ID only
    config::ModuleConfig module{};
    config::LoadPlan plan{};
    int exit = kExitOk;  // not kExitOk: left out (not read, another module), nothing written there
  };
  class ApplyAccess;
  // The file to apply, read with the bound of platform/FileRead; a usage error naming it otherwise.
  int ReadApplyFile(const QString& fileName, QByteArray& text);
  // The module's values that the file names, its ID first where it is checked.
  int ReadForApply(ApplyAccess& access, ApplyTarget& target);
  // Writes the target's plan, a line each `before -> after`.
  int WritePlan(ApplyAccess& access, const ApplyTarget& target);
  // Each station of the list in turn, with its heading; the worst exit code.
  bool Several() const { return !o_.stationList.empty(); }
  // A station of a list that failed, as its JSON element says it: what
  // happened ("no-answer", "garbled", "exception" with its code, ...).
  QJsonObject FailureJson(int station, int exit) const;

  const CliOptions& o_;
  const CliIo& io_;
  std::optional<PortTable> table_;
  DemoModule demo_;
  QString demoPath_;
  std::unique_ptr<RtuMaster> link_;
  bool lostSaid_ = false;
  bool echoSaid_ = false;
  bool wrongEchoSaid_ = false;
  bool answered_ = false;      // a valid reply came on this run's line
  bool answeredSaid_ = false;  // which station answered a write to station 0
  bool gatewaySilent_ = false; // the last exchange: a gateway's 0A/0B, nobody behind it
  int station_ = 1;            // the station asked now
  // The last exchange's failure, named for scripts; cleared before a station.
  struct Failure {
    QString what;
    int exception = -1;
  } failure_;
};

}  // namespace cli
