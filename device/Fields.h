#pragma once

// The window's fields that requests read or clear, named as the window names
// its controls, and the items of its lists. Replies are read as quantities
// (device/Quantity.h); the window's exchange says which field shows which.
// The items live here so that the window, the decoding and a command line
// agree on them.

#include "device/Quantity.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

enum class Field : std::uint8_t {
  None,
  // text boxes
  Slaveaddr,
  CH1,
  CH2,
  RES0,
  RES1,
  random_ID,
  NtcTemp,
  fhGPRSaddr,
  Array_Bx,
  Array_Rp,
  just1,
  ERRoutdata,
  // lists
  CHx,
  bt,
  usart_PS,
  usart_stop,
  CH_Enable,
  Meas_Range,
  Array_type,
};

// Field::None included, so that an array indexed by a field holds them all.
inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::Array_type) + 1;

// The control's name in the window ("CH1", "bt"); empty for Field::None.
QString FieldName(Field field);

bool IsList(Field field);

// Items of a list in list order (UTF-8), in the language of the sources; empty for a text box.
std::span<const char* const> ListItems(Field field);
// The items as shown, in the installed language; an index beyond the list gives "".
QString ListItemText(Field field, int index);
QStringList ListItemTexts(Field field);

inline int ListSize(Field field) { return static_cast<int>(ListItems(field).size()); }

// The same lists by the quantity a reading chooses in them (Baud: the rate
// list); empty for a quantity that is no choice.
std::span<const char* const> ChoiceItems(device::Quantity quantity);
// As shown, in the installed language; an index beyond the list gives "".
QString ChoiceText(device::Quantity quantity, int index);

// In bt, the module's rate list: 43000, which the PC side cannot use, and
// 9600, which the window shows in its place.
inline constexpr int kUnsupportedRateIndex = 8;
inline constexpr int kRateReplacementIndex = 5;
