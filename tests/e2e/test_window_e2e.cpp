// The window against the simulated module over a pty, in real time: opening
// the port, the readings in every form, settings written and read back, the
// restart and the reset of the communication parameters, a wrong rate, and
// the module's line going away and coming back.

#include "tests/e2e/WindowRig.h"

#include "device/Numbers.h"
#include "sim/Registers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QtTest>

#include <optional>

using e2e::ManualClock;
using e2e::WindowRig;

namespace {

// CH1 (a PT100) at a temperature whose tenths, hundredths and single forms
// all read differently, so that a reading in the wrong form shows.
sim::SimOptions Options() {
  sim::SimOptions o;
  o.module.channels[0].temperature = 23.4567;
  return o;
}

// TemperatureText pairs each form with one of the module's accessors and its scale, and
// temperatureForms_data pairs it with the box that asks for it. A new form needs both.
enum class TempForm { Tenths, Hundredths, Single };

// The text the window shows for CH1's temperature, from the module's raw value.
QString TemperatureText(sim::SimServer& module, TempForm form) {
  // The text is built inside WithModule, which lends the lambda a const reference to the module.
  // The lambda returns a finished QString, so no reference to the module leaves the call.
  return module.WithModule([form](const sim::SimulatedModule& m) {
    switch (form) {
      case TempForm::Tenths:
        // The raw value counts tenths of a degree, so 423 becomes 42.3. Dividing by 10.0f keeps
        // the fraction that an integer division would drop.
        return SingleText(static_cast<float>(m.ExpectedTenths(0)) / 10.0f);
      case TempForm::Hundredths:
        return SingleText(static_cast<float>(m.ExpectedHundredths(0)) / 100.0f);
      case TempForm::Single:
        // Leaves the switch for the return below it, which gives the function a result on each
        // path without a default case. A compiler that checks enum switches can then still point
        // out a form without a case.
        break;
    }
    return SingleText(m.ExpectedSingle(0));
  });
}

// A register value as SimServer::Register gives it.
std::optional<std::uint16_t> Reg(std::uint16_t value) { return value; }

// Every text box and list of the window as it stands.
QMap<QString, QString> Fields(frmMain& w) {
  // Keyed by object name and sorted by it, so two snapshots compare equal whatever order
  // findChildren returns. Two widgets with the same name would share one entry, the later one
  // winning.
  QMap<QString, QString> out;
  for (const QLineEdit* e : w.findChildren<QLineEdit*>()) out.insert(e->objectName(), e->text());
  // Lists are recorded by index and not by text, so a list with nothing selected appears as "-1".
  for (const QComboBox* c : w.findChildren<QComboBox*>())
    out.insert(c->objectName(), QString::number(c->currentIndex()));
  return out;
}

}  // namespace

// Makes TempForm known to Qt's meta-type system, so that addColumn and QFETCH can carry it through
// the test table. The macro has to stand at global scope, after the enum's definition.
Q_DECLARE_METATYPE(TempForm)

#define START_AT(rig, rate)                                    \
  do {                                                         \
    QVERIFY2((rig).Start(), qPrintable((rig).Error()));        \
    QVERIFY2((rig).Open(QStringLiteral(rate)), "打开 failed"); \
  } while (false)

class TestWindowE2E : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs these slots in the order of their declaration. One ending in _data fills the
  // table for its namesake, whose body then runs once per row. Each test builds its own WindowRig,
  // so no setting written to a module carries over to the next case.
  void opensAt9600();
  void temperatureForms_data();
  void temperatureForms();
  void resistanceForms_data();
  void resistanceForms();
  void stationAddress();
  void bValue_data();
  void bValue();
  void kValue_data();
  void kValue();
  void restartBringsInTheNewRate();
  void resetCommParameters_data();
  void resetCommParameters();
  void wrongRateGetsNoAnswer();
  void unpluggedLineClosesThePort();
};

