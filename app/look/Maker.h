#pragma once

#include <QString>

// The module maker's web page, shown on the splash and, in capitals, in the
// main window's title.
inline const QString kMakerAddress = QStringLiteral("www.example.com");
