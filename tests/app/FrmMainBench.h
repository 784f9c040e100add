#pragma once

// The main window on the fake platform and the scripted serial library, for
// the tests of its ports, its fields and its strip: loaded as at start, or
// wired to a module on COM3.

#include "app/main/frmMain.h"
#include "modbus/Codec.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <initializer_list>
#include <memory>

struct Bench {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  std::unique_ptr<frmMain> w;
  int preferred = 0;  // PreferPort before the load

  explicit Bench(std::initializer_list<int> openable = {}) {
    for (int port : openable) serial.AddPort(port);
  }
  frmMain& Load() {
    w = std::make_unique<frmMain>(fake.Services(), serial);
    if (preferred > 0) w->PreferPort(preferred);
    w->Load();
    return *w;
  }
  void Store(const QString& key, const QString& value) {
    fake.settings.values.insert(QStringLiteral("Config/") + key, value);
  }
  QString Monitor() const { return w->txtMonitor()->toPlainText(); }
  QString Stored(const QString& key) const { return fake.settings.values.value(QStringLiteral("Config/") + key); }
  bool HasStored(const QString& key) const { return fake.settings.values.contains(QStringLiteral("Config/") + key); }
};

inline void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

inline ByteArray Frame(const QString& text) { return FrameRequest(text).bytes; }

// Loads with COM3 open at 9600; the module answers each write with `reply`,
// 20 ms later.
struct Wired : Bench {
  ByteArray reply;
  Wired() : Bench({3}) {
    serial.onWrite = [this](int port, const ByteArray&) {
      if (!reply.empty()) serial.ArriveIn(port, 20, reply);
    };
    Load();
    w->Combt()->setCurrentIndex(w->Combt()->findText(QStringLiteral("9600")));
    Click(w->cmdOpenPort());
  }
  ByteArray LastWrite() const { return serial.writes.empty() ? ByteArray{} : serial.writes.back().bytes; }
  // What a text box or a closed list shows.
  QString Shown(const QString& name) const {
    if (const QComboBox* c = w->List(name)) return c->currentText();
    return w->TextBox(name)->text();
  }
};
