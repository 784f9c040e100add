#include "app/monitor/PlainTextMonitor.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

PlainTextMonitor::PlainTextMonitor(QPlainTextEdit* edit, int maxLines) : edit_(edit), maxLines_(maxLines) {
  // A text of N lines ending in CR LF is N blocks plus the empty one after the
  // last break. The block limit also turns undo off, which would otherwise
  // keep a copy of every entry.
  edit_->setMaximumBlockCount(maxLines_ + 1);
}

void PlainTextMonitor::Append(const QString& text) {
  QTextCursor end(edit_->document());
  end.movePosition(QTextCursor::End);
  // insertText turns CR LF, a lone CR and a lone LF each into one block break.
  end.insertText(text + QLatin1Char('\n'));
  CaretToEnd();
}

void PlainTextMonitor::SetText(const QString& text) {
  edit_->setPlainText(text);
  CaretToEnd();
}

QString PlainTextMonitor::Text() const {
  QString text = edit_->document()->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

void PlainTextMonitor::CaretToEnd() {
  QTextCursor caret = edit_->textCursor();
  caret.movePosition(QTextCursor::End);
  edit_->setTextCursor(caret);
}
