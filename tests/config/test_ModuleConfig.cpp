// Module configurations as values and files: the registers behind each
// setting, dump's JSON in its old and new number forms, validation before any
// write, the difference between module and file, and the bus file.

#include "config/ConfigJson.h"
#include "config/ModuleConfig.h"

#include <QJsonDocument>
#include <QTest>
#include <QTranslator>

using namespace config;

namespace {

// Text that does not parse gives a null document, and its object() is empty. A typing slip in a
// literal below therefore shows up as a comparison against {} and not as a parse error.
QJsonObject Json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A whole configuration, as a module at its factory settings shows it.
ModuleConfig Factory() {
  // Values are set as the registers hold them, not as dump prints them: 312 is printed as 31.2,
  // -2048 as -204.8, and 5 is the list index of 9600. A test that sets one value on top of this
  // must use the same raw units.
  ModuleConfig c;
  c.Set(Setting::Id, 19229);
  c.Set(Setting::ModuleTemperature, 312);
  c.Set(Setting::Address, 1);
  c.Set(Setting::Baud, 5);
  c.Set(Setting::Parity, 0);
  c.Set(Setting::StopBits, 0);
  for (int ch = 0; ch < 2; ++ch) {
    c.Set(Setting::Enable, ch, 1);
    c.Set(Setting::Range, ch, 0);
    // The one setting that differs between the channels, PT100 on CH1 and NTC on CH2. With two
    // equal channels, dumpForms could not tell CH1 from CH2 if they were swapped.
    c.Set(Setting::SensorType, ch, ch == 0 ? 1 : 0);
    c.Set(Setting::BValue, ch, 3950);
    c.Set(Setting::KValue, ch, 10000);
    c.Set(Setting::LineLoss, ch, 0);
    c.Set(Setting::ErrorOutput, ch, -2048);
  }
  return c;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of the
// _data slot of the same name. Most of the tests build on Factory() or on a JSON literal, pass it
// through the conversion, validation or comparison functions and check raw values and message
// texts. Nothing is shared between slots, so each can be run alone. A new test must be declared
// under private slots, or it is not run.
class TestConfig : public QObject {
  Q_OBJECT
 private slots:
  void registers_data();
  void registers();
  void dumpForms();
  void readsOldAndNewForms_data();
  void readsOldAndNewForms();
  void readsEnglishListValues();
  void listTextsAreTheTranslations();
  void readRefusals_data();
  void readRefusals();
  void validation_data();
  void validation();
  void differences();
  void differencesBelowAWholeUnit_data();
  void differencesBelowAWholeUnit();
  void writeOrder();
  void busFile();
  void busFileRefusals_data();
  void busFileRefusals();
  void lineCodes_data();
  void lineCodes();
};

// Settings travel through the table as int and are cast back in registers(). Channel -1 stands for
// a setting of the whole module, while 0 and 1 are CH1 and CH2.
void TestConfig::registers_data() {
  QTest::addColumn<int>("setting");
  QTest::addColumn<int>("channel");
  QTest::addColumn<int>("reg");
  QTest::addColumn<int>("count");
  QTest::newRow("id") << int(Setting::Id) << -1 << 0x0021 << 1;
  QTest::newRow("address") << int(Setting::Address) << -1 << 0x001E << 1;
  QTest::newRow("stop bits") << int(Setting::StopBits) << -1 << 0x0022 << 1;
  QTest::newRow("CH2 sensor type") << int(Setting::SensorType) << 1 << 0x00DD << 1;
  QTest::newRow("CH2 B value") << int(Setting::BValue) << 1 << 0x05F1 << 1;
  // The K value takes two registers a channel, so CH2 starts at 0x0604 + 2 = 0x0606. The other
  // settings listed here take one. Stepping by one would put CH2's first register on CH1's second.
  QTest::newRow("CH1 K value") << int(Setting::KValue) << 0 << 0x0604 << 2;
  QTest::newRow("CH2 K value") << int(Setting::KValue) << 1 << 0x0606 << 2;
  QTest::newRow("CH2 line loss") << int(Setting::LineLoss) << 1 << 0x02F9 << 1;
}

void TestConfig::registers() {
  QFETCH(int, setting);
  QFETCH(int, channel);
  QFETCH(int, reg);
  QFETCH(int, count);
  const auto s = static_cast<Setting>(setting);
  QCOMPARE(int(RegisterOf(s, channel)), reg);
  QCOMPARE(int(RegisterCount(s)), count);
}

// One configuration is written in the list-text form and in the number form, and both must read
// back equal to it. The second half does the same for a configuration with a single value set,
// where the question is how values not set are written.
void TestConfig::dumpForms() {
  const ModuleConfig c = Factory();
  // The first dump files' form: every list by its text.
  const QJsonObject legacy = ToJson(c, {NumberTyping::ListText, true});
  QCOMPARE(legacy, Json(R"({"module": {"id": 19229, "module-temperature": 31.2, "address": 1, "baud": "9600",
                                       "parity": "NONE", "stop-bits": "1.0"},
    "CH1": {"enable": "使能", "range": "自动", "sensor-type": "PT100", "b-value": 3950, "k-value": 10000,
            "line-loss": 0, "error-output": -204.8},
    "CH2": {"enable": "使能", "range": "自动", "sensor-type": "NTC负温系数", "b-value": 3950, "k-value": 10000,
            "line-loss": 0, "error-output": -204.8}})"));
  // Now: rate and stop bits as numbers.
  const QJsonObject now = ToJson(c);
  // QJsonValue compares type as well as content, so the text "9600" would fail here. That is what
  // separates this form from the legacy one above.
  QCOMPARE(now["module"].toObject()["baud"], QJsonValue(9600));
  QCOMPARE(now["module"].toObject()["stop-bits"], QJsonValue(1));
  // The line break right after the 1 does two jobs: it rules out 1.0, and it holds only while
  // stop-bits is the last item of its section. QJsonObject keeps its keys sorted, so a new module
  // item sorting after stop-bits would put a comma there and fail this check.
  QVERIFY(ToJsonText(c).contains("\"stop-bits\": 1\n"));
  // Both read back to the same configuration.
  QCOMPARE(FromJson(legacy).config, c);
  QCOMPARE(FromJson(now).config, c);

  // A read that failed is null, and the error value of the module temperature its text.
  ModuleConfig partial;
  // The raw -2048 has two readings. As the module temperature it is the error value and is written
  // as a text, but as a channel's error-output it is an ordinary setting, written as -204.8 in the
  // legacy form above.
  partial.Set(Setting::ModuleTemperature, -2048);
  const QJsonObject p = ToJson(partial);
  QCOMPARE(p["module"].toObject()["module-temperature"], QJsonValue("错误"));
  QVERIFY(p["CH2"].toObject()["b-value"].isNull());
  // The second option decides what becomes of values not set. With true they are written as null,
  // with false they are left out, here together with the CH1 and CH2 sections that would hold
  // nothing.
  QCOMPARE(ToJson(partial, {NumberTyping::Numbers, false}), Json(R"({"module": {"module-temperature": "错误"}})"));
  // The error text must turn back into -2048, and each null must stay unset and not become 0.
  // Otherwise the configuration read back would hold more keys than partial.
  QCOMPARE(FromJson(p).config, partial);
}

// Each row is a file with a single item and the raw value it must give. Old files carry lists as
// texts and newer ones some as numbers, so both spellings of a setting have to end at the same
// list index.
void TestConfig::readsOldAndNewForms_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("setting");
  QTest::addColumn<int>("channel");
  QTest::addColumn<int>("value");
  const int module = -1;
  QTest::newRow("baud text") << R"({"module": {"baud": "19200"}})" << int(Setting::Baud) << module << 6;
  QTest::newRow("baud number") << R"({"module": {"baud": 19200}})" << int(Setting::Baud) << module << 6;
  QTest::newRow("stop bits 1.0") << R"({"module": {"stop-bits": "1.0"}})" << int(Setting::StopBits) << module << 0;
  // The number is the count of stop bits, not the list index. 1 gives index 0, 1.5 gives index 1
  // and 2 gives index 2. Read as an index, 1 would mean 1.5 stop bits.
  QTest::newRow("stop bits 1") << R"({"module": {"stop-bits": 1}})" << int(Setting::StopBits) << module << 0;
  QTest::newRow("stop bits 2") << R"({"module": {"stop-bits": 2}})" << int(Setting::StopBits) << module << 2;
  QTest::newRow("stop bits 1.5") << R"({"module": {"stop-bits": 1.5}})" << int(Setting::StopBits) << module << 1;
  QTest::newRow("parity any case") << R"({"module": {"parity": "even"}})" << int(Setting::Parity) << module << 2;
  // Sensor types are names, so a bare number can only be the list index here, unlike the rate and
  // the stop bits.
  QTest::newRow("type by index") << R"({"CH2": {"sensor-type": 2}})" << int(Setting::SensorType) << 1 << 2;
  // Line loss is held in hundredths and the error output in tenths, so -2.5 becomes -250 here and
  // -204.8 becomes -2048 below.
  QTest::newRow("line loss, hundredths") << R"({"CH1": {"line-loss": -2.5}})" << int(Setting::LineLoss) << 0 << -250;
  QTest::newRow("line loss as text") << R"({"CH1": {"line-loss": "1.25"}})" << int(Setting::LineLoss) << 0 << 125;
  QTest::newRow("error output, tenths") << R"({"CH2": {"error-output": -204.8}})" << int(Setting::ErrorOutput) << 1
                                        << -2048;
  QTest::newRow("K value") << R"({"CH2": {"k-value": 2200}})" << int(Setting::KValue) << 1 << 2200;
  // What dump writes for a module holding a code its list does not have.
  QTest::newRow("code beyond the list") << R"({"CH1": {"range": "12"}})" << int(Setting::Range) << 0 << 12;
  QTest::newRow("ID") << R"({"module": {"id": 4660}})" << int(Setting::Id) << -1 << 4660;
  QTest::newRow("ID as text") << R"({"module": {"id": "4660"}})" << int(Setting::Id) << -1 << 4660;
  QTest::newRow("ID in hex") << R"({"module": {"id": "0x1234"}})" << int(Setting::Id) << -1 << 4660;
  // The largest ID must stay 65535. Passed through a signed 16-bit type it would come out as -1.
  // The upper-case 0X prefix is accepted too.
  QTest::newRow("ID FFFF") << R"({"module": {"id": "0XFFFF"}})" << int(Setting::Id) << -1 << 65535;
}

