#pragma once

#include "platform/SettingsSchema.h"

#include <QString>

// The values kept between runs, section "Config" of the settings store.
// "ComPort" and "Baudrate" hold a list index as decimal text: the index of
// the port entry used at the last "打开" and of the rate list. "ComPortName"
// holds that port entry's text ("COM3"): the port comes back by its name, so
// that a list that has changed since brings back the same port or says that
// it is gone; without a name the index decides. Both come back on the same
// entry at the next load.
namespace saved {

inline const QString& kSection = settings_schema::kConfig;
inline const QString& kComPort = settings_schema::kComPort;
inline const QString& kComPortName = settings_schema::kComPortName;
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
