// The register model without a line: what each register answers, what it
// accepts, and when communication settings take effect.

#include "sim/SimulatedModule.h"

#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

using namespace sim;

// QTest::addColumn and QFETCH pass column values through Qt's meta-type system, so a type used as
// a column has to be declared here, at global scope and before the first addColumn that names it.
Q_DECLARE_METATYPE(SensorType)
Q_DECLARE_METATYPE(Exception)
Q_DECLARE_METATYPE(std::vector<std::uint16_t>)

namespace {

// Register values as the reply's data bytes: high byte first per register.
QString DataBytes(const std::vector<std::uint16_t>& values) {
  QStringList bytes;
  for (std::uint16_t v : values) {
    // The shift and the mask split the register, and the zero-padded width of two keeps a small
    // byte at two digits: 0x00FA gives "00" and "FA", joined below as "00 FA". arg() prints hex
    // letters in lower case, hence toUpper.
    bytes << QStringLiteral("%1").arg(v >> 8, 2, 16, QChar('0')).toUpper();
    bytes << QStringLiteral("%1").arg(v & 0xFF, 2, 16, QChar('0')).toUpper();
  }
  return bytes.join(' ');
}

// A module on a clock the test moves.
struct Bench {
  // Milliseconds. Declared before module because members are initialised in this order, so the
  // clock already has its value if the constructor reads it.
  std::int64_t now = 1000;
  SimulatedModule module;
  // The lambda holds this, so a Bench has to stay where it was built: the clock of a copy would
  // still point at the first one's now.
  explicit Bench(const ModuleOptions& options = {}) : module(options, [this] { return now; }) {}

  // Folds both outcomes into one string, so that a single QString column can expect data bytes
  // ("00 FA") or a refusal ("exception 2"). The number is the Modbus exception code: 2 for an
  // illegal address, 3 for an illegal value.
  QString Read(std::uint16_t address, std::uint16_t count) {
    std::vector<std::uint16_t> values;
    const Exception e = module.Read(address, count, values);
    if (e != Exception::None) return QStringLiteral("exception %1").arg(static_cast<int>(e));
    return DataBytes(values);
  }
  // Drops the effect and applies nothing. A test that needs the restart or reset to happen calls
  // module.Write itself and hands the effect to Apply.
  Exception Write(std::uint16_t address, std::vector<std::uint16_t> values) {
    return module.Write(address, values).exception;
  }
};

ModuleOptions OneChannel(SensorType sensor, double celsius, bool enabled = true, int lineCentiohms = 0) {
  ModuleOptions o;
  o.channels[1] = ChannelOptions{celsius, sensor, enabled, lineCentiohms};
  return o;
}

}  // namespace

// Each test builds its own Bench, so no register state or clock time passes from one test or data
// row to the next. QTest runs the private slots by name: a slot ending in _data fills the table,
// and the slot without that ending runs once per row. Time moves where a test adds to bench.now,
// which keeps the window and drift tests exact and free of waiting.
class TestSimulatedModule : public QObject {
  Q_OBJECT
 private slots:
  void temperatureAndResistanceForms_data();
  void temperatureAndResistanceForms();
  void lineResistanceAndCompensation_data();
  void lineResistanceAndCompensation();
  void settingsReadBack_data();
  void settingsReadBack();
  void refusedWrites_data();
  void refusedWrites();
  void reads_data();
  void reads();
  void commSettingsWaitForRestart();
  void resetOnlyWithinWindow_data();
  void resetOnlyWithinWindow();
  void resetWindowReopensAtRestart();
  void driftIsDeterministic();
};

