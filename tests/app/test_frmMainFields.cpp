// The main window's fields: the local rules of its boxes and lists, the reset
// and request buttons, and the exchange a button makes shown in the fields, on
// the fake platform and the scripted serial library.

#include "app/main/frmMain.h"
#include "modbus/Codec.h"
#include "tests/app/FrmMainBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Drives the main window's widgets on a fake clock and a scripted serial library, and checks what
// the fields, the monitor text and the written bytes become. Each test builds its own bench, so no
// state passes between tests or rows. Tests of local rules click or set a widget and then require
// that nothing was written. Tests of an exchange prepare a reply, click a button and advance the
// clock before reading the field, because the reply is decoded only as that clock moves.
class TestFrmMainFields : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without
  // the suffix runs once for each row. Renaming one of the two breaks the pair.
  void resolutionCheckBoxes_data();
  void resolutionCheckBoxes();
  void resolutionRuleIgnoresTheProgram();
  void baudListGuard_data();
  void baudListGuard();
  void resetButtons_data();
  void resetButtons();
  void requestButtonsReachOneSlot();
  void exchangeThroughTheWidgets_data();
  void exchangeThroughTheWidgets();
  void colourBandInThePalette();
  void boxTickedBeforeTheReplyComes();
  void clrClearsTheMonitor();
  void floodThenAReplyDecodes_data();
  void floodThenAReplyDecodes();
};

// Each row gives the state of the two resolution boxes before one click and after it. The two
// exclude each other, yet both may be clear: ticking one clears the other, while clearing one does
// not tick the other. The float_R rows show that this third box stands outside the rule.
void TestFrmMainFields::resolutionCheckBoxes_data() {
  QTest::addColumn<bool>("high");
  QTest::addColumn<bool>("flt");
  QTest::addColumn<QString>("clicked");
  QTest::addColumn<bool>("highAfter");
  QTest::addColumn<bool>("fltAfter");

  QTest::newRow("tick 0.01 alone") << false << false << "temp_High" << true << false;
  QTest::newRow("tick 0.01 over 浮点") << false << true << "temp_High" << true << false;
  QTest::newRow("tick 浮点 over 0.01") << true << false << "temp_float" << false << true;
  QTest::newRow("clear 0.01") << true << false << "temp_High" << false << false;
  QTest::newRow("clear 浮点") << false << true << "temp_float" << false << false;
  QTest::newRow("浮点数 leaves 0.01") << true << false << "float_R" << true << false;
  QTest::newRow("浮点数 leaves 浮点") << false << true << "float_R" << false << true;
}

void TestFrmMainFields::resolutionCheckBoxes() {
  QFETCH(bool, high);
  QFETCH(bool, flt);
  QFETCH(QString, clicked);
  QFETCH(bool, highAfter);
  QFETCH(bool, fltAfter);
  Bench b({3});
  frmMain& w = b.Load();
  QCheckBox* tempHigh = w.CheckBox(QStringLiteral("temp_High"));
  QCheckBox* tempFloat = w.CheckBox(QStringLiteral("temp_float"));
  QCheckBox* floatR = w.CheckBox(QStringLiteral("float_R"));
  // Setting the boxes from code triggers no exclusion, so the starting state is exactly the row's.
  // Only the click below goes through the rule.
  tempHigh->setChecked(high);
  tempFloat->setChecked(flt);
  const bool floatRBefore = floatR->isChecked();

  Click(w.CheckBox(clicked));
  QCOMPARE(tempHigh->isChecked(), highAfter);
  QCOMPARE(tempFloat->isChecked(), fltAfter);
  // The state at load is read beforehand, not assumed: float_R must flip when it is the box
  // clicked and otherwise stay as it was.
  QCOMPARE(floatR->isChecked(), clicked == QLatin1String("float_R") ? !floatRBefore : floatRBefore);
  QVERIFY(b.serial.writes.empty());
}

void TestFrmMainFields::resolutionRuleIgnoresTheProgram() {
  // Only the user's ticks count: a value set by the program passes no rule.
  Bench b;
  frmMain& w = b.Load();
  w.CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  w.CheckBox(QStringLiteral("temp_float"))->setChecked(true);
  QVERIFY(w.CheckBox(QStringLiteral("temp_High"))->isChecked());
  QVERIFY(w.CheckBox(QStringLiteral("temp_float"))->isChecked());
}

