#pragma once

// The runner behind every command: the options, the streams, the line and
// the station asked now. Each command lives in a file of its own (Cmd*.cpp).

#include "cli/Commands.h"
#include "cli/DemoModule.h"
#include "cli/Items.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"
#include "modbus/RtuMaster.h"
#include "serial/PortTable.h"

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
  // The file to apply, read with the bound of platform/FileRead; a usage error naming it otherwise.
  int ReadApplyFile(const QString& fileName, QByteArray& text);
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
  bool gatewaySilent_ = false; // the last exchange: a gateway's 0A/0B, nobody behind it
  int station_ = 1;            // the station asked now
};

}  // namespace cli
