#include "platform/Platform.h"

QString ApplicationTitle() { return QStringLiteral("TAVRIN 调试软件"); }
