#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The windows are laid out in pixels for "宋体" (SimSun). Where that family is
// missing (Linux, as a rule) a Latin face draws the Latin letters and digits
// and an installed CJK family the Chinese; both run a little wider than
// SimSun, which the layout leaves room for. The windows call it before they
// make their controls; later calls do nothing.
void InstallFontSubstitutes();

// What "宋体" resolves to where it is missing: the Latin faces, then the
// stand-ins, `songFirst` (if any) at the head of the stand-ins.
QStringList SongTiSubstitutes(const QString& songFirst = QString());

// The faces that draw Latin text ahead of the stand-ins, best first: faces in
// which l, 1 and I differ at the windows' small sizes. The Song stand-ins'
// own Latin glyphs make "l" look like "1".
QStringList LatinFaces();

// True when "宋体" is missing and a Latin face draws its Latin text.
bool LatinFaceStandsIn();

// The monitor's face: a monospaced Latin face at `pointSize`, the Chinese of
// its lines from "宋体".
QFont MonitorFont(qreal pointSize);

// The families that stand in for "宋体", best first: Song (Ming) faces with
// SimSun's metrics, then the common sans faces, so that a desktop without
// any Song face still draws every text.
QStringList SongTiStandIns();

// "宋体" at the given point size. Text is Unicode, so the GB2312 character set
// of the layout tables needs no setting.
QFont SongTi(qreal pointSize, bool bold = false);

// Some stand-in families map a character to an empty glyph (WenQuanYi Micro
// Hei draws "℃" as nothing). For such a text the font takes Latin letters
// and symbols from the desktop's general font and only the Chinese from
// "宋体"; any other text gets the font unchanged.
QFont WithVisibleGlyphs(const QFont& font, const QString& text);

// True when every character of `text` that is not a blank has ink in the
// font that draws it.
bool DrawsAllGlyphs(const QFont& font, const QString& text);
