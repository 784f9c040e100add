#pragma once

#include "serial/PortTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// The window program's command line. It is read before the application
// object exists, so that --help, --version and a refused value are answered
// without a display or a Qt platform plug-in.
struct ToolOptions {
  bool help = false;
  bool version = false;
  bool demo = false;
  int demoModules = 1;  // --demo-modules N: the demo's line holds N modules, stations 1..N
  int demoBench = 0;    // --demo-bench N: the demo is a bench of N modules in turn
  bool detect = false;
  bool open = false;            // --open: press "打开" once the window is up
  bool trend = false;           // --trend: show the trend window
  int pollMs = 0;               // --poll MS: continuous reading at that interval; 0: off
  QString logFile;              // --log FILE: log every round to FILE, after what it holds
  QString workspace;            // --workspace FILE: opened once the window is up
  QString commissionProfile;    // --commission PROFILE: the commissioning window with it
  QString commissionReport;     // --report FILE: that window's report
  QString language;             // "en" or "zh" from --lang; empty: the saved choice
  QList<PortPinArgument> pins;  // the accepted --port options, in order
  QStringList errors;           // one line per refused option
  // Qt's own options with their values (-platform offscreen, -style=Fusion),
  // which the application object takes out of the command line; any other
  // word that is none of ours is an error above.
  QStringList unknown;
};

// The shortest interval --poll takes: two exchanges take about that long.
inline constexpr int kMinPollMs = 1000;
inline constexpr int kMaxPollMs = 86400000;

// Reads a command line without the program name.
ToolOptions ParseToolOptions(const QStringList& arguments);

// The windows' style unless the user names one: Qt's classic bevelled
// buttons and sunken boxes, as a set-up dialog of this kind looks, on every
// platform.
inline constexpr char kDefaultStyle[] = "Windows";
// True when the user chose a style: Qt's -style option (also "--style",
// "-style=NAME") in `arguments`, or a QT_STYLE_OVERRIDE that is not empty.
bool StyleChosenByUser(const QStringList& arguments, const QString& styleOverride);

const char* ToolUsage();
