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
  bool detect = false;
  QString language;             // "en" or "zh" from --lang; empty: the saved choice
  QList<PortPinArgument> pins;  // the accepted --port options, in order
  QStringList errors;           // one line per refused option
  // Arguments that are none of ours. Qt takes its own (-platform, -style, ...)
  // out of the command line when the application object is made, so these
  // are refused only if they are still there then.
  QStringList unknown;
};

// Reads a command line without the program name.
ToolOptions ParseToolOptions(const QStringList& arguments);

const char* ToolUsage();
// "tavrin-tool 1.2": the program and the project version.
QString ToolVersionLine();
