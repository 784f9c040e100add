#pragma once

#include <QString>

// "tavrin-tool 1.2": the program and the project version, for --version and the help.
QString ToolVersionLine();
