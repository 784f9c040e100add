/*
 * Checks, without opening a port, how text typed for a catalogue item becomes a Modbus request,
 * when two texts count as the same value, and what is said when a port cannot be opened. Both
 * table tests go from an item name through FindCliItem and WriteRow to a command row. From there
 * one puts the value into an input snapshot and builds the request, while the other scales two
 * texts and compares the results. The tests share no state, so their order does not matter.
 */
#include "cli/Commands.h"
#include "cli/Items.h"
#include "modbus/Codec.h"

#include <QTest>

// The command line's own rules around the catalogue: list values, the value
// compare of apply, line timing, and the open-failure texts.
class TestCliItems : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must be
  // renamed together.
  void writeValue_data();
  void writeValue();
  void scaledValuesCompareAsStored_data();
  void scaledValuesCompareAsStored();
  void openFailureTexts();
};

void TestCliItems::writeValue_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("channel");
  QTest::addColumn<QString>("request");  // the request text, empty when refused
  QTest::addColumn<QString>("error");    // a part of the refusal

  // A row gives either the expected request or a part of the expected refusal; writeValue takes a
  // non-empty error to mean that the value must be refused. Channels are 0 and 1, with -1 for
  // settings of the whole module.
  const auto row = [](const char* name, const char* item, const char* value, int channel, const char* request,
                      const char* error = "") {
    QTest::newRow(name) << QString(item) << QString::fromUtf8(value) << channel << QString(request)
                        << QString::fromUtf8(error);
  };
  // PT1000 is entry 2 of NTC负温系数, PT100, PT1000 counted from 0, hence the final 00 02. Before it
  // stand station 01, function 06 and register 00 DD; the text carries no CRC.
  row("list entry by text", "sensor-type", "PT1000", 1, "01 06 00 DD 00 02");
  row("list entry in another case", "parity", "even", -1, "01 06 00 23 00 02");
  row("list entry in Chinese", "enable", "关闭", 0, "01 06 02 58 00 00");
  row("list entry by index", "range", "6", 0, "01 06 06 2C 00 06");
  row("rate by its number", "baud", "115200", -1, "01 06 00 1F 00 0B");
  // No rate is 5, so the number is taken as an index, where 115200 above matched an entry and
  // became its index, 0x0B = 11.
  row("rate by its index", "baud", "5", -1, "01 06 00 1F 00 05");
  // A number that equals an entry names it: "1" stop bit is "1.0", not index 1 ("1.5").
  row("stop bits 1", "stop-bits", "1", -1, "01 06 00 22 00 00");
  row("stop bits 2", "stop-bits", "2", -1, "01 06 00 22 00 02");
  row("stop bits 1.5", "stop-bits", "1.5", -1, "01 06 00 22 00 01");
  // Line loss is stored in hundredths as a signed 16-bit word: -100 becomes -10000, which is
  // 0xD8F0.
  row("number, scaled", "line-loss", "-100", 1, "01 06 02 F9 D8 F0");
  // A K value takes two registers, so function 10 carries a count of 2, then 4 bytes, high word
  // first: 0x00002710 = 10000.
  row("K value", "k-value", "10000", 1, "01 10 06 06 00 02 04 00 00 27 10");
  row("unknown entry", "sensor-type", "PT50", 0, "", "sensor-type: \"PT50\" is none of NTC负温系数, PT100, PT1000");
  row("index beyond the list", "range", "7", 0, "", "is none of");
  row("fraction is no index", "range", "2.5", 0, "", "is none of");
  row("unsupported rate code", "baud", "0", -1, "", "baud: code 0 is 不支持");
  row("unsupported rate by text", "baud", "不支持", -1, "", "baud: code 0 is 不支持");
  // The window turns 43000 into 9600; the command line says no instead.
  row("43000", "baud", "43000", -1, "", "PC端不支持43000");
}