// Every form CH2 reads, as the reply's data bytes; CH2 so that the +ch and +2ch offsets count.
void TestSimulatedModule::temperatureAndResistanceForms_data() {
  QTest::addColumn<SensorType>("sensor");
  QTest::addColumn<double>("celsius");
  QTest::addColumn<bool>("enabled");
  // Tenths fill one register; the other four forms fill two. The integer forms go high word first,
  // so 2500 hundredths is 00 00 09 C4, and whole ohms are rounded: 109.73 gives 110, or 6E.
  QTest::addColumn<QString>("tenths");
  QTest::addColumn<QString>("hundredths");
  QTest::addColumn<QString>("single");
  QTest::addColumn<QString>("ohms");
  QTest::addColumn<QString>("ohmsSingle");

  // 109.73 ohms; 25.0 as a single is 41 C8 00 00, sent least significant byte first.
  QTest::newRow("PT100 25.0") << SensorType::Pt100 << 25.0 << true << "00 FA"
                              << "00 00 09 C4"
                              << "00 00 C8 41"
                              << "00 00 00 6E"
                              << "25 78 DB 42";
  // Below 0 the C term counts: 951.055 ohms.
  QTest::newRow("PT1000 -12.5") << SensorType::Pt1000 << -12.5 << true << "FF 83"
                                << "FF FF FB 1E"
                                << "00 00 48 C1"
                                << "00 00 03 B7"
                                << "87 C3 6D 44";
  // At 25 degrees the B term of an NTC drops out and the resistance is K alone: 10000 ohms is
  // 0x2710, or 46 1C 40 00 as a single.
  QTest::newRow("NTC 25.0 is K") << SensorType::Ntc << 25.0 << true << "00 FA"
                                 << "00 00 09 C4"
                                 << "00 00 C8 41"
                                 << "00 00 27 10"
                                 << "00 40 1C 46";
  // The temperature forms are all zero bytes here, so the resistance is what shows that the
  // channel was worked out: 0x8355 is 33621 ohms, above the 10000 at 25 degrees because an NTC's
  // resistance rises as it cools.
  QTest::newRow("NTC 0.0") << SensorType::Ntc << 0.0 << true << "00 00"
                           << "00 00 00 00"
                           << "00 00 00 00"
                           << "00 00 83 55"
                           << "9B 54 03 47";
  // -204.8 in each form; the nearest single to -204.8 is C3 4C CC CD.
  QTest::newRow("disabled") << SensorType::Pt100 << 25.0 << false << "F8 00"
                            << "FF FF B0 00"
                            << "CD CC 4C C3"
                            << "00 00 00 00"
                            << "00 00 00 00";
  // Out of the PT range: the error value, but the resistance is still shown (390.77 ohms).
  QTest::newRow("PT100 above 850") << SensorType::Pt100 << 851.0 << true << "F8 00"
                                   << "FF FF B0 00"
                                   << "CD CC 4C C3"
                                   << "00 00 01 87"
                                   << "09 63 C3 43";
}

void TestSimulatedModule::temperatureAndResistanceForms() {
  QFETCH(SensorType, sensor);
  QFETCH(double, celsius);
  QFETCH(bool, enabled);
  QFETCH(QString, tenths);
  QFETCH(QString, hundredths);
  QFETCH(QString, single);
  QFETCH(QString, ohms);
  QFETCH(QString, ohmsSingle);
  Bench bench(OneChannel(sensor, celsius, enabled));

  // All five reads address channel index 1. With one register per channel the offset is 1; with
  // two per channel it is 2, and the count is 2 to take the whole value.
  QCOMPARE(bench.Read(reg::kTemperatureTenths + 1, 1), tenths);
  QCOMPARE(bench.Read(reg::kTemperatureHundredths + 2, 2), hundredths);
  QCOMPARE(bench.Read(reg::kTemperatureSingle + 2, 2), single);
  QCOMPARE(bench.Read(reg::kResistanceWhole + 2, 2), ohms);
  QCOMPARE(bench.Read(reg::kResistanceSingle + 2, 2), ohmsSingle);
  // CH1 keeps its own reading (PT100 at 25.0).
  QCOMPARE(bench.Read(reg::kTemperatureTenths, 1), QStringLiteral("00 FA"));
}

