// The window's exchange with the module without a window: a plain fake of
// its fields, a real cComm and request cycle on the virtual clock, and a
// scripted module behind the fake serial library.

#include "app/exchange/WindowExchange.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/Global.h"
#include "serial/cComm.h"
#include "tests/fakes/ExchangeRig.h"

#include <QMap>
#include <QTest>

#include <memory>

namespace {

ByteArray Frame(const QString& text) { return FrameRequest(text).bytes; }

using Events = QStringList;

// The exchange with COM1 open at 9600; the module answers each request with
// `reply`, 20 ms after the write (when `onlyAt` is set, only at that rate).
struct Rig : ExchangeRig {
  ByteArray reply;
  int onlyAt = 0;

  explicit Rig(bool open = true, const QString& storedResetGuard = QString()) {
    serial.onWrite = [this](int port, const ByteArray&) {
      if (reply.empty() || (onlyAt != 0 && serial.BaudCode(port) != BaudToCode(onlyAt))) return;
      serial.ArriveIn(port, 20, reply);
    };
    if (!storedResetGuard.isNull()) fake.settings.values.insert(QStringLiteral("Config/ResetGuard"), storedResetGuard);
    MakeExchange();
    if (open) QVERIFY(Open());
  }
  // Presses a button and lets the reply come in and settle.
  void Press(const QString& button) {
    ex->Press(button);
    fake.clock.Advance(1000);
  }
  ByteArray LastWrite() const { return serial.writes.empty() ? ByteArray{} : serial.writes.back().bytes; }
  // The events from index `from` on.
  Events Since(qsizetype from) const { return events.mid(from); }
};

QString Sent(const QString& request) { return QStringLiteral("monitor:发送: \r\n") + GetHEXString(Frame(request)); }
QString Received(const QString& reply) { return QStringLiteral("monitor:接收: \r\n") + GetHEXString(Frame(reply)); }

}  // namespace

class TestWindowExchange : public QObject {
  Q_OBJECT
 private slots:
  void opensWithTheMonitorText();
  void readFillsItsField_data();
  void readFillsItsField();
  void switchesAreReadWhenTheReplyComes();
  void writeIsSentAndItsEchoOnlyLogged();
  void readAllWithThePortClosed();
  void refusalsSendNothing_data();
  void refusalsSendNothing();
  void listReplyIsLeftToTheWindowsRules();
  void exceptionReplyIsNamed();
  void resetEchoShowsSuccess_data();
  void resetEchoShowsSuccess();
  void colourBandOfTheTwoChannelReading();
  void unknownButtonDoesNothing();
  void detectionClearsAndChoosesThroughTheWindow();
  void requestsWaitForTheScanToEnd();
  void oneResultPerRequest_data();
  void oneResultPerRequest();
  void roundResultSaysWhatIsStale();
};

void TestWindowExchange::opensWithTheMonitorText() {
  Rig r;
  QCOMPARE(r.monitor.Text(), RequestCycle::InitialMonitorText());
  QCOMPARE(r.timer1.Interval(), RequestCycle::SettleMs);
  QVERIFY(!r.timer1.Enabled());
  QVERIFY(r.events.isEmpty());
}

void TestWindowExchange::readFillsItsField_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("flags");    // check boxes: H "0.01", F "浮点", R "浮点数"
  QTest::addColumn<QString>("request");  // without the CRC
  QTest::addColumn<QString>("reply");    // without the CRC
  QTest::addColumn<QString>("cleared");  // the field write before the request goes out, or empty
  QTest::addColumn<QString>("filled");   // the field writes the reply makes

  QTest::newRow("CH1 tenths") << "Command8"
                              << ""
                              << "01 03 00 28 00 01"
                              << "01 03 02 00 FA"
                              << "CH1= "
                              << "CH1=25";
  QTest::newRow("CH1 hundredths") << "Command8"
                                  << "H"
                                  << "01 03 02 A8 00 02"
                                  << "01 03 04 00 00 09 C4"
                                  << "CH1= "
                                  << "CH1=25";
  QTest::newRow("CH2 single") << "Command9"
                              << "F"
                              << "01 03 06 BA 00 02"
                              << "01 03 04 CD CC 4C C3"
                              << "CH2= " << QString::fromUtf8("CH2=错误");
  QTest::newRow("RES0 whole") << "Command70"
                              << ""
                              << "01 03 06 7C 00 02"
                              << "01 03 04 00 00 00 6E"
                              << "RES0="
                              << "RES0=110";
  QTest::newRow("RES1 single") << "Command69"
                               << "R"
                               << "01 03 06 A6 00 02"
                               << "01 03 04 00 00 C8 42"
                               << "RES1="
                               << "RES1=100";
  QTest::newRow("ID") << "Command58"
                      << ""
                      << "01 03 00 21 00 01"
                      << "01 03 02 FF FF"
                      << ""
                      << "random_ID=65535";
  // Reads do not ask for a channel: with none chosen they read the register below CH1's.
  QTest::newRow("line loss, no channel") << "Command2"
                                         << ""
                                         << "01 03 02 F7 00 01"
                                         << "01 03 02 D8 F0"
                                         << "just1= "
                                         << "just1=-100";
  QTest::newRow("parity") << "Command57"
                          << ""
                          << "01 03 00 23 00 01"
                          << "01 03 02 00 02"
                          << "usart_PS#-1"
                          << "usart_PS#2";
}

