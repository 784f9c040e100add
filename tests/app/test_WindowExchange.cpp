// The window's request buttons through the catalogue, the request cycle and
// the decoding, on the fake platform and a scripted module.

#include "app/WindowExchange.h"
#include "app/frmMain.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

ByteArray Frame(const char* text) { return FrameRequest(QString::fromLatin1(text)).bytes; }

// A window loaded with COM1 openable; the module answers each request with
// the reply the test sets, 20 ms after the write.
struct Rig {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  ByteArray reply;

  Rig() {
    serial.AddPort(1);
    serial.onWrite = [this](int port, const ByteArray&) {
      if (!reply.empty()) serial.ArriveIn(port, 20, reply);
    };
    w = std::make_unique<frmMain>(fake.Services(), serial);
    w->Load();
  }
  void Open() {
    w->Combt()->setCurrentIndex(w->Combt()->findText(QStringLiteral("9600")));
    w->cmdOpenPort()->click();
    QVERIFY(w->oComm()->PortOpen());
  }
  void Press(const char* button) { w->Button(QString::fromLatin1(button))->click(); }
  QString Text(const char* box) const { return w->TextBox(QString::fromLatin1(box))->text(); }
  QString Monitor() const { return w->Exchange()->Cycle().Monitor().Text(); }
  ByteArray LastWrite() const { return serial.writes.empty() ? ByteArray{} : serial.writes.back().bytes; }
};

}  // namespace

class TestWindowExchange : public QObject {
  Q_OBJECT
 private slots:
  void readFillsItsField_data();
  void readFillsItsField();
  void writeIsSentAndItsEchoOnlyLogged();
  void readAllWithThePortClosed();
  void refusalsSendNothing_data();
  void refusalsSendNothing();
  void baudRateReplyPassesTheGuard();
  void exceptionReplyIsNamed();
  void resetEchoShowsSuccess();
  void colourBandOfTheTwoChannelReading();
};

void TestWindowExchange::readFillsItsField_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("checkBox");  // ticked before the click, or empty
  QTest::addColumn<QString>("request");   // without the CRC
  QTest::addColumn<QString>("reply");     // without the CRC
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("shown");

  QTest::newRow("CH1 tenths") << "Command8"
                              << ""
                              << "01 03 00 28 00 01"
                              << "01 03 02 00 FA"
                              << "CH1"
                              << "25";
  QTest::newRow("CH1 hundredths") << "Command8"
                                  << "temp_High"
                                  << "01 03 02 A8 00 02"
                                  << "01 03 04 00 00 09 C4"
                                  << "CH1"
                                  << "25";
  QTest::newRow("CH2 single") << "Command9"
                              << "temp_float"
                              << "01 03 06 BA 00 02"
                              << "01 03 04 CD CC 4C C3"
                              << "CH2" << QString::fromUtf8("错误");
  QTest::newRow("RES0 whole") << "Command70"
                              << ""
                              << "01 03 06 7C 00 02"
                              << "01 03 04 00 00 00 6E"
                              << "RES0"
                              << "110";
  QTest::newRow("RES1 single") << "Command69"
                               << "float_R"
                               << "01 03 06 A6 00 02"
                               << "01 03 04 00 00 C8 42"
                               << "RES1"
                               << "100";
  QTest::newRow("ID") << "Command58"
                      << ""
                      << "01 03 00 21 00 01"
                      << "01 03 02 FF FF"
                      << "random_ID"
                      << "65535";
  // Reads do not ask for a channel: with none chosen they read the register below CH1's.
  QTest::newRow("line loss, no channel") << "Command2"
                                         << ""
                                         << "01 03 02 F7 00 01"
                                         << "01 03 02 D8 F0"
                                         << "just1"
                                         << "-100";
}

void TestWindowExchange::readFillsItsField() {
  QFETCH(QString, button);
  QFETCH(QString, checkBox);
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QFETCH(QString, field);
  QFETCH(QString, shown);

  Rig r;
  r.Open();
  r.w->Slaveaddr()->setText(QStringLiteral("1"));
  if (!checkBox.isEmpty()) r.w->CheckBox(checkBox)->setChecked(true);
  r.reply = FrameRequest(reply).bytes;
  r.Press(qPrintable(button));

  QCOMPARE(GetHEXString(r.LastWrite()), GetHEXString(FrameRequest(request).bytes));
  r.fake.clock.Advance(1000);
  QCOMPARE(r.w->TextBox(field)->text(), shown);
  QVERIFY(r.Monitor().endsWith(QStringLiteral("接收: \r\n") + GetHEXString(r.reply) + QStringLiteral("\r\n")));
}

void TestWindowExchange::writeIsSentAndItsEchoOnlyLogged() {
  Rig r;
  r.Open();
  r.w->Slaveaddr()->setText(QStringLiteral("1"));
  r.w->CHx()->setCurrentIndex(1);
  r.w->TextBox(QStringLiteral("Array_Bx"))->setText(QStringLiteral("3950"));
  r.reply = Frame("01 06 05 F1 0F 6E");
  r.Press("Command26");

  QCOMPARE(r.LastWrite(), Frame("01 06 05 F1 0F 6E"));
  QCOMPARE(r.w->Exchange()->PendingCmd(), 0);
  r.fake.clock.Advance(1000);
  QCOMPARE(r.Text("Array_Bx"), QStringLiteral("3950"));
  const QString dump = GetHEXString(Frame("01 06 05 F1 0F 6E"));
  QVERIFY(r.Monitor().endsWith(QStringLiteral("发送: \r\n%1\r\n接收: \r\n%1\r\n").arg(dump)));
}

