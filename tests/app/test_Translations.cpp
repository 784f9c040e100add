// The window's languages: which one is chosen, and that Qt's own texts
// (the monitor's and the text boxes' context menus, the standard buttons)
// and ours follow it.

#include "app/start/Translations.h"
#include "app/main/frmMain.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Takes ownership: createStandardContextMenu() leaves the menu to its caller, so the pointer is
// dead once this returns. Each caption is cut at the first tab, since these menus append the
// shortcut there: "&Copy" + tab + "Ctrl+C" gives "&Copy". The mnemonic mark stays, so expected
// texts must carry it.
QStringList MenuTexts(QMenu* menu) {
  std::unique_ptr<QMenu> owned(menu);
  QStringList texts;
  for (const QAction* a : owned->actions())
    if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
  return texts;
}

// Builds a new box on each call, because a standard button takes its caption when it is created.
// The result thus tells which translators are installed at the moment of the call.
QString OkButtonText() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok);
  return box.button(QMessageBox::Ok)->text();
}

}  // namespace

class TestTranslations : public QObject {
  Q_OBJECT
 private slots:
  void choose_data();
  void choose();
  void qtTexts_data();
  void qtTexts();
  void ownTexts_data();
  void ownTexts();
};

void TestTranslations::choose_data() {
  QTest::addColumn<QString>("commandLine");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("chosen");

  QTest::newRow("nothing: Chinese") << ""
                                    << ""
                                    << "zh";
  QTest::newRow("stored") << ""
                          << "en"
                          << "en";
  // Spaces around the stored code and its case must not matter: " EN " counts as en.
  QTest::newRow("stored by hand") << ""
                                  << " EN "
                                  << "en";
  QTest::newRow("stored unknown") << ""
                                  << "fr"
                                  << "zh";
  // On its own this row would also pass if any disagreement fell back to zh. The next row, en over
  // a stored zh, rules that out.
  QTest::newRow("command line wins") << "zh"
                                     << "en"
                                     << "zh";
  QTest::newRow("command line over Chinese") << "en"
                                             << "zh"
                                             << "en";
}

void TestTranslations::choose() {
  QFETCH(QString, commandLine);
  QFETCH(QString, stored);
  QFETCH(QString, chosen);
  QCOMPARE(language::Choose(commandLine, stored), chosen);
}

void TestTranslations::qtTexts_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<bool>("qtLoaded");
  QTest::addColumn<QString>("copy");
  QTest::addColumn<QString>("selectAll");
  QTest::addColumn<QString>("ok");

  QTest::newRow("zh") << "zh" << true << QStringLiteral("复制(&C)") << QStringLiteral("全选") << QStringLiteral("确定");
  // English expects no Qt translation to be loaded, as Qt's source texts are English already; the
  // captions here are those built into Qt.
  QTest::newRow("en") << "en" << false << "&Copy"
                      << "Select All"
                      << "OK";
}

void TestTranslations::qtTexts() {
  QFETCH(QString, language);
  QFETCH(bool, qtLoaded);
  QFETCH(QString, copy);
  QFETCH(QString, selectAll);
  QFETCH(QString, ok);

  {
    // The list of directories is empty, so this test rests on Qt's texts alone. The enclosing
    // block ends the object's life before the last check of the function.
    const Translations t(language, {});
    QCOMPARE(t.QtTextsLoaded(), qtLoaded);

    // The window made after the translations, as at start-up.
    FakePlatform fake;
    // The serial library uses the platform's clock, and the window uses both, so they are declared
    // in this order and destroyed in the reverse one.
    FakeSerialLibrary serial{fake.clock};
    frmMain w(fake.Services(), serial);
    w.txtMonitor()->setPlainText(QStringLiteral("01 03 00 28 00 01 04 02"));
    const QStringList monitorMenu = MenuTexts(w.txtMonitor()->createStandardContextMenu());
    QVERIFY2(monitorMenu.contains(copy), qPrintable(monitorMenu.join(" | ")));
    QVERIFY2(monitorMenu.contains(selectAll), qPrintable(monitorMenu.join(" | ")));

    QLineEdit* box = w.TextBox(QStringLiteral("CH1"));
    box->setText(QStringLiteral("25"));
    const QStringList boxMenu = MenuTexts(box->createStandardContextMenu());
    QVERIFY2(boxMenu.contains(copy), qPrintable(boxMenu.join(" | ")));

    QCOMPARE(OkButtonText(), ok);
  }
  // Gone with the object: a later window is in Qt's own language again.
  QCOMPARE(OkButtonText(), QStringLiteral("OK"));
}

void TestTranslations::ownTexts_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QStringList>("dirs");
  QTest::addColumn<bool>("loaded");

  const QString built = QStringLiteral(TAVRIN_TRANSLATIONS_DIR);
  QTest::newRow("en from the build") << "en" << QStringList{built} << true;
  // A directory without the file must not end the search: the first place fails, the second one
  // loads.
  QTest::newRow("en, second place") << "en" << QStringList{built + "/nowhere", built} << true;
  QTest::newRow("en not found") << "en" << QStringList{built + "/nowhere"} << false;
  // False although the directory exists: the texts in the code are Chinese, so zh has nothing to
  // load.
  QTest::newRow("zh is the sources' own") << "zh" << QStringList{built} << false;
}

void TestTranslations::ownTexts() {
  QFETCH(QString, language);
  QFETCH(QStringList, dirs);
  QFETCH(bool, loaded);
  const QString title = QStringLiteral("TAVRIN 电阻传感器变送器 调试软件");
  const Translations t(language, dirs);
  QCOMPARE(t.OwnTextsLoaded(), loaded);
  // The Chinese source text is itself the key, looked up under the context "frmMain". With no
  // translation installed, translate() returns the key, which is why the rows that load nothing
  // expect the title unchanged.
  const QString shown = QCoreApplication::translate("frmMain", title.toUtf8().constData());
  QCOMPARE(shown, loaded ? QStringLiteral("TAVRIN Resistance Sensor Transmitter Set-up Tool") : title);
}

QTEST_MAIN(TestTranslations)
#include "test_Translations.moc"
