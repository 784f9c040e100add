/*
 * Gives the monitor's text box its right-click menu and carries out what is chosen there. Each
 * right click builds a new menu from the feed's present state; the toggles then act on the feed,
 * so the feed alone holds the settings. Pausing goes through SetPaused here, which also changes
 * the box's look.
 */
#include "app/monitor/MonitorMenu.h"

#include "platform/Platform.h"

#include <QDateTime>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>

// The text box is the QObject parent and deletes this object with itself.
MonitorMenu::MonitorMenu(QPlainTextEdit& edit, MonitorFeed& feed, std::function<void()> clear, FileChooser choose,
                         MessageBoxService& messages)
    : QObject(&edit),
      edit_(edit),
      feed_(feed),
      clear_(std::move(clear)),
      choose_(std::move(choose)),
      messages_(messages) {
  edit_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&edit_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = Build(&edit_);
    menu->exec(edit_.viewport()->mapToGlobal(at));
    delete menu;
  });
}

QMenu* MonitorMenu::Build(QWidget* parent) {
  QMenu* menu = edit_.createStandardContextMenu();
  // The window flags are handed over again because setParent without them would turn the popup
  // into an embedded child.
  menu->setParent(parent, menu->windowFlags());
  menu->addSeparator();
  QAction* stamps = menu->addAction(tr("时间戳 (毫秒)"));
  stamps->setObjectName(QStringLiteral("monitorStamps"));
  stamps->setCheckable(true);
  // Set before the connection, so showing the current state does not count as a toggle.
  stamps->setChecked(feed_.TimeStamps());
  connect(stamps, &QAction::toggled, this, [this](bool on) { feed_.SetTimeStamps(on); });
  // The count is the one at opening; it does not run on while the menu is up.
  const QString pauseText = feed_.Paused() ? tr("暂停 (已保留 %1 行)").arg(feed_.HeldLines()) : tr("暂停");
  QAction* pause = menu->addAction(pauseText);
  pause->setObjectName(QStringLiteral("monitorPause"));
  pause->setCheckable(true);
  pause->setChecked(feed_.Paused());
  connect(pause, &QAction::toggled, this, &MonitorMenu::SetPaused);
  QAction* mainOnly = menu->addAction(tr("只显示主窗口的帧"));
  mainOnly->setObjectName(QStringLiteral("monitorMainOnly"));
  mainOnly->setCheckable(true);
  mainOnly->setChecked(feed_.ShownSenders() == MonitorFeed::Senders::MainWindowOnly);
  connect(mainOnly, &QAction::toggled, this,
          [this](bool on) { feed_.SetSenders(on ? MonitorFeed::Senders::MainWindowOnly : MonitorFeed::Senders::All); });
  menu->addSeparator();
  QAction* save = menu->addAction(tr("保存到文件..."), this, &MonitorMenu::Save);
  save->setObjectName(QStringLiteral("monitorSave"));
  QAction* clear = menu->addAction(tr("清除"), this, [this] {
    if (clear_) clear_();
  });
  clear->setObjectName(QStringLiteral("monitorClear"));
  return menu;
}

void MonitorMenu::SetPaused(bool on) {
  feed_.SetPaused(on);
  QPalette p = edit_.palette();
  // Resuming takes the style's standard background, not a colour remembered from before the pause.
  p.setColor(QPalette::Base, on ? QColor(255, 250, 205) : edit_.style()->standardPalette().color(QPalette::Base));
  edit_.setPalette(p);
  edit_.setToolTip(on ? tr("监视窗已暂停: 右键菜单中继续") : QString());
}

void MonitorMenu::Save() {
  if (!choose_) return;
  const QString suggested = QStringLiteral("tavrin-monitor-%1.txt")
                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
  const QString path = choose_(suggested);
  if (path.isEmpty()) return;
  // An empty text means the file was written.
  const QString error = feed_.Save(path);
  if (!error.isEmpty()) messages_.Show(tr("无法保存监视窗\n%1").arg(error), QString(), false);
}
