#pragma once

// Which device stands behind each port number 1 to 100.
//
// On Windows number n is COMn. Elsewhere the serial devices that the system
// lists are numbered from 1: USB adapters (ttyUSB*, ttyACM*) first, then the
// rest, each group in name order (ttyUSB2 before ttyUSB10). Pinned numbers win
// over that order: from the settings store (section "Ports", key "COMn", value
// a device path), from the command line (--port N=PATH) or from the program
// (the demo's virtual port). A pinned device is not numbered a second time,
// and the automatic numbering skips pinned numbers. Later pins win over
// earlier ones, so load the settings first, then the command line.
//
// Each path is resolved once, when it is pinned or listed, and the numbers are
// worked out once, at the first question after a change, so that start-up
// stays linear in the pins. Not for use from two threads, even when const.

#include "platform/Platform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// A port's name, "COM<n>": in the port list, the settings' [Ports] keys and
// the messages.
QString PortName(int n);
// The digits of a port's name: "COM7", "com7" and "7" give "7"; nothing for
// any other text (a device path). Leading zeros stay, for the caller to judge.
std::optional<QString> ParsePortName(const QString& name);

// One "--port N=PATH" value, parsed.
struct PortPinArgument {
  bool ok = false;
  int number = 0;  // 1 to 100 when ok
  QString path;    // never empty when ok
  QString error;   // why the value was refused; empty when ok
};

// Parses the value of a --port option: "N=PATH", N from 1 to 100 (also
// written "COMN"), PATH not empty. Pure: touches no device.
PortPinArgument ParsePortPin(const QString& value);

struct PortPinArguments {
  QList<PortPinArgument> pins;  // the accepted ones, in command-line order
  QStringList errors;           // one line per refused option
  QStringList rest;             // every argument that is not a --port option
};

// Picks "--port N=PATH" and "--port=N=PATH" out of a command line (without
// the program name, or with it: it lands in `rest` like any other argument).
PortPinArguments ParsePortArguments(const QStringList& arguments);

class PortTable {
 public:
  static constexpr int MaxPort = 100;

  // ComNames: n is "COMn". Listed: the system's devices, numbered as above.
  enum class Naming { ComNames, Listed };
  static Naming DefaultNaming();

  struct ListedDevice {
    QString path;         // as the port is opened: "/dev/ttyUSB0", or "COM3"
    QString description;  // the system's text for it ("FT232R USB UART"), may be empty
  };

  explicit PortTable(Naming naming = DefaultNaming());

  // Takes the devices that the system lists now (QSerialPortInfo). Pins stay,
  // resolved again: an adapter plugged in anew may sit behind another name.
  void Refresh();
  // The same from a given list (tests, tools); order does not matter.
  void SetListedDevices(const QList<ListedDevice>& devices);

  // Pins from the settings store; returns how many were taken.
  int LoadPins(SettingsStore& settings);
  // Pins a device to a number; `description` labels it (e.g. a virtual port).
  // A path without '/' means a device in /dev (not under ComNames). False,
  // changing nothing, for a number outside 1 to 100 or an empty path.
  bool Pin(int number, const QString& path, const QString& description = QString());
  // Every accepted pin of a parsed command line, in order.
  void Pin(const QList<PortPinArgument>& pins);
  void Unpin(int number);
  bool IsPinned(int number) const;

  // The device behind a number, empty when there is none.
  QString DevicePath(int number) const;
  // The number of a device path, 0 when it has none.
  int NumberOf(const QString& path) const;
  // The device path, then in brackets its label or the system's text and the
  // /dev/serial/by-id names that lead to it. Empty when there is no device.
  QString Description(int number) const;
  // The lowest number that neither a pin nor a present device takes; 0 when
  // all 100 are taken.
  int LowestFreeNumber() const;

  // Where udev keeps its stable names (tests point it elsewhere).
  void SetByIdDirectory(const QString& directory);
  const QString& ByIdDirectory() const { return byIdDirectory_; }

 private:
  struct Entry {
    QString path;
    QString label;
    bool pinned = false;
    bool present = false;  // the system lists this device
    QString key;           // what makes two paths the same device
    QString target;        // the file the path leads to; empty when there is none
  };
  struct Link {
    QString path;
    QString target;
  };
  QString Normalized(const QString& path) const;
  // Fills key and target from path: the only place that asks the file system.
  void Resolve(Entry& e) const;
  // Brings numbers_ up to date with the pins and the listed devices.
  void Build() const;
  const std::vector<Link>& ByIdLinks() const;

  Naming naming_;
  QString byIdDirectory_;
  QList<Entry> listed_;                             // in numbering order
  std::array<Entry, MaxPort + 1> pins_;             // index = number; path empty = not pinned
  mutable std::array<Entry, MaxPort + 1> numbers_;  // index = number; the table in force
  mutable bool stale_ = true;
  mutable std::optional<std::vector<Link>> byIdLinks_;  // read at the first description
};
