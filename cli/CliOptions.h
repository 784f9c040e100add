#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the command line asked for, after parsing; no port is touched here.
struct CliOptions {
  QString command;     // ports, detect, read, write, restart, reset-comm, dump, apply, watch, help
  QStringList args;    // the command's own words (ITEM, VALUE, FILE)
  QString port;        // COMn or a device path; empty: the first port / the demo module
  qint32 baud = 9600;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::StopBits stopBits = QSerialPort::OneStop;
  int station = 1;
  int timeoutMs = 1000;
  int retries = 0;
  bool verbose = false;
  bool demo = false;
  int channel = 1;            // 1 or 2
  QString format = "tenths";  // tenths, hundredths, float (temperatures); whole, float (resistances)
  bool formatGiven = false;
  bool json = false;
  int intervalMs = 1000;
  int count = 0;  // 0: until Ctrl-C
  QString csv;
  int firstPort = 1, lastPort = 16;
  std::vector<qint32> rates;  // empty: the detector's own list
  QStringList pins;           // --port N=PATH mappings for COMn names
};

struct CliParse {
  std::optional<CliOptions> options;
  QString error;  // set when options is empty
};

CliParse ParseCliArguments(const QStringList& arguments);  // without the program name

QString CliUsage();
