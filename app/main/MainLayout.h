#pragma once

// The main window's controls, one row each: the window is built by walking
// this table, so a name, text, place or font is written down exactly once.

#include "device/Fields.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace layout {

// Client area, in pixels at 96 dpi.
inline constexpr int kClientWidth = 675;
inline constexpr int kClientHeight = 711;

enum class Kind { Group, Label, Button, CheckBox, TextBox, List, Monitor };

// "宋体" at the sizes the window uses; Window is the window's own font, the one
// of every control that names no other. Monitor is 9 pt in a monospaced face,
// so that the hex columns line up.
enum class Face { Window, Pt9, Pt9Bold, Pt10_5, Heading, Monitor };

// What a click does.
enum class Role {
  None,
  Request,       // sends the button's request (the command catalogue)
  Reset,         // sets one control of its own group, sends nothing
  ClearMonitor,  // "CLR"
  Detect,        // starts the auto-detector
  OpenPort,
  ClosePort,
  Trend,       // shows the trend window
  Log,         // starts or stops the log of rounds
  Search,      // F5: presses the hidden "自动查找" while it is enabled
  Scan,        // F6: starts and stops the bus scan
  Help,        // F1: the keys, the window options and the version
  Commission,  // shows the commissioning window
  Bus,         // shows the bus view
  SaveConfig,  // Ctrl+S: "保存配置"
  LoadConfig,  // Ctrl+O: "载入配置"
};

struct ControlSpec {
  Kind kind = Kind::Label;
  QString name;
  Field field = Field::None;  // the device field the control shows, if any
  QString parent;             // empty: the window's client area
  QString text;               // caption, button or check box text, a text box's initial text
  QRect place;                // relative to the parent's top-left corner
  Face face = Face::Window;
  Role role = Role::None;
  QStringList items;  // lists only
  QString toolTip;
  QColor colour;  // text (or caption) colour; invalid = the default
  bool hidden = false;

  ControlSpec Tip(const QString& t) && {
    toolTip = t;
    return std::move(*this);
  }
  ControlSpec Colour(const QColor& c) && {
    colour = c;
    return std::move(*this);
  }
  ControlSpec Hidden() && {
    hidden = true;
    return std::move(*this);
  }
};

// Built at each call, with the texts in the language installed then.
std::vector<ControlSpec> MainWindowControls();

// The strip below the monitor holds buttons of one size in slots from the
// right of "记录" on: slot 0 the search (F5), 1 the bus scan (F6), 2 the bus
// view, 3 the commissioning window. "?" ends the strip at the monitor's right
// edge.
inline constexpr int kStripTop = 662;
inline constexpr int kStripHeight = 25;
inline constexpr int kStripSlotWidth = 57;  // as "读取": two characters, or "Read"
QRect StripSlot(int slot);
// Below the strip, "保存配置" under slots 0 and 1, "载入配置" under 2 and 3,
// as high as "连续读取", with the band's last pixels to spare.
inline constexpr int kConfigTop = 690;
inline constexpr int kConfigHeight = 19;
QRect ConfigSlot(int slot);

// The live view's intervals, in list order, and the text an interval has
// in the list ("1 秒", "1.5 秒").
inline constexpr int kLiveIntervalsMs[] = {1000, 2000, 5000, 10000, 60000};
QString IntervalText(int ms);

QFont FontOf(Face face);

// Pure blue and pure red, as the captions and the check boxes use them.
inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
// A reading a round could not renew: grey, yet 5:1 against the white of a
// text box (a disabled box's grey is hardly 2:1).
inline const QColor kStaleGrey{0x6E, 0x6E, 0x6E};

}  // namespace layout
