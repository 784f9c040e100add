#pragma once

// Continuous reading and the bus scan on the virtual clock, for their tests:
// the real exchange, cycle and cComm over the fake serial library, with a
// scripted module behind it and the window's fields as plain values. Every
// write is kept with the time it went and the state it found.

#include "app/exchange/LiveScheduler.h"
#include "modbus/Codec.h"
#include "modbus/RequestCycle.h"
#include "serial/FakeSerialLibrary.h"
#include "tests/fakes/ExchangeRig.h"
#include "tests/fakes/ScriptedModule.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct Write {
  std::uint64_t at;
  QString request;  // hex dump without the CRC
  RequestCycle::State stateBefore;
};

struct Rig : ExchangeRig {
  ScriptedModule module;
  std::unique_ptr<LiveScheduler> live;
  std::vector<Write> writes;
  std::vector<Round> rounds;

  // `replyTimeoutMs`: the stored "ReplyTimeout" setting; 0 for none.
  explicit Rig(bool open = true, int replyTimeoutMs = 0) {
    if (replyTimeoutMs > 0)
      fake.settings.values.insert(QStringLiteral("Config/ReplyTimeout"), QString::number(replyTimeoutMs));
    window.texts[Field::Slaveaddr] = QStringLiteral("1");
    serial.onWrite = [this](int port, const ByteArray& bytes) {
      const ByteArray body(bytes.begin(), bytes.end() - 2);
      // Inside SendCommand: the state the request found.
      writes.push_back({fake.clock.Now(), GetHEXString(body), ex->CurrentState()});
      module.Answer(serial, port, bytes);
    };
    MakeExchange();
    live = std::make_unique<LiveScheduler>(*ex, fake.Services(), [this] { return WallTime(); });
    QObject::connect(live.get(), &LiveScheduler::RoundDone, [this](const Round& r) { rounds.push_back(r); });
    if (open) QVERIFY(Open());
  }
  QStringList Requests() const {
    QStringList out;
    for (const Write& w : writes) out << w.request;
    return out;
  }
  int Lines(const QString& needle) const { return int(monitor.Text().count(needle)); }
};

const QString kTemps = QStringLiteral("01 03 06 B8 00 04");
const QString kResistances = QStringLiteral("01 03 06 A4 00 04");
const QString kId = QStringLiteral("01 03 00 21 00 01");
const std::array<QString, 4> kValues = {"25", "25.1", "110", "111"};

inline std::array<QString, 4> Texts(const Round& round) {
  std::array<QString, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = round.values[i].text;
  return out;
}
