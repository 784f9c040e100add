// The workspace file: what is written reads back the same, keys left out stay
// unset, a newer version and wrong values are refused with their reason.

#include "config/Workspace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using config::ReadWorkspace;
using config::Workspace;
using config::WorkspaceJson;
using config::WorkspaceRead;

// Makes the enum usable in a QVariant, which addColumn and QFETCH need to carry it from
// refused_data to refused.
Q_DECLARE_METATYPE(WorkspaceRead::Problem)

class TestWorkspace : public QObject {
  Q_OBJECT

 private slots:
  void roundTrip();
  void partialFileSetsOnlyWhatItNames();
  // Qt Test pairs this with refused by the _data suffix and runs refused once for each row;
  // renaming one without the other breaks the link.
  void refused_data();
  void refused();
};

// Equality is checked on the whole Workspace, so a member that isn't given a value here is
// compared only in its default state. A new member needs a line here to be covered.
void TestWorkspace::roundTrip() {
  Workspace w;
  w.port = QStringLiteral("COM3");
  w.baud = 19200;
  w.parity = line::Parity::Even;
  w.stopBits = line::StopBits::Two;
  w.twoWire = line::TwoWire{true, line::RtsControl::Down, 3};
  w.station = 7;
  w.intervalMs = 2000;
  w.logFile = QStringLiteral("/tmp/a b.csv");
  w.trend = true;
  w.trendStations = {2, 5};
  w.busStations = QStringLiteral("1-3,5");
  w.busReference = 2;
  w.registerFirst = 0x02F8;
  w.registerCount = 2;
  const QByteArray json = WorkspaceJson(w);
  const WorkspaceRead r = ReadWorkspace(json);
  // On failure QVERIFY2 returns from the test, so the dereference below is reached only with a
  // workspace present.
  QVERIFY2(r.workspace, qPrintable(r.error));
  QCOMPARE(*r.workspace, w);
  // The format is the documented one: a person or a script reads it by these keys.
  const QJsonObject o = QJsonDocument::fromJson(json).object();
  // The round trip alone would still pass if writer and reader shared a misspelt key, hence the
  // literal names here.
  QCOMPARE(o.value("version").toInt(), config::kWorkspaceVersion);
  QCOMPARE(o.value("port").toObject().value("parity").toString(), QStringLiteral("even"));
  QCOMPARE(o.value("port").toObject().value("rts").toString(), QStringLiteral("down"));
  QCOMPARE(o.value("bus").toObject().value("stations").toString(), QStringLiteral("1-3,5"));
}

void TestWorkspace::partialFileSetsOnlyWhatItNames() {
  const WorkspaceRead r =
      ReadWorkspace(R"({"format": "tavrin-workspace", "version": 1, "port": {"name": "COM2"}, "station": 3})");
  QVERIFY2(r.workspace, qPrintable(r.error));
  // Starting from a default Workspace, the comparison also shows that a "port" object with only a
  // name leaves rate and parity unset.
  Workspace expected;
  expected.port = QStringLiteral("COM2");
  expected.station = 3;
  QCOMPARE(*r.workspace, expected);
}

void TestWorkspace::refused_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<WorkspaceRead::Problem>("problem");
  QTest::addColumn<QString>("says");
  using P = WorkspaceRead::Problem;
  QTest::newRow("not JSON") << QByteArray("{\"format\":") << P::NotJson << "not JSON";
  // Valid JSON without the format key is a different problem from text that doesn't parse, as in
  // the row above.
  QTest::newRow("a configuration file") << QByteArray(R"({"module": {}})") << P::NotAWorkspace << "not a workspace";
  QTest::newRow("no version") << QByteArray(R"({"format": "tavrin-workspace"})") << P::NotAWorkspace << "version";
  // The version is judged before any value: this file is refused as newer, not as wrong. If
  // version 2 becomes readable, this row has to move up.
  QTest::newRow("newer version") << QByteArray(R"({"format": "tavrin-workspace", "version": 2})") << P::NewerVersion
                                 << "version 2";
  QTest::newRow("rate") << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "port": {"baud": 9601}})")
                        << P::BadValue << "baud";
  QTest::newRow("parity") << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "port": {"parity": "mark"}})")
                          << P::BadValue << "parity";
  QTest::newRow("rts") << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "port": {"rts": "high"}})")
                       << P::BadValue << "rts";
  QTest::newRow("station") << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "station": 256})")
                           << P::BadValue << "station";
  // A number in quotes is refused, not converted.
  QTest::newRow("interval as text")
      << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "interval-ms": "1000"})") << P::BadValue
      << "interval-ms";
  QTest::newRow("interval below a second")
      << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "interval-ms": 500})") << P::BadValue
      << "interval-ms";
  QTest::newRow("trend station 0")
      << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "trend-stations": [0]})") << P::BadValue
      << "trend-stations";
  // A Modbus read may ask for at most 125 registers, so 126 is the first count beyond it.
  QTest::newRow("register count")
      << QByteArray(R"({"format": "tavrin-workspace", "version": 1, "registers": {"count": 126}})") << P::BadValue
      << "count";
}

void TestWorkspace::refused() {
  QFETCH(QByteArray, json);
  QFETCH(WorkspaceRead::Problem, problem);
  QFETCH(QString, says);
  const WorkspaceRead r = ReadWorkspace(json);
  // One bad value refuses the whole file; the valid keys beside it aren't handed over as a partial
  // workspace.
  QVERIFY(!r.workspace);
  QCOMPARE(r.problem, problem);
  QVERIFY2(r.error.contains(says), qPrintable(r.error));
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "test_Workspace.moc"
