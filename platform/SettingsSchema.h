#pragma once

// The settings store's sections and keys, each once. The store may be edited
// by hand; each reader says what it makes of a value it cannot take.

#include <QString>

namespace settings_schema {

// The window's saved choices and the tool's knobs.
inline const QString kConfig = QStringLiteral("Config");
inline const QString kComPort = QStringLiteral("ComPort");            // index of the port entry last opened
inline const QString kComPortName = QStringLiteral("ComPortName");    // that entry's name ("COM3")
inline const QString kBaudrate = QStringLiteral("Baudrate");          // index of the rate entry
inline const QString kLanguage = QStringLiteral("Language");          // the interface language; never written
inline const QString kRestartGuard = QStringLiteral("RestartGuard");  // four hex digits
inline const QString kResetGuard = QStringLiteral("ResetGuard");      // four hex digits
inline const QString kReplyTimeout = QStringLiteral("ReplyTimeout");  // ms
inline const QString kOperator = QStringLiteral("Operator");          // who ran the last commissioning batch

// Pinned ports: key the port's name ("COM3", serial/PortTable's PortName),
// value a device path or URL.
inline const QString kPorts = QStringLiteral("Ports");

// A port's two-wire handling, remembered with it: key the port's name
// ("COM3"), value "echo=1,rts=up,delay=5" (serial/TwoWire's words; a key or
// value it cannot take counts as off).
inline const QString kTwoWire = QStringLiteral("TwoWire");

}  // namespace settings_schema