void TestWindowE2E::opensAt9600() {
  WindowRig rig(Options());
  START_AT(rig, "9600");
  frmMain& w = rig.Window();
  QVERIFY(!w.ComboPort()->isEnabled());
  QVERIFY(!w.cmdOpenPort()->isEnabled());
  QVERIFY(w.cmdClosePort()->isEnabled());
  // What is stored is the text "5", not the rate itself.
  QCOMPARE(rig.Settings().values.value(QStringLiteral("Config/Baudrate")), QStringLiteral("5"));

  // The module answers only a line at its own 9600 8N1.
  QVERIFY(rig.Request(QStringLiteral("Command58")));
  QCOMPARE(rig.Text(QStringLiteral("random_ID")), WholeText(Options().module.hardwareId));
  // Station 1, function 03, two data bytes, then 4B 1D, which is 19229. The CRC behind them is
  // left out of the comparison.
  QVERIFY2(rig.LastReply().startsWith(QStringLiteral("01 03 02 4B 1D ")), qPrintable(rig.LastReply()));
  // This request is addressed to station 0, yet the reply above carries the module's own address
  // 1. It reads one register, 0x0021.
  QVERIFY(rig.Monitor().contains(QStringLiteral("00 03 00 21 00 01 ")));
  QCOMPARE(rig.Module().Stats().lineMismatches, 0u);
  QVERIFY(rig.Shown().isEmpty());
}

void TestWindowE2E::temperatureForms_data() {
  QTest::addColumn<QString>("box");  // ticked before the read; empty: none
  QTest::addColumn<TempForm>("form");

  QTest::newRow("tenths") << QString() << TempForm::Tenths;
  QTest::newRow("hundredths (0.01)") << QStringLiteral("temp_High") << TempForm::Hundredths;
  QTest::newRow("single (浮点)") << QStringLiteral("temp_float") << TempForm::Single;
}

void TestWindowE2E::temperatureForms() {
  QFETCH(QString, box);
  QFETCH(TempForm, form);
  WindowRig rig(Options());
  START_AT(rig, "9600");
  const QString expected = TemperatureText(rig.Module(), form);
  // Guards the case itself: if two forms gave the same text, a reading in the wrong form would
  // pass the comparison at the end.
  for (TempForm other : {TempForm::Tenths, TempForm::Hundredths, TempForm::Single})
    if (other != form) QVERIFY(TemperatureText(rig.Module(), other) != expected);

  if (!box.isEmpty()) rig.Tick(box, true);
  QVERIFY(rig.Request(QStringLiteral("Command8")));
  QCOMPARE(rig.Text(QStringLiteral("CH1")), expected);
}

void TestWindowE2E::resistanceForms_data() {
  QTest::addColumn<bool>("single");
  QTest::newRow("whole ohms") << false;
  QTest::newRow("single (浮点数)") << true;
}

void TestWindowE2E::resistanceForms() {
  QFETCH(bool, single);
  WindowRig rig(Options());
  START_AT(rig, "9600");
  const QString expected = rig.Module().WithModule([single](const sim::SimulatedModule& m) {
    return single ? SingleText(static_cast<float>(m.Resistance(0))) : WholeText(m.ResistanceWhole(0));
  });
  // An empty or zero expectation could match a box that the read never filled.
  QVERIFY(!expected.isEmpty() && expected != QStringLiteral("0"));

  // Set for both rows, so the whole-ohm row does not depend on how the box starts.
  rig.Tick(QStringLiteral("float_R"), single);
  QVERIFY(rig.Request(QStringLiteral("Command70")));
  QCOMPARE(rig.Text(QStringLiteral("RES0")), expected);
}

