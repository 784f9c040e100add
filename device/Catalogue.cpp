#include "device/Catalogue.h"

#include "device/Numbers.h"
#include "modbus/Codec.h"

#include <QCoreApplication>

#include <limits>

Form TemperatureForm(const FormatSwitches& s) {
  if (s.temp_High) return Form::Hundredths;
  if (s.temp_float) return Form::Single;
  return Form::Plain;
}

Form ResistanceForm(const FormatSwitches& s) { return s.float_R ? Form::Single : Form::Plain; }

Form FormOf(FormatSwitch format, const FormatSwitches& s) {
  switch (format) {
    case FormatSwitch::Temperature:
      return TemperatureForm(s);
    case FormatSwitch::Resistance:
      return ResistanceForm(s);
    case FormatSwitch::None:
      break;
  }
  return Form::Plain;
}

namespace {

constexpr const char* kTemperatures = captions::Temperatures;
constexpr const char* kResistances = captions::Resistances;
constexpr const char* kIdGroup = captions::Id;
constexpr const char* kModuleGroup = captions::ModuleTemperature;
constexpr const char* kStationGroup = captions::Station;
constexpr const char* kBaudGroup = captions::Baud;
constexpr const char* kParityGroup = captions::Parity;
constexpr const char* kStopGroup = captions::StopBits;
constexpr const char* kEnableGroup = captions::Enable;
constexpr const char* kRangeGroup = captions::Range;
constexpr const char* kTypeGroup = captions::SensorType;
constexpr const char* kBGroup = captions::BValue;
constexpr const char* kKGroup = captions::KValue;
constexpr const char* kLineLossGroup = captions::LineLoss;
constexpr const char* kErrorOutGroup = captions::ErrorOutput;

using enum Field;
using enum Access;
using enum Payload;
constexpr ChannelUse NoChannel = ChannelUse::None;
constexpr ChannelUse Chosen = ChannelUse::Chosen;
constexpr ChannelUse Ch1 = ChannelUse::Ch1;
constexpr ChannelUse Ch2 = ChannelUse::Ch2;
constexpr ChannelUse Both = ChannelUse::Both;
constexpr FormatSwitch Fixed = FormatSwitch::None;
constexpr FormatSwitch Temperature = FormatSwitch::Temperature;
constexpr FormatSwitch Resistance = FormatSwitch::Resistance;

constexpr FieldClear Blank(Field f) { return {f, ClearTo::Blank}; }
constexpr FieldClear Emptied(Field f) { return {f, ClearTo::Empty}; }
constexpr FieldClear Unselected(Field f) { return {f, ClearTo::NoSelection}; }

// One register form: registers[Plain].
constexpr std::array<Register, 3> At(std::uint8_t high, std::uint8_t low, std::uint8_t count) {
  return {{{high, low, count}, {}, {}}};
}

// clang-format off
const std::array<CommandRow, 32> kCommands = {{
//   button       caption         group           quantity              access  channel    format       code  clears                          check       fn    registers: Plain, Hundredths, Single                   step  payload         source      scale  fills
    {"Command8",  QT_TRANSLATE_NOOP("Catalogue", "读CH1"),        kTemperatures,  "temperature",        Read,   Ch1,       Temperature, 2,    {Blank(CH1)},                   None,       0x03, {{{0x00, 0x28, 1}, {0x02, 0xA8, 2}, {0x06, 0xB8, 2}}}, 0,    Count,          None,       1,     {CH1}},
    {"Command9",  QT_TRANSLATE_NOOP("Catalogue", "读CH2"),        kTemperatures,  "temperature",        Read,   Ch2,       Temperature, 3,    {Blank(CH2)},                   None,       0x03, {{{0x00, 0x29, 1}, {0x02, 0xAA, 2}, {0x06, 0xBA, 2}}}, 0,    Count,          None,       1,     {CH2}},
    {"Command12", QT_TRANSLATE_NOOP("Catalogue", "读取所有"),     kTemperatures,  "temperature",        Read,   Both,      Temperature, 6,    {Blank(CH1), Blank(CH2)},       None,       0x03, {{{0x00, 0x28, 2}, {0x02, 0xA8, 4}, {0x06, 0xB8, 4}}}, 0,    Count,          None,       1,     {CH1, CH2}},
    {"Command70", QT_TRANSLATE_NOOP("Catalogue", "读CH1"),        kResistances,   "resistance",         Read,   Ch1,       Resistance,  50,   {Emptied(RES0)},                None,       0x03, {{{0x06, 0x7C, 2}, {},              {0x06, 0xA4, 2}}}, 0,    Count,          None,       1,     {RES0}},
    {"Command69", QT_TRANSLATE_NOOP("Catalogue", "读CH2"),        kResistances,   "resistance",         Read,   Ch2,       Resistance,  51,   {Emptied(RES1)},                None,       0x03, {{{0x06, 0x7E, 2}, {},              {0x06, 0xA6, 2}}}, 0,    Count,          None,       1,     {RES1}},
    {"Command66", QT_TRANSLATE_NOOP("Catalogue", "读取所有"),     kResistances,   "resistance",         Read,   Both,      Resistance,  58,   {Emptied(RES0), Emptied(RES1)}, None,       0x03, {{{0x06, 0x7C, 4}, {},              {0x06, 0xA4, 4}}}, 0,    Count,          None,       1,     {RES0, RES1}},
    {"Command58", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kIdGroup,       "id",                 Read,   NoChannel, Fixed,       7,    {},                             None,       0x03, At(0x00, 0x21, 1),                                     0,    Count,          None,       1,     {random_ID}},
    {"Command25", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kModuleGroup,   "module-temperature", Read,   NoChannel, Fixed,       8,    {},                             None,       0x03, At(0x00, 0x20, 1),                                     0,    Count,          None,       1,     {NtcTemp}},
    {"Command20", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kStationGroup,  "address",            Read,   NoChannel, Fixed,       9,    {Blank(fhGPRSaddr)},            None,       0x03, At(0x00, 0x1E, 1),                                     0,    Count,          None,       1,     {fhGPRSaddr}},
    {"Command7",  QT_TRANSLATE_NOOP("Catalogue", "读取"),         kBaudGroup,     "baud",               Read,   NoChannel, Fixed,       10,   {},                             None,       0x03, At(0x00, 0x1F, 1),                                     0,    Count,          None,       1,     {bt}},
    {"Command57", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kParityGroup,   "parity",             Read,   NoChannel, Fixed,       41,   {Unselected(usart_PS)},         None,       0x03, At(0x00, 0x23, 1),                                     0,    Count,          None,       1,     {usart_PS}},
    {"Command65", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kStopGroup,     "stop-bits",          Read,   NoChannel, Fixed,       40,   {Unselected(usart_stop)},       None,       0x03, At(0x00, 0x22, 1),                                     0,    Count,          None,       1,     {usart_stop}},
    {"Command13", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kEnableGroup,   "enable",             Read,   Chosen,    Fixed,       5,    {},                             None,       0x03, At(0x02, 0x58, 1),                                     1,    Count,          None,       1,     {CH_Enable}},
    {"Command10", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kRangeGroup,    "range",              Read,   Chosen,    Fixed,       11,   {},                             None,       0x03, At(0x06, 0x2C, 1),                                     1,    Count,          None,       1,     {Meas_Range}},
    {"Command15", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kTypeGroup,     "sensor-type",        Read,   Chosen,    Fixed,       12,   {},                             None,       0x03, At(0x00, 0xDC, 1),                                     1,    Count,          None,       1,     {Array_type}},
    {"Command27", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kBGroup,        "b-value",            Read,   Chosen,    Fixed,       13,   {},                             None,       0x03, At(0x05, 0xF0, 1),                                     1,    Count,          None,       1,     {Array_Bx}},
    {"Command34", QT_TRANSLATE_NOOP("Catalogue", "读"),           kKGroup,        "k-value",            Read,   Chosen,    Fixed,       14,   {},                             None,       0x03, At(0x06, 0x04, 2),                                     2,    Count,          None,       1,     {Array_Rp}},
    {"Command2",  QT_TRANSLATE_NOOP("Catalogue", "读取"),         kLineLossGroup, "line-loss",          Read,   Chosen,    Fixed,       15,   {Blank(just1)},                 None,       0x03, At(0x02, 0xF8, 1),                                     1,    Count,          None,       1,     {just1}},
    {"Command17", QT_TRANSLATE_NOOP("Catalogue", "读取"),         kErrorOutGroup, "error-output",       Read,   Chosen,    Fixed,       52,   {Blank(ERRoutdata)},            None,       0x03, At(0x05, 0xDC, 1),                                     1,    Count,          None,       1,     {ERRoutdata}},
    {"Command21", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kStationGroup,  "address",            Write,  NoChannel, Fixed,       0,    {},                             None,       0x06, At(0x00, 0x1E, 0),                                     0,    StationAddress, fhGPRSaddr, 1,     {}},
    {"Command6",  QT_TRANSLATE_NOOP("Catalogue", "设置"),         kBaudGroup,     "baud",               Write,  NoChannel, Fixed,       0,    {},                             bt,         0x06, At(0x00, 0x1F, 0),                                     0,    ListIndex,      bt,         1,     {}},
    {"Command60", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kParityGroup,   "parity",             Write,  NoChannel, Fixed,       0,    {},                             usart_PS,   0x06, At(0x00, 0x23, 0),                                     0,    ListIndex,      usart_PS,   1,     {}},
    {"Command64", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kStopGroup,     "stop-bits",          Write,  NoChannel, Fixed,       0,    {},                             usart_stop, 0x06, At(0x00, 0x22, 0),                                     0,    ListIndex,      usart_stop, 1,     {}},
    {"Command16", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kEnableGroup,   "enable",             Write,  Chosen,    Fixed,       0,    {},                             CH_Enable,  0x06, At(0x02, 0x58, 0),                                     1,    ListIndex,      CH_Enable,  1,     {}},
    {"Command11", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kRangeGroup,    "range",              Write,  Chosen,    Fixed,       0,    {},                             Meas_Range, 0x06, At(0x06, 0x2C, 0),                                     1,    ListIndex,      Meas_Range, 1,     {}},
    {"Command14", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kTypeGroup,     "sensor-type",        Write,  Chosen,    Fixed,       0,    {},                             Array_type, 0x06, At(0x00, 0xDC, 0),                                     1,    ListIndex,      Array_type, 1,     {}},
    {"Command26", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kBGroup,        "b-value",            Write,  Chosen,    Fixed,       0,    {},                             None,       0x06, At(0x05, 0xF0, 0),                                     1,    Value16,        Array_Bx,   1,     {}},
    {"Command3",  QT_TRANSLATE_NOOP("Catalogue", "设置"),         kLineLossGroup, "line-loss",          Write,  Chosen,    Fixed,       0,    {},                             None,       0x06, At(0x02, 0xF8, 0),                                     1,    Value16,        just1,      100,   {}},
    {"Command18", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kErrorOutGroup, "error-output",       Write,  Chosen,    Fixed,       0,    {},                             None,       0x06, At(0x05, 0xDC, 0),                                     1,    Value16,        ERRoutdata, 10,    {}},
    {"Command35", QT_TRANSLATE_NOOP("Catalogue", "设置"),         kKGroup,        "k-value",            Write,  Chosen,    Fixed,       0,    {},                             None,       0x10, At(0x06, 0x04, 2),                                     2,    Value32,        Array_Rp,   1,     {}},
    {"Command38", QT_TRANSLATE_NOOP("Catalogue", "重启模块"),     "",             "restart",            Write,  NoChannel, Fixed,       0,    {},                             None,       0x06, At(0x00, 0x25, 0),                                     0,    RestartGuard,   None,       1,     {}},
    // The only write that leaves a code: its echo is checked against the reset guard.
    {"Command61", QT_TRANSLATE_NOOP("Catalogue", "复位通信参数"), "",             "reset-comm",         Write,  NoChannel, Fixed,       4,    {},                             None,       0x06, At(0x01, 0x09, 0),                                     0,    ResetGuard,     None,       1,     {}},
}};
// clang-format on

// clang-format off
const std::array<SnapshotText, 6> kSnapshotTexts = {{
    {Slaveaddr,  &InputSnapshot::Slaveaddr},
    {fhGPRSaddr, &InputSnapshot::fhGPRSaddr},
    {Array_Bx,   &InputSnapshot::Array_Bx},
    {just1,      &InputSnapshot::just1},
    {ERRoutdata, &InputSnapshot::ERRoutdata},
    {Array_Rp,   &InputSnapshot::Array_Rp},
}};
const std::array<SnapshotIndex, 7> kSnapshotIndexes = {{
    {CHx,        &InputSnapshot::CHx},
    {bt,         &InputSnapshot::bt},
    {usart_PS,   &InputSnapshot::usart_PS},
    {usart_stop, &InputSnapshot::usart_stop},
    {CH_Enable,  &InputSnapshot::CH_Enable},
    {Meas_Range, &InputSnapshot::Meas_Range},
    {Array_type, &InputSnapshot::Array_type},
}};
// clang-format on

QString TextOf(const InputSnapshot& in, Field f) {
  for (const SnapshotText& t : SnapshotTexts())
    if (t.field == f) return in.*t.member;
  return {};
}

int IndexOf(const InputSnapshot& in, Field f) {
  for (const SnapshotIndex& i : SnapshotIndexes())
    if (i.field == f) return in.*i.member;
  return -1;
}

bool HasSelection(const InputSnapshot& in, Field list) {
  const int i = IndexOf(in, list);
  return i >= 0 && i < ListSize(list);
}

// A number shown in a range message: the limit of the typed value, i.e. the
// register's limit divided by the scale (-32768 / 10 -> -3276.8).
QString LimitText(std::int64_t limit, int scale) {
  return QString::number(static_cast<double>(limit) / scale, 'g', 12);
}

BuildResult Refuse(QString message, bool informationIcon) {
  BuildResult r;
  r.refusal = Refusal{std::move(message), informationIcon};
  return r;
}

// Number errors carry the information icon, like the window's other
// refusal of a click ("串口未打开!"); "请先选择" keeps its own plain box.
BuildResult RefuseNumber(const char* group, std::int64_t lo, std::int64_t hi, int scale) {
  return Refuse(NumberRangeText(CatalogueText(group), LimitText(lo, scale), LimitText(hi, scale)), true);
}

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::span<const SnapshotText> SnapshotTexts() { return kSnapshotTexts; }
std::span<const SnapshotIndex> SnapshotIndexes() { return kSnapshotIndexes; }

std::span<const CommandRow> Commands() { return kCommands; }

const CommandRow* FindCommand(QStringView button) {
  for (const CommandRow& row : kCommands)
    if (button == QLatin1String(row.button)) return &row;
  return nullptr;
}

const CommandRow* FindCommand(QStringView quantity, Access access, int channel) {
  for (const CommandRow& row : kCommands) {
    if (row.access != access || quantity != QLatin1String(row.quantity)) continue;
    switch (row.channel) {
      case ChannelUse::None:
      case ChannelUse::Both:
        if (channel == -1) return &row;
        break;
      case ChannelUse::Chosen:
        if (channel == 0 || channel == 1) return &row;
        break;
      case ChannelUse::Ch1:
        if (channel == 0) return &row;
        break;
      case ChannelUse::Ch2:
        if (channel == 1) return &row;
        break;
    }
  }
  return nullptr;
}

QString CatalogueText(const char* source) { return QCoreApplication::translate("Catalogue", source); }

QString ChooseFirstText() { return QCoreApplication::translate("Catalogue", "请先选择") + QLatin1Char('\n'); }

QString NumberRangeText(const QString& group, const QString& lo, const QString& hi) {
  return QCoreApplication::translate("Catalogue", "%1: 请输入 %2 到 %3 之间的数值").arg(group, lo, hi);
}

namespace {

// The row's function and register on `channel` in the forms `switches`
// choose, and the count it reads. Only the low byte takes the channel's
// step, as the module's register map steps.
modbus::Request Addressed(const CommandRow& row, std::uint8_t station, int channel, const FormatSwitches& switches) {
  const Register& reg = row.registers[static_cast<std::size_t>(FormOf(row.format, switches))];
  modbus::Request wire;
  wire.station = station;
  wire.function = row.function;
  const int low = (reg.low + row.channelStep * channel) & 0xFF;
  wire.address = static_cast<std::uint16_t>(reg.high << 8 | low);
  if (row.payload == Count) wire.count = reg.count;
  return wire;
}

}  // namespace

BuildResult BuildRequest(const CommandRow& row, const InputSnapshot& in) {
  if (row.check != None && !HasSelection(in, row.check)) return Refuse(ChooseFirstText(), false);

  int channel = 0;
  if (row.channel == ChannelUse::Chosen) {
    channel = in.CHx;
    // Reads go out with no channel chosen, to the register below CH1's, as
    // they always have; a write there would change a register no channel owns.
    const bool usable = row.access == Read ? channel >= -1 && channel <= 1 : channel == 0 || channel == 1;
    if (!usable) return Refuse(ChooseFirstText(), false);
  }

  // Any whole 32-bit number is taken: only its low 8 bits are sent, so 256 is
  // station 0 and -1 station 255.
  const std::optional<std::int64_t> station = WholeFromText(in.Slaveaddr, 1, kInt32Min, kInt32Max);
  if (!station) return RefuseNumber(captions::Address, kInt32Min, kInt32Max, 1);

  modbus::Request wire = Addressed(row, static_cast<std::uint8_t>(*station & 0xFF), channel, in.Switches());
  const auto word = [](std::int64_t n) { return static_cast<std::uint16_t>(n & 0xFFFF); };
  switch (row.payload) {
    case Count:
      break;
    case ListIndex:
      wire.values = {word(IndexOf(in, row.source))};
      break;
    case Value16: {
      const auto n = WholeFromText(TextOf(in, row.source), row.scale, -32768, 32767);
      if (!n) return RefuseNumber(row.group, -32768, 32767, row.scale);
      wire.values = {word(*n)};
      break;
    }
    case StationAddress: {
      // The register holds 0..65535; the split of a negative number would
      // write an unrelated address (-1 -> 00 FF), so it is refused.
      const auto n = WholeFromText(TextOf(in, row.source), 1, 0, 65535);
      if (!n) return RefuseNumber(row.group, 0, 65535, 1);
      wire.values = {word(*n)};
      break;
    }
    case Value32: {
      const auto n = WholeFromText(TextOf(in, row.source), 1, kInt32Min, kInt32Max);
      if (!n) return RefuseNumber(row.group, kInt32Min, kInt32Max, 1);
      wire.values = {word(*n >> 16), word(*n)};
      break;
    }
    case RestartGuard:
      wire.values = {in.restartGuard};
      break;
    case ResetGuard:
      wire.values = {in.resetGuard};
      break;
  }

  BuildResult r;
  r.request.code = row.code;
  for (const FieldClear& c : row.clears)
    if (c.field != None) r.request.clears.push_back(c);
  r.request.text = GetHEXString(modbus::Body(wire));
  r.request.wire = std::move(wire);
  return r;
}

std::optional<modbus::Request> ReadRequest(const CommandRow& row, int station, int channel,
                                           const FormatSwitches& switches) {
  if (row.access != Read || row.payload != Count) return std::nullopt;
  if (channel < -1 || channel > 1) return std::nullopt;
  return Addressed(row, static_cast<std::uint8_t>(station & 0xFF), row.channel == ChannelUse::Chosen ? channel : 0,
                   switches);
}

std::optional<BuildResult> BuildRequest(QStringView button, const InputSnapshot& in) {
  const CommandRow* row = FindCommand(button);
  if (!row) return std::nullopt;
  return BuildRequest(*row, in);
}
