/*
 * Shows help in a dialog whose whole text is one block of HTML in a selectable label. Text() joins
 * a table of keys, a table of start options and a version line; Table() turns an array of rows
 * into HTML and translates each description on the way. The constructor calls Text() once, so a
 * later change of language shows only in a dialog built anew.
 */
#include "app/HelpWindow.h"

#include "app/Fonts.h"
#include "app/ToolOptions.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Plain pointers to literals let the tables be constexpr, and nothing is translated before a
// translator can be installed.
struct Row {
  // Read as Latin-1 and never translated, so other characters do not belong here.
  const char* key;
  const char* what;  // translated where it is shown
};

// The keys of the main window and the options of ToolUsage(), in its order.
constexpr Row kKeys[] = {
    {"F1", QT_TRANSLATE_NOOP("HelpWindow", "本帮助")},
    {"F5", QT_TRANSLATE_NOOP("HelpWindow", "自动查找串口和波特率 (\"查找\")；串口须关闭")},
    {"F6", QT_TRANSLATE_NOOP("HelpWindow",
                             "扫描总线: 依次读取站地址 1 到 247 的硬件ID (\"扫描\")；串口须打开，再按一次停止")},
    {"Esc", QT_TRANSLATE_NOOP("HelpWindow", "停止扫描")},
    {"Ctrl+S", QT_TRANSLATE_NOOP("HelpWindow", "保存配置: 把当前站地址的模块的全部配置存为文件 (也在右键菜单中)")},
    {"Ctrl+O",
     QT_TRANSLATE_NOOP("HelpWindow", "载入配置: 先列出将改变的设置，确认后只写入不同的，逐项读回 (也在右键菜单中)")},
};
// The context given to QT_TRANSLATE_NOOP must match the one Table() passes to translate();
// otherwise the lookup misses and the source text is shown.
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

// Escaping comes after translation, so a quote or < in a translated text stays text. The
// two-argument arg() fills both places in one pass: a %2 inside a key would not be taken for a
// placeholder.
QString Table(const Row* rows, std::size_t count) {
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  for (std::size_t i = 0; i < count; ++i)
    html += QStringLiteral("<tr><td><tt>%1</tt>&nbsp;&nbsp;</td><td>%2</td></tr>")
                .arg(QString::fromLatin1(rows[i].key).toHtmlEscaped(),
                     QCoreApplication::translate("HelpWindow", rows[i].what).toHtmlEscaped());
  return html + QStringLiteral("</table>");
}

}  // namespace

// Each arg() applies to its own literal before + joins the parts, so a percent sign inside a table
// is left alone. qVersion() gives the Qt library loaded at run time.
QString HelpWindow::Text() {
  return QStringLiteral("<b>%1</b>").arg(tr("按键")) + Table(kKeys, std::size(kKeys)) +
         QStringLiteral("<p><b>%1</b> (<tt>tavrin-tool %2</tt>)</p>").arg(tr("窗口选项"), tr("[选项]")) +
         Table(kOptions, std::size(kOptions)) +
         QStringLiteral("<p><b>%1</b><br><tt>%2</tt> (Qt %3)</p>")
             .arg(tr("版本"), ToolVersionLine().toHtmlEscaped(), QString::fromLatin1(qVersion()));
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(tr("帮助"));
  setModal(false);
  setFont(SongTi(10.5));
  auto* text = new QLabel(Text(), this);
  text->setObjectName(QStringLiteral("helpText"));
  text->setTextFormat(Qt::RichText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
  // Keeps Enter from pressing the button merely because it has the focus.
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* column = new QVBoxLayout(this);
  column->addWidget(text);
  column->addWidget(buttons);
  // A word-wrapped label can shrink to a narrow column; the minimum keeps the descriptions
  // readable.
  setMinimumWidth(560);
}
