// F1's help: it names every key of the main window, every option of the
// window program's --help, and the version.

#include "app/main/HelpWindow.h"
#include "app/main/MainLayout.h"
#include "app/start/ToolOptions.h"

#include "TavrinVersion.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

class TestHelpWindow : public QObject {
  Q_OBJECT
 private slots:
  void namesTheKeysTheOptionsAndTheVersion();
  void notModal();
  void fitsTheScreenAndScrollsToTheVersion();
};

void TestHelpWindow::namesTheKeysTheOptionsAndTheVersion() {
  const QString text = HelpWindow::Text();
  for (const char* key : {"<tt>F1</tt>", "<tt>F5</tt>", "<tt>F6</tt>", "<tt>Esc</tt>", "<tt>F7</tt>", "<tt>F8</tt>",
                          "<tt>Ctrl+S</tt>", "<tt>Ctrl+O</tt>"})
    QVERIFY2(text.contains(QString::fromLatin1(key)), key);
  // Each key in the row of the button that does the same, as the window captions it.
  const std::pair<const char*, const char*> buttons[] = {{"F5", "cmdSearch"},     {"F6", "cmdScan"},
                                                         {"F7", "cmdBus"},        {"F8", "cmdCommission"},
                                                         {"Ctrl+S", "cmdSaveConfig"}, {"Ctrl+O", "cmdLoadConfig"},
                                                         {"F1", "cmdHelp"}};
  const std::vector<layout::ControlSpec> controls = layout::MainWindowControls();
  for (const auto& button : buttons) {
    const char* const key = button.first;
    const char* const name = button.second;
    const auto spec = std::find_if(controls.begin(), controls.end(),
                                   [name](const layout::ControlSpec& c) { return c.name == QLatin1String(name); });
    QVERIFY2(spec != controls.end(), name);
    const QRegularExpression row(QStringLiteral("<tr><td><tt>%1</tt>[^<]*</td><td>[^<]*%2")
                                     .arg(QRegularExpression::escape(QString::fromLatin1(key)),
                                          QRegularExpression::escape(spec->text.toHtmlEscaped())));
    QVERIFY2(row.match(text).hasMatch(), key);
    // The button's tooltip names its key too (the search's and the scan's say it in brackets).
    QVERIFY2(spec->toolTip.contains(QLatin1Char('(') + QString::fromLatin1(key) + QLatin1Char(')')), name);
  }
  // Every option --help lists, so that the two cannot drift apart.
  const QString usage = QString::fromLatin1(ToolUsage());
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("^  (?:-[a-zA-Z], )?(--[a-z-]+)"), QRegularExpression::MultilineOption).globalMatch(usage);
  int options = 0;
  while (it.hasNext()) {
    const QString option = it.next().captured(1);
    QVERIFY2(text.contains(QStringLiteral("<tt>") + option + QLatin1Char(' ')) ||
                 text.contains(QStringLiteral("<tt>") + option + QStringLiteral("</tt>")),
             qPrintable(option));
    ++options;
  }
  QCOMPARE(options, 15);
  QVERIFY(text.contains(QStringLiteral("tavrin-tool " TAVRIN_VERSION)));
}

void TestHelpWindow::notModal() {
  HelpWindow help;
  help.show();
  QVERIFY(!help.isModal());
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(help.findChild<QLabel*>(QStringLiteral("helpText"))->text(), HelpWindow::Text());
}

void TestHelpWindow::fitsTheScreenAndScrollsToTheVersion() {
  HelpWindow help;
  help.show();
  QVERIFY(QTest::qWaitForWindowExposed(&help));
  QCoreApplication::processEvents();
  const QRect area = help.screen()->availableGeometry();
  QVERIFY2(area.contains(help.frameGeometry()), qPrintable(QStringLiteral("%1x%2").arg(help.width()).arg(help.height())));
  auto* close = help.findChild<QPushButton*>();
  QVERIFY(close && close->isVisible());
  QVERIFY(help.rect().contains(QRect(close->mapTo(&help, QPoint(0, 0)), close->size())));
  // The version is the text's last line: in view once the text is scrolled to its end.
  auto* scroll = help.findChild<QScrollArea*>(QStringLiteral("helpScroll"));
  QVERIFY(scroll);
  auto* text = help.findChild<QLabel*>(QStringLiteral("helpText"));
  if (text->height() > scroll->viewport()->height()) QVERIFY(scroll->verticalScrollBar()->isVisible());
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  const QPoint end = text->mapTo(scroll->viewport(), QPoint(0, text->height() - 1));
  QVERIFY(scroll->viewport()->rect().contains(end));
}

QTEST_MAIN(TestHelpWindow)
#include "test_HelpWindow.moc"