void TestWindowExchange::readFillsItsField() {
  QFETCH(QString, button);
  QFETCH(QString, flags);
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QFETCH(QString, cleared);
  QFETCH(QString, filled);

  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  r.ex->SetSwitches({flags.contains('H'), flags.contains('F'), flags.contains('R')});
  r.reply = Frame(reply);
  r.Press(button);

  QCOMPARE(GetHEXString(r.LastWrite()), GetHEXString(Frame(request)));
  Events expected;
  if (!cleared.isEmpty()) expected << cleared;
  expected << Sent(request) << filled.split(' ') << Received(reply);
  QCOMPARE(r.events, expected);
}

void TestWindowExchange::switchesAreReadWhenTheReplyComes() {
  // The request reads whole-number tenths; "0.01" is ticked before its
  // reply arrives, which is then read as hundredths.
  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  r.reply = Frame(QStringLiteral("01 03 04 00 00 09 C4"));
  r.ex->Press(QStringLiteral("Command8"));
  QCOMPARE(r.LastWrite(), Frame(QStringLiteral("01 03 00 28 00 01")));
  r.ex->SetSwitches({true, false, false});
  r.fake.clock.Advance(1000);
  QCOMPARE(r.window.texts.value(Field::CH1), QStringLiteral("25"));
}

void TestWindowExchange::writeIsSentAndItsEchoOnlyLogged() {
  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  r.window.indexes[Field::CHx] = 1;
  r.window.texts[Field::Array_Bx] = QStringLiteral("3950");
  const QString echo = QStringLiteral("01 06 05 F1 0F 6E");
  r.reply = Frame(echo);
  r.Press(QStringLiteral("Command26"));

  QCOMPARE(r.LastWrite(), Frame(echo));
  QCOMPARE(r.ex->PendingCmd(), 0);
  QCOMPARE(r.events, (Events{Sent(echo), Received(echo)}));
  QCOMPARE(r.window.texts.value(Field::Array_Bx), QStringLiteral("3950"));
}

void TestWindowExchange::readAllWithThePortClosed() {
  Rig r(/*open=*/false);
  r.window.texts[Field::CH1] = QStringLiteral("12.5");
  r.Press(QStringLiteral("Command12"));

  // Cleared all the same, before the box.
  QCOMPARE(r.events, (Events{"CH1= ", "CH2= ", QString::fromUtf8("box:串口未打开!")}));
  QCOMPARE(r.ex->PendingCmd(), 6);
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QVERIFY(r.fake.messages.shown[0].informationIcon);
  QVERIFY(r.serial.writes.empty());
  QCOMPARE(r.monitor.Text(), RequestCycle::InitialMonitorText());
}

void TestWindowExchange::refusalsSendNothing_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("channel");
  QTest::addColumn<int>("field");  // the text box typed into, or Field::None
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("message");  // the start of the message
  QTest::addColumn<bool>("icon");

  const int none = int(Field::None);
  QTest::newRow("B value not a number") << "Command26" << 0 << int(Field::Array_Bx) << "abc"
                                        << QString::fromUtf8("传感器B值设置: ") << true;
  QTest::newRow("error value out of range")
      << "Command18" << 1 << int(Field::ERRoutdata) << "5000" << QString::fromUtf8("错误输出值: ") << true;
  QTest::newRow("B value without a channel")
      << "Command26" << -1 << int(Field::Array_Bx) << "3950" << QString::fromUtf8("请先选择\n") << false;
  QTest::newRow("baud rate with nothing chosen")
      << "Command6" << 0 << none << "" << QString::fromUtf8("请先选择\n") << false;
  QTest::newRow("station no number") << "Command58" << 0 << int(Field::Slaveaddr) << "x" << QString::fromUtf8("地址: ")
                                     << true;
}

