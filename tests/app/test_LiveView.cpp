// The live view in the main window: the strip's controls, rounds into the
// trend window and the log, the log's errors, the interval list, the no-answer
// notice and the bus scan's keys, on the fake platform and a scripted module.

#include "app/exchange/LiveScheduler.h"
#include "app/main/MainLayout.h"
#include "app/main/frmMain.h"
#include "app/trend/TrendWindow.h"
#include "platform/FakePlatform.h"
#include "tests/fakes/ScriptedModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Goes through Qt's mouse handling as a user's press and release would, so clicked is emitted as
// well as toggled; setChecked, used in other tests here, emits toggled alone.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

// The window loaded with COM3 open at 9600, a module at station 1 behind it.
struct Bench {
  // The order of these members matters: serial takes the fake's clock, and the window takes the
  // fake's services and serial. Members are destroyed in reverse, so the window goes before what
  // it refers to.
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  ScriptedModule module;
  std::unique_ptr<frmMain> w;
  QTemporaryDir dir;

  explicit Bench(const QString& replyTimeout = QString()) {
    // Tested with isNull, not isEmpty: a null string leaves the key out of the settings
    // altogether, while an empty one would be stored. The value has to be there before the window
    // is built and loaded.
    if (!replyTimeout.isNull()) fake.settings.values.insert(QStringLiteral("Config/ReplyTimeout"), replyTimeout);
    serial.AddPort(3);
    // Each write is handed straight to the module, which may answer on the same port. The lambda
    // keeps this, so a Bench must stay where it was built.
    serial.onWrite = [this](int port, const ByteArray& bytes) { module.Answer(serial, port, bytes); };
    w = std::make_unique<frmMain>(fake.Services(), serial);
    w->Load();
    // The rate is chosen before the click that opens the port. findText gives -1 for a text not in
    // the list, and setCurrentIndex(-1) would leave no rate chosen.
    w->Combt()->setCurrentIndex(w->Combt()->findText(QStringLiteral("9600")));
    Click(w->cmdOpenPort());
    w->Slaveaddr()->setText(QStringLiteral("1"));
  }
  QCheckBox* Live() const { return w->CheckBox(QStringLiteral("chkLive")); }
  QComboBox* Interval() const { return w->List(QStringLiteral("cboLiveInterval")); }
  QPushButton* LogButton() const { return w->Button(QStringLiteral("cmdLog")); }
  QString Monitor() const { return w->txtMonitor()->toPlainText(); }
  // Opens the file anew on each call, so it can be used while the window is still logging and sees
  // just what has reached the file by then. A file that cannot be opened gives an empty list,
  // which the callers' line counts catch.
  QStringList LogLines(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A file ending in a newline splits into one empty piece too many, which SkipEmptyParts drops:
    // "header\nrow\n" gives 2 lines. It hides a missing final newline as well, so a test of that
    // must read the bytes.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
};

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// QTest runs each private slot as a test, once for every row where a slot of the same name with
// _data exists. Each test builds its own Bench, so no log, message or clock time carries over to
// the next.
class TestLiveView : public QObject {
  Q_OBJECT
 private slots:
  void roundsGoToTheTrendAndTheLog();
  void logThatCannotBeOpened();
  void logRowThatCannotBeWritten();
  void roundsGoOnWhileALogErrorIsShown();
  void logFolderProposed_data();
  void logFolderProposed();
  void cancelledFileChoiceLogsNothing();
  void closingTheWindowEndsTheLog();
  void intervalList_data();
  void intervalList();
  void noAnswerNotice_data();
  void noAnswerNotice();
  void scanByKey();
  void staleReadingIsGreyed();
  void silentRoundsAreNoAnswerInTheTrend();
};

void TestLiveView::roundsGoToTheTrendAndTheLog() {
  Bench b;
  QCOMPARE(b.LogButton()->text(), QStringLiteral("记录"));
  const QString path = b.dir.filePath(QStringLiteral("rounds.csv"));
  QString suggested;
  // Stands in for the file dialog: the window passes the path it proposes and logs to the path it
  // gets back. Both locals are captured by reference, so a click on the log button must come while
  // they live.
  b.w->SetLogFileChooser([&](const QString& s) {
    suggested = s;
    return path;
  });
  Click(b.LogButton());
  QVERIFY(b.w->Logging());
  // Only the start and the ending of the proposed name are pinned; what stands between them may
  // vary.
  QVERIFY2(QFileInfo(suggested).fileName().startsWith(QStringLiteral("tavrin-")) && suggested.endsWith(".csv"),
           qPrintable(suggested));
  QCOMPARE(b.LogButton()->text(), QStringLiteral("停止记录"));
  // The longer caption fits its button too.
  QVERIFY(b.LogButton()->fontMetrics().horizontalAdvance(b.LogButton()->text()) < b.LogButton()->width() - 8);

  // In the order of the log's columns: the two temperatures, then the two resistances. The values
  // have more digits than the boxes show, so that a log or trend fed from the boxes would be
  // noticed: 109.7312 is "110" in RES0.
  b.module.singles = {25.03125f, 24.944f, 109.7312f, 10000.4f};
  Click(b.Live());
  // At the starting interval of one second three rounds are in by 3500 ms and the fourth is not,
  // hence three points in the trend and three rows in the log.
  b.fake.clock.Advance(3500);
  // The fields in the boxes' forms as they start, tenths and whole ohms ...
  QCOMPARE(b.w->TextBox(QStringLiteral("CH1"))->text(), QStringLiteral("25"));
  QCOMPARE(b.w->TextBox(QStringLiteral("RES0"))->text(), QStringLiteral("110"));
  QVERIFY(b.w->Trend());
  QCOMPARE(b.w->Trend()->History().Size(), std::size_t(3));
  // ... the trend and the log the singles.
  QCOMPARE(b.w->Trend()->History().Values(TrendSeries::Resistance1)[2], 109.7312);
  // The trend window collects from the first round although nobody has opened it; the click on
  // cmdTrend further down shows what is already there.
  QVERIFY(!b.w->Trend()->isVisible());

  Click(b.LogButton());  // stops
  QVERIFY(!b.w->Logging());
  QCOMPARE(b.LogButton()->text(), QStringLiteral("记录"));
  const QStringList lines = b.LogLines(path);
  QCOMPARE(lines.size(), 4);
  QVERIFY(lines[0].startsWith(QStringLiteral("time,")));
  // Each value is written with seven significant digits, zeros included: 24.944 becomes 24.94400
  // and 10000.4 becomes 10000.40. Only the end of the row is compared, which leaves the time
  // column out.
  for (int i = 1; i < 4; ++i)
    QVERIFY2(lines[i].endsWith(QStringLiteral(",25.03125,24.94400,109.7312,10000.40,ok")), qPrintable(lines[i]));

  Click(b.w->Button(QStringLiteral("cmdTrend")));
  QVERIFY(b.w->Trend()->isVisible());
  QVERIFY(!b.w->Trend()->isModal());
  // The second click on the box unticks it. The 3000 ms that follow would be enough for three more
  // rounds if reading went on.
  Click(b.Live());
  b.fake.clock.Advance(3000);
  // The round under way when reading stopped is dropped.
  QCOMPARE(b.w->Trend()->History().Size(), std::size_t(3));
  QCOMPARE(b.LogLines(path).size(), 4);
}

void TestLiveView::logThatCannotBeOpened() {
  Bench b;
  QVERIFY(!b.w->StartLogging(QStringLiteral("/nonexistent-dir/x.csv"), CsvLog::Mode::Append));
  QVERIFY(!b.w->Logging());
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  const QString text = b.fake.messages.shown[0].text;
  // The path and the colon are fixed; the reason that follows is not compared.
  QVERIFY2(text.contains(QStringLiteral("/nonexistent-dir/x.csv: ")), qPrintable(text));
  QVERIFY(!b.fake.messages.shown[0].modal);
  QCOMPARE(b.LogButton()->text(), QStringLiteral("记录"));
}

void TestLiveView::logRowThatCannotBeWritten() {
#ifndef Q_OS_UNIX
  QSKIP("needs a file size limit");
#else
  Bench b;
  const QString path = b.dir.filePath(QStringLiteral("full.csv"));
  QVERIFY(b.w->StartLogging(path, CsvLog::Mode::Truncate));
  b.Live()->setChecked(true);
  b.fake.clock.Advance(1000);
  // The header and one row, read while the log is still open: a row has to reach the file as its
  // round ends, not when logging stops.
  QCOMPARE(b.LogLines(path).size(), 2);
  // The disk fills up before the second row.
  rlimit old{};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  // Ten bytes more than the file holds now, less than a row with four values needs, so the next
  // row cannot be written whole. Only the soft limit is lowered; with the hard limit untouched the
  // process may raise it again.
  limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size() + 10);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error instead, as a full disk would.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  b.fake.clock.Advance(1000);
  // Limit and handler are put back before the checks below: a failing QVERIFY returns from the
  // function at once, and a limit left in force would hit later tests and their output.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  QVERIFY(!b.w->Logging());
  QCOMPARE(b.LogButton()->text(), QStringLiteral("记录"));
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  const QString text = b.fake.messages.shown[0].text;
  QVERIFY2(text.contains(path + QStringLiteral(": ")) && text.contains(QStringLiteral("记录已停止")), qPrintable(text));
  QVERIFY(!b.fake.messages.shown[0].modal);
  // Reading goes on without the log.
  QVERIFY(b.Live()->isChecked());
  b.fake.clock.Advance(2000);
  // One round before the limit, one whose row failed, and two after it: the failed row cost the
  // log its place but not the trend its point.
  QCOMPARE(b.w->Trend()->History().Size(), std::size_t(4));
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
#endif
}