void TestConfig::readsOldAndNewForms() {
  QFETCH(QString, json);
  QFETCH(int, setting);
  QFETCH(int, channel);
  QFETCH(int, value);
  const ReadResult r = FromJson(QJsonDocument::fromJson(json.toUtf8()).object());
  QVERIFY2(r.Ok(), qPrintable(r.error));
  QCOMPARE(r.config.Get(static_cast<Setting>(setting), channel), std::optional<std::int32_t>(value));
  // Just the one item may be set. A reader that filled in defaults would pass the check above, yet
  // its configuration would then claim values the file never gave.
  QCOMPARE(r.config.Keys().size(), std::size_t(1));
}

// Either language, whichever is shown: no translator is installed here.
void TestConfig::readsEnglishListValues() {
  // Case is ignored, and English and Chinese texts may stand side by side in one file: "ntc" and
  // "NTC负温系数" both give sensor type 0.
  const ReadResult r = FromJson(Json(R"({"CH1": {"enable": "Off", "sensor-type": "ntc", "range": ">10K"},
                                         "CH2": {"enable": "使能", "sensor-type": "NTC负温系数", "range": "auto"}})"));
  QVERIFY2(r.Ok(), qPrintable(r.error));
  QCOMPARE(r.config.Get(Setting::Enable, 0), std::optional<std::int32_t>(0));
  QCOMPARE(r.config.Get(Setting::SensorType, 0), std::optional<std::int32_t>(0));
  QCOMPARE(r.config.Get(Setting::Range, 0), std::optional<std::int32_t>(6));
  QCOMPARE(r.config.Get(Setting::Enable, 1), std::optional<std::int32_t>(1));
  QCOMPARE(r.config.Get(Setting::SensorType, 1), std::optional<std::int32_t>(0));
  QCOMPARE(r.config.Get(Setting::Range, 1), std::optional<std::int32_t>(0));
}

