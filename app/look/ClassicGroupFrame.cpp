#include "app/look/ClassicGroupFrame.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

namespace {

QStyle* FreshApplicationStyle() {
  // A proxy owns its base, so it needs an instance of its own.
  return QStyleFactory::create(QApplication::style()->name());
}

// A plain caption; a checkable group's box and hit areas stay the base style's.
const QStyleOptionGroupBox* PlainGroup(QStyle::ComplexControl control, const QStyleOptionComplex* option) {
  if (control != QStyle::CC_GroupBox) return nullptr;
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (!box || (box->subControls & QStyle::SC_GroupBoxCheckBox)) return nullptr;
  return box;
}

QRect CaptionRect(const QStyleOptionGroupBox& box) {
  if (box.text.isEmpty()) return QRect();
  const QFontMetrics& fm = box.fontMetrics;
  const QSize text = fm.size(Qt::TextShowMnemonic, box.text);
  // Ink can stand out of the advance (an italic, a symbol from another face).
  const int width = qMax(text.width(), fm.boundingRect(box.text).width());
  const QRect& r = box.rect;
  const int inset = ClassicGroupStyle::kCaptionInset;
  int left = r.left() + inset;
  if (box.textAlignment & Qt::AlignHCenter)
    left = r.left() + (r.width() - width) / 2;
  else if (box.textAlignment & Qt::AlignRight)
    left = r.right() + 1 - inset - width;
  return QRect(left, r.top(), width, fm.height());
}

void PaintOutline(QPainter& p, const QRect& r, const QColor& c) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

}  // namespace

ClassicGroupStyle::ClassicGroupStyle() : QProxyStyle(FreshApplicationStyle()) {}

QRect ClassicGroupStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                        const QWidget* widget) const {
  const QStyleOptionGroupBox* box = PlainGroup(control, option);
  if (!box) return QProxyStyle::subControlRect(control, option, sub, widget);
  const QRect caption = CaptionRect(*box);
  const QRect& r = box->rect;
  const int line = r.top() + TopLineRow(caption.height());
  switch (sub) {
    case SC_GroupBoxLabel:
      return caption;
    case SC_GroupBoxFrame:
      return QRect(r.left(), line, r.width(), r.bottom() + 1 - line);
    case SC_GroupBoxContents: {
      // Inside the two-pixel frame and below the caption.
      const int top = qMax(line + 2, caption.isValid() ? caption.bottom() + 1 : r.top());
      return QRect(r.left() + 2, top, r.width() - 4, r.bottom() - 1 - top);
    }
    default:
      return QRect();
  }
}

void ClassicGroupStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const {
  const QStyleOptionGroupBox* box = PlainGroup(control, option);
  if (!box) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
  painter->save();
  if (box->subControls & SC_GroupBoxFrame) {
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    if (caption.isValid())
      painter->setClipRegion(QRegion(frame).subtracted(caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0)));
    // Etched: a shadow line with a light one beside it, one pixel in and
    // down. Filled, not stroked, so that at a fractional scale the two stay
    // side by side instead of blending.
    const QRect dark = frame.adjusted(0, 0, -1, -1);
    PaintOutline(*painter, dark, box->palette.color(QPalette::Dark));
    PaintOutline(*painter, dark.translated(1, 1), box->palette.color(QPalette::Light));
    painter->setClipping(false);
  }
  if ((box->subControls & SC_GroupBoxLabel) && caption.isValid()) {
    // The caption keeps the group's own text colour (WindowText), as the
    // layout's blue captions need.
    proxy()->drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
  }
  painter->restore();
}

void ApplyClassicGroupFrames(QWidget& window) {
  auto* style = new ClassicGroupStyle;
  style->setParent(&window);
  for (QGroupBox* group : window.findChildren<QGroupBox*>()) group->setStyle(style);
}
