// The bus scan on the virtual clock: stations 1 to 247 at the line's pace,
// stopped, refused on a closed port, late and held replies, the replies it
// classifies; and every exchange's verdict on a line that never falls silent.

#include "app/exchange/LiveScheduler.h"
#include "device/Catalogue.h"
#include "device/Numbers.h"
#include "modbus/Codec.h"
#include "modbus/CommMaster.h"
#include "serial/Line.h"
#include "tests/app/LiveSchedulerRig.h"
#include "tests/fakes/LineRigs.h"
#include "tests/modbus/ScanReplies.h"

#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>

namespace {

// The scan's wait for a silent station at 9600 8N1 behind an adapter (the
// fake library's latency): 5 ms for the 3.5 characters and the first one of
// a reply, and 16 ms.
constexpr int kScanTimeoutMs = 5 + line::kAdapterLatencyMs;
// From one station's request to the next's: the request's 8.3 ms in whole
// ms, the wait and the tick's slack.
constexpr int kScanPaceMs = 9 + kScanTimeoutMs + CommMaster::kTickSlackMs;

}  // namespace

class TestLiveSchedulerScan : public QObject {
  Q_OBJECT
 private slots:
  void scan_data();
  void scan();
  void scanStopsOnRequest();
  void scanNeedsAnOpenPort();
  void neverSilentLine_data();
  void neverSilentLine();
  void scanCreditsALateModule_data();
  void scanCreditsALateModule();
  void scanAsksEachAnsweringModuleOnce_data();
  void scanAsksEachAnsweringModuleOnce();
  void scanClassifiesReplies_data();
  void scanClassifiesReplies();
};

void TestLiveSchedulerScan::scan_data() {
  QTest::addColumn<QList<int>>("stations");
  QTest::addColumn<QList<int>>("exceptions");
  QTest::addColumn<int>("first");  // Slaveaddr afterwards
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("one module at 7") << QList<int>{7} << QList<int>{} << 7
                                   << QStringList{"扫描: 站地址 7 应答, 硬件ID 48879", "扫描: 结束, 找到 1 个模块"};
  QTest::newRow("two modules") << QList<int>{200, 12} << QList<int>{} << 12
                               << QStringList{"扫描: 站地址 12 应答, 硬件ID 48879",
                                              "扫描: 站地址 200 应答, 硬件ID 48879", "扫描: 结束, 找到 2 个模块"};
  QTest::newRow("silence") << QList<int>{} << QList<int>{} << 3 << QStringList{"扫描: 结束, 找到 0 个模块"};
  QTest::newRow("an exception is no module")
      << QList<int>{} << QList<int>{5} << 3
      << QStringList{"扫描: 站地址 5 异常响应, 异常码 02", "扫描: 结束, 找到 0 个模块"};
}

void TestLiveSchedulerScan::scan() {
  QFETCH(QList<int>, stations);
  QFETCH(QList<int>, exceptions);
  QFETCH(int, first);
  QFETCH(QStringList, lines);
  Rig r;
  r.module.stations = std::set<int>(stations.begin(), stations.end());
  r.module.exceptionFrom = std::set<int>(exceptions.begin(), exceptions.end());
  r.window.texts[Field::Slaveaddr] = QStringLiteral("3");
  r.window.texts[Field::random_ID] = QStringLiteral("9");
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.live->Scanning());
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));

  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), int(stations.size()));
  // Stations 1 to 247 in turn, each with the catalogue's ID request.
  QCOMPARE(r.writes.size(), std::size_t(247));
  for (int s = 1; s <= 247; ++s)
    QCOMPARE(r.writes[std::size_t(s - 1)].request,
             QStringLiteral("%1 03 00 21 00 01").arg(s, 2, 16, QLatin1Char('0')).toUpper());
  // A silent station is given up at the line's pace: its request's 9 ms, the
  // module's 3.5 characters and an adapter's latency, and the tick's slack;
  // the next request goes at once, the line having been silent long enough.
  for (std::size_t i = 0; i + 1 < r.writes.size(); ++i) {
    const int s = int(i) + 1;
    if (!r.module.stations.count(s) && !r.module.exceptionFrom.count(s))
      QCOMPARE(r.writes[i + 1].at - r.writes[i].at, std::uint64_t(kScanPaceMs));
    QCOMPARE(r.writes[i].stateBefore, RequestCycle::State::Idle);
  }
  const QStringList monitor = r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(monitor.mid(monitor.size() - lines.size()), lines);
  QVERIFY(monitor.at(monitor.size() - lines.size() - 1).startsWith(QStringLiteral("扫描: 站地址 1 至 247")));
  // Only the scan's lines: no frames, no notices.
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("发送")));
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("无应答")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QString::number(first));
  QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("9"));
}

