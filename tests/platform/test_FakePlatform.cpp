// The virtual clock and its doubles must follow the window-timer rules
// exactly, or every timing test built on them proves nothing.

#include "platform/FakePlatform.h"

#include <QtTest>

#include <vector>

using Times = QList<int>;

// Checks the virtual clock, the fake timer and the fake tick counter against schedules worked out
// by hand. Every test builds its own clock, ties the doubles to it and moves time itself with
// Advance or AdvanceUntil, so no real time is waited for. What the listeners and queued actions
// record on the way is compared with a fixed list of times or labels. At one instant, queued
// actions come first, in the order they were queued, and due ticks follow, in the order the timers
// were made.
class TestFakePlatform : public QObject {
  Q_OBJECT

 private slots:
  void timerRules_data();
  void timerRules();
  void everyListenerRunsOncePerTick();
  void ticksRunInTimeOrderAcrossTimers();
  void actionsRunInTimeOrderBeforeTicks();
  void advanceUntilStopsWhenDone();
  void tickCounterWraps();
};

void TestFakePlatform::timerRules_data() {
  QTest::addColumn<int>("interval");
  // "time:op" steps, op "on", "off" or "iN" (set interval N).
  QTest::addColumn<QString>("script");
  // The end is inclusive: with an interval of 50 and 200 here, the tick at 200 still counts.
  QTest::addColumn<int>("until");
  QTest::addColumn<Times>("ticks");

  QTest::newRow("ticks every interval") << 50 << "0:on" << 200 << Times{50, 100, 150, 200};
  // The countdown begun at 0 would end at 50, but enabling again at 30 moves the first tick to 30
  // + 50 = 80.
  QTest::newRow("enabling again starts a fresh countdown") << 50 << "0:on 30:on" << 200 << Times{80, 130, 180};
  QTest::newRow("disabling stops") << 50 << "0:on 120:off" << 300 << Times{50, 100};
  QTest::newRow("off then on restarts") << 50 << "0:on 70:off 90:on" << 200 << Times{50, 140, 190};
  QTest::newRow("disabling at a tick's time comes first") << 50 << "0:on 100:off" << 300 << Times{50};
  QTest::newRow("interval 0 gives no ticks") << 0 << "0:on" << 1000 << Times{};
  QTest::newRow("never enabled") << 50 << "" << 1000 << Times{};
  QTest::newRow("interval set to 0 while disabled") << 50 << "0:on 60:off 60:i0 60:on" << 500 << Times{50};
  // Three steps share time 60 and must run in script order; the new countdown then gives 60 + 20 =
  // 80, 100 and 120, and 140 lies past the end.
  QTest::newRow("new interval while disabled") << 50 << "0:on 60:off 60:i20 60:on" << 130 << Times{50, 80, 100, 120};
}

void TestFakePlatform::timerRules() {
  QFETCH(int, interval);
  QFETCH(QString, script);
  QFETCH(int, until);
  QFETCH(Times, ticks);

  VirtualClock clock;
  FakeTimer timer(clock);
  timer.SetInterval(interval);
  Times seen;
  connect(&timer, &WindowTimer::Tick, [&] { seen << static_cast<int>(clock.Now()); });
  for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList parts = step.split(QLatin1Char(':'));
    const QString op = parts[1];
    // Steps are only queued here and run later, inside Advance. That is why op is captured by
    // value: the loop's own copy is gone by then.
    clock.At(parts[0].toULongLong(), [&timer, op] {
      if (op == QLatin1String("on"))
        timer.SetEnabled(true);
      else if (op == QLatin1String("off"))
        timer.SetEnabled(false);
      else
        timer.SetInterval(op.mid(1).toInt());
    });
  }
  clock.Advance(static_cast<std::uint64_t>(until));
  QCOMPARE(seen, ticks);
  QCOMPARE(timer.TickCount(), ticks.size());
  QCOMPARE(clock.Now(), static_cast<std::uint64_t>(until));
}

void TestFakePlatform::everyListenerRunsOncePerTick() {
  VirtualClock clock;
  FakeTimer timer(clock);
  timer.SetInterval(50);
  timer.SetEnabled(true);
  // The first listener makes it a one-shot; the second still gets that tick.
  int first = 0, second = 0;
  connect(&timer, &WindowTimer::Tick, [&] {
    ++first;
    timer.SetEnabled(false);
  });
  connect(&timer, &WindowTimer::Tick, [&] { ++second; });
  // 500 leaves room for ten ticks, so a count of 1 shows that disabling from inside the handler
  // ended the timer.
  clock.Advance(500);
  QCOMPARE(first, 1);
  QCOMPARE(second, 1);
}