// Index 8 is 43000, which the list does not keep: it falls back to index 5, 9600. The rows try
// three ways for a value to get there: set by code, stepped to by key, and found when the focus
// leaves. The neighbours, such as 9 for 56000, must stay.
void TestFrmMainFields::baudListGuard_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("chosen");
  QTest::addColumn<int>("shown");

  for (int i : {0, 1, 2, 5, 7, 9, 11}) QTest::addRow("program %d kept", i) << QStringLiteral("program") << i << i;
  QTest::newRow("program 43000") << QStringLiteral("program") << 8 << 5;
  QTest::newRow("user 43000") << QStringLiteral("user") << 8 << 5;
  QTest::newRow("user 56000 kept") << QStringLiteral("user") << 9 << 9;
  QTest::newRow("focus leaves on 43000") << QStringLiteral("focus") << 8 << 5;
  QTest::newRow("focus leaves on 不支持") << QStringLiteral("focus") << 1 << 1;
}

void TestFrmMainFields::baudListGuard() {
  QFETCH(QString, how);
  QFETCH(int, chosen);
  QFETCH(int, shown);
  Bench b({3});
  frmMain& w = b.Load();
  QComboBox* bt = w.List(QStringLiteral("bt"));
  if (how == QLatin1String("program")) {
    bt->setCurrentIndex(chosen);
  } else if (how == QLatin1String("user")) {
    // Step up the closed list with the keyboard, as a user does.
    bt->setCurrentIndex(chosen + 1);
    // Key_Up lowers the index by one, hence the start one entry higher. For 43000 the list is set
    // to 9, the key moves it to 8 and the guard to 5; for 56000 it goes from 10 to 9 and stays.
    // The starting entry must be one the guard keeps.
    QTest::keyClick(bt, Qt::Key_Up);
  } else {
    // A value that reached the list without a change event; leaving the
    // list must correct it too.
    {
      // The blocker holds back the list's change signals, so the guard does not see the new index.
      // The inner braces end it before the focus event is sent, so that the list's signals work
      // again by then.
      const QSignalBlocker quiet(bt);
      bt->setCurrentIndex(chosen);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is sent straight to the list, so the window need not be shown or hold the real
    // focus.
    QCoreApplication::sendEvent(bt, &out);
  }
  QCOMPARE(bt->currentIndex(), shown);
  QVERIFY(b.serial.writes.empty());
}

// Each row names a reset button, the field it restores and the default text expected there. The
// target may be a list or a text box; the test finds out which by looking the name up as both.
void TestFrmMainFields::resetButtons_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("text");

  QTest::newRow("range") << "Command28"
                         << "Meas_Range"
                         << "自动";
  QTest::newRow("B value") << "Command56"
                           << "Array_Bx"
                           << "3950";
  QTest::newRow("error output") << "Command19"
                                << "ERRoutdata"
                                << "-204.8";
}

void TestFrmMainFields::resetButtons() {
  QFETCH(QString, button);
  QFETCH(QString, target);
  QFETCH(QString, text);
  Bench b({3});
  frmMain& w = b.Load();
  Click(w.cmdOpenPort());  // even with the port open, nothing is sent
  QVERIFY(w.oComm()->PortOpen());
  // Index 4 and "77" move the field off its default first; otherwise a button that did nothing
  // would pass too.
  if (QComboBox* list = w.List(target)) list->setCurrentIndex(4);
  if (QLineEdit* box = w.TextBox(target)) box->setText(QStringLiteral("77"));
  const QString monitor = w.txtMonitor()->toPlainText();
  QSignalSpy requests(&w, &frmMain::RequestPressed);

  Click(w.Button(button));
  if (QComboBox* list = w.List(target)) {
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentText(), text);
  } else {
    QCOMPARE(w.TextBox(target)->text(), text);
  }
  QVERIFY(b.serial.writes.empty());
  // A reset is purely local: no request signal, no bytes written and no new monitor text, although
  // the port is open.
  QCOMPARE(requests.count(), 0);
  QCOMPARE(w.txtMonitor()->toPlainText(), monitor);
}

