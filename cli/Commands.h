#pragma once

// The command line's commands as a library: main() only hands over its
// arguments, its two streams and its interrupt flag, so tests and benchmarks
// run the same code in-process.

#include "cli/CliOptions.h"
#include "modbus/RtuMaster.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum CliExit : int {
  kExitOk = 0,
  kExitUsage = 1,          // usage, a bad value, a refused request
  kExitNoAnswer = 2,       // no (valid) reply; detect: nothing answered
  kExitException = 3,      // the module answered with a Modbus exception
  kExitPort = 4,           // the port cannot be opened
  kExitDifference = 5,     // apply: a setting reads back other than written; commission: a module failed
  kExitRefused = 6,        // commission: a module whose ID or answers do not fit; nothing written to it
  kExitInterrupted = 130,  // stopped by stopRequested (Ctrl-C: 128 + SIGINT)
};

struct CliIo {
  std::function<void(const QString& line)> out;  // results, one line each (stdout)
  std::function<void(const QString& line)> err;  // messages and the frame trace (stderr)
  std::function<bool()> stopRequested;           // polled while waiting, every 50 ms at least; empty: never
  // The line for a device name; empty: line::MakeLine (tests give fakes).
  std::function<std::unique_ptr<line::ByteLine>(const QString& device)> makeLine;
  // Where the catalogues are looked for (tavrin_en.qm for English,
  // tavrin-cli_zh.qm for Chinese), first match wins; empty: beside the program
  // (share/tavrin-tool/translations, then the build's translations/).
  QStringList translationDirs;
};

// The language of the messages and list values when --lang names none: the
// first of LC_ALL, LC_MESSAGES and LANG that is set; "zh" for a Chinese
// locale (zh, zh_CN.UTF-8, ...), "en" for any other, "C" and none too.
QString LanguageOfLocale(const QStringList& lcAllMessagesLang);

// Parses and runs; the exit code.
int RunCli(const QStringList& arguments, const CliIo& io);
int RunCommand(const CliOptions& options, const CliIo& io);

// "tavrin-cli <version>": main prints it for --version before anything is set
// up; RunCli prints it too, for tests and other callers.
QString VersionLine();

// What the user is told when a port does not open.
QString OpenFailureText(line::OpenFailure failure, const QString& device, const QString& reason);
