/*
 * Keeps the item lists of the window's choice fields and reaches them two ways: by field through
 * kFields, and by quantity through a switch. Both ways return views of the same constant arrays,
 * so an index decoded from a reply names the same entry in the window's list. The items stay in
 * the source language here; the text functions translate them on each call.
 */
#include "device/Fields.h"

#include <QCoreApplication>

#include <array>
#include <string_view>

namespace {

// An empty `items` is what marks a text box: IsList() tests nothing else.
struct FieldInfo {
  Field field;
  const char* name;
  std::span<const char* const> items;
};

constexpr std::array<const char*, 2> kCHx = {"CH1", "CH2"};
// Rate codes: the two unsupported entries keep "1200" at code 2.
constexpr const char* kNotSupported = QT_TRANSLATE_NOOP("Fields", "不支持");
// The position is the code: DecodeReply() takes a reply's byte 4 as the index, so 5 reads as
// "9600". Inserting or reordering entries would change what replies mean.
constexpr std::array<const char*, 12> kBt = {kNotSupported, kNotSupported, "1200",  "2400",  "4800",  "9600",
                                             "19200",       "38400",       "43000", "56000", "57600", "115200"};
constexpr std::array<const char*, 3> kUsartPS = {"NONE", "ODD", "EVEN"};
constexpr std::array<const char*, 3> kUsartStop = {"1.0", "1.5", "2.0"};
constexpr std::array<const char*, 2> kChEnable = {QT_TRANSLATE_NOOP("Fields", "关闭"),
                                                  QT_TRANSLATE_NOOP("Fields", "使能")};
constexpr std::array<const char*, 7> kMeasRange = {
    QT_TRANSLATE_NOOP("Fields", "自动"),   "1K", "10K", "100K", "1M", QT_TRANSLATE_NOOP("Fields", "大于1K"),
    QT_TRANSLATE_NOOP("Fields", "大于10K")};
constexpr std::array<const char*, 3> kArrayType = {QT_TRANSLATE_NOOP("Fields", "NTC负温系数"), "PT100", "PT1000"};

constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    {Field::None, "", {}},
    {Field::Slaveaddr, "Slaveaddr", {}},
    {Field::CH1, "CH1", {}},
    {Field::CH2, "CH2", {}},
    {Field::RES0, "RES0", {}},
    {Field::RES1, "RES1", {}},
    {Field::random_ID, "random_ID", {}},
    {Field::NtcTemp, "NtcTemp", {}},
    {Field::fhGPRSaddr, "fhGPRSaddr", {}},
    {Field::Array_Bx, "Array_Bx", {}},
    {Field::Array_Rp, "Array_Rp", {}},
    {Field::just1, "just1", {}},
    {Field::ERRoutdata, "ERRoutdata", {}},
    {Field::CHx, "CHx", kCHx},
    {Field::bt, "bt", kBt},
    {Field::usart_PS, "usart_PS", kUsartPS},
    {Field::usart_stop, "usart_stop", kUsartStop},
    {Field::CH_Enable, "CH_Enable", kChEnable},
    {Field::Meas_Range, "Meas_Range", kMeasRange},
    {Field::Array_type, "Array_type", kArrayType},
}};

// Checked at compile time. A Field added without its row also fails: the array's last element is
// then zero-filled, and its Field::None does not match its position.
constexpr bool InFieldOrder() {
  for (std::size_t i = 0; i < kFields.size(); ++i)
    if (static_cast<std::size_t>(kFields[i].field) != i) return false;
  return true;
}
static_assert(InFieldOrder(), "kFields is indexed by Field");
// These tie the header's index constants to the texts. The string_view is needed because comparing
// the bare pointers would not compare characters.
static_assert(std::string_view(kBt[kUnsupportedRateIndex]) == "43000");
static_assert(std::string_view(kBt[kRateReplacementIndex]) == "9600");

// A value outside the enum falls back to the None row, which has an empty name and no items.
const FieldInfo& Info(Field field) {
  const auto i = static_cast<std::size_t>(field);
  return i < kFields.size() ? kFields[i] : kFields[0];
}

}  // namespace

QString FieldName(Field field) { return QString::fromUtf8(Info(field).name); }

bool IsList(Field field) { return !Info(field).items.empty(); }

std::span<const char* const> ListItems(Field field) { return Info(field).items; }

QString ListItemText(Field field, int index) {
  const std::span<const char* const> items = ListItems(field);
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return {};
  // The context "Fields" has to match the QT_TRANSLATE_NOOP marks above. Items without a
  // translation, such as "9600", come back unchanged.
  return QCoreApplication::translate("Fields", items[static_cast<std::size_t>(index)]);
}

// DecodeReply() checks a reply's index against the size of this list, so a quantity missing from
// the switch would never yield a choice.
std::span<const char* const> ChoiceItems(device::Quantity quantity) {
  switch (quantity) {
    case device::Quantity::ChannelEnable:
      return kChEnable;
    case device::Quantity::Baud:
      return kBt;
    case device::Quantity::MeasuringRange:
      return kMeasRange;
    case device::Quantity::SensorType:
      return kArrayType;
    case device::Quantity::StopBits:
      return kUsartStop;
    case device::Quantity::Parity:
      return kUsartPS;
    default:
      return {};
  }
}

QString ChoiceText(device::Quantity quantity, int index) {
  const std::span<const char* const> items = ChoiceItems(quantity);
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return {};
  return QCoreApplication::translate("Fields", items[static_cast<std::size_t>(index)]);
}

QStringList ListItemTexts(Field field) {
  QStringList out;
  for (int i = 0; i < ListSize(field); ++i) out << ListItemText(field, i);
  return out;
}