void TestFrmMainFields::requestButtonsReachOneSlot() {
  // The 32 buttons of the command catalogue, and nothing else.
  const QStringList requestButtons = {
      "Command38", "Command61", "Command8",  "Command9",  "Command12", "Command70", "Command69", "Command66",
      "Command58", "Command6",  "Command7",  "Command60", "Command57", "Command64", "Command65", "Command21",
      "Command20", "Command16", "Command13", "Command11", "Command10", "Command14", "Command15", "Command26",
      "Command27", "Command35", "Command34", "Command3",  "Command2",  "Command18", "Command17", "Command25"};
  Bench b({3});
  frmMain& w = b.Load();
  QSignalSpy requests(&w, &frmMain::RequestPressed);
  QSignalSpy detect(&w, &frmMain::DetectPressed);
  const QList<QPushButton*> all = w.findChildren<QPushButton*>();
  QStringList reached;
  for (QPushButton* button : all) {
    // These two would change the port's state in the middle of the loop. The port stays closed
    // here, so the requests can be counted without anything being written.
    if (button == w.cmdOpenPort() || button == w.cmdClosePort()) continue;
    // The count is taken around each click, so a signal can be tied to its button. A button wired
    // twice would raise it by two and fail, and the signal must carry the button's own object
    // name.
    const int before = requests.count();
    button->click();  // hidden ones too
    if (requests.count() > before) {
      QCOMPARE(requests.count(), before + 1);
      QCOMPARE(requests.last().first().toString(), button->objectName());
      reached << button->objectName();
    }
  }
  // findChildren returns the buttons in the order of the object tree, so both lists are sorted
  // before they are compared.
  reached.sort();
  QStringList expected = requestButtons;
  expected.sort();
  QCOMPARE(reached, expected);
  QCOMPARE(detect.count(), 1);  // the hidden "自动查找"
  QVERIFY(b.serial.writes.empty());
}

// Each row follows one value from request to field. The reply 09 C4 is 2500, shown in hundredths
// as 25. The bytes 00 00 C8 42, lowest first, are the single 0x42C80000, which is 100. A channel
// of -1 leaves CHx with no selection.
void TestFrmMainFields::exchangeThroughTheWidgets_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("checkBox");  // ticked before the click, or empty
  QTest::addColumn<int>("channel");       // CHx
  QTest::addColumn<QString>("request");   // without the CRC
  QTest::addColumn<QString>("reply");     // without the CRC
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("shown");

  // With temp_High ticked the request asks for two registers from 02A8; without it the same button
  // asks for one at 0028, as boxTickedBeforeTheReplyComes shows.
  QTest::newRow("CH1 hundredths") << "Command8"
                                  << "temp_High" << -1 << "01 03 02 A8 00 02"
                                  << "01 03 04 00 00 09 C4"
                                  << "CH1"
                                  << "25";
  QTest::newRow("RES1 single") << "Command69"
                               << "float_R" << -1 << "01 03 06 A6 00 02"
                               << "01 03 04 00 00 C8 42"
                               << "RES1"
                               << "100";
  QTest::newRow("range of CH2") << "Command10"
                                << "" << 1 << "01 03 06 2D 00 01"
                                << "01 03 02 00 03"
                                << "Meas_Range"
                                << "100K";
  // The list's own guard turns the module's 43000 into 9600.
  QTest::newRow("baud 43000") << "Command7"
                              << "" << -1 << "01 03 00 1F 00 01"
                              << "01 03 02 00 08"
                              << "bt"
                              << "9600";
}

void TestFrmMainFields::exchangeThroughTheWidgets() {
  QFETCH(QString, button);
  QFETCH(QString, checkBox);
  QFETCH(int, channel);
  QFETCH(QString, request);
  QFETCH(QString, reply);
  QFETCH(QString, field);
  QFETCH(QString, shown);

  Wired b;
  // Address 1 becomes the first byte of the request, and the reply has to begin with it too.
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  b.w->CHx()->setCurrentIndex(channel);
  if (!checkBox.isEmpty()) b.w->CheckBox(checkBox)->setChecked(true);
  // The reply is laid ready before the click that sends the request; Frame adds the CRC that the
  // rows leave out.
  b.reply = Frame(reply);
  Click(b.w->Button(button));

  QCOMPARE(GetHEXString(b.LastWrite()), GetHEXString(Frame(request)));
  // Time on the fake clock passes only here, so the reply arrives and is decoded within this call.
  b.fake.clock.Advance(1000);
  QCOMPARE(b.Shown(field), shown);
  // The monitor must end with the received frame, CRC included, so nothing may be logged after it.
  QVERIFY(b.Monitor().endsWith(QStringLiteral("接收: \n") + GetHEXString(b.reply) + QStringLiteral("\n")));
}

// The boxes reach the exchange as they change: a reply is read in the form
// they choose when it comes, not the one its request was made in.
void TestFrmMainFields::boxTickedBeforeTheReplyComes() {
  Wired b;
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  b.reply = Frame(QStringLiteral("01 03 04 00 00 09 C4"));
  Click(b.w->Button(QStringLiteral("Command8")));
  // Both boxes are clear at the click, so the request is the plain one for a single register. The
  // tick after it changes only the reading of the reply: 09 C4 is 2500, shown as 25.
  QCOMPARE(GetHEXString(b.LastWrite()), GetHEXString(Frame(QStringLiteral("01 03 00 28 00 01"))));
  Click(b.w->CheckBox(QStringLiteral("temp_High")));
  b.fake.clock.Advance(1000);
  QCOMPARE(b.Shown(QStringLiteral("CH1")), QStringLiteral("25"));
}

