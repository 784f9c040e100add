/*
 * Describes the main window as data: a list of control records with kind, parent, name, text,
 * place, face and role, and the font behind each face. Small helpers fill in what controls of one
 * kind share, and Build() appends the records in order, a group before the controls that name it
 * as parent. MainWindowControls() builds the list on its first call and hands out the same one
 * afterwards. Names tie the list to the rest of the program: LiveScheduler presses some buttons by
 * name, so a renamed control must be followed there.
 */
#include "app/MainLayout.h"

#include "app/Fonts.h"

namespace layout {

namespace {

// The helpers below all end here, so a field that every control needs is set in one place. Items,
// colour, tooltip and hiding are not parameters; they are added to the returned record. Without a
// role given, the control gets Role::None.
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

// Takes no parent, so groups do not nest: each stands directly in the window and its place counts
// from the window's corner.
ControlSpec Group(const QString& name, const QString& caption, QRect place, Face face = Face::Pt10_5) {
  return Spec(Kind::Group, QString(), name, caption, place, face);
}

// The default role is Request, so a button that does something else must say so, as "CLR" and the
// port buttons do. Role comes before face in the parameters; a request button with another face
// therefore has to spell out Role::Request, as Command61 does.
ControlSpec Button(const QString& parent, const QString& name, const QString& text, QRect place,
                   Role role = Role::Request, Face face = Face::Window) {
  return Spec(Kind::Button, parent, name, text, place, face, role);
}

// Has no default face, since the check boxes sit on caption lines and each caller picks a size
// that fits there.
ControlSpec Check(const QString& parent, const QString& name, const QString& text, QRect place, Face face) {
  return Spec(Kind::CheckBox, parent, name, text, place, face);
}

// The text argument is what the box holds at start, not a caption. Most boxes start empty;
// Slaveaddr and ERRoutdata start with "0".
ControlSpec Text(const QString& parent, const QString& name, QRect place, const QString& initial = QString()) {
  return Spec(Kind::TextBox, parent, name, initial, place, Face::Window);
}

// The order of the items is the order of the indexes, so inserting one in the middle moves those
// after it. The text stays empty: a list's content is in items alone.
ControlSpec List(const QString& parent, const QString& name, const QStringList& items, QRect place,
                 Face face = Face::Pt10_5) {
  ControlSpec s = Spec(Kind::List, parent, name, QString(), place, face);
  s.items = items;
  return s;
}

// Tooltip of the groups whose values are signed tenths.
const QString kTenthsRange = QStringLiteral("(-12.8-12.7)");

// The order of the add() calls matters twice: a group must precede its controls, and of two
// controls that overlap the later one lies on top. Places inside a group count from the group's
// corner: ComboPort at (8, 16) in Frame1 at (16, 56) lands at (24, 72) in the window.
std::vector<ControlSpec> Build() {
  const QString none;
  std::vector<ControlSpec> t;
  // Takes the record by value so that both a plain helper result and one extended with Tip() or
  // Colour() can be moved into the list.
  auto add = [&](ControlSpec s) { t.push_back(std::move(s)); };

  // Heading and the top row.
  add(Spec(Kind::Label, none, QStringLiteral("Label5"), QStringLiteral("TAVRIN 调试软件"), QRect(16, 8, 632, 41),
           Face::Heading)
          .Colour(kBlue));

  add(Group(QStringLiteral("Frame1"), QStringLiteral("通迅口"), QRect(16, 56, 254, 73), Face::Pt9));
  const QString f1 = QStringLiteral("Frame1");
  // Starts without items, unlike the fixed lists beside it, because the serial ports differ from
  // one computer to the next.
  add(List(f1, QStringLiteral("ComboPort"), {}, QRect(8, 16, 65, 20), Face::Pt9));
  // This is the rate on the PC's side of the line; the module's own rate is the list "bt" further
  // down.
  add(List(f1, QStringLiteral("Combt"),
           {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
            QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("43000"), QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200")},
           QRect(80, 16, 81, 22))
          .Tip(QStringLiteral("不支持43000")));
  // Has two items where the module's list "usart_stop" has three: two stop bits are index 1 here
  // but index 2 there, so an index must not be carried from one to the other.
  add(List(f1, QStringLiteral("StopBit"), {QStringLiteral("1"), QStringLiteral("2")}, QRect(168, 16, 81, 22))
          .Tip(QStringLiteral("不支持1.5位")));
  add(List(f1, QStringLiteral("Parity"), {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")},
           QRect(168, 40, 81, 22))
          .Tip(QStringLiteral("不支持43000")));
  add(Button(f1, QStringLiteral("cmdClosePort"), QStringLiteral("关闭"), QRect(32, 40, 37, 23), Role::ClosePort,
             Face::Pt9));
  add(Button(f1, QStringLiteral("cmdOpenPort"), QStringLiteral("打开"), QRect(96, 39, 39, 23), Role::OpenPort,
             Face::Pt9));
  add(Button(f1, QStringLiteral("Command1"), QStringLiteral("自动查找"), QRect(312, 16, 89, 49), Role::Detect)
          .Tip(QStringLiteral("请先关闭串口"))
          .Hidden());

  add(Group(QStringLiteral("Frame12"), QStringLiteral("通道选择"), QRect(280, 72, 105, 54)).Colour(kBlue));
  // Chooses the channel that the groups of the right column are about; the items only look like
  // the names of the text boxes CH1 and CH2.
  add(List(QStringLiteral("Frame12"), QStringLiteral("CHx"), {QStringLiteral("CH1"), QStringLiteral("CH2")},
           QRect(8, 24, 81, 22))
          .Tip(QStringLiteral("请先选择通道")));

  add(Button(none, QStringLiteral("Command38"), QStringLiteral("重启模块"), QRect(392, 80, 89, 41)));

  add(Group(QStringLiteral("Frame15"), QStringLiteral("地址"), QRect(496, 64, 65, 54)));
  // The station that requests go to, as opposed to fhGPRSaddr, which holds a new address for the
  // module. A bus scan puts each station into its own snapshot of the inputs, leaves this box
  // alone while it runs, and at its end writes the first module found here.
  add(Text(QStringLiteral("Frame15"), QStringLiteral("Slaveaddr"), QRect(7, 21, 49, 25), QStringLiteral("0"))
          .Tip(QStringLiteral("需要配置的设备的站地址")));

  add(Button(none, QStringLiteral("Command61"), QStringLiteral("复位通信参数"), QRect(576, 80, 89, 33), Role::Request,
             Face::Pt9)
          .Tip(QStringLiteral("在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1")));

  // Left column: live readings.
  const QString f3 = QStringLiteral("Frame3");
  add(Group(f3, QStringLiteral("实时温度(℃)"), QRect(16, 135, 193, 124), Face::Pt9));
  // At y = 0 the check boxes share the caption line of the group. They must fit side by side: this
  // one ends at 88 + 49 = 137, and the next begins at 144.
  add(Check(f3, QStringLiteral("temp_High"), QStringLiteral("0.01"), QRect(88, 0, 49, 19), Face::Pt9Bold).Colour(kRed));
  add(Check(f3, QStringLiteral("temp_float"), QStringLiteral("浮点"), QRect(144, 0, 49, 19), Face::Pt9Bold)
          .Colour(kRed));
  add(Text(f3, QStringLiteral("CH1"), QRect(8, 21, 105, 25)));
  add(Button(f3, QStringLiteral("Command8"), QStringLiteral("读CH1"), QRect(121, 21, 65, 25)));
  add(Text(f3, QStringLiteral("CH2"), QRect(7, 51, 105, 25)));
  add(Button(f3, QStringLiteral("Command9"), QStringLiteral("读CH2"), QRect(121, 51, 65, 25)));
  // LiveScheduler sends this button's request by name as the first step of each round of
  // continuous reading, and takes the values for CH1 and CH2 from the result.
  add(Button(f3, QStringLiteral("Command12"), QStringLiteral("读取所有"), QRect(32, 88, 111, 25), Role::Request,
             Face::Pt10_5));

  const QString f8 = QStringLiteral("Frame8");
  add(Group(f8, QStringLiteral("传感器阻值(Ω)"), QRect(16, 264, 193, 124)));
  add(Check(f8, QStringLiteral("float_R"), QStringLiteral("浮点数"), QRect(128, 0, 57, 19), Face::Pt9));
  add(Text(f8, QStringLiteral("RES0"), QRect(8, 21, 113, 25)));
  // The names run against the channels: Command70 reads CH1 and Command69 reads CH2.
  add(Button(f8, QStringLiteral("Command70"), QStringLiteral("读CH1"), QRect(128, 21, 57, 25)));
  add(Text(f8, QStringLiteral("RES1"), QRect(7, 56, 113, 25)));
  add(Button(f8, QStringLiteral("Command69"), QStringLiteral("读CH2"), QRect(128, 56, 57, 25)));
  // The second step of a round, also pressed by name; its result supplies RES0 and RES1.
  add(Button(f8, QStringLiteral("Command66"), QStringLiteral("读取所有"), QRect(32, 88, 111, 25), Role::Request,
             Face::Pt10_5));

  const QString f11 = QStringLiteral("Frame11");
  add(Group(f11, QStringLiteral("ID"), QRect(16, 400, 193, 62)));
  add(Text(f11, QStringLiteral("random_ID"), QRect(16, 16, 105, 25)).Tip(QStringLiteral("硬件随机编号")));
  // The bus scan looks up the catalogue row of this name and sends that request to one station
  // after another.
  add(Button(f11, QStringLiteral("Command58"), QStringLiteral("读取"), QRect(128, 16, 57, 25)));

  // Middle column: the module's communication settings and channel enable.
  const QString set = QStringLiteral("设置");
  // Shared captions for the setting groups, which mostly put the set button on the left, the value
  // in the middle and the read button on the right. The button numbers follow no pattern, so tell
  // the two apart by caption.
  const QString read = QStringLiteral("读取");
  const QString f7 = QStringLiteral("Frame7");
  add(Group(f7, QStringLiteral("波特率"), QRect(224, 137, 213, 57)));
  add(Button(f7, QStringLiteral("Command6"), set, QRect(6, 21, 49, 25)));
  // The two placeholders stand where Combt has 300 and 600, which keeps both lists of twelve in
  // step: index 5 is 9600 in either. Removing them would shift every rate by two.
  add(List(f7, QStringLiteral("bt"),
           {QStringLiteral("不支持"), QStringLiteral("不支持"), QStringLiteral("1200"), QStringLiteral("2400"),
            QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("43000"), QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200")},
           QRect(63, 24, 81, 22))
          .Tip(QStringLiteral("PC端不支持43000")));
  add(Button(f7, QStringLiteral("Command7"), read, QRect(152, 21, 49, 25)));

  const QString f23 = QStringLiteral("Frame23");
  add(Group(f23, QStringLiteral("校验"), QRect(224, 200, 209, 59)));
  add(Button(f23, QStringLiteral("Command60"), set, QRect(8, 24, 49, 25)));
  // Same order as the PC's Parity list: none, odd, even.
  add(List(f23, QStringLiteral("usart_PS"), {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")},
           QRect(64, 24, 73, 22)));
  add(Button(f23, QStringLiteral("Command57"), read, QRect(144, 24, 57, 25)));

  const QString f24 = QStringLiteral("Frame24");
  add(Group(f24, QStringLiteral("停止位"), QRect(224, 264, 209, 57)));
  add(Button(f24, QStringLiteral("Command64"), set, QRect(8, 24, 49, 25)));
  add(List(f24, QStringLiteral("usart_stop"), {QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0")},
           QRect(64, 24, 73, 22))
          .Tip(QStringLiteral("PC端不支持1.5，可使用2.0停止位测试")));
  add(Button(f24, QStringLiteral("Command65"), read, QRect(144, 24, 57, 25)));

  const QString f5 = QStringLiteral("Frame5");
  add(Group(f5, QStringLiteral("站地址设置"), QRect(224, 328, 209, 65)));
  add(Button(f5, QStringLiteral("Command21"), set, QRect(5, 24, 57, 25)));
  add(Text(f5, QStringLiteral("fhGPRSaddr"), QRect(69, 24, 65, 25)).Tip(QStringLiteral("不可设置为0")));
  add(Button(f5, QStringLiteral("Command20"), read, QRect(144, 24, 57, 25)));

  const QString f14 = QStringLiteral("Frame14");
  add(Group(f14, QStringLiteral("通道使能"), QRect(224, 400, 209, 63)).Colour(kBlue).Tip(kTenthsRange));
  add(Button(f14, QStringLiteral("Command16"), set, QRect(8, 24, 49, 25)));
  // Index 0 is off and index 1 is on.
  add(List(f14, QStringLiteral("CH_Enable"), {QStringLiteral("关闭"), QStringLiteral("使能")}, QRect(64, 24, 73, 22))
          .Tip(QStringLiteral("不需要温度转换的此值可不设置")));
  add(Button(f14, QStringLiteral("Command13"), read, QRect(144, 24, 57, 25)));

  // Right column: settings of the channel chosen in "通道选择".
  const QString f9 = QStringLiteral("Frame9");
  add(Group(f9, QStringLiteral("量程设置"), QRect(448, 136, 225, 60)).Colour(kBlue).Tip(kTenthsRange));
  // Lies on the caption line, above the row of controls: it ends at y = 22 and the row starts at
  // 24. Role::Reset keeps it from counting as a request button, which is the helper's default.
  add(Button(f9, QStringLiteral("Command28"), QStringLiteral("Reset"), QRect(156, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Button(f9, QStringLiteral("Command11"), set, QRect(8, 24, 57, 25)));
  add(List(f9, QStringLiteral("Meas_Range"),
           {QStringLiteral("自动"), QStringLiteral("1K"), QStringLiteral("10K"), QStringLiteral("100K"),
            QStringLiteral("1M"), QStringLiteral("大于1K"), QStringLiteral("大于10K")},
           QRect(72, 24, 81, 22))
          .Tip(QStringLiteral("根据实际需要选择合适量程")));
  add(Button(f9, QStringLiteral("Command10"), read, QRect(160, 24, 57, 25)));

  const QString f13 = QStringLiteral("Frame13");
  add(Group(f13, QStringLiteral("传感器类型"), QRect(448, 200, 225, 60)).Colour(kBlue).Tip(kTenthsRange));
  add(Button(f13, QStringLiteral("Command14"), set, QRect(8, 24, 57, 25)));
  add(List(f13, QStringLiteral("Array_type"),
           {QStringLiteral("NTC负温系数"), QStringLiteral("PT100"), QStringLiteral("PT1000")}, QRect(72, 24, 81, 22))
          .Tip(QStringLiteral("不需要温度转换的此值可不设置")));
  add(Button(f13, QStringLiteral("Command15"), read, QRect(160, 24, 57, 25)));

  const QString f4 = QStringLiteral("Frame4");
  add(Group(f4, QStringLiteral("传感器B值设置"), QRect(448, 264, 225, 61)).Colour(kBlue));
  add(Button(f4, QStringLiteral("Command56"), QStringLiteral("Reset"), QRect(160, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Button(f4, QStringLiteral("Command26"), set, QRect(9, 24, 49, 25)));
  add(Text(f4, QStringLiteral("Array_Bx"), QRect(64, 24, 65, 25)).Tip(QStringLiteral("NTC的B值（3950、3475等）")));
  add(Button(f4, QStringLiteral("Command27"), read, QRect(136, 24, 82, 25)));

  const QString f10 = QStringLiteral("Frame10");
  add(Group(f10, QStringLiteral("传感器K值设置(欧）"), QRect(448, 328, 225, 65)).Colour(kBlue));
  add(Button(f10, QStringLiteral("Command35"), set, QRect(9, 24, 49, 25)));
  add(Text(f10, QStringLiteral("Array_Rp"), QRect(64, 24, 81, 25)).Tip(QStringLiteral("单位为欧，不可输入小数")));
  add(Button(f10, QStringLiteral("Command34"), QStringLiteral("读"), QRect(152, 24, 65, 25)));

  const QString f2 = QStringLiteral("Frame2");
  add(Group(f2, QStringLiteral("线损补偿设置（欧）"), QRect(448, 400, 225, 63)).Colour(kBlue).Tip(kTenthsRange));
  add(Button(f2, QStringLiteral("Command3"), set, QRect(8, 24, 57, 25)));
  add(Text(f2, QStringLiteral("just1"), QRect(72, 21, 73, 25)).Tip(QStringLiteral("设置范围为(-100.00~+100.00)")));
  add(Button(f2, QStringLiteral("Command2"), read, QRect(152, 24, 65, 25)));

  const QString f16 = QStringLiteral("Frame16");
  add(Group(f16, QStringLiteral("错误输出值"), QRect(448, 472, 225, 54)).Colour(kBlue).Tip(kTenthsRange));
  add(Button(f16, QStringLiteral("Command19"), QStringLiteral("Reset"), QRect(156, 0, 52, 22), Role::Reset, Face::Pt9));
  add(Button(f16, QStringLiteral("Command18"), set, QRect(8, 24, 57, 25)));
  add(Text(f16, QStringLiteral("ERRoutdata"), QRect(72, 24, 81, 25), QStringLiteral("0"))
          .Tip(QStringLiteral("设置值不应当在测量范围内的值")));
  add(Button(f16, QStringLiteral("Command17"), read, QRect(160, 24, 57, 25)));

  // Never shown.
  const QString f6 = QStringLiteral("Frame6");
  // Only the group is marked hidden. A Qt widget does not appear while its parent is hidden, so
  // the box and the button inside need no mark of their own.
  add(Group(f6, QStringLiteral("模块温度"), QRect(536, 664, 193, 57)).Hidden());
  add(Text(f6, QStringLiteral("NtcTemp"), QRect(16, 24, 97, 25), QStringLiteral("1")));
  add(Button(f6, QStringLiteral("Command25"), read, QRect(120, 24, 57, 25)));

  // The monitor along the bottom; "CLR" is made after it so that it lies on
  // top where the two meet.
  add(Spec(Kind::Monitor, none, QStringLiteral("txtMonitor"), QString(), QRect(16, 544, 653, 107), Face::Pt9));
  // The button covers y = 536 to 558 and the monitor begins at 544, so they share a strip 14
  // pixels high. Added earlier, the button would have its lower part covered.
  add(Button(none, QStringLiteral("Command23"), QStringLiteral("CLR"), QRect(576, 536, 55, 22), Role::ClearMonitor));
  return t;
}

}  // namespace

// The list is built once, on the first call, and the reference stays valid until the program ends.
// Call it only after static initialisation: Build() copies kTenthsRange, a namespace-scope string
// that might not be constructed yet.
const std::vector<ControlSpec>& MainWindowControls() {
  static const std::vector<ControlSpec> table = Build();
  return table;
}

// The sizes are in points, some fractional. Face::Window leaves the switch and gets the size at
// the end, as would a value without a case. There is no default label, so compilers that check
// enum switches can warn when a new face is left out.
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
    case Face::Window:
      break;
  }
  return SongTi(14.25);
}

}  // namespace layout