// A modal box holds the round that raised it until someone presses OK: an
// unattended run would read nothing. Every box of the live view is modeless.
void TestLiveView::roundsGoOnWhileALogErrorIsShown() {
  Bench b;
  int modalBoxes = 0;
  // The count must still be 0 at the end although one box has been shown, so this hook has to be
  // one that a modeless box does not set off.
  b.fake.messages.onShow = [&](const FakeMessageBox::Shown&) { ++modalBoxes; };
  b.Live()->setChecked(true);
  b.fake.clock.Advance(1000);
  QCOMPARE(b.w->Trend()->History().Size(), std::size_t(1));
  QVERIFY(!b.w->StartLogging(QStringLiteral("/nonexistent/x.csv"), CsvLog::Mode::Append));
  const std::size_t writes = b.serial.writes.size();
  b.fake.clock.Advance(3000);
  QCOMPARE(b.w->Trend()->History().Size(), std::size_t(4));
  // Three rounds of two requests make the 6. The check is "at least" because a further round may
  // already have sent its first request.
  QVERIFY(b.serial.writes.size() >= writes + 6);  // two requests a round
  QCOMPARE(b.fake.messages.shown.size(), std::size_t(1));
  QVERIFY(!b.fake.messages.shown[0].modal);
  QCOMPARE(modalBoxes, 0);
}

