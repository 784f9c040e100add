#pragma once

// What "载入配置" shows before it writes: the file's element for the station,
// the settings whose value the module does not hold (setting, module's value,
// file's value), and every value the module would refuse. No widgets, so the
// window's dialog and its tests share it.

#include "config/ConfigJson.h"
#include "config/ModuleConfig.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace config {

struct StationFile {
  ModuleConfig config;
  QString error;  // empty: read
  bool Ok() const { return error.isEmpty(); }
};

// A module's file as it stands; of a bus file, the element of `station`.
StationFile ConfigurationForStation(const QByteArray& text, int station, const ReadOptions& options = {});

struct LoadRow {
  Key key;
  QString setting;    // "CH1 sensor-type"
  QString module;     // "PT100"; "-" where the module's value was not read
  QString file;       // "PT1000"
  bool line = false;  // address, rate, parity, stop bits: written only when asked, last
};

struct LoadPlan {
  std::vector<LoadRow> rows;      // in dump's order
  std::vector<Problem> problems;  // of the file: with one, nothing is written
  bool Writable() const { return problems.empty(); }
  bool HasLine() const;
};

// Every writable value of `file` is checked, the line settings too, whether
// they are to be written or not: a file with a bad value is a bad file.
LoadPlan PlanLoad(const ModuleConfig& module, const ModuleConfig& file);

}  // namespace config
