#pragma once

// The main window as its exchange sees it, with plain values for its fields
// and lists, starting as the window starts. With an event list it records
// each write in order: "CH1=25" text, "bt#8" selection, "CH1:red" colour,
// "CH1~note" stale mark.

#include "app/exchange/ExchangeWindow.h"
#include "tests/fakes/FakePorts.h"

#include <QMap>
#include <QStringList>

class FakeExchangeWindow final : public FakePorts<ExchangeWindow> {
 public:
  explicit FakeExchangeWindow(QStringList* events = nullptr) : events_(events) {
    texts[Field::Slaveaddr] = QStringLiteral("0");
    texts[Field::ERRoutdata] = QStringLiteral("0");
    texts[Field::NtcTemp] = QStringLiteral("1");
  }

  QString Text(Field field) const override { return IsList(field) ? QString() : texts.value(field); }
  int Index(Field field) const override { return IsList(field) ? indexes.value(field, -1) : -1; }
  void SetText(Field field, const QString& text) override {
    texts[field] = text;
    stale.remove(field);
    Record(FieldName(field) + '=' + text);
  }
  void SetStale(Field field, const QString& note) override {
    if (IsList(field)) return;
    stale[field] = note;
    Record(FieldName(field) + '~' + note);
  }
  void SetIndex(Field field, int index) override {
    indexes[field] = index;
    Record(FieldName(field) + '#' + QString::number(index));
  }
  void SetColour(Field field, TextColour colour) override {
    colours[field] = colour;
    Record(FieldName(field) + (colour == TextColour::Red ? ":red" : ":button"));
  }
  void SetCommand1Enabled(bool on) override { command1 = on; }

  QMap<Field, QString> texts;
  QMap<Field, int> indexes;
  QMap<Field, TextColour> colours;
  QMap<Field, QString> stale;  // the note of each field marked stale
  bool command1 = true;

 private:
  void Record(const QString& event) {
    if (events_) *events_ << event;
  }
  QStringList* events_;
};