void TestSimulatedModule::lineResistanceAndCompensation_data() {
  QTest::addColumn<SensorType>("sensor");
  QTest::addColumn<double>("celsius");
  QTest::addColumn<int>("lineCentiohms");
  QTest::addColumn<int>("compensation");  // written, hundredths of an ohm
  QTest::addColumn<int>("tenths");
  QTest::addColumn<int>("hundredths");
  QTest::addColumn<double>("ohms");

  // 100 + 38.51 ohms of leads reads as 100.01 degrees.
  QTest::newRow("leads uncompensated") << SensorType::Pt100 << 0.0 << 3851 << 0 << 1000 << 10001 << 138.51;
  // 1.50 ohms of leads less 1.50 ohms of compensation cancel out, so the sensor's own 25.00
  // degrees comes back.
  QTest::newRow("leads compensated") << SensorType::Pt100 << 25.0 << 150 << 150 << 250 << 2500 << 109.73465625;
  // With no leads to cancel, the compensation takes 1.50 ohms off the sensor itself: 109.73
  // becomes 108.23 ohms, which reads as 21.14 degrees.
  QTest::newRow("compensation without leads") << SensorType::Pt100 << 25.0 << 0 << 150 << 211 << 2114 << 108.23465625;
  // A negative compensation adds: 10100 ohms on the NTC.
  QTest::newRow("negative compensation") << SensorType::Ntc << 25.0 << 0 << -10000 << 248 << 2478 << 10100.0;
}

void TestSimulatedModule::lineResistanceAndCompensation() {
  QFETCH(SensorType, sensor);
  QFETCH(double, celsius);
  QFETCH(int, lineCentiohms);
  QFETCH(int, compensation);
  QFETCH(int, tenths);
  QFETCH(int, hundredths);
  QFETCH(double, ohms);
  Bench bench(OneChannel(sensor, celsius, true, lineCentiohms));
  // The register is 16 bits wide, so a negative value travels as two's complement: -10000 is
  // written as 0xD8F0, and the module has to take it as signed for the NTC row to gain 100 ohms.
  QCOMPARE(bench.Write(reg::kLineCompensation + 1, {static_cast<std::uint16_t>(compensation)}), Exception::None);

  QCOMPARE(bench.module.ExpectedTenths(1), tenths);
  QCOMPARE(bench.module.ExpectedHundredths(1), hundredths);
  // Resistance is the value after leads and compensation, the one the temperature is worked out
  // from. It is a floating-point result, so it is compared within a tolerance, and the message
  // prints the actual value on failure.
  QVERIFY2(qAbs(bench.module.Resistance(1) - ohms) < 1e-6, qPrintable(QString::number(bench.module.Resistance(1))));
  // The register answers what the accessor promises.
  std::vector<std::uint16_t> values;
  QCOMPARE(bench.module.Read(reg::kTemperatureTenths + 1, 1, values), Exception::None);
  // The register carries signed tenths as raw bits; without the cast a reading of -0.1 degrees
  // would compare as 65535 instead of -1.
  QCOMPARE(static_cast<std::int16_t>(values[0]), bench.module.ExpectedTenths(1));
}

void TestSimulatedModule::settingsReadBack_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<std::vector<std::uint16_t>>("values");

  using V = std::vector<std::uint16_t>;
  // 247 is the highest station taken: refusedWrites sends 248 and expects a refusal. Baud code 11
  // and range 6 below sit at their upper edges in the same way.
  QTest::newRow("station address 247") << int(reg::kStationAddress) << V{247};
  QTest::newRow("baud 115200") << int(reg::kBaudCode) << V{11};
  QTest::newRow("stop bits 2") << int(reg::kStopBits) << V{2};
  QTest::newRow("parity even") << int(reg::kParity) << V{2};
  QTest::newRow("CH2 sensor PT1000") << int(reg::kSensorType + 1) << V{2};
  QTest::newRow("CH1 disabled") << int(reg::kChannelEnable) << V{0};
  // 0xD8F0 is -10000 in two's complement, in hundredths of an ohm. The error value below it is in
  // tenths of a degree: 0xF800 is -2048, or -204.8.
  QTest::newRow("CH2 compensation -100.00") << int(reg::kLineCompensation + 1) << V{0xD8F0};
  QTest::newRow("CH1 error value -204.8") << int(reg::kErrorValue) << V{0xF800};
  QTest::newRow("CH2 B 3380") << int(reg::kNtcB + 1) << V{3380};
  // K is a 32-bit value, high word first: 0x000186A0 is 100000. CH2 starts two registers after
  // CH1.
  QTest::newRow("CH2 K 100000") << int(reg::kKValue + 2) << V{0x0001, 0x86A0};
  QTest::newRow("CH1 range 6") << int(reg::kRange) << V{6};
  // One write may cover neighbouring settings, and each value must land in its own register.
  QTest::newRow("address and baud in one run") << int(reg::kStationAddress) << V{9, 7};
  QTest::newRow("stop bits and parity in one run") << int(reg::kStopBits) << V{2, 1};
}

