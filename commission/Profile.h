#pragma once

// A commissioning profile: a configuration file (dump's format; its channel
// settings and, where it holds them, the line settings the modules get) with
// sections of its own:
//   "addresses": {"first": 11, "step": 1}, or a list [11, 12, 20]
//   "search":    {"station": 1, "rates": [9600], "parity": "NONE", "stop-bits": 1}
//                (the factory settings when left out; "station": "any" takes
//                whichever module answers)
//   "checks":    {"CH1": {"temperature": 25.0, "tolerance": "±0.2 °C"},
//                 "CH2": {"resistance": 10000, "tolerance": "1 %"}}
//   "batch":     a name for the report
//   "calibrate": {"CH1": {"reference-ohm": 100.00, "tolerance": "0.05 ohm"}}
//                a lead-resistance calibration of the channel before its checks
//   "operator", "customer", "order": texts for the certificate
//   "reference": {"instrument": "...", "calibrated": "2026-11-02"}, the
//                reference instrument and the date of its own calibration

#include "commission/Calibration.h"
#include "commission/Tolerance.h"
#include "config/ModuleAccess.h"
#include "config/ModuleConfig.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace commission {

using config::AccessReply;
using config::LineParams;
using config::LineText;
using config::ModuleAccess;
using config::Outcome;

struct AddressPlan {
  // A list wins; else first, first + step, ... up to 247.
  std::vector<int> list;
  int first = 1;
  int step = 1;
  // The n-th address (from 0); nullopt past the plan's end.
  std::optional<int> At(int n) const;
};

struct Search {
  int station = 1;  // 0: any module that answers
  std::vector<std::int32_t> rates{9600};
  line::Parity parity = line::Parity::None;
  line::StopBits stopBits = line::StopBits::One;
};

struct Profile {
  QString batch;
  QString operatorName;
  QString customer;
  QString order;
  QString instrument;            // the reference instrument
  QString instrumentCalibrated;  // the date of its calibration, as given
  // What is written: channel settings and line settings (baud, parity, stop
  // bits) only; its address, ID and module temperature are not used.
  config::ModuleConfig configuration;
  AddressPlan addresses;
  Search search;
  std::array<std::optional<Check>, 2> checks;
  std::array<std::optional<CalibrationTarget>, 2> calibrate;
};

struct ProfileRead {
  Profile profile;
  QString error;  // empty: read
  bool Ok() const { return error.isEmpty(); }
};

// The profile in `text`: refused for any fault of its JSON, a section or value
// that is not understood, or a setting the module would not take (Validate).
// List values in Chinese or English, as in every configuration file.
ProfileRead ReadProfile(const QByteArray& text);

}  // namespace commission
