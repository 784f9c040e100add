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

// The one parser of a station list, for the window's bus view and the
// command line's --station and --stations. Items separated by commas, each a
// station (decimal digits: "0005" is 5, "+5" is refused) or a range "A-B"
// (A <= B), all within 1..247; blanks around items are ignored, overlaps merged. An empty
// text, an empty item, a number out of range or a range that runs backwards
// gives no stations and the reason.
StationList ParseStationList(QStringView text);

// The shortest text that parses to `stations`: "1-3,5".
QString StationListText(const std::vector<int>& stations);

}  // namespace bus
