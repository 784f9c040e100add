// 保存配置 and 载入配置 end to end: the window's prompt exchanges with the
// real Qt timers and QSerialPort against the simulated module on a pty.

#include "WindowRig.h"

#include "app/configfiles/ConfigFiles.h"
#include "config/ConfigJson.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using e2e::WindowRig;
using namespace config;

class TestConfigE2E : public QObject {
  Q_OBJECT
 private slots:
  void saveThenLoad();
};

void TestConfigE2E::saveThenLoad() {
  WindowRig rig;
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  QVERIFY(rig.Open(QStringLiteral("9600")));
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  ConfigFiles& files = *rig.Window().Configurations();
  QSignalSpy finished(&files, &ConfigFiles::Finished);
  QTemporaryDir dir;
  const QString path = dir.filePath("module.json");
  // Both choosers give the same path, so no file dialog opens and Load() reads the file that
  // Save() wrote.
  files.SetChoosers([&](const QString&) { return path; }, [&] { return path; });

  files.Save();
  // wait() counts only a signal emitted after it is called, so this relies on Save() finishing
  // later, from the event loop.
  QVERIFY(finished.wait(20000));
  QVERIFY2(rig.Monitor().contains(QStringLiteral("已保存到 module.json")), qPrintable(rig.Monitor()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  BusReadResult saved = ReadConfigurationText(f.readAll());
  f.close();
  QVERIFY(saved.Ok());
  // The saved file has to hold the full set of keys; a setting that could not be read would make
  // the count smaller.
  QCOMPARE(saved.modules.front().config.Keys().size(), AllKeys().size());

  ModuleConfig changed = saved.modules.front().config;
  // The one difference from the module, on the channel with index 1, so the plan should have a
  // single row.
  changed.Set(Setting::BValue, 1, 3333);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(ToJsonText(changed));
  f.close();
  std::size_t rows = 0;
  // Stands in for the review dialog and notes the plan's size. Answering false does not cancel:
  // the item is still written and read back.
  files.SetReviewer([&](const ConfigFiles::Review& r) -> std::optional<bool> {
    rows = r.plan.rows.size();
    return false;
  });
  files.Load();
  QVERIFY(finished.wait(20000));
  QCOMPARE(rows, std::size_t(1));
  QVERIFY2(rig.Monitor().contains(QString::fromUtf8("写入 1 项, 全部读回一致")), qPrintable(rig.Monitor()));
  // Asked of the module itself, not of the window's log.
  QCOMPARE(rig.Module().WithModule([](sim::SimulatedModule& m) { return int(m.Channel(1).ntcB); }), 3333);
}

QTEST_MAIN(TestConfigE2E)
#include "test_config_e2e.moc"
