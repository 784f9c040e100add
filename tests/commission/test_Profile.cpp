// Reading a commissioning profile: the example file, and what is refused.

#include "commission/Profile.h"

#include <QFile>
#include <QTest>

using namespace commission;
using config::Setting;

// Feeds JSON to ReadProfile() and checks the ProfileRead it returns: either Ok() with a filled
// Profile, or an error that names the faulty entry. The accepted profiles are the packaged
// examples and short inline texts, so an example that no longer reads fails here. Refusals are a
// table: refused_data() gives the JSON and a part of the expected message, and Qt Test runs
// refused() once per row. The tests share no state and need no order.
class TestCommissionProfile : public QObject {
  Q_OBJECT
 private slots:
  void exampleFile();
  void calibrationExample();
  void addressPlans();
  void listTextsInEitherLanguage();
  void refused_data();
  void refused();
};

// QVERIFY and QCOMPARE return from the function when they fail, so the order matters: the file
// must open and the profile must read before its fields are looked at.
void TestCommissionProfile::exampleFile() {
  QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/packaging/examples/profile.json"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const ProfileRead r = ReadProfile(f.readAll());
  QVERIFY2(r.Ok(), qPrintable(r.error));
  const Profile& p = r.profile;
  QCOMPARE(p.batch, QStringLiteral("Panel 7, hall B"));
  // List settings are held as codes, not as the texts or rates of the file. Channels count from 0,
  // so index 1 is CH2.
  QCOMPARE(p.configuration.Get(Setting::Baud), std::optional<std::int32_t>(6));
  QCOMPARE(p.configuration.Get(Setting::Parity), std::optional<std::int32_t>(2));
  QCOMPARE(p.configuration.Get(Setting::SensorType, 1), std::optional<std::int32_t>(0));
  QCOMPARE(p.configuration.Get(Setting::LineLoss, 0), std::optional<std::int32_t>(0));
  QCOMPARE(p.configuration.Get(Setting::ErrorOutput, 0), std::optional<std::int32_t>(-2048));
  // The station comes from the address plan, one for each module, and must stay out of the
  // settings shared by the batch.
  QVERIFY(!p.configuration.Has(Setting::Address));
  QCOMPARE(p.addresses.At(0), std::optional<int>(11));
  QCOMPARE(p.search.station, 1);
  QCOMPARE(p.search.rates, std::vector<std::int32_t>{9600});
  // The checks are optionals by channel, and reading through an empty one is undefined, so the
  // example has to keep a check for both channels.
  QCOMPARE(p.checks[0]->tolerance.kind, ToleranceKind::ClassA);
  QCOMPARE(p.checks[1]->quantity, Quantity::Resistance);
  QCOMPARE(p.checks[1]->tolerance, (Tolerance{ToleranceKind::Percent, 1.0}));
}

void TestCommissionProfile::calibrationExample() {
  QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/packaging/examples/calibrate.json"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  const ProfileRead r = ReadProfile(f.readAll());
  QVERIFY2(r.Ok(), qPrintable(r.error));
  const Profile& p = r.profile;
  QVERIFY(p.calibrate[0].has_value());
  QVERIFY(!p.calibrate[1].has_value());
  QCOMPARE(p.calibrate[0]->channel, 0);
  QCOMPARE(p.calibrate[0]->referenceOhm, 100.0);
  QCOMPARE(p.calibrate[0]->toleranceOhm, 0.05);
  QCOMPARE(p.customer, QStringLiteral("Acme Panels"));
  QCOMPARE(p.order, QStringLiteral("PO 4711"));
  QCOMPARE(p.instrument, QStringLiteral("Decade box RX-100 #3312"));
  QCOMPARE(p.instrumentCalibrated, QStringLiteral("2026-11-02"));
  QVERIFY(p.operatorName.isEmpty());
}

// A plan turns an index, counted from 0, into a station: first + index * step, or the entry at
// that place when a list is given. Past the end At() gives nullopt, which tells the caller that no
// address is left.
void TestCommissionProfile::addressPlans() {
  AddressPlan steps;
  steps.first = 240;
  steps.step = 5;
  QCOMPARE(steps.At(0), std::optional<int>(240));
  QCOMPARE(steps.At(1), std::optional<int>(245));
  QCOMPARE(steps.At(2), std::nullopt);  // 250 is no station
  AddressPlan list;
  list.list = {20, 7};
  QCOMPARE(list.At(1), std::optional<int>(7));
  QCOMPARE(list.At(2), std::nullopt);
  // Station 247 itself is in the plan, and nothing after it.
  const ProfileRead to247 = ReadProfile(R"({"addresses": {"first": 237, "step": 5}})");
  QVERIFY2(to247.Ok(), qPrintable(to247.error));
  QCOMPARE(to247.profile.addresses.At(0), std::optional<int>(237));
  QCOMPARE(to247.profile.addresses.At(1), std::optional<int>(242));
  QCOMPARE(to247.profile.addresses.At(2), std::optional<int>(247));
  // The limit is inclusive: index 2 gives 237 + 2 * 5 = 247, while index 3 would give 252.
  QCOMPARE(to247.profile.addresses.At(3), std::nullopt);
  const ProfileRead last = ReadProfile(R"({"addresses": [247]})");
  QVERIFY2(last.Ok(), qPrintable(last.error));
  QCOMPARE(last.profile.addresses.At(0), std::optional<int>(247));
}

