#pragma once

// The one apply plan: what a file would change on a module, judged the same
// for the command line's apply, the window's "载入配置" and their tests. The
// module is read first; every writable value of the file is checked (the line
// settings too, whether they are to be written or not: a file with a bad
// value is a bad file); then only what differs is written (or everything,
// when asked), the channel settings first and the line settings last. A value
// the module holds outside what may be set (a fresh module's CH2 K value of
// -1), and that the file repeats, is shown and kept: never written, and no
// reason to refuse the rest. No widgets.

#include "config/ConfigJson.h"
#include "config/ModuleConfig.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace config {

struct StationFile {
  ModuleConfig config;
  QString error;  // empty: read
  bool Ok() const { return error.isEmpty(); }
};

// A module's file as it stands; of a bus file, the element of `station`.
StationFile ConfigurationForStation(const QByteArray& text, int station, const ReadOptions& options = {});

struct PlanOptions {
  bool all = false;  // every value of the file, also those the module holds already
};

struct LoadRow {
  enum class Action : std::uint8_t {
    Write,  // the module holds another value (or `all`): written, read back
    Keep,   // the module's value is outside what may be set and the file repeats it: left as it is
  };
  Key key;
  QString setting;    // "CH1 sensor-type"
  QString module;     // "PT100"; "-" where the module's value was not read
  QString file;       // "PT1000"
  bool line = false;  // address, rate, parity, stop bits: written only when asked, last
  Action action = Action::Write;
  std::optional<std::int32_t> moduleValue;
  std::int32_t fileValue = 0;
  bool Writes() const { return action == Action::Write; }
  // "CH1 b-value: 3950 -> 3000"; a kept value: "CH2 k-value: -1 (保留...)".
  QString Text() const;
};

struct LoadPlan {
  std::vector<LoadRow> rows;      // in dump's order
  std::vector<Problem> problems;  // of the file: with one, nothing is written
  bool Writable() const { return problems.empty(); }
  // A line setting among the rows to write.
  bool HasLine() const;
  // The rows written with or without the line settings: the channels' in
  // dump's order (CH1's, then CH2's), then the line's.
  std::vector<LoadRow> WriteOrder(bool withLine) const;
  // The line settings that differ but are left without `withLine`.
  std::vector<Key> LineLeft(bool withLine) const;
};

// `module` as read (a value not read is nullopt: written, and checked).
LoadPlan PlanLoad(const ModuleConfig& module, const ModuleConfig& file, const PlanOptions& options = {});

// The text of the kept rows' note, the same in every front end.
QString KeptText();

}  // namespace config