// The table's English is the translation's, and its Chinese the window's lists.
void TestConfig::listTextsAreTheTranslations() {
  // Loaded but not installed: the test asks this translator directly, so the application's own
  // texts stay as they are. The translations must have been built into TAVRIN_TRANSLATIONS_DIR
  // beforehand, or the load fails.
  QTranslator english;
  QVERIFY(english.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
  int entries = 0;
  for (const Field list : {Field::CHx, Field::bt, Field::usart_PS, Field::usart_stop, Field::CH_Enable,
                           Field::Meas_Range, Field::Array_type}) {
    for (int i = 0; i < ListSize(list); ++i, ++entries) {
      const ListEntry* e = ListEntryOf(list, i);
      QVERIFY2(e, qPrintable(FieldName(list)));
      const char* source = ListItems(list)[static_cast<std::size_t>(i)];
      QCOMPARE(QString::fromUtf8(e->chinese), QString::fromUtf8(source));
      const QString translated = english.translate("Fields", source);
      // translate() returns an empty string for a text it has no entry for. In that case the
      // table's English must equal the source text itself.
      QCOMPARE(QString::fromUtf8(e->english), translated.isEmpty() ? QString::fromUtf8(source) : translated);
      // Each English text, in lower case, must lead back to its own index. The exception is entry
      // 1 of bt, whose text is found at entry 0, so a configuration read by text cannot arrive at
      // index 1 there.
      QCOMPARE(ListIndexOfText(list, QString::fromUtf8(e->english).toLower()), list == Field::bt && i == 1 ? 0 : i);
    }
    // One past the end must give null. Code walking a list or looking up a module's code can rely
    // on that instead of checking the size first.
    QVERIFY(!ListEntryOf(list, ListSize(list)));
  }
  // The terms follow the order of the lists in the loop and add up to 32. Without this count, a
  // list of size 0 would skip its inner loop and pass unchecked. Adding an entry to a list means
  // changing its term here.
  QCOMPARE(entries, 2 + 12 + 3 + 3 + 2 + 7 + 3);
}

// The error column holds a part of the message, since readRefusals() looks for it anywhere in the
// text. Rows about a channel's item include the channel, so the message must say where in the file
// the fault lies.
void TestConfig::readRefusals_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("error");
  QTest::newRow("unknown item") << R"({"CH1": {"b-value": 3000, "colour": "red"}})"
                                << "CH1 holds no item colour";
  QTest::newRow("channel item in module") << R"({"module": {"b-value": 3000}})"
                                          << "module holds no item b-value";
  // The section is empty and is refused all the same. The name alone decides, so a misspelt
  // section cannot pass unnoticed.
  QTest::newRow("unknown section") << R"({"CH3": {}})"
                                   << "unknown section CH3 (module, CH1, CH2)";
  QTest::newRow("section no object") << R"({"CH1": 5})"
                                     << "CH1 is not an object";
  QTest::newRow("no list entry") << R"({"CH1": {"sensor-type": "PT500"}})"
                                 << "CH1 sensor-type: \"PT500\" is none of NTC负温系数, PT100, PT1000";
  QTest::newRow("no number") << R"({"CH1": {"line-loss": "abc"}})"
                             << "CH1 line-loss: 线损补偿设置（欧）";
  QTest::newRow("an array value") << R"({"CH1": {"b-value": [3950]}})"
                                  << "CH1 b-value: a number or a text";
  // The rate and the stop bits by their value, never by their place.
  QTest::newRow("rate code") << R"({"module": {"baud": 11}})"
                             << "baud: \"11\" is none of";
  QTest::newRow("rate code as text") << R"({"module": {"baud": "5"}})"
                                     << "baud: \"5\" is none of";
  QTest::newRow("stop-bit code") << R"({"module": {"stop-bits": 0}})"
                                 << "stop-bits: \"0\" is none of";
  QTest::newRow("ID beyond 16 bits") << R"({"module": {"id": 70000}})"
                                     << "id: a hardware ID is 0 to 65535 (0x0000 to 0xFFFF), not 70000";
  // All three letters are hex digits, yet the text is refused. Hex counts only with its 0x prefix,
  // as in the accepted "0x1234".
  QTest::newRow("ID of letters") << R"({"module": {"id": "abc"}})"
                                 << "id: a hardware ID is 0 to 65535";
  QTest::newRow("ID negative") << R"({"module": {"id": "-1"}})"
                               << "id: a hardware ID";
  QTest::newRow("ID fraction") << R"({"module": {"id": 1.5}})"
                               << "id: a hardware ID";
}

