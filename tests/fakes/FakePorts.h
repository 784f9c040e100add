#pragma once

// The window's connection group (port and rate lists and their choices) with
// plain values, for a fake window of either kind.

#include "detect/DetectController.h"

#include <QStringList>

// The rate list as the window fills it.
inline const QStringList kWindowRates = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                                         "19200", "38400", "43000", "56000", "57600", "115200"};

template <class Base>
class FakePorts : public Base {
 public:
  QStringList PortEntries() const override { return ports; }
  void ChoosePortEntry(int index) override { portIndex = index; }
  QStringList RateEntries() const override { return rates; }
  void ChooseRateEntry(int index) override { rateIndex = index; }

  QStringList ports = {QStringLiteral("COM1")};
  QStringList rates = kWindowRates;
  int portIndex = -1;
  int rateIndex = -1;
};
