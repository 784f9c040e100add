/*
 * Yields the application title, translated in the "Platform" context.
 */
#include "platform/Platform.h"

#include <QCoreApplication>

QString ApplicationTitle() { return QCoreApplication::translate("Platform", "TAVRIN 调试软件"); }