// As every configuration file: list texts in Chinese or English, no translator installed.
void TestCommissionProfile::listTextsInEitherLanguage() {
  // Both channels name the same choices, CH1 in English and CH2 in Chinese, and must arrive at the
  // same codes. stop-bits is a bare number here, not a text.
  const ProfileRead r = ReadProfile(R"({"addresses": [1], "module": {"parity": "even", "stop-bits": 2},
                                        "CH1": {"enable": "On", "sensor-type": "NTC", "range": ">1K"},
                                        "CH2": {"enable": "使能", "sensor-type": "NTC负温系数"}})");
  QVERIFY2(r.Ok(), qPrintable(r.error));
  const config::ModuleConfig& c = r.profile.configuration;
  QCOMPARE(c.Get(Setting::StopBits), std::optional<std::int32_t>(2));
  QCOMPARE(c.Get(Setting::Enable, 0), std::optional<std::int32_t>(1));
  QCOMPARE(c.Get(Setting::SensorType, 0), std::optional<std::int32_t>(0));
  QCOMPARE(c.Get(Setting::Range, 0), std::optional<std::int32_t>(5));
  QCOMPARE(c.Get(Setting::Enable, 1), std::optional<std::int32_t>(1));
  QCOMPARE(c.Get(Setting::SensorType, 1), std::optional<std::int32_t>(0));
}