void TestWindowExchange::readAllWithThePortClosed() {
  Rig r;
  r.w->TextBox(QStringLiteral("CH1"))->setText(QStringLiteral("12.5"));
  const QString before = r.Monitor();
  r.Press("Command12");

  QCOMPARE(r.Text("CH1"), QStringLiteral(" "));
  QCOMPARE(r.Text("CH2"), QStringLiteral(" "));
  QCOMPARE(r.w->Exchange()->PendingCmd(), 6);
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QCOMPARE(r.fake.messages.shown[0].text, QStringLiteral("串口未打开!"));
  QVERIFY(r.fake.messages.shown[0].informationIcon);
  QVERIFY(r.serial.writes.empty());
  QCOMPARE(r.Monitor(), before);
}

void TestWindowExchange::refusalsSendNothing_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("channel");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("message");  // the start of the message
  QTest::addColumn<bool>("icon");

  QTest::newRow("B value not a number") << "Command26" << 0 << "Array_Bx"
                                        << "abc" << QString::fromUtf8("传感器B值设置: ") << true;
  QTest::newRow("error value out of range") << "Command18" << 1 << "ERRoutdata"
                                            << "5000" << QString::fromUtf8("错误输出值: ") << true;
  QTest::newRow("B value without a channel") << "Command26" << -1 << "Array_Bx"
                                             << "3950" << QString::fromUtf8("请先选择\n") << false;
  QTest::newRow("baud rate with nothing chosen") << "Command6" << 0 << ""
                                                 << "" << QString::fromUtf8("请先选择\n") << false;
}

void TestWindowExchange::refusalsSendNothing() {
  QFETCH(QString, button);
  QFETCH(int, channel);
  QFETCH(QString, box);
  QFETCH(QString, typed);
  QFETCH(QString, message);
  QFETCH(bool, icon);

  Rig r;
  r.Open();
  r.Press("Command58");  // leaves code 7 to be kept
  const std::size_t sent = r.serial.writes.size();
  const QString monitor = r.Monitor();
  r.w->CHx()->setCurrentIndex(channel);
  if (!box.isEmpty()) r.w->TextBox(box)->setText(typed);
  r.Press(qPrintable(button));

  QCOMPARE(r.serial.writes.size(), sent);
  QCOMPARE(r.Monitor(), monitor);
  QCOMPARE(r.w->Exchange()->PendingCmd(), 7);
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QVERIFY2(r.fake.messages.shown[0].text.startsWith(message), qPrintable(r.fake.messages.shown[0].text));
  QCOMPARE(r.fake.messages.shown[0].informationIcon, icon);
  if (!box.isEmpty()) QCOMPARE(r.w->TextBox(box)->text(), typed);
}

void TestWindowExchange::baudRateReplyPassesTheGuard() {
  Rig r;
  r.Open();
  r.reply = Frame("00 03 02 00 08");
  r.Press("Command7");
  r.fake.clock.Advance(1000);
  QCOMPARE(r.w->List(QStringLiteral("bt"))->currentText(), QStringLiteral("9600"));
}

void TestWindowExchange::exceptionReplyIsNamed() {
  Rig r;
  r.Open();
  r.w->TextBox(QStringLiteral("fhGPRSaddr"))->setText(QStringLiteral("7"));
  r.reply = Frame("00 83 02");
  r.Press("Command20");
  r.fake.clock.Advance(1000);
  QCOMPARE(r.Text("fhGPRSaddr"), QStringLiteral(" "));
  QVERIFY2(r.Monitor().endsWith(QStringLiteral("接收: \r\n%1\r\n异常响应: 功能码 03, 异常码 02 (非法数据地址)\r\n")
                                    .arg(GetHEXString(r.reply))),
           qPrintable(r.Monitor().right(120)));
}

void TestWindowExchange::resetEchoShowsSuccess() {
  Rig r;
  r.Open();
  r.reply = Frame("00 06 01 09 5A A5");
  r.Press("Command61");
  QCOMPARE(r.LastWrite(), Frame("00 06 01 09 5A A5"));
  // The box is up before the reply is logged.
  bool loggedBefore = true;
  r.fake.messages.onShow = [&](const FakeMessageBox::Shown&) {
    loggedBefore = r.Monitor().contains(QStringLiteral("接收"));
  };
  r.fake.clock.Advance(1000);
  QCOMPARE(r.fake.messages.shown.size(), std::size_t(1));
  QCOMPARE(r.fake.messages.shown[0].text, QStringLiteral("复位成功"));
  QVERIFY(!r.fake.messages.shown[0].informationIcon);
  QVERIFY(!loggedBefore);
}

void TestWindowExchange::colourBandOfTheTwoChannelReading() {
  Rig r;
  r.Open();
  r.w->CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  r.reply = Frame("00 03 08 00 00 09 CA 00 00 09 BF");  // 25.06 and 24.95
  r.Press("Command12");
  r.fake.clock.Advance(1000);
  QLineEdit* ch1 = r.w->TextBox(QStringLiteral("CH1"));
  QLineEdit* ch2 = r.w->TextBox(QStringLiteral("CH2"));
  QCOMPARE(ch1->text(), QStringLiteral("25.06"));
  QCOMPARE(ch2->text(), QStringLiteral("24.95"));
  QCOMPARE(ch1->palette().color(QPalette::Text), QColor(255, 0, 0));
  QCOMPARE(ch2->palette().color(QPalette::Text), r.w->palette().color(QPalette::ButtonText));
}

QTEST_MAIN(TestWindowExchange)
#include "test_WindowExchange.moc"