void TestWindowExchange::refusalsSendNothing() {
  QFETCH(QString, button);
  QFETCH(int, channel);
  QFETCH(int, field);
  QFETCH(QString, typed);
  QFETCH(QString, message);
  QFETCH(bool, icon);

  Rig r;
  r.reply = Frame(QStringLiteral("00 03 02 00 07"));
  r.Press(QStringLiteral("Command58"));  // leaves code 7 to be kept
  r.reply.clear();
  const std::size_t sent = r.serial.writes.size();
  const qsizetype eventsBefore = r.events.size();
  const QString monitor = r.monitor.Text();
  r.window.indexes[Field::CHx] = channel;
  if (field != int(Field::None)) r.window.texts[Field(field)] = typed;
  r.Press(button);

  QCOMPARE(r.serial.writes.size(), sent);
  QCOMPARE(r.monitor.Text(), monitor);
  QCOMPARE(r.ex->PendingCmd(), 7);
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QVERIFY2(r.fake.messages.shown[0].text.startsWith(message), qPrintable(r.fake.messages.shown[0].text));
  QCOMPARE(r.fake.messages.shown[0].informationIcon, icon);
  // Nothing cleared or filled: the box is all.
  QCOMPARE(r.Since(eventsBefore), Events{QStringLiteral("box:") + r.fake.messages.shown[0].text});
}

void TestWindowExchange::listReplyIsLeftToTheWindowsRules() {
  // The module reports 43000; the exchange selects it as it is, and the
  // window's own guard decides what the list shows.
  Rig r;
  r.reply = Frame(QStringLiteral("00 03 02 00 08"));
  r.Press(QStringLiteral("Command7"));
  QCOMPARE(r.events,
           (Events{Sent(QStringLiteral("00 03 00 1F 00 01")), QStringLiteral("bt#%1").arg(kUnsupportedRateIndex),
                   Received(QStringLiteral("00 03 02 00 08"))}));
}

void TestWindowExchange::exceptionReplyIsNamed() {
  Rig r;
  r.window.texts[Field::fhGPRSaddr] = QStringLiteral("7");
  r.reply = Frame(QStringLiteral("00 83 02"));
  r.Press(QStringLiteral("Command20"));
  QCOMPARE(r.window.texts.value(Field::fhGPRSaddr), QStringLiteral(" "));
  QCOMPARE(r.events,
           (Events{"fhGPRSaddr= ", Sent(QStringLiteral("00 03 00 1E 00 01")), Received(QStringLiteral("00 83 02")),
                   QString::fromUtf8("monitor:异常响应: 功能码 03, 异常码 02 (非法数据地址)")}));
}

void TestWindowExchange::resetEchoShowsSuccess_data() {
  QTest::addColumn<QString>("stored");  // the store's ResetGuard; null: none
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("echo");
  QTest::addColumn<bool>("success");

  QTest::newRow("default guard") << QString() << "00 06 01 09 5A A5"
                                 << "00 06 01 09 5A A5" << true;
  QTest::newRow("stored guard") << "12ab"
                                << "00 06 01 09 12 AB"
                                << "00 06 01 09 12 AB" << true;
  QTest::newRow("hand-edited guard falls back") << "0x12ab"
                                                << "00 06 01 09 5A A5"
                                                << "00 06 01 09 5A A5" << true;
  QTest::newRow("echo of another word") << QString() << "00 06 01 09 5A A5"
                                        << "00 06 01 09 00 00" << false;
}

void TestWindowExchange::resetEchoShowsSuccess() {
  QFETCH(QString, stored);
  QFETCH(QString, request);
  QFETCH(QString, echo);
  QFETCH(bool, success);

  Rig r(true, stored);
  r.reply = Frame(echo);
  r.Press(QStringLiteral("Command61"));
  QCOMPARE(r.LastWrite(), Frame(request));
  QCOMPARE(r.ex->PendingCmd(), 4);
  // The box is up before the reply is logged.
  Events expected{Sent(request)};
  if (success) expected << QString::fromUtf8("box:复位成功");
  expected << Received(echo);
  QCOMPARE(r.events, expected);
  if (success) QVERIFY(!r.fake.messages.shown[0].informationIcon);
}

