#include "app/look/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>

namespace {
const QString kSongTi = QStringLiteral("宋体");
}

void InstallFontSubstitutes() {
  static bool done = false;
  if (done) return;
  done = true;
  QFont::insertSubstitutions(kSongTi, SongTiSubstitutes());
}

QStringList SongTiSubstitutes(const QString& songFirst) {
  QStringList out = LatinFaces();
  if (!songFirst.isEmpty()) out << songFirst;
  out << SongTiStandIns();
  return out;
}

QStringList LatinFaces() {
  // Matched per character: the face takes what it can draw and leaves the
  // Chinese to the stand-ins. DejaVu Sans gives "1" a flag and a foot and
  // "l" more height than "I"; its condensed cut keeps "COM12", "0.01" and
  // "Read" inside their controls, where the regular cut runs over. Without
  // it the Song face draws the Latin letters too, as before.
  return {QStringLiteral("DejaVu Sans Condensed")};
}

bool LatinFaceStandsIn() {
  const QString drawn = QFontInfo(SongTi(9)).family();
  for (const QString& latin : LatinFaces())
    if (drawn.compare(latin, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QFont MonitorFont(qreal pointSize) {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Bitstream Vera Sans Mono"),
                 QStringLiteral("Liberation Mono"), QStringLiteral("Consolas"), QStringLiteral("Courier New"),
                 kSongTi});
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(pointSize);
  return f;
}

QStringList SongTiStandIns() {
  // Tried in order; the first one installed wins. SimSun is the same face
  // under its Latin name. AR PL UMing and AR PL SungtiL are Song faces with
  // SimSun's proportions (one em from ascent to descent, half-width Latin),
  // so the captions and lists keep the layout's room; Noto Serif CJK is a
  // Song face too but a third taller. The rest are common sans CJK families.
  return {QStringLiteral("SimSun"),
          QStringLiteral("NSimSun"),
          QStringLiteral("AR PL UMing CN"),
          QStringLiteral("AR PL SungtiL GB"),
          QStringLiteral("Noto Serif CJK SC"),
          QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"),
          QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("Noto Sans SC"),
          QStringLiteral("Droid Sans Fallback")};
}

QFont SongTi(qreal pointSize, bool bold) {
  QFont f(kSongTi);
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  return f;
}

bool DrawsAllGlyphs(const QFont& font, const QString& text) {
  QString ink = text;
  ink.remove(QRegularExpression(QStringLiteral("\\s")));
  QTextLayout layout(ink, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    for (quint32 glyph : run.glyphIndexes())
      if (raw.pathForGlyph(glyph).isEmpty()) return false;
  }
  return true;
}

QFont WithVisibleGlyphs(const QFont& font, const QString& text) {
  if (text.isEmpty() || DrawsAllGlyphs(font, text)) return font;
  // A list of families is matched per script: the first takes what it can
  // draw, "宋体" the Chinese.
  const QStringList general = {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                               QStringLiteral("DejaVu Sans"),
                               QStringLiteral("Noto Sans"),
                               QStringLiteral("Liberation Sans"),
                               QStringLiteral("Segoe UI"),
                               QStringLiteral("Arial")};
  for (const QString& family : general) {
    QFont f = font;
    f.setFamilies({family, font.family()});
    if (DrawsAllGlyphs(f, text)) return f;
  }
  return font;
}
