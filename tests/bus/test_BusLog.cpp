// The bus view's log over live rounds on the fake bus: one whole row per
// station per round, a silent station's row without readings, and a write
// that fails closes the log with its reason.

#include "FakeBusLine.h"
#include "bus/BusLog.h"
#include "bus/BusScheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using bus::BusScheduler;

namespace {

struct Rig {
  Rig() : line(platform.clock), scheduler(table, line, platform.timers, platform.ticks, [this] { return At(); }) {
    table.SetStations({1, 2, 3});
    for (int s : {1, 3}) {
      line.modules[s] = FakeBusModule::Make(40000 + s);
      line.modules[s].registers[0x1E] = std::uint16_t(s);
    }
    line.modules[3].readings[0] = -204.8f;  // CH1 off: the error value
  }
  QDateTime At() const {
    return QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::OffsetFromUTC, 3600).addMSecs(qint64(platform.clock.Now()));
  }
  FakePlatform platform;
  bus::BusTable table;
  FakeBusLine line;
  BusScheduler scheduler;
};

}  // namespace

class TestBusLog : public QObject {
  Q_OBJECT

 private slots:
  void oneRowPerStationPerRound() {
    QTemporaryDir dir;
    const QString path = dir.filePath("bus.csv");
    Rig rig;
    bus::BusLog log;
    QVERIFY(log.Open(path, CsvLog::Mode::Truncate));
    QObject::connect(&rig.scheduler, &BusScheduler::RoundEnded, [&] { QVERIFY(log.AppendRound(rig.table)); });
    QSignalSpy rounds(&rig.scheduler, &BusScheduler::RoundEnded);
    rig.scheduler.ReadAll();
    rig.scheduler.SetLive(true);
    QVERIFY(rig.platform.clock.AdvanceUntil([&] { return rounds.count() >= 3; }, 60000));
    rig.scheduler.Stop();
    log.Close();

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.last(), QByteArray());  // the file ends in a whole row
    QCOMPARE(lines[0], QByteArray("time,station,hardware ID,CH1 temperature (°C),CH2 temperature (°C),"
                                  "CH1 resistance (Ω),CH2 resistance (Ω),status"));
    QCOMPARE(lines.size() - 2, 3 * rounds.count());
    for (int round = 0; round < rounds.count(); ++round) {
      for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> cells = lines[1 + 3 * round + i].split(',');
        QCOMPARE(cells.size(), 8);
        QVERIFY2(cells[0].endsWith("+01:00"), cells[0].constData());
        QCOMPARE(cells[1], QByteArray::number(i + 1));
      }
      const QList<QByteArray> one = lines[1 + 3 * round].split(',');
      const QList<QByteArray> two = lines[2 + 3 * round].split(',');
      const QList<QByteArray> three = lines[3 + 3 * round].split(',');
      QCOMPARE(one[2], QByteArray("40001"));
      QCOMPARE(one[3], QByteArray("25"));  // a single, to seven digits
      QCOMPARE(one[7], QByteArray("ok"));
      // Silent: no readings, whatever an earlier round left in its row.
      QCOMPARE(two.mid(3, 4), (QList<QByteArray>{"", "", "", ""}));
      QCOMPARE(two[7], QByteArray("no-answer"));
      QCOMPARE(three[3], QByteArray());
      QCOMPARE(three[7], QByteArray("error-value"));
    }
  }

  void failedWriteClosesWithItsReason() {
    if (!QFile::exists("/dev/full")) QSKIP("no /dev/full");
    Rig rig;
    bus::BusLog log;
    QVERIFY(log.Open("/dev/full", CsvLog::Mode::Append) || !log.Error().isEmpty());
    if (log.IsOpen()) QVERIFY(!log.AppendRound(rig.table));
    QVERIFY(!log.IsOpen());
    QVERIFY(log.Error().startsWith("/dev/full: "));
  }
};

QTEST_GUILESS_MAIN(TestBusLog)
#include "test_BusLog.moc"
