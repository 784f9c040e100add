// The monitor between the senders and its text: marks, time stamps, the
// pause and its count, the filter by sender, and saving what is shown.

#include "app/monitor/MonitorFeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives a MonitorFeed that writes into a MemoryMonitor, so that what the monitor shows can be
// compared as one string. Fixture joins the two with a clock set by hand, which makes the stamps
// exact. Entries come in through Append, for the main window, or through AppendFrom with a
// sender's mark; the feed filters, marks, stamps or holds them, and the tests read the outcome
// from shown. SetPaused(false) writes what a pause held, behind a HeldText line. Settings are made
// before the entries they should affect.
const QDateTime kAt(QDate(2027, 1, 4), QTime(8, 15, 2, 123));
const QString kSent = QString::fromUtf8("发送: \r\n01 03 00 28 00 01 04 02");
const QString kReceived = QString::fromUtf8("接收: \r\n01 03 02 00 FA 38 07");

// The order of members matters: feed is built last, from shown and from a lambda that reads now.
// The lambda looks at now on each call, so assigning f.now moves the clock for later entries. It
// holds this, so a copied Fixture would still read the first one's clock.
struct Fixture {
  MemoryMonitor shown;
  QDateTime now = kAt;
  MonitorFeed feed;
  explicit Fixture(int maxHeld = 200000)
      : feed(
            shown, [this] { return now; }, maxHeld) {}
};

}  // namespace

class TestMonitorFeed : public QObject {
  Q_OBJECT
 private slots:
  void withNothingAskedEntriesAreAsBefore();
  void timeStampsAndMarks_data();
  void timeStampsAndMarks();
  void pauseHoldsAndCounts();
  void pauseBoundedDropsTheOldest();
  void clearDropsWhatIsHeld();
  void filterBySender_data();
  void filterBySender();
  void saveWritesEveryLineShown();
  void saveNamesTheReason();
};

void TestMonitorFeed::withNothingAskedEntriesAreAsBefore() {
  Fixture f;
  MemoryMonitor plain;
  for (const QString& e : {kSent, kReceived, QStringLiteral("扫描: 结束, 找到 0 个模块")}) {
    f.feed.Append(e);
    plain.Append(e);
  }
  QCOMPARE(f.feed.Text(), plain.Text());
  QCOMPARE(f.shown.Text(), plain.Text());
}

void TestMonitorFeed::timeStampsAndMarks_data() {
  QTest::addColumn<bool>("stamps");
  QTest::addColumn<QString>("mark");  // empty: the main window's own entry
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("expected");

  // The stamp goes before both lines of the entry, not just its first, and the feed ends the last
  // line with CR LF, which kSent lacks.
  QTest::newRow("stamp, two lines") << true << QString() << kSent
                                    << QString::fromUtf8(
                                           "08:15:02.123 发送: \r\n08:15:02.123 01 03 00 28 00 01 04 02\r\n");
  QTest::newRow("stamp, one line") << true << QString() << QStringLiteral("检测完成!")
                                   << QStringLiteral("08:15:02.123 检测完成!\r\n");
  QTest::newRow("mark, no stamp") << false << QStringLiteral("[总线]") << kReceived
                                  << QString::fromUtf8("[总线] 接收: \r\n[总线] 01 03 02 00 FA 38 07\r\n");
  QTest::newRow("stamp and mark")
      << true << QStringLiteral("[扫描]") << kSent
      << QString::fromUtf8("08:15:02.123 [扫描] 发送: \r\n08:15:02.123 [扫描] 01 03 00 28 00 01 04 02\r\n");
  // A lone LF or CR breaks a line as CR LF does.
  QTest::newRow("any break") << true << QString() << QStringLiteral("a\nb\rc")
                             << QStringLiteral("08:15:02.123 a\r\n08:15:02.123 b\r\n08:15:02.123 c\r\n");
}