void TestLiveSchedulerScan::scanStopsOnRequest() {
  Rig r;
  r.module.stations = {2};
  r.live->SetContinuous(true);
  r.live->StartScan();  // the round's first request is out: the scan waits for it
  r.Advance(2000);
  QCOMPARE(r.writes.at(0).request, kTemps);
  QCOMPARE(r.writes.at(1).request, QStringLiteral("01 03 00 21 00 01"));
  r.live->Press(QStringLiteral("Command8"));  // goes between two stations
  r.live->ToggleScan();
  QVERIFY(!r.live->Scanning());
  const std::size_t written = r.writes.size();
  r.Advance(2000);
  QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 在站地址 ")));
  QVERIFY(r.monitor.Text().contains(QStringLiteral("停止, 找到 1 个模块")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QStringLiteral("2"));
  // The click, then the rounds again at the station found.
  QCOMPARE(r.writes.at(written).request, QStringLiteral("02 03 00 28 00 01"));
  QCOMPARE(r.writes.at(written + 1).request, QStringLiteral("02 03 06 B8 00 04"));
  QVERIFY(r.writes.size() < 247);
}

void TestLiveSchedulerScan::scanNeedsAnOpenPort() {
  Rig r(/*open=*/false);
  r.live->StartScan();
  QVERIFY(!r.live->Scanning());
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QCOMPARE(r.fake.messages.shown[0].text, QStringLiteral("串口未打开!"));
  r.Advance(1000);
  QVERIFY(r.writes.empty());
}

void TestLiveSchedulerScan::neverSilentLine_data() {
  QTest::addColumn<QString>("what");
  QTest::newRow("a click") << "click";
  QTest::newRow("rounds") << "rounds";
  QTest::newRow("the scan") << "scan";
}

// A byte every 4 ms for ever, the module's answers lost in it for the
// cycle: every request still has its verdict within its time-out and its
// reply's line time (the scan's, a whole reply in the noise at once).
void TestLiveSchedulerScan::neverSilentLine() {
  QFETCH(QString, what);
  Rig r(true, what == "rounds" ? 200 : 0);
  BabblingLine babble(r.fake.clock, r.serial, 1);
  if (what == "click") {
    r.live->Press(QStringLiteral("Command58"));
    r.Advance(1007);  // 1000 ms and the 8 ms that the 7-byte answer takes
    QCOMPARE(r.Lines(QStringLiteral("无应答")), 0);
    r.Advance(1);
    const QString notice =
        RequestCycle::NoAnswerText(CatalogueText(FindCommand(u"Command58")->caption), 1) + QStringLiteral("\r\n");
    QVERIFY(r.monitor.Text().endsWith(notice));
    QVERIFY(r.ex->ReadyToSend());
  } else if (what == "rounds") {
    r.live->SetContinuous(true);
    r.Advance(5500);
    // A row per interval, each dated when its reading was asked for.
    QCOMPARE(r.rounds.size(), std::size_t(6));
    for (std::size_t i = 0; i < r.rounds.size(); ++i) {
      QCOMPARE(r.rounds[i].at.toMSecsSinceEpoch(), qint64(1000 * i));
      QCOMPARE(r.rounds[i].temperatures, Outcome::Garbled);
      QCOMPARE(r.rounds[i].resistances, Outcome::Garbled);
      QCOMPARE(Texts(r.rounds[i]), (std::array<QString, 4>{}));
    }
  } else {
    r.live->StartScan();
    // Each station's wait, then its 7-byte reply's 8 ms and one more wait at most.
    const std::uint64_t verdict = kScanPaceMs + 8 + kScanTimeoutMs;
    // The next request after the 3.5 characters' 5 ticks from the last byte seen.
    const std::uint64_t gap = 4 + CommMaster::kTickSlackMs;
    QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 247 * (verdict + gap) + 100));
    QCOMPARE(r.writes.size(), std::size_t(247));
    // The module at station 1 answers within the noise: its whole reply, 20 ms
    // on, ends its exchange there, as on the command line.
    QVERIFY(r.writes[1].at - r.writes[0].at <= 20 + CommMaster::kPromptPollMs + gap);
    for (std::size_t i = 1; i + 1 < r.writes.size(); ++i) {
      const std::uint64_t took = r.writes[i + 1].at - r.writes[i].at;
      QVERIFY2(took >= verdict && took <= verdict + gap,
               qPrintable(QStringLiteral("%1 after station %2").arg(took).arg(i + 1)));
    }
    // What came elsewhere is no answer of a module: garbled at every other station.
    QCOMPARE(r.Lines(LiveScheduler::ScanFoundText(1, 48879)), 1);
    QCOMPARE(r.Lines(QStringLiteral("的应答无法识别: ")), 246);
    QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 结束, 找到 1 个模块")));
  }
  QVERIFY(babble.Sent() > 200);
}

void TestLiveSchedulerScan::scanCreditsALateModule_data() {
  QTest::addColumn<int>("baud");
  QTest::addColumn<int>("requestMs");  // the request's line time, whole ms
  QTest::newRow("9600") << 9600 << 8;
  QTest::newRow("115200") << 115200 << 1;
}

