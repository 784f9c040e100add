#pragma once

// The main window as its exchange with the module sees it: the fields that
// requests read and replies write, by device field, and the connection group
// that a detection reads and chooses in. The check boxes are no part of it:
// the window tells the exchange of each change (WindowExchange::SetSwitches). No widgets: frmMain implements it
// with its controls, tests with plain values.

#include "detect/DetectController.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"

#include <QString>
#include <QStringList>

class ExchangeWindow : public PortChooser {
 public:
  virtual ~ExchangeWindow() = default;

  // A text box's text; empty for a list or Field::None.
  virtual QString Text(Field field) const = 0;
  // A list's chosen index; -1 for none, for a text box or Field::None.
  virtual int Index(Field field) const = 0;

  // Each does nothing for a field of the other kind. A new text takes a
  // stale mark away.
  virtual void SetText(Field field, const QString& text) = 0;
  // Marks a text box's reading as an old one: greyed, with `note` as its
  // tooltip ("无应答, 上次读取 12:03:15").
  virtual void SetStale(Field field, const QString& note) = 0;
  // Goes through the list's own rules, as a user's choice would (bt moves
  // kUnsupportedRateIndex to kRateReplacementIndex); -1 chooses nothing.
  virtual void SetIndex(Field field, int index) = 0;
  virtual void SetColour(Field field, TextColour colour) = 0;

  // "自动查找" on or off. The connection group's choices: PortChooser.
  virtual void SetCommand1Enabled(bool on) = 0;
};