void TestLiveView::logFolderProposed_data() {
  QTest::addColumn<bool>("documents");
  QTest::newRow("a Documents folder") << true;
  QTest::newRow("none: the home folder") << false;
}

// Never the current directory (a checkout, when started from one).
void TestLiveView::logFolderProposed() {
#ifndef Q_OS_UNIX
  QSKIP("the home folder comes from HOME");
#else
  QFETCH(bool, documents);
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  // The Documents folder can be redirected by a file in the configuration folder, so that has to
  // point into the temporary home too; otherwise the settings of whoever runs the test could
  // decide the result.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
  if (documents) QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
  Bench b;
  QString suggested;
  b.w->SetLogFileChooser([&](const QString& s) {
    suggested = s;
    // An empty path counts as a cancelled choice, so the test sees the proposal and no log is
    // started.
    return QString();
  });
  Click(b.LogButton());
  // The environment belongs to the whole process, so it is restored before the check, which
  // returns from the function if it fails. A variable that was not set is removed again rather
  // than set to an empty text.
  qputenv("HOME", oldHome);
  if (oldConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", oldConfig);
  QCOMPARE(QFileInfo(suggested).absolutePath(), documents ? home.filePath(QStringLiteral("Documents")) : home.path());
#endif
}

void TestLiveView::cancelledFileChoiceLogsNothing() {
  Bench b;
  Click(b.LogButton());  // no chooser: nothing to ask with
  QVERIFY(!b.w->Logging());
  b.w->SetLogFileChooser([](const QString&) { return QString(); });
  Click(b.LogButton());
  QVERIFY(!b.w->Logging());
  QCOMPARE(b.LogButton()->text(), QStringLiteral("记录"));
  QVERIFY(b.fake.messages.shown.empty());
}

void TestLiveView::closingTheWindowEndsTheLog() {
  Bench b;
  const QString path = b.dir.filePath(QStringLiteral("closed.csv"));
  QVERIFY(b.w->StartLogging(path, CsvLog::Mode::Truncate));
  b.Live()->setChecked(true);
  b.fake.clock.Advance(2500);  // two rows, and a round under way
  b.w->show();
  QVERIFY(b.w->close());
  QVERIFY(!b.w->Logging());
  // Closing takes the scheduler away while the window object itself lives on in the Bench. The
  // clock then runs 3000 ms more to show that nothing still waiting on it adds to the file.
  QVERIFY(!b.w->Live());
  b.fake.clock.Advance(3000);
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Read as bytes, since LogLines would hide a missing final newline. Three newlines are the
  // header and two rows; the round under way at the close leaves no part of a row.
  const QByteArray text = f.readAll();
  QVERIFY(text.endsWith("\n"));
  QCOMPARE(text.count('\n'), 3);
  QVERIFY(!b.serial.IsOpen(3));
}

void TestLiveView::intervalList_data() {
  QTest::addColumn<int>("ms");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<int>("chosen");
  const QStringList listed = {"1 秒", "2 秒", "5 秒", "10 秒", "60 秒"};
  QTest::newRow("listed") << 5000 << listed << 2;
  // An interval that is not listed is added at its place in ascending order and chosen: 1500 goes
  // in as "1.5 秒" between 1 and 2 seconds, at index 1. One above 60 seconds goes to the end.
  QTest::newRow("between") << 1500 << QStringList{"1 秒", "1.5 秒", "2 秒", "5 秒", "10 秒", "60 秒"} << 1;
  QTest::newRow("milliseconds") << 2250 << QStringList{"1 秒", "2 秒", "2.25 秒", "5 秒", "10 秒", "60 秒"} << 2;
  QTest::newRow("beyond") << 90000 << QStringList{"1 秒", "2 秒", "5 秒", "10 秒", "60 秒", "90 秒"} << 5;
}

void TestLiveView::intervalList() {
  QFETCH(int, ms);
  QFETCH(QStringList, items);
  QFETCH(int, chosen);
  Bench b;
  QCOMPARE(b.Interval()->currentText(), QStringLiteral("1 秒"));
  b.w->SetLiveInterval(ms);
  QCOMPARE(Items(b.Interval()), items);
  QCOMPARE(b.Interval()->currentIndex(), chosen);
  QCOMPARE(b.w->Live()->IntervalMs(), ms);
  // A choice in the list sets the interval as well.
  b.Interval()->setCurrentIndex(0);
  QCOMPARE(b.w->Live()->IntervalMs(), 1000);
}

void TestLiveView::noAnswerNotice_data() {
  QTest::addColumn<QString>("setting");  // Config/ReplyTimeout; null: none
  QTest::addColumn<int>("after");        // ms after the send, 8 of them the reply's line time
  QTest::newRow("default") << QString() << 1008;
  QTest::newRow("300 ms") << "300" << 308;
  // A setting that is not a plain number, or is zero, counts as none: the wait is the default 1000
  // ms plus 8, not one second read out of "1 s" and not an immediate notice.
  QTest::newRow("no number") << "1 s" << 1008;
  QTest::newRow("zero") << "0" << 1008;
}

void TestLiveView::noAnswerNotice() {
  QFETCH(QString, setting);
  QFETCH(int, after);
  Bench b(setting);
  b.module.stations.clear();
  const QString before = b.w->TextBox(QStringLiteral("CH2"))->text();
  Click(b.w->Button(QStringLiteral("Command8")));
  // Stops one millisecond short, at 1007 for the default, where the notice must be missing; the
  // single step after it must bring it. Together they pin the wait to the millisecond.
  b.fake.clock.Advance(std::uint64_t(after - 1));
  QVERIFY(!b.Monitor().contains(QStringLiteral("无应答")));
  b.fake.clock.Advance(1);
  QVERIFY2(b.Monitor().endsWith(QStringLiteral("无应答: 读CH1 (站地址 1)\n")), qPrintable(b.Monitor()));
  QVERIFY(b.fake.messages.shown.empty());
  QCOMPARE(b.w->TextBox(QStringLiteral("CH1"))->text(), QStringLiteral(" "));  // as the click left it
  QCOMPARE(b.w->TextBox(QStringLiteral("CH2"))->text(), before);
}

void TestLiveView::scanByKey() {
  Bench b;
  b.module.stations = {9};
  b.w->show();
  // Key presses reach the window's shortcuts only while it is the active window, so the test waits
  // for that before the first F6.
  QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
  QTest::keyClick(b.w.get(), Qt::Key_F6);
  QVERIFY(b.w->Live()->Scanning());
  // Waits until the scan has passed station 10, so that the answer from 9 has been dealt with
  // before Escape. The limit keeps a scan that hangs from running on for ever.
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return b.w->Live()->ScanStation() > 10; }, 10000));
  QTest::keyClick(b.w.get(), Qt::Key_Escape);
  QVERIFY(!b.w->Live()->Scanning());
  // The Bench had entered station 1; the scan replaces it with the station that answered.
  QCOMPARE(b.w->Slaveaddr()->text(), QStringLiteral("9"));
  QVERIFY(b.Monitor().contains(QStringLiteral("扫描: 站地址 9 应答, 硬件ID 48879")));
  QVERIFY(b.Monitor().contains(QStringLiteral("停止, 找到 1 个模块")));

  // F6 again from the start, and F6 once more stops it.
  QTest::keyClick(b.w.get(), Qt::Key_F6);
  QVERIFY(b.w->Live()->Scanning());
  QCOMPARE(b.w->Live()->ScanStation(), 1);
  QTest::keyClick(b.w.get(), Qt::Key_F6);
  QVERIFY(!b.w->Live()->Scanning());
}

