// "保存配置" and "载入配置" over the window's line, on the virtual clock: the
// real exchange, cycle and cComm over the fake serial library, the
// simulator's register model behind it, and the live scheduler sharing the
// line (a click first, never two exchanges at once).

#include "app/LiveScheduler.h"
#include "app/WindowAccess.h"
#include "config/ConfigJson.h"
#include "config/LoadPlan.h"
#include "config/Transfer.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "sim/SimulatedModule.h"
#include "tests/fakes/ExchangeRig.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace config;

namespace {

// The module's answer to a request frame, as the simulator's registers give it.
ByteArray Answer(sim::SimulatedModule& m, const ByteArray& req) {
  const std::uint8_t station = req[0], function = req[1];
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(req[at] << 8 | req[at + 1]); };
  ByteArray reply{station, function};
  sim::Exception e = sim::Exception::None;
  if (function == 0x03) {
    std::vector<std::uint16_t> values;
    e = m.Read(word(2), word(4), values);
    reply.push_back(static_cast<std::uint8_t>(values.size() * 2));
    for (std::uint16_t v : values) {
      reply.push_back(static_cast<std::uint8_t>(v >> 8));
      reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
  } else {
    std::vector<std::uint16_t> values;
    if (function == 0x06) values = {word(4)};
    for (std::size_t k = 0; function == 0x10 && k < word(4); ++k) values.push_back(word(7 + 2 * k));
    e = m.Write(word(2), values).exception;
    reply.assign(req.begin(), req.begin() + 6);
  }
  if (e != sim::Exception::None) reply = {station, static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(e)};
  AppendCrc(reply);
  return reply;
}

struct Rig : ExchangeRig {
  explicit Rig(std::uint16_t id, bool open = true) {
    sim::ModuleOptions o;
    o.hardwareId = id;
    module = std::make_unique<sim::SimulatedModule>(o, [this] { return static_cast<std::int64_t>(fake.clock.Now()); });
    window.texts[Field::Slaveaddr] = QStringLiteral("1");
    serial.onWrite = [this](int port, const ByteArray& bytes) {
      // Inside SendCommand: what the request found on the line.
      requests.push_back(GetHEXString(ByteArray(bytes.begin(), bytes.end() - 2)));
      if (ex->CurrentState() != RequestCycle::State::Idle) ++overlapping;
      serial.ArriveIn(port, 20, Answer(*module, bytes));
    };
    MakeExchange();
    live = std::make_unique<LiveScheduler>(*ex, window, fake.Services());
    access = std::make_unique<WindowAccess>(*live);
    if (open) QVERIFY(Open());
  }
  ReadOutcome Read() {
    std::optional<ReadOutcome> got;
    ReadConfiguration(*access, at, {}, [&](const ReadOutcome& o) { got = o; });
    for (int k = 0; k < 2000 && !got; ++k) Advance(10);
    return got.value_or(ReadOutcome{});
  }
  ApplyOutcome Apply(const ModuleConfig& module, const ModuleConfig& file, bool withLine) {
    std::optional<ApplyOutcome> got;
    ApplyConfiguration(*access, at, module, file, withLine, [&](const ApplyOutcome& o) { got = o; });
    for (int k = 0; k < 4000 && !got; ++k) Advance(10);
    return got.value_or(ApplyOutcome{});
  }
  std::unique_ptr<sim::SimulatedModule> module;
  std::unique_ptr<LiveScheduler> live;
  std::unique_ptr<WindowAccess> access;
  Station at;
  QStringList requests;
  int overlapping = 0;
};

ModuleConfig ChannelsOf(const ModuleConfig& c) {
  ModuleConfig out;
  for (const Key& k : c.Keys())
    if (Info(k.setting).perChannel) out.Set(k.setting, k.channel, *c.Get(k.setting, k.channel));
  return out;
}

}  // namespace

class TestWindowAccess : public QObject {
  Q_OBJECT
 private slots:
  void savedOnOneLoadedOnAnother();
  void clickGoesFirst();
  void closedPortAnswersAtOnce();
};

void TestWindowAccess::savedOnOneLoadedOnAnother() {
  Rig a(0x1001), b(0x2002);
  a.module->Write(RegisterOf(Setting::SensorType, 1), {2});  // CH2 PT1000
  a.module->Write(RegisterOf(Setting::BValue, 0), {3001});
  a.module->Write(RegisterOf(Setting::LineLoss, 1), {static_cast<std::uint16_t>(-250)});

  // 保存配置: the whole configuration, read from the module, as dump writes it.
  const ReadOutcome savedRead = a.Read();
  QVERIFY(savedRead.Complete());
  QCOMPARE(savedRead.config.Keys().size(), AllKeys().size());
  const QByteArray file = ToJsonText(savedRead.config);
  QVERIFY(file.contains("\"sensor-type\": \"PT1000\""));

  // 载入配置 on the other: what would change, then only that, each read back.
  const StationFile loaded = ConfigurationForStation(file, 1);
  QVERIFY2(loaded.Ok(), qPrintable(loaded.error));
  const ReadOutcome before = b.Read();
  const LoadPlan plan = PlanLoad(before.config, loaded.config);
  QVERIFY(plan.Writable());
  QCOMPARE(plan.rows.size(), std::size_t(3));
  const int asked = int(b.requests.size());
  const ApplyOutcome applied = b.Apply(before.config, loaded.config, false);
  QVERIFY(applied.Ok());
  QCOMPARE(applied.written.size(), std::size_t(3));
  QCOMPARE(int(b.requests.size()) - asked, 6);  // a write and its read-back each
  QCOMPARE(ChannelsOf(b.Read().config), ChannelsOf(savedRead.config));
  QCOMPARE(a.overlapping + b.overlapping, 0);
  // Nothing of it in the monitor's frames: the window's own requests are quiet.
  QVERIFY(!b.monitor.Text().contains(QStringLiteral("01 06 05")));
}

void TestWindowAccess::clickGoesFirst() {
  Rig r(0x1001);
  std::optional<ReadOutcome> got;
  ReadConfiguration(*r.access, r.at, {}, [&](const ReadOutcome& o) { got = o; });
  QCOMPARE(r.requests.size(), 1);  // the first setting's read is out
  r.live->Press(QStringLiteral("Command58"));  // "ID 读取"
  for (int k = 0; k < 3000 && !got; ++k) r.Advance(10);
  QVERIFY(got && got->Complete());
  // The click went out right after the request under way, before the rest.
  QCOMPARE(r.requests[1], QStringLiteral("01 03 00 21 00 01"));
  QCOMPARE(r.window.texts.value(Field::random_ID), QString::number(0x1001));
  QCOMPARE(r.requests.size(), int(AllKeys().size()) + 1);
  QCOMPARE(r.overlapping, 0);
}

void TestWindowAccess::closedPortAnswersAtOnce() {
  Rig r(0x1001, false);
  std::optional<ReadOutcome> got;
  ReadConfiguration(*r.access, r.at, {}, [&](const ReadOutcome& o) { got = o; });
  QVERIFY(got.has_value());  // no wait on the interface thread, no time-out
  QVERIFY(got->silentAt.has_value());
  QVERIFY(r.requests.isEmpty());
  QVERIFY(r.fake.messages.shown.empty());  // no "port closed" box per setting
}

QTEST_GUILESS_MAIN(TestWindowAccess)
#include "test_WindowAccess.moc"
