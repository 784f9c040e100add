#pragma once

#include "platform/SettingsSchema.h"

#include <QString>

// The two values kept between runs, section "Config" of the settings store.
// Both hold a list index as decimal text: "ComPort" the index of the port
// entry used at the last "打开", "Baudrate" the index of the rate list. Both
// come back on the same entry at the next load.
namespace saved {

inline const QString& kSection = settings_schema::kConfig;
inline const QString& kComPort = settings_schema::kComPort;
inline const QString& kBaudrate = settings_schema::kBaudrate;
inline const QString kDefault = QStringLiteral("0");

// The store may have been edited by hand: anything that is not a whole
// decimal number naming an entry of a list of `count` entries gives -1.
int StoredIndex(const QString& stored, int count);

// The port entry to choose: the stored index, or -1 (nothing chosen).
inline int PortIndexToRestore(const QString& stored, int count) { return StoredIndex(stored, count); }

// The rate entry to choose: the stored index, or the first entry when the
// stored text names none.
inline int RateIndexToRestore(const QString& stored, int count) {
  const int i = StoredIndex(stored, count);
  return i >= 0 ? i : (count > 0 ? 0 : -1);
}

}  // namespace saved
