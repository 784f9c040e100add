#pragma once

// The command catalogue: the 32 request buttons of the main window as rows of
// one table, and the one function that turns a row and the window's inputs
// into a request text or a refusal. No widgets: the window copies its inputs
// into an InputSnapshot, and a command line can fill one just as well.

#include "device/Fields.h"
#include "device/Guards.h"
#include "modbus/Request.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Captions of the window's groups that the rows name (UTF-8, in the language
// of the sources): the window shows them, and a refused number quotes its
// group's, both through CatalogueText.
namespace captions {
inline constexpr const char* Temperatures = QT_TRANSLATE_NOOP("Catalogue", "实时温度(℃)");
inline constexpr const char* Resistances = QT_TRANSLATE_NOOP("Catalogue", "传感器阻值(Ω)");
inline constexpr const char* Id = QT_TRANSLATE_NOOP("Catalogue", "ID");
inline constexpr const char* ModuleTemperature = QT_TRANSLATE_NOOP("Catalogue", "模块温度");
inline constexpr const char* Station = QT_TRANSLATE_NOOP("Catalogue", "站地址设置");
inline constexpr const char* Baud = QT_TRANSLATE_NOOP("Catalogue", "波特率");
inline constexpr const char* Parity = QT_TRANSLATE_NOOP("Catalogue", "校验");
inline constexpr const char* StopBits = QT_TRANSLATE_NOOP("Catalogue", "停止位");
inline constexpr const char* Enable = QT_TRANSLATE_NOOP("Catalogue", "通道使能");
inline constexpr const char* Range = QT_TRANSLATE_NOOP("Catalogue", "量程设置");
inline constexpr const char* SensorType = QT_TRANSLATE_NOOP("Catalogue", "传感器类型");
inline constexpr const char* BValue = QT_TRANSLATE_NOOP("Catalogue", "传感器B值设置");
inline constexpr const char* KValue = QT_TRANSLATE_NOOP("Catalogue", "传感器K值设置(欧）");
inline constexpr const char* LineLoss = QT_TRANSLATE_NOOP("Catalogue", "线损补偿设置（欧）");
inline constexpr const char* ErrorOutput = QT_TRANSLATE_NOOP("Catalogue", "错误输出值");
// The group around Slaveaddr, named when the station text is no number.
inline constexpr const char* Address = QT_TRANSLATE_NOOP("Catalogue", "地址");
}  // namespace captions

enum class Access : std::uint8_t { Read, Write };

// Which channel a row acts on: none, the one chosen in CHx, a fixed one, or both.
enum class ChannelUse : std::uint8_t { None, Chosen, Ch1, Ch2, Both };

// Which check boxes choose the row's register form.
enum class FormatSwitch : std::uint8_t { None, Temperature, Resistance };

// Register forms of the readings: Plain is tenths for temperatures and the
// whole-number form for resistances.
enum class Form : std::uint8_t { Plain, Hundredths, Single };

// The three check boxes, read when a request is built and again when its reply is decoded.
struct FormatSwitches {
  bool temp_High = false;   // "0.01"
  bool temp_float = false;  // "浮点"
  bool float_R = false;     // "浮点数"
};

// The forms that hold the most: singles for temperatures and resistances.
inline constexpr FormatSwitches PreciseSwitches() { return {false, true, true}; }

// "0.01" is tested first, so both ticked gives hundredths.
Form TemperatureForm(const FormatSwitches& s);
Form ResistanceForm(const FormatSwitches& s);
Form FormOf(FormatSwitch format, const FormatSwitches& s);

enum class ClearTo : std::uint8_t { Blank, Empty, NoSelection };  // " ", "", list index -1

struct FieldClear {
  Field field = Field::None;
  ClearTo to = ClearTo::Blank;
};

// What follows the register address in the request.
enum class Payload : std::uint8_t {
  Count,           // 00 count (function 0x03)
  ListIndex,       // 00 I: the list index of `source`
  Value16,         // H L: the text of `source` x scale
  StationAddress,  // H L: the text of `source`, split by 256
  Value32,         // 00 02 04 B3 B2 B1 B0: the text of `source` (function 0x10)
  RestartGuard,    // H L of the restart guard
  ResetGuard,      // H L of the reset guard
};

struct Register {
  std::uint8_t high = 0;
  std::uint8_t low = 0;  // CH1's register for ChannelUse::Chosen
  std::uint8_t count = 0;
};