void TestLiveSchedulerScan::scanCreditsALateModule() {
  QFETCH(int, baud);
  QFETCH(int, requestMs);
  Rig r(false);
  QVERIFY(r.Open(baud));
  r.module.stations = {5};
  // Its reply begins 40 ms after the request has left the line, past the wait.
  r.module.delay[0x21] = requestMs + 40;
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));
  const QStringList said =
      r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).filter(QStringLiteral("扫描: 站地址 "));
  QCOMPARE(said, (QStringList{QStringLiteral("扫描: 站地址 1 至 247 (Esc 或 F6 停止)"),
                              LiveScheduler::ScanFoundText(5, 48879)}));
  QVERIFY(r.monitor.Text().contains(QStringLiteral("扫描: 结束, 找到 1 个模块")));
  QCOMPARE(r.window.texts.value(Field::Slaveaddr), QStringLiteral("5"));
  // Station 5 asked again, once, with the long wait; nothing garbled.
  QCOMPARE(r.Requests().count(QStringLiteral("05 03 00 21 00 01")), 2);
}

void TestLiveSchedulerScan::scanAsksEachAnsweringModuleOnce_data() {
  QTest::addColumn<bool>("paced");
  QTest::newRow("replies whole at their end") << false;
  QTest::newRow("replies paced") << true;
}

// F6 over stations 1-30 all answering on a pty (no latency told), at 9600:
// each reply begins 12 ms after its request went out (8.3 ms of request and
// the module's 3.65 ms), paced a byte a millisecond, or whole at 20 ms as a
// frame-holding line hands it over. Paced, every station is asked once; held
// whole, the first reply shows the hold and the first two stations are asked
// twice, every later one once.
void TestLiveSchedulerScan::scanAsksEachAnsweringModuleOnce() {
  QFETCH(bool, paced);
  Rig r(false);
  r.serial.Script(1).receiveLatencyMs = 0;
  QVERIFY(r.Open(9600));
  std::map<int, int> asked;
  int total = 0;
  r.serial.onWrite = [&](int port, const ByteArray& request) {
    ++total;
    if (request[1] != 0x03 || request[0] > 30) return;
    ++asked[request[0]];
    const ByteArray reply = FrameRequest(QStringLiteral("%1 03 02 10 %2")
                                             .arg(request[0], 2, 16, QLatin1Char('0'))
                                             .arg(request[0], 2, 16, QLatin1Char('0')))
                                .bytes;
    if (!paced) {
      r.serial.ArriveIn(port, 20, reply);
      return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) r.serial.ArriveIn(port, 13 + i, ByteArray{reply[i]});
  };
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));
  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), 30);
  for (int n = 1; n <= 30; ++n) QVERIFY(r.monitor.Text().contains(LiveScheduler::ScanFoundText(n, 0x1000 + n)));
  const int again = paced ? 0 : 2;
  QCOMPARE(total, 247 + again);
  for (int n = 1 + again; n <= 30; ++n) QCOMPARE(asked[n], 1);
}

// The command line's scan runs the same table (test_Commands).
void TestLiveSchedulerScan::scanClassifiesReplies_data() { scan_table::AddRows(); }

void TestLiveSchedulerScan::scanClassifiesReplies() {
  QFETCH(QString, reply);
  QFETCH(int, kind);
  QFETCH(int, value);
  Rig r;
  const ByteArray bytes = scan_table::Frame(reply);
  r.serial.onWrite = [&r, bytes](int port, const ByteArray& request) {
    if (request[0] == scan_table::kAsked && !bytes.empty()) r.serial.ArriveIn(port, 20, bytes);
  };
  QSignalSpy ended(r.live.get(), &LiveScheduler::ScanEnded);
  r.live->StartScan();
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.live->Scanning(); }, 120000));

  const QString station = QStringLiteral("扫描: 站地址 %1 ").arg(scan_table::kAsked);
  QStringList said;
  for (const QString& line : r.monitor.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (line.startsWith(station)) said << line;
  QStringList expected;
  switch (modbus::Outcome(kind)) {
    case modbus::Outcome::Answered:
      expected << LiveScheduler::ScanFoundText(scan_table::kAsked, value);
      break;
    case modbus::Outcome::Exception:
      expected << station + QStringLiteral("异常响应, 异常码 %1").arg(TwoDigitHex(value));
      break;
    case modbus::Outcome::Garbled:
      expected << station + QStringLiteral("的应答无法识别: ") + GetHEXString(bytes);
      break;
    default:  // silence, or a gateway's word for it
      break;
  }
  QCOMPARE(said, expected);
  QCOMPARE(ended.count(), 1);
  QCOMPARE(ended[0][0].toInt(), kind == int(modbus::Outcome::Answered) ? 1 : 0);
  QVERIFY(!r.monitor.Text().contains(QStringLiteral("无应答")));
}

QTEST_GUILESS_MAIN(TestLiveSchedulerScan)
#include "test_LiveSchedulerScan.moc"