void TestSimulatedModule::settingsReadBack() {
  QFETCH(int, address);
  QFETCH(std::vector<std::uint16_t>, values);
  Bench bench;
  // The identification block is read before and after the write, to show that storing a setting
  // leaves it as it was.
  const QString before = bench.Read(reg::kIdentification, reg::kIdentificationCount);

  const WriteOutcome outcome = bench.module.Write(static_cast<std::uint16_t>(address), values);
  QCOMPARE(outcome.exception, Exception::None);
  // Storing a setting asks for no action, not even for the communication settings; those wait for
  // a restart.
  QCOMPARE(outcome.effect, Effect::None);
  QCOMPARE(bench.Read(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(values.size())),
           DataBytes(values));
  QCOMPARE(bench.Read(reg::kIdentification, reg::kIdentificationCount), before);
}

void TestSimulatedModule::refusedWrites_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<std::vector<std::uint16_t>>("values");
  QTest::addColumn<Exception>("expected");

  using V = std::vector<std::uint16_t>;
  const Exception value = Exception::IllegalDataValue;
  const Exception address = Exception::IllegalDataAddress;
  QTest::newRow("station 0") << int(reg::kStationAddress) << V{0} << value;
  QTest::newRow("station 248") << int(reg::kStationAddress) << V{248} << value;
  // The accepted baud codes have gaps: 1 is refused although 3, 5, 6, 7 and 11 are in use in these
  // tests, so a plain upper limit would not be enough.
  QTest::newRow("baud code 1 unsupported") << int(reg::kBaudCode) << V{1} << value;
  QTest::newRow("baud code 12") << int(reg::kBaudCode) << V{12} << value;
  // The register holds a code, not a number of bits: 0 is one stop bit, 1 would be one and a half,
  // and 2 is two.
  QTest::newRow("stop bits 1.5") << int(reg::kStopBits) << V{1} << value;
  QTest::newRow("parity 3") << int(reg::kParity) << V{3} << value;
  QTest::newRow("sensor 3") << int(reg::kSensorType) << V{3} << value;
  QTest::newRow("enable 2") << int(reg::kChannelEnable + 1) << V{2} << value;
  QTest::newRow("range 7") << int(reg::kRange) << V{7} << value;
  // In hundredths of an ohm, one step beyond 100.00.
  QTest::newRow("compensation 100.01") << int(reg::kLineCompensation) << V{10001} << value;
  QTest::newRow("B 0") << int(reg::kNtcB) << V{0} << value;
  // Both words together are 0xFFFFFFFF, which is -1 as a signed 32-bit number.
  QTest::newRow("K -1") << int(reg::kKValue) << V{0xFFFF, 0xFFFF} << value;
  // The guard registers themselves can be written, so a wrong guard is refused as a value and not
  // as an address.
  QTest::newRow("restart, wrong guard") << int(reg::kRestart) << V{0x5AA5} << value;
  QTest::newRow("reset, wrong guard") << int(reg::kResetComm) << V{0x55AA} << value;
  QTest::newRow("temperature is read-only") << int(reg::kTemperatureTenths) << V{250} << address;
  QTest::newRow("hardware ID is read-only") << int(reg::kHardwareId) << V{1} << address;
  QTest::newRow("0x0024 not held") << 0x0024 << V{1} << address;
  // K has to be written whole. One register would leave half of the old value in place, and a
  // write starting at the low word would mix CH1's low word with CH2's high word. Both are refused
  // by address, whatever the values are.
  QTest::newRow("half a K value") << int(reg::kKValue) << V{0} << address;
  QTest::newRow("K from its low word") << int(reg::kKValue + 1) << V{0, 1} << address;
  // Nothing of a run is stored when any of it is refused.
  QTest::newRow("run ending read-only") << int(reg::kStopBits) << V{2, 2, 0} << address;
  // Station 9 is valid by itself and 99 is no baud code, so the run has to be checked to its end
  // before its first value is stored.
  QTest::newRow("run with one bad value") << int(reg::kStationAddress) << V{9, 99} << value;
}