void TestFakePlatform::ticksRunInTimeOrderAcrossTimers() {
  VirtualClock clock;
  FakeTimer a(clock), b(clock), c(clock);
  QStringList seen;
  auto record = [&](const char* name) {
    // name is a parameter that ends when record returns, so it is copied into the listener; seen
    // and clock outlive it and are held by reference.
    return [&, name] { seen << QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(clock.Now()); };
  };
  connect(&a, &WindowTimer::Tick, record("a"));
  connect(&b, &WindowTimer::Tick, record("b"));
  connect(&c, &WindowTimer::Tick, record("c"));
  // c is enabled by a's first tick and counts from that tick's time.
  connect(&a, &WindowTimer::Tick, [&] {
    // Without this test, each tick of a would restart c's countdown of 40 after only 25, and c
    // would never tick.
    if (!c.Enabled()) c.SetEnabled(true);
  });
  a.SetInterval(25);
  b.SetInterval(50);
  c.SetInterval(40);
  // b is enabled before a on purpose: at 50 and 100 a must still come first, which shows that ties
  // go by creation and not by enabling.
  b.SetEnabled(true);
  a.SetEnabled(true);
  clock.Advance(100);
  // Equal times: the timer made first runs first.
  QCOMPARE(seen, (QStringList{"a@25", "a@50", "b@50", "c@65", "a@75", "a@100", "b@100"}));
}

void TestFakePlatform::actionsRunInTimeOrderBeforeTicks() {
  VirtualClock clock;
  FakeTimer timer(clock);
  timer.SetInterval(30);
  timer.SetEnabled(true);
  QStringList seen;
  connect(&timer, &WindowTimer::Tick, [&] { seen << QStringLiteral("tick@%1").arg(clock.Now()); });
  clock.At(30, [&] { seen << QStringLiteral("x@%1").arg(clock.Now()); });
  clock.At(10, [&] {
    seen << QStringLiteral("y@%1").arg(clock.Now());
    // Scheduled from inside an action: still runs in this Advance, in order.
    clock.At(20, [&] { seen << QStringLiteral("w@%1").arg(clock.Now()); });
  });
  clock.At(30, [&] { seen << QStringLiteral("z@%1").arg(clock.Now()); });
  clock.Advance(30);
  QCOMPARE(seen, (QStringList{"y@10", "w@20", "x@30", "z@30", "tick@30"}));

  // A time already past runs at the next Advance, at the present time.
  seen.clear();
  clock.At(5, [&] { seen << QStringLiteral("late@%1").arg(clock.Now()); });
  // Advancing by 0 leaves the clock at 30 but still runs what is due, and the tick already given
  // at 30 is not repeated.
  clock.Advance(0);
  QCOMPARE(seen, QStringList{"late@30"});
}

void TestFakePlatform::advanceUntilStopsWhenDone() {
  VirtualClock clock;
  FakeTimer timer(clock);
  timer.SetInterval(50);
  timer.SetEnabled(true);
  QVERIFY(clock.AdvanceUntil([&] { return timer.TickCount() == 3; }, 1000));
  QCOMPARE(clock.Now(), std::uint64_t{150});
  // The limit is a span from the present time, not an absolute time: 150 + 100 = 250. Only the
  // ticks at 200 and 250 fall in it, five in all, so the condition fails.
  QVERIFY(!clock.AdvanceUntil([&] { return timer.TickCount() == 10; }, 100));
  QCOMPARE(clock.Now(), std::uint64_t{250});
}

void TestFakePlatform::tickCounterWraps() {
  VirtualClock clock;
  FakeTickCounter ticks(clock);
  // 16 below the 32-bit wrap, so advancing by 0x20 ends at 0x10; the unsigned difference still
  // gives the true 0x20.
  ticks.SetStart(0xFFFFFFF0u);
  const std::uint32_t before = ticks.GetTickCount();
  QCOMPARE(before, 0xFFFFFFF0u);
  clock.Advance(0x20);
  const std::uint32_t after = ticks.GetTickCount();
  QCOMPARE(after, 0x10u);
  QCOMPARE(static_cast<std::uint32_t>(after - before), 0x20u);
}

QTEST_GUILESS_MAIN(TestFakePlatform)
#include "test_FakePlatform.moc"
