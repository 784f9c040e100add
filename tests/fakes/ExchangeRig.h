#pragma once

// The window's exchange as frmMain makes it at load, without a window, on the
// virtual clock: the fake serial library with COM1, a real cComm polling on
// its timer, Timer1, the fake window and a monitor that both record what is
// written to them in one list of events, in the order it happens:
// "CH1=25" text, "bt#8" selection, "CH1:red" colour, "monitor:..." entry,
// "box:..." message.

#include "app/exchange/WindowExchange.h"
#include "modbus/MonitorSink.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/cComm.h"
#include "tests/fakes/FakeExchangeWindow.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class RecordingMonitor final : public MonitorSink {
 public:
  explicit RecordingMonitor(QStringList& events) : events_(events) {}
  void Append(const QString& text) override {
    text_ += text + QStringLiteral("\r\n");
    events_ << QStringLiteral("monitor:") + text;
  }
  void SetText(const QString& text) override { text_ = text; }
  QString Text() const override { return text_; }

 private:
  QStringList& events_;
  QString text_;
};

struct ExchangeRig {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  // The poll timer first, as the window makes them.
  FakeTimer poll{fake.clock};
  FakeTimer timer1{fake.clock};
  cComm comm{serial, fake.ticks};
  QStringList events;
  FakeExchangeWindow window{&events};
  RecordingMonitor monitor{events};
  std::unique_ptr<WindowExchange> ex;

  ExchangeRig() {
    serial.AddPort(1);
    comm.InitObject(&poll);
    fake.messages.onShow = [this](const FakeMessageBox::Shown& s) { events << QStringLiteral("box:") + s.text; };
  }
  // Once the settings a test wants are in the store.
  void MakeExchange() {
    ex =
        std::make_unique<WindowExchange>(window, monitor, timer1, fake.Services(), comm, [this] { return WallTime(); });
  }
  // The wall time on the virtual clock, for the notes of stale readings.
  QDateTime WallTime() const { return QDateTime::fromMSecsSinceEpoch(qint64(fake.clock.Now()), Qt::UTC); }
  bool Open(int baud = 9600) { return comm.OpenComm(1, baud, 0, 0) == 0; }
  void Advance(std::uint64_t ms) { fake.clock.Advance(ms); }
  std::uint64_t Now() const { return fake.clock.Now(); }
};