void TestSimulatedModule::refusedWrites() {
  QFETCH(int, address);
  QFETCH(std::vector<std::uint16_t>, values);
  QFETCH(Exception, expected);
  Bench bench;
  // Snapshots to compare with after the refusal: the settings block of six registers, then both
  // channels' K at two registers each. The active settings are compared separately, because they
  // are not what these registers show.
  const QString settings = bench.Read(reg::kStationAddress, 6);
  const QString channels = bench.Read(reg::kKValue, 4);

  QCOMPARE(bench.Write(static_cast<std::uint16_t>(address), values), expected);
  QCOMPARE(bench.Read(reg::kStationAddress, 6), settings);
  QCOMPARE(bench.Read(reg::kKValue, 4), channels);
  QCOMPARE(bench.module.ActiveComm(), CommSettings{});
}

void TestSimulatedModule::reads_data() {
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("expected");

  // What the detector's query reads: "TAVRIN", firmware 1.00, two channels.
  QTest::newRow("identification") << 0x0000 << 5 << "54 41 56 52 49 4E 01 00 00 02";
  // Address 1, 9600, 31.2 degrees, ID 4B1D, 1 stop bit, no parity.
  QTest::newRow("settings block") << 0x001E << 6 << "00 01 00 05 01 38 4B 1D 00 00 00 00";
  QTest::newRow("both channels, tenths") << 0x0028 << 2 << "00 FA 00 FA";
  // Seven registers from 0x001E reach 0x0024, which is not held, and one such register refuses the
  // whole read instead of shortening it.
  QTest::newRow("past the settings") << 0x001E << 7 << "exception 2";
  QTest::newRow("0x0024 not held") << 0x0024 << 1 << "exception 2";
  QTest::newRow("below CH1's enable") << 0x0257 << 1 << "exception 2";
  QTest::newRow("past CH2's single") << 0x06BB << 2 << "exception 2";
  // The second register would be 0x10000. Cut to 16 bits that is 0x0000, which does answer, so the
  // end of the range has to be worked out in a wider type.
  QTest::newRow("top of the address space") << 0xFFFF << 2 << "exception 2";
  QTest::newRow("count 0") << 0x0028 << 0 << "exception 3";
  // Modbus allows at most 125 registers in one read. These 126 also run over addresses that are
  // not held, so expecting exception 3 shows that the count is checked before the addresses.
  QTest::newRow("count 126") << 0x0000 << 126 << "exception 3";
}

void TestSimulatedModule::reads() {
  QFETCH(int, address);
  QFETCH(int, count);
  QFETCH(QString, expected);
  Bench bench;
  QCOMPARE(bench.Read(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(count)), expected);
}

void TestSimulatedModule::commSettingsWaitForRestart() {
  Bench bench;
  const CommSettings before = bench.module.ActiveComm();
  QCOMPARE(bench.Write(reg::kStationAddress, {5}), Exception::None);
  QCOMPARE(bench.Write(reg::kBaudCode, {6}), Exception::None);
  QCOMPARE(bench.Write(reg::kParity, {1}), Exception::None);
  QCOMPARE(bench.Write(reg::kStopBits, {2}), Exception::None);
  // The fields go station, baud code, parity, stop bits, which is not the order of the writes
  // above: parity 1 is odd, and 2 is two stop bits.
  const CommSettings written{5, 6, 1, 2};
  QCOMPARE(bench.module.ConfiguredComm(), written);
  QCOMPARE(bench.module.ActiveComm(), before);

  const WriteOutcome restart = bench.module.Write(reg::kRestart, {kRestartGuard});
  QCOMPARE(restart.exception, Exception::None);
  // Write reports the effect and leaves it undone. The caller passes it to Apply once the reply is
  // out, and until then the active settings must not move.
  QCOMPARE(restart.effect, Effect::Restart);
  QCOMPARE(bench.module.ActiveComm(), before);  // the echo still goes out at the old settings

  bench.module.Apply(restart.effect);
  QCOMPARE(bench.module.ActiveComm(), written);
  QCOMPARE(bench.module.ActiveComm().LineText(), std::string("19200 8O2"));
}

