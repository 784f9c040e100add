/*
 * Checks a stored list index against the list's current length.
 */
#include "app/main/SavedSettings.h"

namespace saved {

int StoredIndex(const QString& stored, int count) {
  bool ok = false;
  const int v = stored.trimmed().toInt(&ok, 10);
  return ok && v >= 0 && v < count ? v : -1;
}

}  // namespace saved
