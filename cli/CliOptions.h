#pragma once

// The command line's words, parsed into a plain value; no port is touched here.

#include "detect/DetectQuery.h"
#include "modbus/Protocol.h"
#include "serial/ExchangeTiming.h"
#include "serial/Line.h"
#include "serial/TwoWire.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct CliOptions {
  QString command;   // ports, detect, scan, read, write, restart, reset-comm, dump, apply, watch, commission, calibrate, regs, help
  QStringList args;  // the command's own words (ITEM, VALUE, FILE)
  QString port;      // COMn, N, a device path or a URL; empty: the demo module, else COM1
  QStringList pins;  // --port N=PATH values, checked when the port table takes them
  qint32 baud = 9600;
  bool baudGiven = false;  // a network line keeps this rate's silences only when told
  line::Parity parity = line::Parity::None;
  line::StopBits stopBits = line::StopBits::One;
  int station = 1;
  bool stationGiven = false;
  // --station as a list ("1-10,20"): read, dump, watch and apply go to each in
  // turn; empty for a single station, which keeps one station's output.
  std::vector<int> stationList;
  int timeoutMs = timing::kReplyTimeoutMs;
  bool timeoutGiven = false;  // detect uses a short wait of its own unless told
  int retries = 0;
  bool verbose = false;
  bool demo = false;
  int demoModules = 1;    // --demo-modules: modules on the demo's line, stations 1..N
  int demoBench = 0;      // --demo-bench: a bench of N modules in turn
  bool demoLive = false;  // --demo-live: the demo's readings wander
  int channel = 0;  // 1 or 2; 0 when not given
  QString format;   // tenths, hundredths, float, whole; empty when not given
  bool json = false;
  bool withComm = false;  // apply: also write address, rate, parity and stop bits
  bool writeAll = false;  // apply: every value of the file, also those the module holds
  int intervalMs = 1000;
  int count = 0;  // watch: 0 runs until interrupted
  QString csv;
  QString report;  // commission: the CSV report
  QString html;    // commission: the printable page; empty: beside the report
  QString batch;   // commission: the batch name; empty: the profile's
  QString pdf;     // commission: the certificate; empty: beside the report
  QString operatorName;     // commission: who runs it; empty: the profile's
  double referenceOhm = 0;  // calibrate: what the channel should read
  double toleranceOhm = 0.05;
  int firstPort = detect::FirstPort, lastPort = detect::LastPort;
  std::vector<qint32> rates;  // empty: the detector's own list
  std::vector<int> stations;  // scan, dump: ascending, each once, 1 to 247; empty: all of them (scan)
  std::optional<std::uint16_t> restartGuard;
  std::optional<std::uint16_t> resetGuard;
  QString language;  // "en" or "zh"; empty when not given (the locale chooses)
  line::TwoWire twoWire;  // --echo, --rts, --rts-delay
  bool force = false;     // regs write: also to registers the map does not allow
};

struct CliParse {
  std::optional<CliOptions> options;
  QString error;  // set when options is empty
};

// `arguments` without the program name.
CliParse ParseCliArguments(const QStringList& arguments);

QString CliUsage();

// Why the words after "regs" are refused; empty when they are fine.
QString CheckRegsArguments(const QStringList& args);


using modbus::kFirstStation, modbus::kLastStation;

// The rates detect tries unless --rates says otherwise: the window's detector's list.
std::vector<qint32> DefaultDetectRates();
