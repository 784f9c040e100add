/*
 * Puts the help text together as one HTML string and shows it in a scrolling dialog that is not
 * modal. The tables hold source texts only marked for translation; KeyTable and Table look them up
 * when Text() runs, in the context each was marked with. The constructor takes the text once, so
 * the language has to be installed before the window is made. It then measures the wrapped text to
 * choose the window's height.
 */
#include "app/main/HelpWindow.h"

#include "app/look/Fonts.h"
#include "app/look/Placement.h"
#include "app/main/ToolVersion.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace {

struct Row {
  const char* key;
  const char* what;  // translated where it is shown
};

// The keys of the main window, each with the control in the window that does the same.
struct KeyRow {
  const char* key;
  const char* control;  // a control's text in the main window, translated as there; empty for none
  const char* what;
};
// A control's text is marked in "MainLayout" and the description in "HelpWindow", the contexts
// KeyTable asks for; a mismatch would leave the text untranslated. The "?" of F1 is unmarked:
// translate gives a text back unchanged when it finds no translation.
constexpr KeyRow kKeys[] = {
    {"F1", "?", QT_TRANSLATE_NOOP("HelpWindow", "本帮助")},
    {"F5", QT_TRANSLATE_NOOP("MainLayout", "查找"),
     QT_TRANSLATE_NOOP("HelpWindow", "自动查找串口和波特率；串口须关闭")},
    {"F6", QT_TRANSLATE_NOOP("MainLayout", "扫描"),
     QT_TRANSLATE_NOOP("HelpWindow", "扫描总线: 依次读取站地址 1 到 247 的硬件ID；串口须打开，再按一次停止")},
    {"Esc", "", QT_TRANSLATE_NOOP("HelpWindow", "停止扫描")},
    {"F7", QT_TRANSLATE_NOOP("MainLayout", "总线"),
     QT_TRANSLATE_NOOP("HelpWindow", "总线视图: 总线上每个模块的配置和实时读数 (扫描找到的模块自动列入)")},
    {"F8", QT_TRANSLATE_NOOP("MainLayout", "批量"),
     QT_TRANSLATE_NOOP("HelpWindow", "批量调试: 按方案逐个设置并检查模块，写出报告")},
    {"Ctrl+S", QT_TRANSLATE_NOOP("MainLayout", "保存配置"),
     QT_TRANSLATE_NOOP("HelpWindow", "把当前站地址的模块的全部配置存为文件")},
    {"Ctrl+O", QT_TRANSLATE_NOOP("MainLayout", "载入配置"),
     QT_TRANSLATE_NOOP("HelpWindow", "先列出将改变的设置，确认后只写入不同的，逐项读回")},
};
// The monitor's own menu (right click).
constexpr Row kMonitor[] = {
    {QT_TRANSLATE_NOOP("MonitorMenu", "时间戳 (毫秒)"),
     QT_TRANSLATE_NOOP("HelpWindow", "每一行前加上时间，精确到毫秒")},
    {QT_TRANSLATE_NOOP("MonitorMenu", "暂停"),
     QT_TRANSLATE_NOOP("HelpWindow", "暂停期间的行先保留，继续时一并显示，并说明保留了多少行")},
    {QT_TRANSLATE_NOOP("MonitorMenu", "保存到文件..."),
     QT_TRANSLATE_NOOP("HelpWindow", "把监视窗的全部内容存为文本文件")},
    {QT_TRANSLATE_NOOP("MonitorMenu", "清除"), QT_TRANSLATE_NOOP("HelpWindow", "同 \"CLR\"")},
    {QT_TRANSLATE_NOOP("MonitorMenu", "只显示主窗口的帧"),
     QT_TRANSLATE_NOOP("HelpWindow", "扫描、总线视图和配置文件的帧标有 [扫描] [总线] [配置]；勾选后不再显示它们")},
};
// These rows are written by hand, so a new option shows here only once it has a row. The option
// words are unmarked, because they are typed the same in every language.
constexpr Row kOptions[] = {
    {"--demo", QT_TRANSLATE_NOOP("HelpWindow", "在虚拟串口上运行模拟的TAVRIN模块 (最小的空闲串口号)")},
    {"--demo-modules N", QT_TRANSLATE_NOOP("HelpWindow", "演示: 一条线上 N 个模块，站地址 1 到 N")},
    {"--demo-bench N", QT_TRANSLATE_NOOP("HelpWindow", "演示: 生产台，N 个出厂状态的模块依次在站地址 1 (9600 8N1)")},
    {"--port N=PATH",
     QT_TRANSLATE_NOOP("HelpWindow", "串口号 N (列表中的 COMN) 为设备 PATH，例如 1=/dev/ttyUSB0；启动时选中它")},
    {"--detect", QT_TRANSLATE_NOOP("HelpWindow", "窗口打开后开始自动查找")},
    {"--open", QT_TRANSLATE_NOOP("HelpWindow", "窗口打开后按 \"打开\"")},
    {"--poll MS", QT_TRANSLATE_NOOP("HelpWindow", "连续读取，每 MS 毫秒一轮 (至少 1000)")},
    {"--log FILE", QT_TRANSLATE_NOOP("HelpWindow", "每一轮记录到 CSV 文件 FILE，接在已有的行后")},
    {"--trend", QT_TRANSLATE_NOOP("HelpWindow", "显示曲线窗口")},
    {"--workspace FILE",
     QT_TRANSLATE_NOOP("HelpWindow", "打开工作区文件 FILE (\"打开工作区\")；其中的串口不存在时说明，什么也不打开")},
    {"--commission PROFILE", QT_TRANSLATE_NOOP("HelpWindow", "显示批量调试窗口 (\"批量\")，方案文件为 PROFILE")},
    {"--report CSV", QT_TRANSLATE_NOOP("HelpWindow", "批量调试的报告文件 (HTML 和 PDF 在它旁边)")},
    {"--lang en|zh", QT_TRANSLATE_NOOP("HelpWindow", "窗口的语言")},
    {"--help", QT_TRANSLATE_NOOP("HelpWindow", "列出这些选项")},
    {"--version", QT_TRANSLATE_NOOP("HelpWindow", "版本")},
};

