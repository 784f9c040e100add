// "宋体" and its stand-ins: a Song face is preferred to the sans ones, the
// first installed one is the one that draws, and the symbols keep their ink.

#include "app/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class TestFonts : public QObject {
  Q_OBJECT
 private slots:
  void songFacesComeFirst();
  void firstInstalledStandInDraws_data();
  void firstInstalledStandInDraws();
  void symbolsHaveInk_data();
  void symbolsHaveInk();
};

void TestFonts::songFacesComeFirst() {
  const QStringList all = SongTiStandIns();
  const qsizetype song = all.indexOf(QStringLiteral("AR PL UMing CN"));
  QVERIFY(song >= 0);
  QCOMPARE(all.indexOf(QStringLiteral("SimSun")), 0);
  for (const char* sans : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Droid Sans Fallback"})
    QVERIFY2(all.indexOf(QString::fromLatin1(sans)) > song, sans);
}

void TestFonts::firstInstalledStandInDraws_data() {
  QTest::addColumn<qreal>("pointSize");
  QTest::addColumn<bool>("bold");
  QTest::newRow("9") << 9.0 << false;
  QTest::newRow("9 bold") << 9.0 << true;
  QTest::newRow("10.5") << 10.5 << false;
  QTest::newRow("14.25") << 14.25 << false;
  QTest::newRow("27.75 bold") << 27.75 << true;
}

void TestFonts::firstInstalledStandInDraws() {
  QFETCH(qreal, pointSize);
  QFETCH(bool, bold);
  InstallFontSubstitutes();
  const QStringList installed = QFontDatabase::families();
  QString first;
  for (const QString& f : SongTiStandIns())
    if (installed.contains(f)) {
      first = f;
      break;
    }
  if (first.isEmpty()) QSKIP("no stand-in for 宋体 installed (scripts/deps.sh installs one)");
  const QFont f = SongTi(pointSize, bold);
  QCOMPARE(QFontInfo(f).family(), first);
  QCOMPARE(QFontInfo(f).pointSizeF(), pointSize);
}

void TestFonts::symbolsHaveInk_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("degrees") << QStringLiteral("实时温度(℃)");
  QTest::newRow("ohm") << QStringLiteral("传感器阻值(Ω)");
  QTest::newRow("both") << QStringLiteral("CH1  25.37℃ 109.73Ω");
}

void TestFonts::symbolsHaveInk() {
  QFETCH(QString, text);
  InstallFontSubstitutes();
  for (qreal pt : {9.0, 10.5, 14.25}) {
    const QFont f = WithVisibleGlyphs(SongTi(pt), text);
    QVERIFY2(DrawsAllGlyphs(f, text), qPrintable(QString::number(pt)));
  }
}

QTEST_MAIN(TestFonts)
#include "test_Fonts.moc"