void TestCliItems::writeValue() {
  QFETCH(QString, item);
  QFETCH(QString, value);
  QFETCH(int, channel);
  QFETCH(QString, request);
  QFETCH(QString, error);
  const CliItem* it = FindCliItem(item);
  QVERIFY(it);
  const CommandRow* row = WriteRow(*it, channel);
  QVERIFY(row);
  InputSnapshot in;
  in.Slaveaddr = "1";
  in.CHx = channel;
  // The value reaches BuildRequest through the snapshot, so this has to come first. An empty
  // result means accepted; otherwise it holds the refusal text.
  const std::optional<QString> refused = SetWriteValue(in, *row, value);
  if (!error.isEmpty()) {
    QVERIFY(refused.has_value());
    QVERIFY2(refused->contains(error), qPrintable(*refused));
    return;
  }
  QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
  const BuildResult b = BuildRequest(*row, in);
  QVERIFY(b.Accepted());
  QCOMPARE(b.request.text, request);
}

void TestCliItems::scaledValuesCompareAsStored_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QString>("readBack");
  QTest::addColumn<bool>("same");

  // In hundredths both texts give 123, so the digit that the register cannot hold does not count
  // as a difference.
  QTest::newRow("more digits than the register holds") << "line-loss"
                                                       << "1.234"
                                                       << "1.23" << true;
  QTest::newRow("line loss differs") << "line-loss"
                                     << "1.25"
                                     << "1.24" << false;
  QTest::newRow("error value in tenths") << "error-output"
                                         << "-204.8"
                                         << "-204.8" << true;
  QTest::newRow("list text against index") << "sensor-type"
                                           << "1"
                                           << "PT100" << true;
  QTest::newRow("list differs") << "sensor-type"
                                << "PT1000"
                                << "PT100" << false;
  QTest::newRow("stop bits by count") << "stop-bits"
                                      << "2"
                                      << "2.0" << true;
  QTest::newRow("whole number") << "b-value"
                                << "3950"
                                << "3950" << true;
  QTest::newRow("whole number differs") << "k-value"
                                        << "10000"
                                        << "10001" << false;
}

void TestCliItems::scaledValuesCompareAsStored() {
  QFETCH(QString, item);
  QFETCH(QString, written);
  QFETCH(QString, readBack);
  QFETCH(bool, same);
  // Stop bits belong to the module as a whole and so need channel -1; the other items here are
  // looked up on channel 0.
  const CommandRow* row = WriteRow(*FindCliItem(item), item == "stop-bits" ? -1 : 0);
  QVERIFY(row);
  const auto a = ScaledValue(*row, written);
  const auto b = ScaledValue(*row, readBack);
  // Both texts must scale before the results are dereferenced, also in the rows that expect a
  // difference.
  QVERIFY(a && b);
  QCOMPARE(*a == *b, same);
}

void TestCliItems::openFailureTexts() {
#ifndef _WIN32
  const QString denied = OpenFailureText(line::OpenFailure::AccessDenied, "/dev/ttyUSB0", "Permission denied");
  QVERIFY2(denied.contains("/dev/ttyUSB0") && denied.contains("sudo usermod -aG dialout $USER") &&
               denied.contains("log in again"),
           qPrintable(denied));
#endif
  QVERIFY(
      OpenFailureText(line::OpenFailure::NoSuchDevice, "/dev/ttyUSB7", "").contains("/dev/ttyUSB7: no such device"));
  // Advice about group rights would mislead when the port is merely in use, so the dialout hint
  // must be absent.
  const QString busy = OpenFailureText(line::OpenFailure::Busy, "/dev/ttyUSB0", "The device is locked");
  QVERIFY(busy.contains("in use by another program") && !busy.contains("dialout"));
  const QString stale =
      OpenFailureText(line::OpenFailure::StaleLock, "/dev/ttyUSB0", "stale lock file /run/lock/LCK..ttyUSB0: ...");
  QVERIFY2(stale.contains("/dev/ttyUSB0: stale lock file /run/lock/LCK..ttyUSB0") && !stale.contains("in use"),
           qPrintable(stale));
}

QTEST_GUILESS_MAIN(TestCliItems)
#include "test_Items.moc"
