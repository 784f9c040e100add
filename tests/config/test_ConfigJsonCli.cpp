// The library's dump object against what `tavrin-cli --json dump` prints for a
// simulated module: the same object in the first files' number form, so that
// the command line can write it through the library.

#include "../fakes/CliHarness.h"
#include "config/ConfigJson.h"

#include <QJsonDocument>
#include <QTest>

using namespace config;

class TestConfigCli : public QObject {
  Q_OBJECT
 private slots:
  void sameObjectAsDump();
};

void TestConfigCli::sameObjectAsDump() {
  sim::SimOptions o;
  o.module.hardwareId = 48879;
  o.module.comm.baudCode = 6;
  o.module.comm.parityCode = 2;
  o.module.channels[1].sensor = sim::SensorType::Pt1000;
  SimLine line(o);
  QCOMPARE(line.Run({"--baud", "19200", "--parity", "even", "write", "line-loss", "-2.5", "--channel", "2"}).exit, 0);
  QCOMPARE(line.Run({"--baud", "19200", "--parity", "even", "write", "error-output", "12.3", "--channel", "1"}).exit,
           0);
  const CliRun dump = line.Run({"--baud", "19200", "--parity", "even", "--json", "dump"});
  QCOMPARE(dump.exit, 0);
  const QByteArray printed = dump.Out().toUtf8() + '\n';
  const QJsonObject object = QJsonDocument::fromJson(printed).object();
  const ReadResult r = FromJson(object);
  QVERIFY2(r.Ok(), qPrintable(r.error));
  QCOMPARE(r.config.Get(Setting::Id), std::optional<std::int32_t>(48879));
  QCOMPARE(r.config.Get(Setting::LineLoss, 1), std::optional<std::int32_t>(-250));
  QCOMPARE(r.config.Get(Setting::SensorType, 1), std::optional<std::int32_t>(2));
  QCOMPARE(r.config.Keys().size(), std::size_t(6 + 2 * 7));
  // Byte for byte, as dump prints it.
  QCOMPARE(QString::fromUtf8(ToJsonText(r.config)), QString::fromUtf8(printed));
  QCOMPARE(object["module"].toObject()["baud"], QJsonValue(19200));
  // The first dump files' form differs in the rate and the stop bits alone.
  QJsonObject legacy = ToJson(r.config, {NumberTyping::ListText, true});
  QJsonObject module = object["module"].toObject();
  module["baud"] = QStringLiteral("19200");
  module["stop-bits"] = QStringLiteral("1.0");
  QJsonObject expected = object;
  expected["module"] = module;
  QCOMPARE(legacy, expected);
}

QTEST_GUILESS_MAIN(TestConfigCli)
#include "test_ConfigJsonCli.moc"