void TestWindowExchange::colourBandOfTheTwoChannelReading() {
  Rig r;
  r.ex->SetSwitches({true, false, false});
  r.reply = Frame(QStringLiteral("00 03 08 00 00 09 CA 00 00 09 BF"));  // 25.06 and 24.95
  r.Press(QStringLiteral("Command12"));
  QCOMPARE(r.window.texts.value(Field::CH1), QStringLiteral("25.06"));
  QCOMPARE(r.window.texts.value(Field::CH2), QStringLiteral("24.95"));
  QCOMPARE(r.window.colours.value(Field::CH1), TextColour::Red);
  QCOMPARE(r.window.colours.value(Field::CH2), TextColour::ButtonText);
}

void TestWindowExchange::unknownButtonDoesNothing() {
  Rig r;
  for (const char* name : {"Command23", "Command28", "Command1", "cmdOpenPort", ""}) r.Press(QString::fromLatin1(name));
  QVERIFY(r.events.isEmpty());
  QVERIFY(r.serial.writes.empty());
  QCOMPARE(r.ex->PendingCmd(), 0);
}

void TestWindowExchange::detectionClearsAndChoosesThroughTheWindow() {
  // The module answers the detector's query at 9600 on COM1.
  Rig r(/*open=*/false);
  r.window.indexes[Field::bt] = 7;
  r.reply = Frame(QStringLiteral("00 03 0A 00 FA 00 FB 27 10 00 00 00 01"));
  r.onlyAt = 9600;
  r.ex->StartDetection();
  QCOMPARE(r.events.mid(0, 4), (Events{"CH1= ", "just1= ", "fhGPRSaddr= ", "bt#0"}));
  QVERIFY(!r.window.command1);
  QCOMPARE(r.ex->PendingCmd(), RequestCycle::Detecting);
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.ex->Detecting(); }, 120000));
  QCOMPARE(r.window.portIndex, 0);
  QCOMPARE(r.window.rateIndex, r.window.rates.indexOf(QStringLiteral("9600")));
  QVERIFY(r.window.command1);
  QVERIFY(r.monitor.Text().contains(QStringLiteral("COM-1, 波特率 = 9600, 通讯正常")));
}

void TestWindowExchange::requestsWaitForTheScanToEnd() {
  // A read clicked in the middle of a scan took the line and Timer1 back
  // from the detector, whose scan then never ended.
  Rig r(/*open=*/false);
  r.reply = Frame(QStringLiteral("00 03 0A 00 FA 00 FB 27 10 00 00 00 01"));
  r.onlyAt = 9600;
  r.ex->StartDetection();
  r.fake.clock.Advance(500);
  const std::size_t written = r.serial.writes.size();
  const qsizetype eventsBefore = r.events.size();
  r.ex->Press(QStringLiteral("Command58"));
  r.ex->Press(QStringLiteral("Command26"));  // would be refused: no channel
  QCOMPARE(r.serial.writes.size(), written);
  QCOMPARE(r.ex->PendingCmd(), RequestCycle::Detecting);
  QVERIFY(r.fake.messages.shown.empty());
  QVERIFY(r.fake.clock.AdvanceUntil([&] { return !r.ex->Detecting(); }, 120000));
  QVERIFY(r.window.command1);
  QCOMPARE(r.window.rateIndex, r.window.rates.indexOf(QStringLiteral("9600")));
  QVERIFY(!r.Since(eventsBefore).join('\n').contains(QStringLiteral("00 03 00 21")));

  // After the scan the same click sends as usual, at the rate found.
  r.reply = Frame(QStringLiteral("00 03 02 00 07"));
  r.onlyAt = 0;
  QCOMPARE(r.comm.OpenComm(1, 9600, 0, 0), 0);
  r.Press(QStringLiteral("Command58"));
  QCOMPARE(r.LastWrite(), Frame(QStringLiteral("00 03 00 21 00 01")));
  QCOMPARE(r.window.texts.value(Field::random_ID), QStringLiteral("7"));
}

void TestWindowExchange::oneResultPerRequest_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("reply");  // without the CRC; empty: none
  QTest::addColumn<int>("outcome");
  QTest::addColumn<int>("exceptionCode");
  QTest::addColumn<QString>("readings");  // "CH1=25.1", "!" after the error value
  QTest::addColumn<int>("verdictAt");     // ms after the click
  // The reply comes at 20 ms and is read at the 50 ms poll; the poll at 200 ms
  // sees 100 ms of silence, and the settle ends 300 ms later.
  QTest::newRow("answered") << "Command12"
                            << "01 03 04 00 FB F8 00" << int(Outcome::Answered) << 0 << "CH1=25.1 CH2=-204.8!" << 500;
  QTest::newRow("exception") << "Command12"
                             << "01 83 02" << int(Outcome::Exception) << 2 << "" << 500;
  QTest::newRow("too short") << "Command12"
                             << "01 03 02 00 FB" << int(Outcome::Garbled) << 0 << "" << 500;
  // 1000 ms and the 9 bytes' line time of the reply asked for.
  QTest::newRow("no answer") << "Command12"
                             << "" << int(Outcome::Silent) << 0 << "" << 1010;
}

