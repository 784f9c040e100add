/*
 * Checks a monitor that shows its text in a QPlainTextEdit but reads it back with CRLF line ends.
 * Each test builds its own edit and monitor, drives them through SetText and Append, then compares
 * Text() or looks at the edit's document. SetText replaces everything, while Append adds an entry
 * at the end and closes it with a line end, so expected strings carry one more CRLF than what was
 * appended.
 */
#include "app/monitor/PlainTextMonitor.h"

#include "modbus/RequestCycle.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Two lines with no closing line end: Append supplies that, so one entry adds two lines.
const QString kSent = QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02");

// Numbers each closed by CRLF, as one Append per number leaves them: Lines(4, 5) is "4\r\n5\r\n".
QString Lines(int from, int to) {
  QString out;
  for (int i = from; i <= to; ++i) out += QString::number(i) + QStringLiteral("\r\n");
  return out;
}

}  // namespace

class TestPlainTextMonitor : public QObject {
  Q_OBJECT
 private slots:
  void keepsCrLfText();
  void appendsAtTheEndOnly();
  void userTypingStaysInTheText();
  void clearThenNextEntry();
  void capDropsTheOldestLines_data();
  void capDropsTheOldestLines();
  void caretAndViewAtTheEnd();
};

void TestPlainTextMonitor::keepsCrLfText() {
  QPlainTextEdit edit;
  PlainTextMonitor monitor(&edit);
  const QString initial = RequestCycle::InitialMonitorText();
  monitor.SetText(initial);
  QCOMPARE(monitor.Text(), initial);
  QCOMPARE(edit.document()->blockCount(), 5);  // four lines and the empty one after

  monitor.Append(kSent);
  QCOMPARE(monitor.Text(), initial + kSent + QStringLiteral("\r\n"));
  // Blocks count from 0. The initial text's last line end left block 4 empty, and the entry starts
  // in it without a blank line between.
  QCOMPARE(edit.document()->findBlockByNumber(4).text(), QStringLiteral("发送: "));  // the fifth line
}

void TestPlainTextMonitor::appendsAtTheEndOnly() {
  QPlainTextEdit edit;
  PlainTextMonitor monitor(&edit);
  monitor.SetText(RequestCycle::InitialMonitorText());
  struct Change {
    int position, removed, added;
  };
  std::vector<Change> changes;
  // A monitor that rewrote its whole text would report a change at position 0 with characters
  // removed.
  connect(edit.document(), &QTextDocument::contentsChange, [&](int position, int removed, int added) {
    changes.push_back({position, removed, added});
  });
  // characterCount() includes the document's final paragraph separator, so the place where new
  // text goes in is one less.
  const int end = edit.document()->characterCount() - 1;
  monitor.Append(kSent);
  // With no change recorded the loop below would pass without checking anything.
  QVERIFY(!changes.empty());
  for (const Change& c : changes) {
    QCOMPARE(c.position, end);  // nothing before the old end is touched
    QCOMPARE(c.removed, 0);
  }
}

void TestPlainTextMonitor::userTypingStaysInTheText() {
  QPlainTextEdit edit;
  PlainTextMonitor monitor(&edit);
  monitor.SetText(QStringLiteral("a\r\n"));
  QTest::keyClicks(&edit, QStringLiteral("typed"));
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClicks(&edit, QStringLiteral("more"));
  // The caret elsewhere: the entry still goes to the very end.
  edit.moveCursor(QTextCursor::Start);
  QTest::keyClicks(&edit, QStringLiteral("Z"));
  monitor.Append(QStringLiteral("entry"));
  // Append puts no line break in front, so the entry joins the user's unfinished line as
  // "moreentry".
  QCOMPARE(monitor.Text(), QStringLiteral("Za\r\ntyped\r\nmoreentry\r\n"));
}

void TestPlainTextMonitor::clearThenNextEntry() {
  QPlainTextEdit edit;
  PlainTextMonitor monitor(&edit);
  monitor.SetText(RequestCycle::InitialMonitorText());
  monitor.Append(kSent);
  monitor.SetText(QStringLiteral(" "));
  QCOMPARE(monitor.Text(), QStringLiteral(" "));
  monitor.Append(kSent);
  QCOMPARE(monitor.Text(), QStringLiteral(" 发送: \r\n01 03 00 28 00 01 04 02\r\n"));
}

void TestPlainTextMonitor::capDropsTheOldestLines_data() {
  QTest::addColumn<int>("cap");
  QTest::addColumn<int>("entries");
  QTest::newRow("below the cap") << 5 << 4;
  QTest::newRow("at the cap") << 5 << 5;
  QTest::newRow("past the cap") << 5 << 12;
  QTest::newRow("far past the cap") << 3 << 1000;
}

void TestPlainTextMonitor::capDropsTheOldestLines() {
  QFETCH(int, cap);
  QFETCH(int, entries);
  QPlainTextEdit edit;
  PlainTextMonitor monitor(&edit, cap);
  monitor.SetText(QString());
  for (int i = 1; i <= entries; ++i) monitor.Append(QString::number(i));
  // The oldest line kept is entries - cap + 1: 12 entries under a cap of 5 leave 8 to 12. With 4
  // entries that gives 0, hence the lower bound of 1.
  QCOMPARE(monitor.Text(), Lines(std::max(1, entries - cap + 1), entries));

  // Two-line entries and a whole text past the cap keep the newest lines too.
  monitor.SetText(Lines(1, cap + 3));
  QCOMPARE(monitor.Text(), Lines(4, cap + 3));
  monitor.Append(QStringLiteral("x\r\ny"));
  // The closing CRLF makes split() yield an empty last piece, hence one more than the cap.
  QCOMPARE(monitor.Text().split(QStringLiteral("\r\n")).size(), cap + 1);
  QVERIFY(monitor.Text().endsWith(QString::number(cap + 3) + QStringLiteral("\r\nx\r\ny\r\n")));
}

void TestPlainTextMonitor::caretAndViewAtTheEnd() {
  QPlainTextEdit edit;
  edit.resize(200, 100);
  edit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&edit));
  PlainTextMonitor monitor(&edit);
  monitor.SetText(RequestCycle::InitialMonitorText());
  for (int i = 0; i < 100; ++i) monitor.Append(kSent);

  // The user scrolls to the top and puts the caret there; the next entry
  // brings both back to the end.
  edit.moveCursor(QTextCursor::Start);
  edit.verticalScrollBar()->setValue(0);
  monitor.Append(kSent);
  QVERIFY(edit.textCursor().atEnd());
  // With nothing to scroll, value and maximum would both be 0 and the next comparison would prove
  // nothing.
  QVERIFY(edit.verticalScrollBar()->maximum() > 0);
  QCOMPARE(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());

  monitor.SetText(QStringLiteral(" "));
  QVERIFY(edit.textCursor().atEnd());
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestPlainTextMonitor)
#include "test_PlainTextMonitor.moc"