void TestWindowE2E::stationAddress() {
  WindowRig rig(Options());
  START_AT(rig, "9600");
  rig.SetText(QStringLiteral("fhGPRSaddr"), QStringLiteral("7"));
  QVERIFY(rig.Request(QStringLiteral("Command21")));
  // The write changes the stored register at once, while the address the module answers to stays 1
  // until the restart. Register and ActiveComm show these two states separately.
  QCOMPARE(rig.Module().Register(sim::reg::kStationAddress), Reg(7));
  QCOMPARE(rig.Module().ActiveComm().address, std::uint16_t{1});

  QVERIFY(rig.Request(QStringLiteral("Command20")));
  QCOMPARE(rig.Text(QStringLiteral("fhGPRSaddr")), QStringLiteral("7"));

  // The new address answers only after the restart; station 1 then goes unanswered.
  QVERIFY(rig.Request(QStringLiteral("Command38")));
  QTRY_COMPARE_WITH_TIMEOUT(rig.Module().ActiveComm().address, std::uint16_t{7}, 1000);
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  // Taken just before the read, so that the difference counts this request alone. A rise of
  // exactly one shows that the request did arrive and was ignored for its address, and that it was
  // not sent again.
  const unsigned notAnswered = rig.Module().Stats().notAnswered;
  QVERIFY(rig.Unanswered(QStringLiteral("Command20")));
  QCOMPARE(rig.Module().Stats().notAnswered, notAnswered + 1);
  // A read without an answer leaves a single space in its box, so the 7 compared further down has
  // to come from a new reply.
  QCOMPARE(rig.Text(QStringLiteral("fhGPRSaddr")), QStringLiteral(" "));

  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("7"));
  QVERIFY(rig.Request(QStringLiteral("Command20")));
  QCOMPARE(rig.Text(QStringLiteral("fhGPRSaddr")), QStringLiteral("7"));
  QVERIFY2(rig.LastReply().startsWith(QStringLiteral("07 03 02 00 07 ")), qPrintable(rig.LastReply()));
}

void TestWindowE2E::bValue_data() {
  QTest::addColumn<int>("ch");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("stored");

  QTest::newRow("CH1 3435") << 0 << QStringLiteral("3435") << 3435;
  // 32767 is the largest value a signed 16-bit number holds.
  QTest::newRow("CH2 32767") << 1 << QStringLiteral("32767") << 32767;
}

void TestWindowE2E::bValue() {
  QFETCH(int, ch);
  QFETCH(QString, text);
  QFETCH(int, stored);
  WindowRig rig(Options());
  START_AT(rig, "9600");
  // Asks the module itself and not the window. Each call reads the present value, so the same
  // lambda serves before and after the write.
  const auto b = [&rig](int c) {
    return rig.Module().WithModule([c](const sim::SimulatedModule& m) { return int(m.Channel(c).ntcB); });
  };
  // With channels numbered 0 and 1, 1 - ch is the other one. Its value must survive the write,
  // which would show a write that landed on the wrong channel.
  const int otherBefore = b(1 - ch);

  rig.Choose(QStringLiteral("CHx"), ch);
  rig.SetText(QStringLiteral("Array_Bx"), text);
  QVERIFY(rig.Request(QStringLiteral("Command26")));
  QCOMPARE(b(ch), stored);
  QCOMPARE(b(1 - ch), otherBefore);

  // Overwrites the box first, so that the text compared below can come only from the read.
  rig.SetText(QStringLiteral("Array_Bx"), QStringLiteral("0"));
  QVERIFY(rig.Request(QStringLiteral("Command27")));
  QCOMPARE(rig.Text(QStringLiteral("Array_Bx")), text);
}

void TestWindowE2E::kValue_data() {
  QTest::addColumn<int>("ch");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<qint64>("stored");  // the module's K value afterwards

  QTest::newRow("CH1 4700") << 0 << QStringLiteral("4700") << true << qint64{4700};
  // 2147483647 is the largest signed 32-bit value, too wide for a single 16-bit register.
  QTest::newRow("CH2 2147483647") << 1 << QStringLiteral("2147483647") << true << qint64{2147483647};
  // The module holds only positive K values: exception 03, the old value stays.
  QTest::newRow("CH1 -1 refused") << 0 << QStringLiteral("-1") << false << qint64{10000};
}