void TestMonitorFeed::timeStampsAndMarks() {
  QFETCH(bool, stamps);
  QFETCH(QString, mark);
  QFETCH(QString, entry);
  QFETCH(QString, expected);
  Fixture f;
  f.feed.SetTimeStamps(stamps);
  if (mark.isEmpty())
    f.feed.Append(entry);
  else
    f.feed.AppendFrom(mark, entry);
  QCOMPARE(f.shown.Text(), expected);
  // A sender may name the moment of its entry (a request shown with its reply).
  if (!mark.isEmpty()) {
    f.shown.SetText(QString());
    // The time passed in wins over the clock: 123 ms less 40 gives .083, while now still stands at
    // .123.
    f.feed.AppendFrom(mark, QStringLiteral("x"), kAt.addMSecs(-40));
    QCOMPARE(f.shown.Text(), (stamps ? QStringLiteral("08:15:02.083 ") : QString()) + mark + QStringLiteral(" x\r\n"));
    f.shown.SetText(expected);
  }
  // A stamp is the time the line came, to the millisecond.
  f.now = kAt.addMSecs(7);
  f.feed.Append(QStringLiteral("x"));
  // Without stamps, the CR LF looked for before x shows that nothing was put in front of it.
  QCOMPARE(f.shown.Text().endsWith(stamps ? QStringLiteral("08:15:02.130 x\r\n") : QStringLiteral("\r\nx\r\n")), true);
}

void TestMonitorFeed::pauseHoldsAndCounts() {
  Fixture f;
  f.feed.Append(QStringLiteral("before"));
  f.feed.SetPaused(true);
  f.feed.Append(kSent);
  f.feed.AppendFrom(QStringLiteral("[总线]"), kReceived);
  f.feed.Append(QStringLiteral("one"));
  // Nothing shown while paused; the count is of lines, not entries.
  QCOMPARE(f.shown.Text(), QStringLiteral("before\r\n"));
  // Two lines of kSent, two of kReceived and one of "one" make 5, from three entries.
  QCOMPARE(f.feed.HeldLines(), 5);
  f.feed.SetPaused(false);
  // On resuming, the notice comes first, then the held entries in the order they came, with their
  // marks.
  QCOMPARE(f.shown.Text(), QStringLiteral("before\r\n") + MonitorFeed::HeldText(5, 0) + QStringLiteral("\r\n") + kSent +
                               QString::fromUtf8("\r\n[总线] 接收: \r\n[总线] 01 03 02 00 FA 38 07\r\none\r\n"));
  QCOMPARE(f.feed.HeldLines(), 0);
  // A pause with nothing in it leaves no line.
  f.feed.SetPaused(true);
  f.feed.SetPaused(false);
  // A notice for the empty pause would now be the last line instead of "one".
  QVERIFY(f.shown.Text().endsWith(QStringLiteral("one\r\n")));
  // The comparison above builds its expected text with HeldText itself, so the number in it needs
  // a check of its own.
  QVERIFY(MonitorFeed::HeldText(5, 0).contains(QLatin1Char('5')));
}

void TestMonitorFeed::pauseBoundedDropsTheOldest() {
  // The limit is in lines. Three entries of two lines make 6, over 4, so a1 and a2 go; counted in
  // entries, all three would fit.
  Fixture f(4);
  f.feed.SetPaused(true);
  for (const char* e : {"a1\r\na2", "b1\r\nb2", "c1\r\nc2"}) f.feed.Append(QString::fromLatin1(e));
  QCOMPARE(f.feed.HeldLines(), 6);  // held and dropped both counted
  f.feed.SetPaused(false);
  // HeldText takes the total first and the dropped lines second: 6 came, 2 were lost, 4 follow.
  QCOMPARE(f.shown.Text(), MonitorFeed::HeldText(6, 2) + QStringLiteral("\r\nb1\r\nb2\r\nc1\r\nc2\r\n"));
  QVERIFY(MonitorFeed::HeldText(6, 2).contains(QLatin1Char('2')));
}