// A row is wrong in one place, with a valid address plan beside it unless the plan is the subject;
// otherwise another check could answer first with its own message.
void TestCommissionProfile::refused_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("error");
  QTest::newRow("no plan") << R"({"CH1": {"b-value": 3950}})"
                           << "addresses: the profile names none";
  QTest::newRow("station 0 in the plan") << R"({"addresses": [0]})"
                                         << "addresses: a list of stations 1..247";
  QTest::newRow("station 248 first") << R"({"addresses": {"first": 248}})"
                                     << "addresses: a list";
  // The message leads with the section and key of the file, then gives the setting's own range
  // text, which is Chinese as no translator is installed.
  QTest::newRow("bad setting") << R"({"CH1": {"b-value": 0}, "addresses": [1]})"
                               << "CH1 b-value: 传感器B值设置: 请输入 1 到 32767 之间的数值";
  QTest::newRow("43000") << R"({"module": {"baud": 43000}, "addresses": [1]})"
                         << "baud: PC端不支持43000";
  // A rate by its value, never by its place in the list (11 would be 115200).
  QTest::newRow("a rate code") << R"({"module": {"baud": 11}, "addresses": [1]})"
                               << "baud: \"11\" is none of";
  QTest::newRow("K value 0") << R"({"CH2": {"k-value": 0}, "addresses": [1]})"
                             << "CH2 k-value: 传感器K值设置(欧）: 请输入 1 到 2147483647 之间的数值";
  QTest::newRow("unknown section") << R"({"check": {}, "addresses": [1]})"
                                   << "unknown section check";
  QTest::newRow("rate as an index") << R"({"addresses": [1], "search": {"rates": [5]}})"
                                    << "search rates: \"5\" is no rate";
  QTest::newRow("two references")
      << R"({"addresses": [1], "checks": {"CH1": {"temperature": 25, "resistance": 100, "tolerance": 1}}})"
      << "checks CH1: one reference";
  // Class B gives its limits in °C, so it has a meaning only for a temperature. A resistance needs
  // a tolerance in ohm or percent.
  QTest::newRow("class of a resistance")
      << R"({"addresses": [1], "checks": {"CH2": {"resistance": 100, "tolerance": "B"}}})"
      << "checks CH2 tolerance";
  QTest::newRow("no tolerance") << R"({"addresses": [1], "checks": {"CH1": {"temperature": 25}}})"
                                << "checks CH1: no tolerance";
  // The channel's name is checked even when its object is empty, so a mistyped channel is not
  // passed over.
  QTest::newRow("channel 3") << R"({"addresses": [1], "checks": {"CH3": {}}})"
                             << "checks holds no channel CH3";
  QTest::newRow("calibration of CH3") << R"({"addresses": [1], "calibrate": {"CH3": {"reference-ohm": 100}}})"
                                      << "calibrate holds no channel CH3";
  QTest::newRow("calibration without a reference")
      << R"({"addresses": [1], "calibrate": {"CH1": {"tolerance": "0.05 ohm"}}})"
      << "calibrate CH1:";
  QTest::newRow("calibration to 0 ohm") << R"({"addresses": [1], "calibrate": {"CH1": {"reference-ohm": 0}}})"
                                        << "calibrate CH1:";
  QTest::newRow("calibration tolerance in percent")
      << R"({"addresses": [1], "calibrate": {"CH2": {"reference-ohm": 100, "tolerance": "1 %"}}})"
      << "calibrate CH2:";
  QTest::newRow("operator not a text") << R"({"addresses": [1], "operator": 7})"
                                       << "operator: a text";
  QTest::newRow("reference date") << R"({"addresses": [1], "reference": {"instrument": "x", "calibrated": "2 Nov"}})"
                                  << "reference: {";
  QTest::newRow("not json") << "addresses=1"
                            << "not a profile";
  QTest::newRow("a repeated address") << R"({"addresses": [11, 11, 12]})"
                                      << "addresses: station 11 is in the list twice";
  // The two 12s are not neighbours, so comparing an entry with the one before it would miss them.
  QTest::newRow("a repeated address apart") << R"({"addresses": [12, 11, 12]})"
                                            << "station 12 is in the list twice";
  QTest::newRow("searching at 43000") << R"({"addresses": [1], "search": {"rates": [9600, 43000]}})"
                                      << "search rates: \"43000\" is no rate";
  QTest::newRow("searching at \"43000\"") << R"({"addresses": [1], "search": {"rates": "43000"}})"
                                          << "search rates: \"43000\" is no rate";
  // Numbers far out of range: refused, never cast (undefined behaviour).
  QTest::newRow("address 1e300") << R"({"addresses": [1e300]})"
                                 << "addresses: a list";
  QTest::newRow("first -1e300") << R"({"addresses": {"first": -1e300}})"
                                << "addresses: a list";
  QTest::newRow("step 1e300") << R"({"addresses": {"first": 1, "step": 1e300}})"
                              << "addresses: a list";
  // A step must be whole: cutting 2.5 down to 2 would hand out stations that the profile does not
  // name.
  QTest::newRow("step 2.5") << R"({"addresses": {"first": 1, "step": 2.5}})"
                            << "addresses: a list";
  // 1e19 is past the largest signed 64-bit integer, about 9.22e18, so the range has to be checked
  // before a conversion to an integer.
  QTest::newRow("search station 1e19") << R"({"addresses": [1], "search": {"station": 1e19}})"
                                       << "search station: 1..247";
  QTest::newRow("rate 1e300") << R"({"addresses": [1], "search": {"rates": [1e300]}})"
                              << "is no rate";
  QTest::newRow("rate \"-1e300\"") << R"({"addresses": [1], "search": {"rates": ["-1e300"]}})"
                                   << "is no rate";
  QTest::newRow("reference 1e308 °C")
      << R"({"addresses": [1], "checks": {"CH1": {"temperature": 1e308, "tolerance": 1}}})"
      << "checks CH1 temperature: a number from -273.15 to 2000";
  QTest::newRow("negative resistance")
      << R"({"addresses": [1], "checks": {"CH2": {"resistance": -5, "tolerance": 1}}})"
      << "checks CH2 resistance: a number from 0 to";
  // Both numbers are finite, but 1e308 times 10000 is past the largest double, about 1.8e308. The
  // cap of 100 % keeps the limits finite.
  QTest::newRow("tolerance 1e308 %")
      << R"({"addresses": [1], "checks": {"CH2": {"resistance": 10000, "tolerance": "1e308 %"}}})"
      << "at most 1000000 Ω or 100 %";
  QTest::newRow("tolerance 1e308 °C")
      << R"({"addresses": [1], "checks": {"CH1": {"temperature": 25, "tolerance": 1e308}}})"
      << "at most 100 °C or 100 %";
}

// Ok() is checked first, then that the message contains the row's text. With contains() a row
// gives only the part that matters, and the wording around it may change.
void TestCommissionProfile::refused() {
  QFETCH(QString, json);
  QFETCH(QString, error);
  const ProfileRead r = ReadProfile(json.toUtf8());
  QVERIFY(!r.Ok());
  QVERIFY2(r.error.contains(error), qPrintable(r.error));
}

// The main function made here sets up a QCoreApplication and no GUI. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCommissionProfile)
#include "test_Profile.moc"