void TestConfig::readRefusals() {
  QFETCH(QString, json);
  QFETCH(QString, error);
  const ReadResult r = FromJson(QJsonDocument::fromJson(json.toUtf8()).object());
  QVERIFY(!r.Ok());
  QVERIFY2(r.error.contains(error), qPrintable(r.error));
}

// Values are raw here as well, so the limits in the messages are scaled: 10001 is 100.01 ohms and
// just too much, while -10000 is exactly -100 and still taken. Rows come in pairs on either side
// of a limit where the limit itself counts.
void TestConfig::validation_data() {
  QTest::addColumn<int>("setting");
  QTest::addColumn<int>("channel");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("message");  // empty: taken
  const int m = -1;
  QTest::newRow("station 0") << int(Setting::Address) << m << 0 << "address: 站地址设置: 请输入 1 到 247 之间的数值";
  QTest::newRow("station 1") << int(Setting::Address) << m << 1 << "";
  QTest::newRow("station 247") << int(Setting::Address) << m << 247 << "";
  QTest::newRow("station 248") << int(Setting::Address) << m << 248 << "address: 站地址设置";
  QTest::newRow("rate code 1") << int(Setting::Baud) << m << 1 << "baud: 波特率: 请输入 2 到 11";
  // Code 8 lies inside the permitted 2 to 11 and is refused on its own ground, as is index 1 of
  // the stop bits below. A range check alone would let both through.
  QTest::newRow("43000") << int(Setting::Baud) << m << 8 << "baud: PC端不支持43000";
  QTest::newRow("115200") << int(Setting::Baud) << m << 11 << "";
  QTest::newRow("1.5 stop bits") << int(Setting::StopBits) << m << 1 << "stop-bits: PC端不支持1.5";
  QTest::newRow("B value 0") << int(Setting::BValue) << 1 << 0 << "CH2 b-value: 传感器B值设置: 请输入 1 到 32767";
  QTest::newRow("K value -1") << int(Setting::KValue) << 0 << -1 << "CH1 k-value";
  QTest::newRow("line loss 100.01") << int(Setting::LineLoss) << 0 << 10001
                                    << "CH1 line-loss: 线损补偿设置（欧）: 请输入 -100 到 100 之间的数值";
  QTest::newRow("line loss -100") << int(Setting::LineLoss) << 0 << -10000 << "";
  // One below the smallest signed 16-bit value. The configuration holds 32-bit values, so
  // Validate() sees -32769 itself. Narrowed before the check it would wrap to 32767 and pass.
  QTest::newRow("error output -3276.9") << int(Setting::ErrorOutput) << 1 << -32769
                                        << "CH2 error-output: 错误输出值: 请输入 -3276.8 到 3276.7";
  QTest::newRow("enable 2") << int(Setting::Enable) << 0 << 2 << "CH1 enable: \"2\" is none of 关闭, 使能";
  // A file's number beyond the list is read as the module's code, and refused here.
  QTest::newRow("parity beyond the list")
      << int(Setting::Parity) << m << 3 << "parity: \"3\" is none of NONE, ODD, EVEN";
  QTest::newRow("ID is not checked") << int(Setting::Id) << m << 0 << "";
}