void TestWindowE2E::kValue() {
  QFETCH(int, ch);
  QFETCH(QString, text);
  QFETCH(bool, accepted);
  QFETCH(qint64, stored);
  WindowRig rig(Options());
  START_AT(rig, "9600");

  rig.Choose(QStringLiteral("CHx"), ch);
  rig.SetText(QStringLiteral("Array_Rp"), text);
  // Holds for the refused row too: an exception response is still a reply, so acceptance is judged
  // from the monitor and the module's stored value.
  QVERIFY(rig.Request(QStringLiteral("Command35")));
  const QString refusal = QStringLiteral("异常响应: 功能码 10, 异常码 03 (非法数据值)");
  // Compared in both directions: the refusal must appear for -1 and must be absent for the
  // accepted values.
  QCOMPARE(rig.Monitor().contains(refusal), !accepted);
  QCOMPARE(rig.Module().WithModule([ch](const sim::SimulatedModule& m) { return qint64{m.Channel(ch).kValue}; }),
           stored);

  rig.SetText(QStringLiteral("Array_Rp"), QStringLiteral("0"));
  QVERIFY(rig.Request(QStringLiteral("Command34")));
  // In the refused row this expects 10000, the value the module kept, and not the -1 that was
  // typed.
  QCOMPARE(rig.Text(QStringLiteral("Array_Rp")), QString::number(stored));
}

void TestWindowE2E::restartBringsInTheNewRate() {
  WindowRig rig(Options());
  START_AT(rig, "9600");
  rig.Choose(QStringLiteral("bt"), 11);  // 115200
  QVERIFY(rig.Request(QStringLiteral("Command6")));
  QCOMPARE(rig.Module().Register(sim::reg::kBaudCode), Reg(11));
  // The new code is stored, but the line still runs at 9600, which is why the restart can be
  // requested without reopening the port.
  QCOMPARE(rig.Module().ActiveComm().Baud(), 9600u);

  // The restart's echo still comes at the old rate.
  QCOMPARE(rig.Window().Button(QStringLiteral("Command38"))->text(), QStringLiteral("重启模块"));
  QVERIFY(rig.Request(QStringLiteral("Command38")));
  QTRY_COMPARE_WITH_TIMEOUT(rig.Module().ActiveComm().Baud(), 115200u, 1000);

  // Window and module now differ in rate, so the read counts as a line mismatch. In stationAddress
  // the rate was right and the address wrong, and notAnswered rose instead.
  const unsigned mismatches = rig.Module().Stats().lineMismatches;
  QVERIFY(rig.Unanswered(QStringLiteral("Command8")));
  QCOMPARE(rig.Module().Stats().lineMismatches, mismatches + 1);
  QCOMPARE(rig.Text(QStringLiteral("CH1")), QStringLiteral(" "));

  rig.Close();
  QVERIFY(rig.Open(QStringLiteral("115200")));
  QVERIFY(rig.Request(QStringLiteral("Command8")));
  QCOMPARE(rig.Text(QStringLiteral("CH1")), TemperatureText(rig.Module(), TempForm::Tenths));
  // Moves the list off 115200, so that the read has to bring it back.
  rig.Choose(QStringLiteral("bt"), 0);
  QVERIFY(rig.Request(QStringLiteral("Command7")));
  QCOMPARE(rig.Window().List(QStringLiteral("bt"))->currentText(), QStringLiteral("115200"));
}

void TestWindowE2E::resetCommParameters_data() {
  QTest::addColumn<qint64>("restartAt");  // module clock at a restart before the reset; -1: none
  QTest::addColumn<qint64>("resetAt");    // module clock at the reset; power-up is at 0
  QTest::addColumn<bool>("accepted");

  // The first two rows sit 1 ms to either side of the 2000 ms limit. In the third, 3500 is too
  // late counted from power-up but only 1499 ms after the restart at 2001, so its success shows
  // that a restart opens the window anew.
  QTest::newRow("within 2 s of power-up") << qint64{-1} << qint64{1999} << true;
  QTest::newRow("after 2 s") << qint64{-1} << qint64{2001} << false;
  QTest::newRow("within 2 s of a restart") << qint64{2001} << qint64{3500} << true;
}

