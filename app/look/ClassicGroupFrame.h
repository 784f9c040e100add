#pragma once

#include <QProxyStyle>

class QWidget;

// Group frames as the windows' pixel layouts assume them: the etched frame's
// top line runs through the vertical middle of the caption, and the caption
// stands inset from the left edge with the line cleared behind it. A control
// placed at top 0 then sits on the line, and one at top 16 or lower lies
// below it. Qt's own styles put the caption above the frame instead, which
// pushes the line down through the controls at top 16.
//
// Everything but a plain (not checkable) group box's frame is left to the
// base style.
class ClassicGroupStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // The caption's distance from the frame's left edge, as in the classic look.
  static constexpr int kCaptionInset = 8;
  // Room kept clear of the line on either side of the caption's text.
  static constexpr int kCaptionGap = 2;

  // Proxies a fresh instance of the application's style.
  ClassicGroupStyle();

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;

  // Row of the frame's (dark) top line, for a caption drawn in a font of
  // this height: the 2-pixel etched line straddles the caption's middle.
  static int TopLineRow(int captionHeight) { return captionHeight > 0 ? captionHeight / 2 - 1 : 0; }
};

// Gives every group box inside `window` the classic frame; the style belongs
// to the window. The windows call it once their groups exist.
void ApplyClassicGroupFrames(QWidget& window);
