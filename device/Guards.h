#pragma once

// The restart and reset guards: the fixed data words the module expects in
// its restart write (register 0x0025) and its reset of the communication
// parameters (0x0109). A module's firmware may use other words, so the window
// reads them from the settings store and falls back to these defaults, which
// the simulator uses too.

#include "platform/SettingsSchema.h"

#include <QString>

#include <cstdint>

inline constexpr std::uint16_t kDefaultRestartGuard = 0x55AA;
inline constexpr std::uint16_t kDefaultResetGuard = 0x5AA5;

// Where the store keeps them.
inline const QString& kGuardSection = settings_schema::kConfig;
inline const QString& kRestartGuardKey = settings_schema::kRestartGuard;
inline const QString& kResetGuardKey = settings_schema::kResetGuard;

// Exactly four hexadecimal digits (either case, blanks around allowed, no "0x"):
// their value; any other text gives `fallback`.
std::uint16_t ParseGuard(const QString& text, std::uint16_t fallback);