void TestWindowE2E::resetCommParameters() {
  QFETCH(qint64, restartAt);
  QFETCH(qint64, resetAt);
  QFETCH(bool, accepted);
  // The module's clock stands still unless the test moves it, so that the
  // 2 s window does not depend on how fast this machine is.
  ManualClock clock;
  // The clock is declared before the rig and so outlives it, which matters because the module goes
  // on reading it.
  WindowRig rig(Options(), clock.Clock());
  START_AT(rig, "9600");
  // A setting for the reset to undo.
  rig.SetText(QStringLiteral("fhGPRSaddr"), QStringLiteral("7"));
  QVERIFY(rig.Request(QStringLiteral("Command21")));
  QCOMPARE(rig.Module().Register(sim::reg::kStationAddress), Reg(7));
  if (restartAt >= 0) {
    // The clock moves before the restart is requested, so that the module restarts at this time
    // and not at 0.
    clock.Set(restartAt);
    QVERIFY(rig.Request(QStringLiteral("Command38")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Module().ActiveComm().address, std::uint16_t{7}, 1000);
  }

  clock.Set(resetAt);
  QVERIFY(rig.Request(QStringLiteral("Command61")));
  QCOMPARE(rig.Window().Exchange()->PendingCmd(), 4);
  // Function code 06 writes a single register, unlike the 10 in kValue, which writes several.
  const QString refusal = QStringLiteral("异常响应: 功能码 06, 异常码 03 (非法数据值)");
  if (accepted) {
    QCOMPARE(rig.Shown(), QStringList{QStringLiteral("复位成功")});
    QCOMPARE(rig.Messages().shown.front().title, QString());  // the application's
    QVERIFY(!rig.Messages().shown.front().informationIcon);
    QVERIFY(!rig.Monitor().contains(refusal));
    // Polled because the reset may take effect after its reply has reached the window. The active
    // parameters are compared once the register shows the factory address.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Module().Register(sim::reg::kStationAddress), Reg(1), 1000);
    QCOMPARE(rig.Module().ActiveComm(), sim::kFactoryComm);
  } else {
    QCOMPARE(rig.Shown(), QStringList());
    QVERIFY2(rig.Monitor().contains(refusal), qPrintable(rig.Monitor()));
    // A refused reset leaves the address written earlier in place.
    QCOMPARE(rig.Module().Register(sim::reg::kStationAddress), Reg(7));
  }
}

void TestWindowE2E::wrongRateGetsNoAnswer() {
  WindowRig rig(Options());  // the module at 9600
  START_AT(rig, "19200");
  // Taken after the port is open, so that the changes made by opening do not count. The comparison
  // below then shows that the unanswered read touched no other box or list.
  QMap<QString, QString> before = Fields(rig.Window());
  before.insert(QStringLiteral("CH1"), QStringLiteral(" "));  // the read's own blank
  const unsigned mismatches = rig.Module().Stats().lineMismatches;

  QVERIFY(rig.Unanswered(QStringLiteral("Command8")));
  QCOMPARE(rig.Module().Stats().lineMismatches, mismatches + 1);
  QCOMPARE(Fields(rig.Window()), before);
  QCOMPARE(rig.Window().Exchange()->PendingCmd(), 2);
  QVERIFY(rig.Shown().isEmpty());
}

void TestWindowE2E::unpluggedLineClosesThePort() {
  WindowRig rig(Options());
  START_AT(rig, "9600");
  QVERIFY(rig.Request(QStringLiteral("Command58")));
  frmMain& w = rig.Window();

  rig.UnplugModule();
  const QString lost = QStringLiteral("串口已断开: COM1");
  // The loss is noticed by the window without a click, so the test waits up to 5 s for the notice.
  // The states checked below are the reverse of those in opensAt9600.
  QTRY_COMPARE_WITH_TIMEOUT(rig.Count(lost), 1, 5000);
  QVERIFY(!w.oComm()->PortOpen());
  QVERIFY(w.ComboPort()->isEnabled());
  QVERIFY(w.cmdOpenPort()->isEnabled());
  QVERIFY(!w.cmdClosePort()->isEnabled());
  QVERIFY(rig.Shown().isEmpty());

  QVERIFY(rig.ReplugModule());
  QVERIFY2(rig.Open(QStringLiteral("9600")), "打开 failed after the module came back");
  QVERIFY(rig.Request(QStringLiteral("Command58")));
  QCOMPARE(rig.Text(QStringLiteral("random_ID")), WholeText(Options().module.hardwareId));
  // Still one: opening the port again and reading through it did not repeat the notice.
  QCOMPARE(rig.Count(lost), 1);
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindowE2E)
#include "test_window_e2e.moc"
