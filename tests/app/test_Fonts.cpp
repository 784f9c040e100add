// "宋体" and its stand-ins: a Song face is preferred to the sans ones, the
// first installed one draws the Chinese and the first installed Latin face
// the Latin letters and digits, the monitor's Latin is monospaced, and the
// symbols keep their ink.

#include "app/look/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

QString FirstInstalled(const QStringList& families) {
  const QStringList installed = QFontDatabase::families();
  for (const QString& f : families)
    if (installed.contains(f)) return f;
  return QString();
}

// The families whose glyphs draw `text` in `font`, sorted, in lower case (a
// substitute comes back in fontconfig's spelling).
QStringList DrawnBy(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList out;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QString family = run.rawFont().familyName().toLower();
    if (!out.contains(family)) out << family;
  }
  out.sort();
  return out;
}

}  // namespace

class TestFonts : public QObject {
  Q_OBJECT
 private slots:
  void songFacesComeFirst();
  void firstInstalledStandInDraws_data();
  void firstInstalledStandInDraws();
  void monitorIsMonospacedAtItsSize();
  void symbolsHaveInk_data();
  void symbolsHaveInk();
};

void TestFonts::songFacesComeFirst() {
  // The Latin faces stand before the stand-ins, which keep their order.
  QCOMPARE(SongTiSubstitutes(), LatinFaces() + SongTiStandIns());
  QCOMPARE(SongTiSubstitutes(QStringLiteral("X")), LatinFaces() + QStringList{QStringLiteral("X")} + SongTiStandIns());
  for (const QString& latin : LatinFaces()) QVERIFY2(!SongTiStandIns().contains(latin), qPrintable(latin));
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
  const QString song = FirstInstalled(SongTiStandIns()).toLower();
  const QString latin = FirstInstalled(LatinFaces()).toLower();
  if (song.isEmpty() || latin.isEmpty())
    QSKIP("no stand-in for 宋体 or no Latin face installed (scripts/deps.sh installs them)");
  const QFont f = SongTi(pointSize, bold);
  QCOMPARE(f.family(), QStringLiteral("宋体"));
  QCOMPARE(QFontInfo(f).pointSizeF(), pointSize);
  // "l", "1" and "I" from the Latin face, the Chinese from the Song face,
  // in one text as in "读CH1".
  QCOMPARE(DrawnBy(f, QStringLiteral("Channel 1 Il1")), QStringList{latin});
  QCOMPARE(DrawnBy(f, QStringLiteral("实时温度")), QStringList{song});
  QStringList both{song, latin};
  both.sort();
  QCOMPARE(DrawnBy(f, QStringLiteral("读CH1")), both);
}

void TestFonts::monitorIsMonospacedAtItsSize() {
  InstallFontSubstitutes();
  const QFont f = MonitorFont(9);
  QCOMPARE(f.pointSizeF(), 9.0);
  QVERIFY(f.families().contains(QStringLiteral("宋体")));  // the lines' Chinese
  if (!QFontInfo(f).fixedPitch()) QSKIP("no monospaced face installed");
  const QFontMetrics m(f);
  QCOMPARE(m.horizontalAdvance(QStringLiteral("11 11 11")), m.horizontalAdvance(QStringLiteral("FF DD 88")));
  const QString song = FirstInstalled(SongTiStandIns()).toLower();
  if (!song.isEmpty()) QVERIFY(DrawnBy(f, QStringLiteral("发送: ")).contains(song));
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