void TestConfig::validation() {
  QFETCH(int, setting);
  QFETCH(int, channel);
  QFETCH(int, value);
  QFETCH(QString, message);
  // One value among a whole configuration of good ones.
  ModuleConfig c = Factory();
  c.Set(static_cast<Setting>(setting), channel, value);
  const std::vector<Problem> problems = Validate(c);
  if (message.isEmpty()) {
    QVERIFY(problems.empty());
    return;
  }
  // Exactly one problem also shows that the rest of Factory() is valid. A bad default there would
  // fail every row, those with an empty message included.
  QCOMPARE(problems.size(), std::size_t(1));
  QVERIFY2(problems[0].message.startsWith(message), qPrintable(problems[0].message));
  QCOMPARE(problems[0].key, (Key{static_cast<Setting>(setting), channel}));
}

// The file is changed in a different order from the one expected back: results come module first,
// then CH1, then CH2, whatever the order of the Set() calls.
void TestConfig::differences() {
  const ModuleConfig module = Factory();
  ModuleConfig file = Factory();
  file.Set(Setting::Id, 4660);  // read-only: no difference
  file.Set(Setting::SensorType, 1, 2);
  file.Set(Setting::LineLoss, 0, -250);
  file.Set(Setting::Baud, 11);
  ModuleConfig unread = module;
  // A value the module did not give counts as different even where the file holds the factory
  // 10000. Its module side is empty and is printed as "-", so an unread setting is never taken for
  // an equal one.
  unread.Clear(Setting::KValue, 1);
  file.Set(Setting::KValue, 1, 10000);
  const std::vector<Difference> d = Differences(unread, file);
  QCOMPARE(d.size(), std::size_t(4));
  QCOMPARE(d[0].key, (Key{Setting::Baud, -1}));
  QCOMPARE(d[0].module, std::optional<std::int32_t>(5));
  QCOMPARE(d[0].file, 11);
  QCOMPARE(DifferenceLines(d), (QStringList{"baud: 9600 -> 115200", "CH1 line-loss: 0 -> -2.5",
                                            "CH2 sensor-type: NTC负温系数 -> PT1000", "CH2 k-value: - -> 10000"}));
  QVERIFY(Differences(module, module).empty());
}