struct CommandRow {
  const char* button;    // "Command8"
  const char* caption;   // "读CH1" (UTF-8, as all texts here; shown through CatalogueText)
  const char* group;     // one of `captions`; empty for "重启模块" and "复位通信参数"
  const char* quantity;  // a command line's name for it: "temperature", "k-value", ...
  Access access;
  ChannelUse channel;
  FormatSwitch format;
  std::int32_t code;                 // left in PendingCmd
  std::array<FieldClear, 2> clears;  // Field::None entries are unused
  Field check;                       // list that must have a selection, Field::None when none
  std::uint8_t function;
  std::array<Register, 3> registers;  // by Form; only [Plain] unless `format` says otherwise
  std::uint8_t channelStep;           // low byte of the register += channelStep x channel index
  Payload payload;
  Field source;                // the text box or list the written value comes from
  int scale;                   // of Value16
  std::array<Field, 2> fills;  // the fields a read's reply fills, Field::None entries unused
};

std::span<const CommandRow> Commands();

// The row of a button ("Command35"), or nullptr.
const CommandRow* FindCommand(QStringView button);

// For a command line: the row that reads or writes `quantity` on `channel`
// (0 = CH1, 1 = CH2, -1 = no channel or both). A per-channel setting row
// (ChannelUse::Chosen) matches either channel; the caller puts the channel
// into InputSnapshot::CHx. nullptr when no row fits.
const CommandRow* FindCommand(QStringView quantity, Access access, int channel);

// The window's inputs at the moment of the click. Defaults are the window's start state.
struct InputSnapshot {
  QString Slaveaddr = QStringLiteral("0");
  int CHx = -1;
  bool temp_High = false;
  bool temp_float = false;
  bool float_R = false;
  QString fhGPRSaddr;
  QString Array_Bx;
  QString just1;
  QString ERRoutdata = QStringLiteral("0");
  QString Array_Rp;
  int bt = -1;
  int usart_PS = -1;
  int usart_stop = -1;
  int CH_Enable = -1;
  int Meas_Range = -1;
  int Array_type = -1;
  std::uint16_t restartGuard = kDefaultRestartGuard;
  std::uint16_t resetGuard = kDefaultResetGuard;

  FormatSwitches Switches() const { return {temp_High, temp_float, float_R}; }
};

// The fields a request reads and the member of the snapshot that keeps each:
// the one mapping, which the window's snapshot and the building both walk.
struct SnapshotText {
  Field field;
  QString InputSnapshot::*member;
};
struct SnapshotIndex {
  Field field;
  int InputSnapshot::*member;
};
std::span<const SnapshotText> SnapshotTexts();
std::span<const SnapshotIndex> SnapshotIndexes();

// A click that sends nothing: show `message` in a message box (with the
// information icon when `informationIcon`), and change nothing else: no field
// cleared, PendingCmd kept.
struct Refusal {
  QString message;
  bool informationIcon = false;
};

// A click that sends: set PendingCmd to `code`, apply `clears`, then hand `text`
// (two-digit hex bytes, single blanks, station byte first, no CRC) to SendCommand.
// `wire` is the same request typed, for every sender that is not a button.
struct Request {
  std::int32_t code = 0;
  std::vector<FieldClear> clears;
  QString text;  // GetHEXString(modbus::Body(wire))
  modbus::Request wire;
};

struct BuildResult {
  std::optional<Refusal> refusal;
  Request request;  // meaningful only when accepted
  bool Accepted() const { return !refusal.has_value(); }
};

// A caption or group of the catalogue in the installed language.
QString CatalogueText(const char* source);

// "请先选择" and a line break: a list or the channel has nothing chosen.
// The platform's last-error description, empty in ordinary use, is not appended.
QString ChooseFirstText();

// "<group>: 请输入 <lo> 到 <hi> 之间的数值".
QString NumberRangeText(const QString& group, const QString& lo, const QString& hi);

// Refusals, tested in this order:
// - the row's list has no entry chosen (or an index beyond the list), or a
//   per-channel write has no channel chosen: ChooseFirstText(), no icon;
// - the station text is no number or beyond signed 32 bits (any whole number
//   within is taken; its low 8 bits are sent): NumberRangeText("地址", ...);
// - the value text is no number, or out of its request's range: 16 bits after
//   scaling, 0..65535 for the station address, signed 32 bits for the K value:
//   NumberRangeText(group, the limits of the typed value), e.g. "-3276.8" for
//   the error output value.
// Number refusals carry the information icon.
BuildResult BuildRequest(const CommandRow& row, const InputSnapshot& in);

// nullopt for a name that is no request button.
std::optional<BuildResult> BuildRequest(QStringView button, const InputSnapshot& in);

// A read row's request to `station` (its low 8 bits) on `channel` (0 = CH1,
// 1 = CH2, -1 none; used by a row of the chosen channel only) in the forms
// `switches` choose, as BuildRequest makes it from a snapshot holding them,
// without a text between: for a sender that knows its station as a number
// (the bus view, the scan). nullopt for a row that writes, or a channel
// beyond -1..1.
std::optional<modbus::Request> ReadRequest(const CommandRow& row, int station, int channel,
                                           const FormatSwitches& switches);
