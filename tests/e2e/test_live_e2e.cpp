// The live view end to end: continuous reading into the log, the no-answer
// notice and the bus scan, with the real Qt timers and QSerialPort against
// the simulated module on a pty. Each case waits for what it needs with a
// generous bound.

#include "WindowRig.h"

#include "app/exchange/LiveScheduler.h"
#include "app/trend/TrendWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using e2e::WindowRig;

#define START_AT(rig, rate)                                    \
  do {                                                         \
    QVERIFY2((rig).Start(), qPrintable((rig).Error()));        \
    QVERIFY2((rig).Open(QStringLiteral(rate)), "打开 failed"); \
  } while (false)

namespace {

sim::SimOptions AtStation(int station) {
  sim::SimOptions o;
  o.module.comm.address = static_cast<std::uint16_t>(station);
  o.module.channels[0].temperature = 25.0;
  return o;
}

}  // namespace

class TestLiveE2E : public QObject {
  Q_OBJECT
 private slots:
  void continuousReadingIntoTheLog();
  void noAnswerAtAWrongRate();
  void scanFindsTheModule();
  void scanFindsALateModuleAtItsStation();
};

void TestLiveE2E::continuousReadingIntoTheLog() {
  WindowRig rig(AtStation(1));
  START_AT(rig, "9600");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("live.csv"));
  frmMain& w = rig.Window();
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  QVERIFY(w.StartLogging(path, CsvLog::Mode::Append));
  rig.Tick(QStringLiteral("chkLive"), true);
  QTRY_VERIFY_WITH_TIMEOUT(w.Trend() && w.Trend()->History().Size() >= 3, 15000);
  rig.Tick(QStringLiteral("chkLive"), false);
  w.StopLogging();

  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QVERIFY2(lines.size() >= 4, qPrintable(lines.join('\n')));
  // With the boxes as they start (tenths, whole ohms) the log holds the
  // singles: at least two decimals for a temperature, three for a
  // resistance below 1 kOhm, as the module gave them.
  static const QRegularExpression temperature(QStringLiteral(R"(^-?\d+\.\d{2,}$)"));
  static const QRegularExpression fineOhms(QStringLiteral(R"(^\d{1,3}\.\d{3,}$)"));
  for (const QString& row : lines.mid(1)) {
    const QStringList cells = row.split(QLatin1Char(','));
    QCOMPARE(cells.size(), 6);
    for (int i : {1, 2}) QVERIFY2(temperature.match(cells[i]).hasMatch(), qPrintable(row));
    for (int i : {3, 4})
      if (cells[i].toDouble() < 1000) QVERIFY2(fineOhms.match(cells[i]).hasMatch(), qPrintable(row));
    QVERIFY2(std::abs(cells[1].toDouble() - 25.0) < 1e-4, qPrintable(row));
    QCOMPARE(cells[5], QStringLiteral("ok"));
  }
  QCOMPARE(rig.Text(QStringLiteral("CH1")), QStringLiteral("25"));
  QCOMPARE(rig.Count(QStringLiteral("无应答")), 0);
  QVERIFY(rig.Shown().isEmpty());
}

void TestLiveE2E::noAnswerAtAWrongRate() {
  WindowRig rig(AtStation(1));  // the module at 9600
  START_AT(rig, "19200");
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTRY_VERIFY_WITH_TIMEOUT(rig.Monitor().contains(QStringLiteral("无应答: 读CH1 (站地址 1)")), 3000);
  QCOMPARE(rig.Count(QStringLiteral("无应答")), 1);
  QCOMPARE(rig.Text(QStringLiteral("CH1")), QStringLiteral(" "));
  QVERIFY(rig.Shown().isEmpty());
}

void TestLiveE2E::scanFindsTheModule() {
  WindowRig rig(AtStation(7));
  START_AT(rig, "9600");
  frmMain& w = rig.Window();
  w.ToggleScan();
  QVERIFY(w.Live()->Scanning());
  QTRY_VERIFY_WITH_TIMEOUT(rig.Monitor().contains(QStringLiteral("扫描: 站地址 7 应答, 硬件ID ")), 15000);
  w.StopScan();
  QVERIFY(!w.Live()->Scanning());
  QCOMPARE(rig.Text(QStringLiteral("Slaveaddr")), QStringLiteral("7"));
  QVERIFY(rig.Monitor().contains(QStringLiteral("找到 1 个模块")));
  // Stations 1 to 6 were asked and stayed silent: their requests shown under
  // the scan's mark (none as the window's own), no notices for their silence.
  QVERIFY(rig.Count(QStringLiteral("[扫描] 发送")) >= 7);
  QCOMPARE(rig.Count(QStringLiteral("发送")), rig.Count(QStringLiteral("[扫描] 发送")));
  QCOMPARE(rig.Count(QStringLiteral("[扫描] 接收")), 1);
  QCOMPARE(rig.Count(QStringLiteral("无应答")), 0);
}

// A whole scan at the line's pace, the module answering 40 ms after each
// request, well past the wait of a station on a pty: asked again, and
// credited to its own station.
void TestLiveE2E::scanFindsALateModuleAtItsStation() {
  sim::SimOptions o = AtStation(100);
  o.replyDelayMs = 40;
  WindowRig rig(o);
  START_AT(rig, "9600");
  frmMain& w = rig.Window();
  w.ToggleScan();
  QTRY_VERIFY_WITH_TIMEOUT(!w.Live()->Scanning(), 30000);
  QVERIFY(rig.Monitor().contains(QStringLiteral("扫描: 站地址 100 应答, 硬件ID ")));
  QVERIFY(rig.Monitor().contains(QStringLiteral("扫描: 结束, 找到 1 个模块")));
  QCOMPARE(rig.Count(QStringLiteral("的应答无法识别")), 0);
  QCOMPARE(rig.Text(QStringLiteral("Slaveaddr")), QStringLiteral("100"));
}

QTEST_MAIN(TestLiveE2E)
#include "test_live_e2e.moc"