// Cut to whole units, 0.15 and 0.10 would both be 0, and -20.4 and -20.5 both -20. In raw values
// they are 15 against 10 and -204 against -205. The last row is the reverse case: two spellings of
// 10 that must not differ.
void TestConfig::differencesBelowAWholeUnit_data() {
  QTest::addColumn<QString>("module");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("line");  // the difference; empty: none
  QTest::newRow("line loss 0.15 against 0.10") << R"({"CH1": {"line-loss": 0.15}})" << R"({"CH1": {"line-loss": 0.10}})"
                                               << "CH1 line-loss: 0.15 -> 0.1";
  QTest::newRow("error output -20.4 against -20.5")
      << R"({"CH2": {"error-output": -20.4}})" << R"({"CH2": {"error-output": "-20.5"}})"
      << "CH2 error-output: -20.4 -> -20.5";
  QTest::newRow("line loss 0.1 against \"0.10\"") << R"({"CH1": {"line-loss": 0.1}})"
                                                   << R"({"CH1": {"line-loss": "0.10"}})" << "";
}

// A scaled setting that differs by a hundredth or a tenth differs.
void TestConfig::differencesBelowAWholeUnit() {
  QFETCH(QString, module);
  QFETCH(QString, file);
  QFETCH(QString, line);
  // These files name no address and are still read, because a single object needs no station. Only
  // the elements of a bus array must name one, see busFileRefusals_data().
  const BusReadResult m = ReadConfigurationText(module.toUtf8());
  const BusReadResult f = ReadConfigurationText(file.toUtf8());
  QVERIFY2(m.Ok() && f.Ok(), qPrintable(m.error + f.error));
  const QStringList lines = DifferenceLines(Differences(m.modules[0].config, f.modules[0].config));
  QCOMPARE(lines, line.isEmpty() ? QStringList{} : QStringList{line});
}

// The keys are set in mixed order on purpose. Channel settings come out first, CH1 before CH2,
// then the address and the baud rate if line settings are asked for. The ID is left out both
// times, as it cannot be written.
void TestConfig::writeOrder() {
  ModuleConfig file;
  file.Set(Setting::Baud, 6);
  file.Set(Setting::Id, 4660);
  file.Set(Setting::LineLoss, 1, 10);
  file.Set(Setting::Address, 9);
  file.Set(Setting::SensorType, 0, 2);
  const std::vector<Key> channels{{Setting::SensorType, 0}, {Setting::LineLoss, 1}};
  QCOMPARE(WriteOrder(file, false), channels);
  std::vector<Key> all = channels;
  all.push_back({Setting::Address, -1});
  all.push_back({Setting::Baud, -1});
  QCOMPARE(WriteOrder(file, true), all);
  // Six settings of the module and seven for each of the two channels, 20 keys in all. A new
  // setting changes this sum.
  QCOMPARE(AllKeys().size(), std::size_t(6 + 2 * 7));
  QCOMPARE(AllKeys().back(), (Key{Setting::ErrorOutput, 1}));
}