// What the exchange tells everyone of a request: what was asked, how it
// ended, the readings with their values, and when.
void TestWindowExchange::oneResultPerRequest() {
  QFETCH(QString, button);
  QFETCH(QString, reply);
  QFETCH(int, outcome);
  QFETCH(int, exceptionCode);
  QFETCH(QString, readings);
  QFETCH(int, verdictAt);
  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  if (!reply.isEmpty()) r.reply = Frame(reply);
  std::vector<ExchangeResult> results;
  QObject::connect(r.ex.get(), &WindowExchange::Result, [&](const ExchangeResult& x) {
    // The fields are filled before anyone hears of it.
    if (const Reading* u = x.ValueOf(device::Quantity::Temperature, 0))
      QCOMPARE(r.window.texts.value(Field::CH1), u->text);
    results.push_back(x);
  });
  const std::uint32_t sent = r.fake.ticks.GetTickCount();
  r.Press(button);
  r.fake.clock.Advance(2000);

  QCOMPARE(results.size(), std::size_t(1));
  const ExchangeResult& x = results.front();
  QCOMPARE(x.button, button);
  QCOMPARE(x.code, FindCommand(button)->code);
  QCOMPARE(x.station, 1);
  QCOMPARE(int(x.outcome), outcome);
  QCOMPARE(int(x.exceptionCode), exceptionCode);
  QCOMPARE(x.reply, reply.isEmpty() ? ByteArray{} : Frame(reply));
  QStringList got;
  for (const Reading& u : x.readings)
    if (u.kind == Reading::Kind::Value && u.value)
      got << FieldName(WindowExchange::FieldOf(u.quantity, u.channel)) + '=' + QString::number(*u.value, 'g', 15) +
                 (u.errorValue ? "!" : "");
  QCOMPARE(got.join(' '), readings);
  QCOMPARE(x.sentMs, sent);
  QCOMPARE(x.answeredMs - x.sentMs, std::uint32_t(verdictAt));
}

// A round that reads nothing says in its result which readings are old
// ones, by quantity; the window marks them from the result, and a reading
// the round did get, or a field a click blanked, is not marked.
void TestWindowExchange::roundResultSaysWhatIsStale() {
  Rig r;
  r.window.texts[Field::Slaveaddr] = QStringLiteral("1");
  std::vector<ExchangeResult> results;
  QObject::connect(r.ex.get(), &WindowExchange::Result, [&](const ExchangeResult& x) {
    // Marked before anyone hears of it.
    for (const StaleMark& m : x.stale) QVERIFY(r.window.stale.contains(WindowExchange::FieldOf(m.quantity, m.channel)));
    results.push_back(x);
  });
  r.reply = Frame(QStringLiteral("01 03 08 00 00 C8 41 00 00 CC 41"));  // 25 and 25.5 as singles
  r.ex->PressRound(QStringLiteral("Command12"));
  r.fake.clock.Advance(1000);
  QCOMPARE(r.window.texts.value(Field::CH2), QStringLiteral("25.5"));
  QVERIFY(results.back().stale.empty());

  r.reply.clear();
  r.ex->Press(QStringLiteral("Command8"));  // 读CH1 blanks CH1, unanswered
  r.fake.clock.Advance(2000);
  r.ex->PressRound(QStringLiteral("Command12"));
  r.fake.clock.Advance(2000);
  QCOMPARE(results.size(), std::size_t(3));
  QVERIFY(results[1].stale.empty());  // a click's result marks nothing
  const ExchangeResult& x = results.back();
  QCOMPARE(x.outcome, Outcome::Silent);
  QCOMPARE(x.stale.size(), std::size_t(1));
  QCOMPARE(x.stale[0].quantity, device::Quantity::Temperature);
  QCOMPARE(x.stale[0].channel, 1);
  QCOMPARE(x.stale[0].note, QStringLiteral("无应答, 上次读取 00:00:00"));
  QVERIFY(!r.window.stale.contains(Field::CH1));
  QCOMPARE(r.window.stale.value(Field::CH2), x.stale[0].note);
}

QTEST_GUILESS_MAIN(TestWindowExchange)
#include "test_WindowExchange.moc"
