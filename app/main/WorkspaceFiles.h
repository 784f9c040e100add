#pragma once

// "保存工作区" and "打开工作区": the main window's set-up as a workspace file
// (config/Workspace) and back. Opening checks first: a port or a file the
// workspace names that is not there is said, and nothing of it is applied.

#include "config/Workspace.h"

#include <QString>

class frmMain;

namespace workspace {

// What the window is set to now.
config::Workspace Capture(frmMain& window);
// Sets the window to `w`; the reason, for a message box, when it applies
// nothing (the port is not in the list).
QString Apply(frmMain& window, const config::Workspace& w);

// Writes `w` to `path`; the system's reason when it cannot.
QString Save(const config::Workspace& w, const QString& path);
// Reads and applies `path`; the message for the user when it did not
// (empty: applied).
QString Open(frmMain& window, const QString& path);

}  // namespace workspace