// A reading a round could not renew: greyed, with when it was read in its
// tooltip; the next reading puts the colour it had back (red, from the band).
void TestLiveView::staleReadingIsGreyed() {
  Bench b;
  b.w->CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  b.module.singles = {26.5f, 25.0f, 110.0f, 111.0f};
  QLineEdit* ch1 = b.w->TextBox(QStringLiteral("CH1"));
  const QColor grey = layout::kStaleGrey;
  b.Live()->setChecked(true);
  b.fake.clock.Advance(1000);
  QCOMPARE(ch1->text(), QStringLiteral("26.5"));
  QCOMPARE(ch1->palette().color(QPalette::Text), QColor(255, 0, 0));
  QVERIFY(ch1->toolTip().isEmpty());

  b.module.silentOn = {0x06B8, 0x06A4};
  // Longer than one interval, because a round is known to be unanswered only when the wait for its
  // reply has run out.
  b.fake.clock.Advance(3000);
  QCOMPARE(ch1->text(), QStringLiteral("26.5"));
  // Were the grey equal to the band's red, the next comparison would pass without anything having
  // changed.
  QVERIFY(grey != QColor(255, 0, 0));
  QCOMPARE(ch1->palette().color(QPalette::Text), grey);
  // Readable: at least 4.5:1 against the box's background.
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double base = luminance(ch1->palette().color(QPalette::Base));
  const double text = luminance(grey);
  QVERIFY2((std::max(base, text) + 0.05) / (std::min(base, text) + 0.05) >= 4.5, qPrintable(grey.name()));
  QVERIFY2(ch1->toolTip().startsWith(QStringLiteral("无应答, 上次读取 ")), qPrintable(ch1->toolTip()));
  QCOMPARE(b.w->TextBox(QStringLiteral("RES1"))->palette().color(QPalette::Text), grey);
  QVERIFY(b.fake.messages.shown.empty());

  b.module.silentOn.clear();
  b.fake.clock.Advance(3000);
  QCOMPARE(ch1->palette().color(QPalette::Text), QColor(255, 0, 0));
  QVERIFY(ch1->toolTip().isEmpty());
  // RES1 had no colour of its own, so it returns to the window's text colour, where CH1 returns to
  // red.
  QCOMPARE(b.w->TextBox(QStringLiteral("RES1"))->palette().color(QPalette::Text), b.w->palette().color(QPalette::Text));
}

