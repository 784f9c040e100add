#pragma once

// The command line's own texts (its usage errors, its messages, --help) are
// written in English, the language its scripts and manual page pin; the
// catalogue translations/tavrin-cli_zh.ts gives them in Chinese. They are
// spelt Tr(), not translate(), so that lupdate takes them into that catalogue
// alone: the window's, whose sources are Chinese, never sees them, and the
// texts the command line shares with the window stay in the window's.

#include <QCoreApplication>
#include <QString>

namespace cli {

// lupdate reads it as QCoreApplication::translate: both arguments must be literals.
inline QString Tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

}  // namespace cli
