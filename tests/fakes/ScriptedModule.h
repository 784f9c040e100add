#pragma once

// A scripted TAVRIN module behind the fake serial library, for the tests of
// the live view: each request gets its answer after a delay, as the module
// would give it.

#include "modbus/Codec.h"
#include "serial/FakeSerialLibrary.h"

#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstdint>

#include <map>
#include <optional>
#include <set>

// A module at each station of `stations`, answering 20 ms after a request
// (or `delay[register]` ms), reading 25 / 25.1 degrees and 110 / 111 ohms
// in tenths and whole ohms, and `singles` as singles.
struct ScriptedModule {
  std::set<int> stations{1};
  std::map<int, int> delay;        // by register address: ms
  std::set<int> silentOn;          // registers it does not answer
  std::set<int> exceptionFrom;     // stations that answer with exception 02
  bool temperatureErrors = false;  // both channels read the error value
  int id = 48879;
  // The readings as singles: CH1, CH2 temperature, CH1, CH2 resistance.
  std::array<float, 4> singles = {25.0f, 25.1f, 110.0f, 111.0f};

  // Called from the serial library's onWrite.
  void Answer(FakeSerialLibrary& serial, int port, const ByteArray& request) const {
    const std::optional<QString> answer = AnswerTo(request);
    if (!answer) return;
    const int reg = (request[2] << 8) | request[3];
    const auto d = delay.find(reg);
    serial.ArriveIn(port, d == delay.end() ? 20 : std::uint64_t(d->second), FrameRequest(*answer).bytes);
  }

  // Least significant byte first, as the module sends a single.
  static QString SingleBytes(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    QStringList bytes;
    for (int i = 0; i < 4; ++i) bytes << QStringLiteral("%1").arg(bits >> (8 * i) & 0xFF, 2, 16, QLatin1Char('0'));
    return bytes.join(' ');
  }

  std::optional<QString> AnswerTo(const ByteArray& req) const {
    const int station = req[0];
    const int reg = (req[2] << 8) | req[3];
    if (exceptionFrom.count(station)) return QStringLiteral("%1 83 02").arg(station, 2, 16, QLatin1Char('0'));
    if (!stations.count(station) || silentOn.count(reg)) return std::nullopt;
    const QString s = QStringLiteral("%1 03 ").arg(station, 2, 16, QLatin1Char('0'));
    switch (reg) {
      case 0x0028:
        return s + (temperatureErrors ? QStringLiteral("04 F8 00 F8 00") : QStringLiteral("04 00 FA 00 FB"));
      case 0x067C:
        return s + QStringLiteral("08 00 00 00 6E 00 00 00 6F");
      case 0x06B8: {
        const float error = -204.8f;
        return s + QStringLiteral("08 ") + SingleBytes(temperatureErrors ? error : singles[0]) + ' ' +
               SingleBytes(temperatureErrors ? error : singles[1]);
      }
      case 0x06A4:
        return s + QStringLiteral("08 ") + SingleBytes(singles[2]) + ' ' + SingleBytes(singles[3]);
      case 0x0021:
        return s +
               QStringLiteral("02 %1 %2").arg(id >> 8, 2, 16, QLatin1Char('0')).arg(id & 0xFF, 2, 16, QLatin1Char('0'));
      default:
        return s + QStringLiteral("02 00 07");
    }
  }
};
