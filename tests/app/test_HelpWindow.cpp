// F1's help: it names every key of the main window, every option of the
// window program's --help, and the version.

#include "app/HelpWindow.h"
#include "app/ToolOptions.h"

#include "TavrinVersion.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

class TestHelpWindow : public QObject {
  Q_OBJECT
 private slots:
  void namesTheKeysTheOptionsAndTheVersion();
  void notModal();
};

void TestHelpWindow::namesTheKeysTheOptionsAndTheVersion() {
  const QString text = HelpWindow::Text();
  for (const char* key : {"<tt>F1</tt>", "<tt>F5</tt>", "<tt>F6</tt>", "<tt>Esc</tt>", "<tt>Ctrl+S</tt>", "<tt>Ctrl+O</tt>"})
    QVERIFY2(text.contains(QString::fromLatin1(key)), key);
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

QTEST_MAIN(TestHelpWindow)
#include "test_HelpWindow.moc"
