/*
 * Builds the table of the main window's controls and the fonts its rows name. MainWindowControls
 * runs Build, which appends one ControlSpec per control through small helpers that end in Spec. A
 * control refers to its group by name and gives its place relative to that group; an empty parent
 * means the client area. Request buttons and many group captions take their text from the device
 * catalogue, the layout's own texts from the "MainLayout" translation context. StripSlot and
 * ConfigSlot work out the places of the bottom buttons from shared constants, so the two bands
 * stay aligned.
 */
#include "app/main/MainLayout.h"

#include "app/look/Fonts.h"
#include "device/Catalogue.h"

#include <QCoreApplication>

namespace layout {

namespace {

// The layout's own texts: Tr::tr("打开") in the language installed when the table is built.
struct Tr {
  // Gives Tr a static tr() that looks texts up in the context "MainLayout". IntervalText names the
  // same context by hand, so a change here has to be made there too.
  Q_DECLARE_TR_FUNCTIONS(MainLayout)
};

// What is not passed keeps ControlSpec's defaults: no field, no items, no tooltip, default colour,
// visible. Callers add these to the returned temporary with Tip, Colour and Hidden, which are
// &&-qualified and hand the moved row on, so they can be chained in whatever order reads best.
ControlSpec Spec(Kind kind, const QString& parent, const QString& name, const QString& text, QRect place, Face face,
                 Role role = Role::None) {
  ControlSpec s;
  s.kind = kind;
  s.parent = parent;
  s.name = name;
  s.text = text;
  s.place = place;
  s.face = face;
  s.role = role;
  return s;
}

// A group gets an empty parent and so stands in the client area; its children reach it by
// repeating its name exactly.
ControlSpec Group(const QString& name, const QString& caption, QRect place, Face face = Face::Pt10_5) {
  return Spec(Kind::Group, QString(), name, caption, place, face);
}

ControlSpec Button(const QString& parent, const QString& name, const QString& text, QRect place, Role role,
                   Face face = Face::Window) {
  return Spec(Kind::Button, parent, name, text, place, face, role);
}

// A request button, captioned as its catalogue row.
ControlSpec Request(const QString& parent, const char* button, QRect place, Face face = Face::Window) {
  const QString name = QString::fromLatin1(button);
  // The button's name is the key of its catalogue row, so a name given to Request must exist
  // there: the caption is read through the row straight after, and the assertion stops a debug
  // build on a misspelt one.
  const CommandRow* row = FindCommand(name);
  Q_ASSERT(row);
  return Spec(Kind::Button, parent, name, CatalogueText(row->caption), place, face, Role::Request);
}

// A group's caption as the catalogue's rows name it.
QString Caption(const char* caption) { return CatalogueText(caption); }

ControlSpec Check(const QString& parent, const QString& name, const QString& text, QRect place, Face face) {
  return Spec(Kind::CheckBox, parent, name, text, place, face);
}

// The name is derived from the field, so the text box and the field it shows cannot drift apart.
ControlSpec Text(const QString& parent, Field field, QRect place, const QString& initial = QString()) {
  ControlSpec s = Spec(Kind::TextBox, parent, FieldName(field), initial, place, Face::Window);
  s.field = field;
  return s;
}

ControlSpec List(const QString& parent, const QString& name, const QStringList& items, QRect place,
                 Face face = Face::Pt10_5) {
  ControlSpec s = Spec(Kind::List, parent, name, QString(), place, face);
  s.items = items;
  return s;
}

// A list of the module's settings, with the device's items.
ControlSpec List(const QString& parent, Field field, QRect place) {
  // A string name and a list of items select the overload above; the field is recorded afterwards
  // because that overload does not know it.
  ControlSpec s = List(parent, FieldName(field), ListItemTexts(field), place);
  s.field = field;
  return s;
}

// Tooltip of the groups whose values are signed tenths.
const QString kTenthsRange = QStringLiteral("(-12.8-12.7)");

// Rows are appended in building order: a group before its children, and of two overlapping
// controls the upper one later. Child places count from the group's corner: the text box at (7,
// 21) in Frame15, itself at (496, 64), lands at (503, 85) in the client area.
std::vector<ControlSpec> Build() {
  const QString none;
  std::vector<ControlSpec> t;
  auto add = [&](ControlSpec s) { t.push_back(std::move(s)); };

  // Heading and the top row.
  add(Spec(Kind::Label, none, QStringLiteral("Label5"), Tr::tr("TAVRIN 调试软件"), QRect(16, 8, 632, 41), Face::Heading)
          .Colour(kBlue));

  add(Group(QStringLiteral("Frame1"), Tr::tr("通迅口"), QRect(16, 56, 254, 73), Face::Pt9));
  const QString f1 = QStringLiteral("Frame1");
  add(List(f1, QStringLiteral("ComboPort"), {}, QRect(8, 16, 65, 20), Face::Pt9));
  // The texts double as data: the workspace code turns the chosen one into a number and later
  // searches the list for that number's decimal form, so an entry has to stay a plain numeral such
  // as 9600.
  add(List(f1, QStringLiteral("Combt"),
           {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
            QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("43000"), QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200")},
           QRect(80, 16, 81, 22))
          .Tip(Tr::tr("不支持43000")));
  // The order matters: the workspace code takes index 1 as two stop bits and anything else as one.
  add(List(f1, QStringLiteral("StopBit"), {QStringLiteral("1"), QStringLiteral("2")}, QRect(168, 16, 81, 22))
          .Tip(Tr::tr("不支持1.5位")));
  // None is 0, Odd 1 and Even 2; the workspace code saves and restores the parity by these
  // indexes, so a new entry belongs at the end and needs a case there.
  add(List(f1, QStringLiteral("Parity"), {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")},
           QRect(168, 40, 81, 22))
          .Tip(Tr::tr("不支持43000")));
  add(Button(f1, QStringLiteral("cmdClosePort"), Tr::tr("关闭"), QRect(32, 40, 37, 23), Role::ClosePort, Face::Pt9));
  add(Button(f1, QStringLiteral("cmdOpenPort"), Tr::tr("打开"), QRect(96, 39, 39, 23), Role::OpenPort, Face::Pt9));
  // Hidden, and its x of 312 lies beyond the group's width of 254. The row carries the Detect
  // role, while the visible "查找" in the strip below the monitor has the Search role.
  add(Button(f1, QStringLiteral("Command1"), Tr::tr("自动查找"), QRect(312, 16, 89, 49), Role::Detect)
          .Tip(Tr::tr("请先关闭串口"))
          .Hidden());

  add(Group(QStringLiteral("Frame12"), Tr::tr("通道选择"), QRect(280, 72, 105, 54)).Colour(kBlue));
  add(List(QStringLiteral("Frame12"), Field::CHx, QRect(8, 24, 81, 22)).Tip(Tr::tr("请先选择通道")));

  add(Request(none, "Command38", QRect(392, 80, 89, 41)));

  add(Group(QStringLiteral("Frame15"), Caption(captions::Address), QRect(496, 64, 65, 54)));
  add(Text(QStringLiteral("Frame15"), Field::Slaveaddr, QRect(7, 21, 49, 25), QStringLiteral("0"))
          .Tip(Tr::tr("需要配置的设备的站地址")));

  add(Request(none, "Command61", QRect(576, 80, 89, 33), Face::Pt9)
          .Tip(Tr::tr("在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1")));

  // Left column: live readings.
  const QString f3 = QStringLiteral("Frame3");
  add(Group(f3, Caption(captions::Temperatures), QRect(16, 135, 193, 124), Face::Pt9));
  // At y 0 the two check boxes lie on the group's caption line. The second ends at 144 + 49 = 193,
  // exactly the group's width, so neither can grow to the right.
  add(Check(f3, QStringLiteral("temp_High"), QStringLiteral("0.01"), QRect(88, 0, 49, 19), Face::Pt9Bold).Colour(kRed));
  add(Check(f3, QStringLiteral("temp_float"), Tr::tr("浮点"), QRect(144, 0, 49, 19), Face::Pt9Bold).Colour(kRed));
  add(Text(f3, Field::CH1, QRect(8, 21, 105, 25)));
  add(Request(f3, "Command8", QRect(121, 21, 65, 25)));
  add(Text(f3, Field::CH2, QRect(7, 51, 105, 25)));
  add(Request(f3, "Command9", QRect(121, 51, 65, 25)));
  add(Request(f3, "Command12", QRect(32, 88, 111, 25), Face::Pt10_5));

  const QString f8 = QStringLiteral("Frame8");
  add(Group(f8, Caption(captions::Resistances), QRect(16, 264, 193, 124)));
  add(Check(f8, QStringLiteral("float_R"), Tr::tr("浮点数"), QRect(128, 0, 57, 19), Face::Pt9));
  add(Text(f8, Field::RES0, QRect(8, 21, 113, 25)));
  add(Request(f8, "Command70", QRect(128, 21, 57, 25)));
  add(Text(f8, Field::RES1, QRect(7, 56, 113, 25)));
  add(Request(f8, "Command69", QRect(128, 56, 57, 25)));
  add(Request(f8, "Command66", QRect(32, 88, 111, 25), Face::Pt10_5));

  const QString f11 = QStringLiteral("Frame11");
  add(Group(f11, Caption(captions::Id), QRect(16, 400, 193, 62)));
  add(Text(f11, Field::random_ID, QRect(16, 16, 105, 25)).Tip(Tr::tr("硬件随机编号")));
  add(Request(f11, "Command58", QRect(128, 16, 57, 25)));

  // Middle column: the module's communication settings and channel enable.
  const QString f7 = QStringLiteral("Frame7");
  // The middle column starts at 224, 15 pixels right of the left groups' edge at 16 + 193 = 209.
  // In its groups two request buttons flank the control that holds the value.
  add(Group(f7, Caption(captions::Baud), QRect(224, 137, 213, 57)));
  add(Request(f7, "Command6", QRect(6, 21, 49, 25)));
  add(List(f7, Field::bt, QRect(63, 24, 81, 22)).Tip(Tr::tr("PC端不支持43000")));
  add(Request(f7, "Command7", QRect(152, 21, 49, 25)));

  const QString f23 = QStringLiteral("Frame23");
  add(Group(f23, Caption(captions::Parity), QRect(224, 200, 209, 59)));
  add(Request(f23, "Command60", QRect(8, 24, 49, 25)));
  add(List(f23, Field::usart_PS, QRect(64, 24, 73, 22)));
  add(Request(f23, "Command57", QRect(144, 24, 57, 25)));

  const QString f24 = QStringLiteral("Frame24");
  add(Group(f24, Caption(captions::StopBits), QRect(224, 264, 209, 57)));
  add(Request(f24, "Command64", QRect(8, 24, 49, 25)));
  add(List(f24, Field::usart_stop, QRect(64, 24, 73, 22)).Tip(Tr::tr("PC端不支持1.5，可使用2.0停止位测试")));
  add(Request(f24, "Command65", QRect(144, 24, 57, 25)));

  const QString f5 = QStringLiteral("Frame5");
  add(Group(f5, Caption(captions::Station), QRect(224, 328, 209, 65)));
  add(Request(f5, "Command21", QRect(5, 24, 57, 25)));
  add(Text(f5, Field::fhGPRSaddr, QRect(69, 24, 65, 25)).Tip(Tr::tr("不可设置为0")));
  add(Request(f5, "Command20", QRect(144, 24, 57, 25)));

  const QString f14 = QStringLiteral("Frame14");
  add(Group(f14, Caption(captions::Enable), QRect(224, 400, 209, 63)).Colour(kBlue).Tip(kTenthsRange));
  add(Request(f14, "Command16", QRect(8, 24, 49, 25)));
  add(List(f14, Field::CH_Enable, QRect(64, 24, 73, 22)).Tip(Tr::tr("不需要温度转换的此值可不设置")));
  add(Request(f14, "Command13", QRect(144, 24, 57, 25)));

  // Right column: settings of the channel chosen in "通道选择".
  const QString f9 = QStringLiteral("Frame9");
  // The right column's groups end at 448 + 225 = 673, two pixels inside the client width of 675,
  // so widening them means widening the window.
  add(Group(f9, Caption(captions::Range), QRect(448, 136, 225, 60)).Colour(kBlue).Tip(kTenthsRange));
  // Placed on the caption line, clear of the row of controls at y 24. "Reset" does not go through
  // tr, so it reads the same in every language.
  add(Button(f9, QStringLiteral("Command28"), QStringLiteral("Reset"), QRect(156, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Request(f9, "Command11", QRect(8, 24, 57, 25)));
  add(List(f9, Field::Meas_Range, QRect(72, 24, 81, 22)).Tip(Tr::tr("根据实际需要选择合适量程")));
  add(Request(f9, "Command10", QRect(160, 24, 57, 25)));

  const QString f13 = QStringLiteral("Frame13");
  add(Group(f13, Caption(captions::SensorType), QRect(448, 200, 225, 60)).Colour(kBlue).Tip(kTenthsRange));
  add(Request(f13, "Command14", QRect(8, 24, 57, 25)));
  add(List(f13, Field::Array_type, QRect(72, 24, 81, 22)).Tip(Tr::tr("不需要温度转换的此值可不设置")));
  add(Request(f13, "Command15", QRect(160, 24, 57, 25)));

  const QString f4 = QStringLiteral("Frame4");
  add(Group(f4, Caption(captions::BValue), QRect(448, 264, 225, 61)).Colour(kBlue));
  add(Button(f4, QStringLiteral("Command56"), QStringLiteral("Reset"), QRect(160, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Request(f4, "Command26", QRect(9, 24, 49, 25)));
  add(Text(f4, Field::Array_Bx, QRect(64, 24, 65, 25)).Tip(Tr::tr("NTC的B值（3950、3475等）")));
  add(Request(f4, "Command27", QRect(136, 24, 82, 25)));

  const QString f10 = QStringLiteral("Frame10");
  add(Group(f10, Caption(captions::KValue), QRect(448, 328, 225, 65)).Colour(kBlue));
  add(Request(f10, "Command35", QRect(9, 24, 49, 25)));
  add(Text(f10, Field::Array_Rp, QRect(64, 24, 81, 25)).Tip(Tr::tr("单位为欧，不可输入小数")));
  add(Request(f10, "Command34", QRect(152, 24, 65, 25)));

  const QString f2 = QStringLiteral("Frame2");
  add(Group(f2, Caption(captions::LineLoss), QRect(448, 400, 225, 63)).Colour(kBlue).Tip(kTenthsRange));
  add(Request(f2, "Command3", QRect(8, 24, 57, 25)));
  add(Text(f2, Field::just1, QRect(72, 21, 73, 25)).Tip(Tr::tr("设置范围为(-100.00~+100.00)")));
  add(Request(f2, "Command2", QRect(152, 24, 65, 25)));

  const QString f16 = QStringLiteral("Frame16");
  add(Group(f16, Caption(captions::ErrorOutput), QRect(448, 472, 225, 54)).Colour(kBlue).Tip(kTenthsRange));
  add(Button(f16, QStringLiteral("Command19"), QStringLiteral("Reset"), QRect(156, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Request(f16, "Command18", QRect(8, 24, 57, 25)));
  add(Text(f16, Field::ERRoutdata, QRect(72, 24, 81, 25), QStringLiteral("0"))
          .Tip(Tr::tr("设置值不应当在测量范围内的值")));
  add(Request(f16, "Command17", QRect(160, 24, 57, 25)));

  // Never shown.
  const QString f6 = QStringLiteral("Frame6");
  // The group has to stay hidden where it is: it would reach 536 + 193 = 729 across and 664 + 57 =
  // 721 down, past the 675 by 711 client area, and would cover buttons of the strip. The flag is
  // set on the group alone, since Qt does not show the children of a hidden parent.
  add(Group(f6, Caption(captions::ModuleTemperature), QRect(536, 664, 193, 57)).Hidden());
  add(Text(f6, Field::NtcTemp, QRect(16, 24, 97, 25), QStringLiteral("1")));
  add(Request(f6, "Command25", QRect(120, 24, 57, 25)));

  // The monitor along the bottom; "CLR" is made after it so that it lies on
  // top where the two meet.
  add(Spec(Kind::Monitor, none, QStringLiteral("txtMonitor"), QString(), QRect(16, 544, 653, 107), Face::Monitor));
  add(Button(none, QStringLiteral("Command23"), QStringLiteral("CLR"), QRect(576, 536, 55, 22), Role::ClearMonitor));

  // The live view, in the strip below the monitor, in the fonts and heights
  // of the controls above: a check box as "浮点数", a list as the settings',
  // buttons as the request buttons. "记录" is wide enough for "停止记录".
  QStringList intervals;
  // The entries follow kLiveIntervalsMs one for one, so a list index is also an index into that
  // array.
  for (int ms : kLiveIntervalsMs) intervals << IntervalText(ms);
  // The tops differ (666, 664, 662) because the heights do (19, 22, 25): the centres of the
  // strip's controls then lie within one pixel of each other.
  add(Check(none, QStringLiteral("chkLive"), Tr::tr("连续读取"), QRect(16, 666, 81, 19), Face::Pt9));
  add(List(none, QStringLiteral("cboLiveInterval"), intervals, QRect(104, 664, 81, 22)));
  add(Button(none, QStringLiteral("cmdTrend"), Tr::tr("曲线"), QRect(200, 662, 65, 25), Role::Trend));
  add(Button(none, QStringLiteral("cmdLog"), Tr::tr("记录"), QRect(272, 662, 97, 25), Role::Log));
  // What the keys do, found without knowing them.
  add(Button(none, QStringLiteral("cmdSearch"), Tr::tr("查找"), StripSlot(0), Role::Search)
          .Tip(Tr::tr("自动查找串口和波特率 (F5)，请先关闭串口")));
  add(Button(none, QStringLiteral("cmdScan"), Tr::tr("扫描"), StripSlot(1), Role::Scan)
          .Tip(Tr::tr("扫描总线上的模块 (F6)，串口须打开；再按一次或 Esc 停止")));
  add(Button(none, QStringLiteral("cmdBus"), Tr::tr("总线"), StripSlot(2), Role::Bus)
          .Tip(Tr::tr("总线视图: 总线上每个模块的配置和实时读数 (F7)")));
  add(Button(none, QStringLiteral("cmdCommission"), Tr::tr("批量"), StripSlot(3), Role::Commission)
          .Tip(Tr::tr("批量调试：按方案逐个设置并检查模块，写出报告 (F8)")));
  // The configuration files, in the band below the strip, in the check box's
  // face and height: each under two of the slots above.
  add(Button(none, QStringLiteral("cmdSaveConfig"), Tr::tr("保存配置"), ConfigSlot(0), Role::SaveConfig, Face::Pt9)
          .Tip(Tr::tr("把当前站地址的模块的全部配置存为文件 (Ctrl+S)")));
  add(Button(none, QStringLiteral("cmdLoadConfig"), Tr::tr("载入配置"), ConfigSlot(1), Role::LoadConfig, Face::Pt9)
          .Tip(Tr::tr("从文件载入配置: 先列出将改变的设置，确认后写入 (Ctrl+O)")));
  // A square of the strip's height; 644 + 25 = 669 meets the monitor's right edge at 16 + 653.
  add(Button(none, QStringLiteral("cmdHelp"), QStringLiteral("?"), QRect(644, kStripTop, kStripHeight, kStripHeight),
             Role::Help)
          .Tip(Tr::tr("按键、窗口选项和版本 (F1)")));
  return t;
}

}  // namespace

// Nothing is cached: the caller owns the vector, and a table taken before a change of language
// keeps its old texts.
std::vector<ControlSpec> MainWindowControls() { return Build(); }

// The slot is not checked; 0 to 3 fit. Slot 3 starts at 376 + 3 * 64 = 568 and ends before 625,
// whereas a slot 4 would start at 632 and run under "?" at 644.
QRect StripSlot(int slot) {
  // From the right of "记录" (272 + 97), 7 pixels apart as the strip's others.
  constexpr int first = 376, step = kStripSlotWidth + 7;
  return QRect(first + slot * step, kStripTop, kStripSlotWidth, kStripHeight);
}

QRect ConfigSlot(int slot) {
  // Config slot 0 spans strip slots 0 and 1, config slot 1 spans 2 and 3.
  const QRect left = StripSlot(2 * slot), right = StripSlot(2 * slot + 1);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1: slot 0 runs from 376 to
  // 496 and is 121 pixels wide.
  return QRect(left.left(), kConfigTop, right.right() - left.left() + 1, kConfigHeight);
}

QString IntervalText(int ms) {
  // Whole seconds are written without a decimal point, which keeps the zero stripping below away
  // from them: 10000 gives "10", not "1". Three decimals are enough to show a millisecond exactly.
  const QString seconds = ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 3);
  // "1.500" reads as "1.5".
  QString shown = seconds;
  if (shown.contains(QLatin1Char('.'))) {
    while (shown.endsWith(QLatin1Char('0'))) shown.chop(1);
  }
  return QCoreApplication::translate("MainLayout", "%1 秒").arg(shown);
}

// Maps a face to its font. Window, and an enumerator added without a case of its own, leaves the
// switch and gets the 14.25 point font at the end, the one font here whose letter spacing may be
// tightened.
QFont FontOf(Face face) {
  switch (face) {
    case Face::Pt9:
      return SongTi(9);
    case Face::Pt9Bold:
      return SongTi(9, true);
    case Face::Pt10_5:
      return SongTi(10.5);
    case Face::Heading:
      return SongTi(27.75, true);
    case Face::Monitor:
      return MonitorFont(9);
    case Face::Window:
      break;
  }
  QFont f = SongTi(14.25);
  // The Latin face's capitals and digits are wider than SimSun's half-width
  // ones: set 5 % closer, "读CH1" keeps clear of the bevel of its 57-pixel
  // button (Frame8).
  if (LatinFaceStandsIn()) f.setLetterSpacing(QFont::PercentageSpacing, 95);
  return f;
}

}  // namespace layout
