/*
 * Joins the program name and the version macro into one literal.
 */
#include "app/main/ToolVersion.h"

#include "TavrinVersion.h"

QString ToolVersionLine() { return QStringLiteral("tavrin-tool " TAVRIN_VERSION); }