void TestMonitorFeed::clearDropsWhatIsHeld() {
  Fixture f;
  f.feed.SetPaused(true);
  f.feed.Append(QStringLiteral("held"));
  // SetText reaches the monitor even during a pause and empties the held store, so resuming adds
  // neither "held" nor a notice.
  f.feed.SetText(QStringLiteral(" "));
  QCOMPARE(f.feed.HeldLines(), 0);
  f.feed.SetPaused(false);
  QCOMPARE(f.shown.Text(), QStringLiteral(" "));
}

void TestMonitorFeed::filterBySender_data() {
  QTest::addColumn<bool>("mainOnly");
  QTest::addColumn<QString>("expected");
  QTest::newRow("all senders") << false << QString::fromUtf8("own\r\n[总线] bus\r\n[配置] file\r\nown again\r\n");
  QTest::newRow("main window only") << true << QStringLiteral("own\r\nown again\r\n");
}

void TestMonitorFeed::filterBySender() {
  QFETCH(bool, mainOnly);
  QFETCH(QString, expected);
  Fixture f;
  f.feed.SetSenders(mainOnly ? MonitorFeed::Senders::MainWindowOnly : MonitorFeed::Senders::All);
  f.feed.Append(QStringLiteral("own"));
  f.feed.AppendFrom(QStringLiteral("[总线]"), QStringLiteral("bus"));
  // Left out while paused too: nothing of theirs is held for later.
  f.feed.SetPaused(true);
  f.feed.AppendFrom(QStringLiteral("[配置]"), QStringLiteral("file"));
  // The filter acts when an entry arrives, before it is held: with mainOnly the count stays 0,
  // otherwise the one line "file" is held.
  QCOMPARE(f.feed.HeldLines(), mainOnly ? 0 : 1);
  f.feed.SetPaused(false);
  f.feed.Append(QStringLiteral("own again"));
  QString shown = f.shown.Text();
  // With all senders the pause held one line, so a notice stands in the text; the expected rows
  // leave it out. With mainOnly nothing was held and there is none to remove.
  if (!mainOnly) shown.remove(MonitorFeed::HeldText(1, 0) + QStringLiteral("\r\n"));
  QCOMPARE(shown, expected);
}

void TestMonitorFeed::saveWritesEveryLineShown() {
  Fixture f;
  f.feed.SetText(QStringLiteral("TAVRIN\r\n"));
  f.feed.Append(kSent);
  f.feed.SetTimeStamps(true);
  f.feed.AppendFrom(QStringLiteral("[总线]"), kReceived);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("monitor.txt"));
  // An empty string means the file was written; otherwise Save returns the reason.
  QCOMPARE(f.feed.Save(path), QString());
  QFile file(path);
  // Opened without QIODevice::Text, so line ends are compared as they stand in the file.
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  QCOMPARE(QString::fromUtf8(bytes), f.shown.Text());
  // The escapes are the UTF-8 bytes of the mark passed above, which pins the file's encoding apart
  // from the round trip through fromUtf8.
  QVERIFY(bytes.contains("08:15:02.123 [\xE6\x80\xBB\xE7\xBA\xBF] 01 03 02 00 FA 38 07\r\n"));
  // Saving again replaces the file with what is shown now.
  f.feed.SetText(QStringLiteral(" "));
  QCOMPARE(f.feed.Save(path), QString());
  QVERIFY(file.seek(0));
  file.close();
  // Opening by path again reads whatever file now has that name, whether Save wrote over the old
  // one or put a new one in its place.
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray(" "));
}

void TestMonitorFeed::saveNamesTheReason() {
  Fixture f;
  QTemporaryDir dir;
  // A folder that is not there.
  const QString error = f.feed.Save(dir.filePath(QStringLiteral("no/such/folder/monitor.txt")));
  // Only the presence of a reason is checked, not its wording. Save must also not create the
  // folders that are lacking.
  QVERIFY(!error.isEmpty());
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no/such/folder/monitor.txt"))));
}

QTEST_GUILESS_MAIN(TestMonitorFeed)
#include "test_MonitorFeed.moc"