void TestConfig::busFile() {
  ModuleConfig a = Factory();
  ModuleConfig b = Factory();
  b.Set(Setting::SensorType, 0, 2);
  // The station and ID given beside each configuration win over those inside it: both come from
  // Factory() with address 1 and ID 19229, yet are written as stations 3 and 12, the latter with
  // ID 4660. The array is sorted by station, so 12, given first, comes out second.
  const QJsonArray bus = ToBusJson({{12, 4660, b}, {3, 19229, a}});
  QCOMPARE(bus.size(), 2);
  QCOMPARE(bus[0].toObject()["module"].toObject()["address"], QJsonValue(3));
  QCOMPARE(bus[1].toObject()["module"].toObject()["id"], QJsonValue(4660));
  const BusReadResult r = ReadConfigurationText(QJsonDocument(bus).toJson());
  QVERIFY2(r.Ok(), qPrintable(r.error));
  QCOMPARE(r.modules.size(), std::size_t(2));
  QCOMPARE(r.modules[1].station, 12);
  QCOMPARE(r.modules[1].id, 4660);
  QCOMPARE(r.modules[1].config.Get(Setting::SensorType, 0), std::optional<std::int32_t>(2));
  // One module's file is a bus of one.
  const BusReadResult one = ReadConfigurationText(ToJsonText(a));
  QVERIFY(one.Ok());
  QCOMPARE(one.modules.size(), std::size_t(1));
  // With no array around it, the station comes from the file's own address, 1 in Factory().
  QCOMPARE(one.modules[0].station, 1);
  QCOMPARE(one.modules[0].config, a);
}

// Messages count elements from 1, as a reader of the file would. A fault in any one element
// refuses the whole file, even where the elements before it are good.
void TestConfig::busFileRefusals_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("error");
  QTest::newRow("same station twice") << R"([{"module": {"address": 3}}, {"module": {"address": 3}}])"
                                      << "elements 1 and 2 are both station 3";
  QTest::newRow("no station") << R"([{"module": {"address": 3}}, {"CH1": {}}])"
                              << "element 2 names no station";
  QTest::newRow("bad element") << R"([{"module": {"address": 3, "baud": "fast"}}])"
                               << "element 1: baud:";
  // The station a write would go to: not 300 mod 256, not the broadcast 0.
  QTest::newRow("station 300") << R"([{"module": {"address": 3}}, {"module": {"address": 300}}])"
                               << "element 2: address: 站地址设置: 请输入 1 到 247 之间的数值";
  QTest::newRow("station 0") << R"([{"module": {"address": 0}}])"
                             << "element 1: address: 站地址设置";
  QTest::newRow("station -1") << R"([{"module": {"address": -1}}])"
                              << "element 1: address: 站地址设置";
  QTest::newRow("ID that does not parse") << R"([{"module": {"address": 3, "id": "0x12G4"}}])"
                                          << "element 1: id: a hardware ID";
  QTest::newRow("not json") << "["
                            << "not a configuration file";
  QTest::newRow("a number") << "5"
                            << "not a configuration";
}

void TestConfig::busFileRefusals() {
  QFETCH(QString, json);
  QFETCH(QString, error);
  const BusReadResult r = ReadConfigurationText(json.toUtf8());
  QVERIFY(!r.Ok());
  QVERIFY2(r.error.contains(error), qPrintable(r.error));
}

// The line settings' list indices against the serial layer's values.
void TestConfig::lineCodes_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<line::Parity>("parity");
  QTest::addColumn<line::StopBits>("stopBits");
  QTest::newRow("0: NONE, 1.0") << 0 << line::Parity::None << line::StopBits::One;
  // Codes 0 and 1 both give one stop bit, so the way back would be ambiguous. For that reason
  // lineCodes() checks parity in both directions and stop bits only from code to value.
  QTest::newRow("1: ODD, 1.5 taken as one") << 1 << line::Parity::Odd << line::StopBits::One;
  QTest::newRow("2: EVEN, 2.0") << 2 << line::Parity::Even << line::StopBits::Two;
}

void TestConfig::lineCodes() {
  QFETCH(int, code);
  QFETCH(line::Parity, parity);
  QFETCH(line::StopBits, stopBits);
  QCOMPARE(ParityOfCode(code), parity);
  QCOMPARE(CodeOfParity(parity), code);
  QCOMPARE(StopBitsOfCode(code), stopBits);
  // The module has no mark or space parity: they read as none.
  QCOMPARE(CodeOfParity(line::Parity::Mark), 0);
  QCOMPARE(CodeOfParity(line::Parity::Space), 0);
}

// Runs on a QCoreApplication, so no display is needed. The .moc file has to be included below the
// class because Q_OBJECT stands in a .cpp file here.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_ModuleConfig.moc"