void TestLiveView::silentRoundsAreNoAnswerInTheTrend() {
  // The trend tells a round without an answer from the error value by the
  // round's answers, not by its empty fields.
  Bench b;
  b.Live()->setChecked(true);
  b.fake.clock.Advance(1000);
  QVERIFY(b.w->Trend() && b.w->Trend()->History().Size() >= 1);
  QVERIFY(!b.w->Trend()->History().Unanswered(TrendSeries::Temperature1, 0));
  QVERIFY(!b.w->Trend()->History().Unanswered(TrendSeries::Resistance2, 0));
  // Both temperatures the error value: answered, though neither has a value.
  b.module.temperatureErrors = true;
  std::size_t heard = b.w->Trend()->History().Size();
  // Two more rounds, not one: the first may have been answered before the module was changed, but
  // the last one lies wholly after it.
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return b.w->Trend()->History().Size() > heard + 1; }, 20000));
  std::size_t last = b.w->Trend()->History().Size() - 1;
  // The error value enters the history as NaN. That alone does not tell it from silence, so the
  // two checks after it ask for the round's answers.
  QVERIFY(std::isnan(b.w->Trend()->History().Values(TrendSeries::Temperature2)[last]));
  QVERIFY(!b.w->Trend()->History().Unanswered(TrendSeries::Temperature1, last));
  QVERIFY(!b.w->Trend()->History().Unanswered(TrendSeries::Temperature2, last));
  b.module.stations.clear();
  heard = b.w->Trend()->History().Size();
  QVERIFY(b.fake.clock.AdvanceUntil([&] { return b.w->Trend()->History().Size() > heard + 1; }, 20000));
  last = b.w->Trend()->History().Size() - 1;
  QVERIFY(b.w->Trend()->History().Unanswered(TrendSeries::Temperature1, last));
  QVERIFY(b.w->Trend()->History().Unanswered(TrendSeries::Resistance2, last));
}

// Supplies main with a QApplication, which widgets need. The moc file below it is included because
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestLiveView)
#include "test_LiveView.moc"
