#pragma once

// A list of stations as a user types it: "1-10,20". No widgets.

#include <QString>
#include <QStringView>

#include <vector>

namespace bus {

struct StationList {
  std::vector<int> stations;  // ascending, each once
  QString error;              // empty when the text is a list
  bool Ok() const { return error.isEmpty(); }
};

// Items separated by commas, each a station or a range "A-B" (A <= B), all
// within 1..247; blanks around items are ignored, overlaps merged. An empty
// text, an empty item, a number out of range or a range that runs backwards
// gives no stations and the reason.
StationList ParseStationList(QStringView text);

// The shortest text that parses to `stations`: "1-3,5".
QString StationListText(const std::vector<int>& stations);

}  // namespace bus
