// QTimer fires continuously at interval 0; the window timer must not.
// A short real event loop, bounded.

#include "platform/QtPlatform.h"

#include <QtTest>

class TestQtPlatform : public QObject {
  Q_OBJECT

 private slots:
  void windowTimer_data();
  void windowTimer();
};

void TestQtPlatform::windowTimer_data() {
  QTest::addColumn<int>("interval");
  QTest::addColumn<bool>("disableAfterFirst");
  QTest::addColumn<bool>("ticks");

  QTest::newRow("interval 0 gives no ticks") << 0 << false << false;
  QTest::newRow("interval 10 ticks") << 10 << false << true;
  QTest::newRow("disabling stops") << 10 << true << true;
}

void TestQtPlatform::windowTimer() {
  QFETCH(int, interval);
  QFETCH(bool, disableAfterFirst);
  QFETCH(bool, ticks);

  QtTimerFactory factory;
  std::unique_ptr<WindowTimer> timer = factory.CreateTimer();
  int count = 0;
  connect(timer.get(), &WindowTimer::Tick, [&] {
    ++count;
    if (disableAfterFirst) timer->SetEnabled(false);
  });
  timer->SetInterval(interval);
  timer->SetEnabled(true);
  QCOMPARE(timer->Enabled(), true);
  if (ticks) QTRY_VERIFY_WITH_TIMEOUT(count >= 1, 2000);
  // A further stretch of the event loop: at interval 0 and after disabling,
  // nothing more may come.
  const int before = count;
  if (ticks && !disableAfterFirst) {
    // A busy machine may hold the loop back past any fixed stretch: wait for the tick.
    QTRY_VERIFY_WITH_TIMEOUT(count > before, 5000);
    return;
  }
  // A second timer shows the loop has run timers for several of the first
  // one's intervals, each a tick it would have had.
  std::unique_ptr<WindowTimer> witness = factory.CreateTimer();
  int witnessed = 0;
  QObject::connect(witness.get(), &WindowTimer::Tick, [&] { ++witnessed; });
  witness->SetInterval(10);
  witness->SetEnabled(true);
  QTRY_VERIFY_WITH_TIMEOUT(witnessed >= 5, 5000);
  if (!ticks) QCOMPARE(count, 0);
  if (disableAfterFirst) QCOMPARE(count, before);
}

QTEST_MAIN(TestQtPlatform)
#include "test_QtPlatform.moc"