void TestFrmMainFields::colourBandInThePalette() {
  Wired b;
  b.w->CheckBox(QStringLiteral("temp_High"))->setChecked(true);
  // 09 CA is 2506 and 09 BF is 2495, each divided by 100 because temp_High is ticked. The slave
  // address is left as loaded, and the frame carries address 0.
  b.reply = Frame(QStringLiteral("00 03 08 00 00 09 CA 00 00 09 BF"));  // 25.06 and 24.95
  Click(b.w->Button(QStringLiteral("Command12")));
  b.fake.clock.Advance(1000);
  QLineEdit* ch1 = b.w->TextBox(QStringLiteral("CH1"));
  QLineEdit* ch2 = b.w->TextBox(QStringLiteral("CH2"));
  QCOMPARE(ch1->text(), QStringLiteral("25.06"));
  QCOMPARE(ch2->text(), QStringLiteral("24.95"));
  // 25.06 is drawn in red, while 24.95 has the window's ordinary button text colour. That one is
  // compared with the palette, since it depends on the style in use.
  QCOMPARE(ch1->palette().color(QPalette::Text), QColor(255, 0, 0));
  QCOMPARE(ch2->palette().color(QPalette::Text), b.w->palette().color(QPalette::ButtonText));
}

void TestFrmMainFields::clrClearsTheMonitor() {
  Wired b;
  b.w->TextBox(QStringLiteral("random_ID"))->setText(QStringLiteral("5"));
  b.reply = Frame(QStringLiteral("00 03 02 00 07"));
  Click(b.w->Button(QStringLiteral("Command58")));
  // The ID read clears nothing: the old value stays until the reply.
  QCOMPARE(b.w->TextBox(QStringLiteral("random_ID"))->text(), QStringLiteral("5"));
  b.fake.clock.Advance(1000);
  QCOMPARE(b.w->TextBox(QStringLiteral("random_ID"))->text(), QStringLiteral("7"));
  // The exchange has left text in the monitor, so the clearing below has something to remove.
  QVERIFY(b.Monitor().contains(QStringLiteral("发送: ")));
  Click(b.w->Button(QStringLiteral("Command23")));
  // A cleared monitor holds one space, not an empty string.
  QCOMPARE(b.Monitor(), QStringLiteral(" "));
}

// 4000 bytes every 10 ms for 3000 ms make 300 bursts, 1.2 million bytes in all. A length of 10 ms
// runs the loop once, for the single large burst, and a length of 0 skips it, as a plain read to
// compare with.
void TestFrmMainFields::floodThenAReplyDecodes_data() {
  QTest::addColumn<int>("burst");  // bytes every 10 ms
  QTest::addColumn<int>("floodMs");

  QTest::newRow("no flood") << 0 << 0;
  QTest::newRow("3 s at 400 KB/s") << 4000 << 3000;
  QTest::newRow("one 1 MiB burst") << 1048576 << 10;
}

// Once a stream of garbage ends, the next request's reply is decoded with no
// "关闭"/"打开" in between.
void TestFrmMainFields::floodThenAReplyDecodes() {
  QFETCH(int, burst);
  QFETCH(int, floodMs);
  Wired b;
  for (int at = 0; at < floodMs; at += 10) {
    ByteArray noise(std::size_t(burst), std::uint8_t(0x5A));
    // The bursts are only scheduled here, each at its own offset; they arrive when the clock is
    // advanced.
    b.serial.ArriveIn(3, std::uint64_t(at), noise);
  }
  // The last burst is due 10 ms before the end of the flood, so the added second leaves a quiet
  // gap before the request.
  b.fake.clock.Advance(std::uint64_t(floodMs) + 1000);
  QVERIFY(b.w->oComm()->PortOpen());
  b.w->Slaveaddr()->setText(QStringLiteral("1"));
  b.reply = Frame(QStringLiteral("01 03 02 00 FA"));
  Click(b.w->Button(QStringLiteral("Command8")));
  b.fake.clock.Advance(1000);
  // 00 FA is 250 in tenths, shown as 25. Garbage left over in front of the reply would keep this
  // value from appearing.
  QCOMPARE(b.Shown(QStringLiteral("CH1")), QStringLiteral("25"));
}

// Widgets need a QApplication, which this macro creates. The class has Q_OBJECT and is declared in
// a .cpp file, so the moc output must be included below it.
QTEST_MAIN(TestFrmMainFields)
#include "test_frmMainFields.moc"