QString KeyTable() {
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  for (const KeyRow& r : kKeys) {
    // The Esc row has no control: its cell stays empty, without the quotation marks.
    const QString control = *r.control ? QCoreApplication::translate("MainLayout", r.control) : QString();
    // One arg() call with all three values fills the places in a single pass, so a "%1" inside a
    // text is not taken for a place. The values are escaped because a "<" or "&" in them would be
    // read as HTML.
    html += QStringLiteral("<tr><td><tt>%1</tt>&nbsp;&nbsp;</td><td>%2&nbsp;&nbsp;</td><td>%3</td></tr>")
                .arg(QString::fromLatin1(r.key).toHtmlEscaped(),
                     control.isEmpty() ? QString() : QStringLiteral("\u201c%1\u201d").arg(control.toHtmlEscaped()),
                     QCoreApplication::translate("HelpWindow", r.what).toHtmlEscaped());
  }
  return html + QStringLiteral("</table>");
}

// With a key context the key is translated, as the monitor's menu texts are; without one it is
// read as Latin-1, which suits the ASCII option words but would garble the Chinese menu texts.
QString Table(const Row* rows, std::size_t count, const char* keyContext = nullptr) {
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  for (std::size_t i = 0; i < count; ++i)
    html +=
        QStringLiteral("<tr><td><tt>%1</tt>&nbsp;&nbsp;</td><td>%2</td></tr>")
            .arg((keyContext ? QCoreApplication::translate(keyContext, rows[i].key) : QString::fromLatin1(rows[i].key))
                     .toHtmlEscaped(),
                 QCoreApplication::translate("HelpWindow", rows[i].what).toHtmlEscaped());
  return html + QStringLiteral("</table>");
}

}  // namespace

// Here tr() looks in the context "HelpWindow", the one the table descriptions use. The Qt version
// shown is that of the library loaded at run time, which may differ from the one built with.
QString HelpWindow::Text() {
  return QStringLiteral("<b>%1</b> (%2)").arg(tr("按键"), tr("窗口下方有同样的按钮")) + KeyTable() +
         QStringLiteral("<p><b>%1</b> (%2)</p>").arg(tr("监视窗"), tr("右键菜单")) +
         Table(kMonitor, std::size(kMonitor), "MonitorMenu") +
         QStringLiteral("<p><b>%1</b> (<tt>tavrin-tool %2</tt>)</p>").arg(tr("窗口选项"), tr("[选项]")) +
         Table(kOptions, std::size(kOptions)) +
         QStringLiteral("<p><b>%1</b><br><tt>%2</tt> (Qt %3)</p>")
             .arg(tr("版本"), ToolVersionLine().toHtmlEscaped(), QString::fromLatin1(qVersion()));
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(tr("帮助"));
  setModal(false);
  // Set before the text is measured at the end, since the label takes its font from the dialog.
  setFont(SongTi(10.5));
  auto* text = new QLabel(Text(), this);
  text->setObjectName(QStringLiteral("helpText"));
  text->setTextFormat(Qt::RichText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The horizontal bar is switched off below, so a line that did not wrap would be cut.
  text->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
  // Otherwise Enter would press it and close the help.
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  // The text scrolls where the screen is too low for it; the button stays below.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("helpScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(text);
  auto* column = new QVBoxLayout(this);
  column->addWidget(scroll, 1);
  column->addWidget(buttons);
  // As wide as reads well, as high as the whole text; the screen may cut both.
  constexpr int kTextWidth = 620;
  const QMargins m = column->contentsMargins();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The bar's width is added so that the text keeps its 620 pixels when the bar shows: with a bar
  // of 16 and side margins of 9 the window is 654 wide.
  resize(kTextWidth + bar + m.left() + m.right(),
         text->heightForWidth(kTextWidth) + column->spacing() + buttons->sizeHint().height() + m.top() + m.bottom());
  KeepOnScreen(*this);
}