void TestSimulatedModule::resetOnlyWithinWindow_data() {
  QTest::addColumn<int>("afterMs");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("at once") << 0 << true;
  // The window includes its last millisecond: 2000 is accepted and 2001 is refused.
  QTest::newRow("at 2 s") << 2000 << true;
  QTest::newRow("after 2 s") << 2001 << false;
}

void TestSimulatedModule::resetOnlyWithinWindow() {
  QFETCH(int, afterMs);
  QFETCH(bool, accepted);
  ModuleOptions options;
  options.comm = CommSettings{9, 7, kParityEven, kStop2};
  Bench bench(options);
  // A pending baud code makes the configured settings differ from the active ones, so the checks
  // below can tell which of the two sets the reset touched.
  QCOMPARE(bench.Write(reg::kBaudCode, {3}), Exception::None);
  bench.now += afterMs;

  const WriteOutcome reset = bench.module.Write(reg::kResetComm, {kResetGuard});
  if (!accepted) {
    QCOMPARE(reset.exception, Exception::IllegalDataValue);
    QCOMPARE(bench.module.ActiveComm(), options.comm);
    // A refused reset also keeps the pending change; code 3 is still waiting for a restart.
    QCOMPARE(bench.module.ConfiguredComm().baudCode, std::uint16_t{3});
    return;
  }
  QCOMPARE(reset.exception, Exception::None);
  QCOMPARE(reset.effect, Effect::ResetComm);
  QCOMPARE(bench.module.ActiveComm(), options.comm);
  bench.module.Apply(reset.effect);
  QCOMPARE(bench.module.ActiveComm(), kFactoryComm);
  // The reset replaces the stored settings as well, so the pending code 3 is gone and cannot come
  // back at a later restart.
  QCOMPARE(bench.module.ConfiguredComm(), kFactoryComm);
  QCOMPARE(bench.module.ActiveComm().LineText(), std::string("9600 8N1"));
}

void TestSimulatedModule::resetWindowReopensAtRestart() {
  Bench bench;
  bench.now += 5000;
  QCOMPARE(bench.Write(reg::kResetComm, {kResetGuard}), Exception::IllegalDataValue);
  // The restart happens 5 seconds after the start. The reset below comes 1.5 seconds after that,
  // 6.5 after the start, so it is accepted only if Apply starts the window again.
  bench.module.Apply(bench.module.Write(reg::kRestart, {kRestartGuard}).effect);
  bench.now += 1500;
  QCOMPARE(bench.Write(reg::kResetComm, {kResetGuard}), Exception::None);
}

void TestSimulatedModule::driftIsDeterministic() {
  ModuleOptions options;
  options.driftAmplitude = 0.5;
  options.driftPeriodSeconds = 60.0;
  Bench bench(options);
  QCOMPARE(bench.module.ExpectedTenths(0), std::int16_t{250});
  bench.now += 15000;  // a quarter period: CH1 at its top, CH2 a quarter behind
  QCOMPARE(bench.module.ExpectedHundredths(0), 2550);
  QCOMPARE(bench.module.ExpectedHundredths(1), 2500);
  // Now 45 seconds in, three quarters of the period: CH1 is at its lowest, 25.00 - 0.50 = 24.50
  // degrees.
  bench.now += 30000;
  QCOMPARE(bench.module.ExpectedHundredths(0), 2450);
}

// Supplies a main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimulatedModule)
#include "test_SimulatedModule.moc"
