// The English interface: tavrin_en.ts translates every text of the sources,
// and with it installed the windows, their lists and their messages show no
// Chinese, while every list keeps its entries at their indexes.

#include "app/commission/CommissionWindow.h"
#include "app/exchange/LiveScheduler.h"
#include "app/main/frmMain.h"
#include "app/look/frmSplash.h"
#include "app/trend/TrendWindow.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "device/Fields.h"
#include "modbus/Protocol.h"
#include "modbus/RequestCycle.h"
#include "platform/FakePlatform.h"
#include "serial/FakeSerialLibrary.h"
#include "serial/PortTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

namespace {

bool HasChinese(const QString& text) {
  // The ranges are CJK punctuation, the ideographs, and the full-width forms. So "（" (U+FF08)
  // counts as Chinese, while "℃" (U+2103) and "Ω" (U+03A9) do not and may stay in an English text.
  // Being static, the pattern is built once for the many calls.
  static const QRegularExpression kHan(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FF5E}]"));
  return text.contains(kHan);
}

// "%1 %2" -> {"%1", "%2"}, in order of appearance.
QStringList Placeholders(const QString& text) {
  static const QRegularExpression kArg(QStringLiteral("%\\d"));
  QStringList out;
  for (auto it = kArg.globalMatch(text); it.hasNext();) out << it.next().captured();
  // Sorting lets a translation put "%2" before "%1", as word order may need, while a placeholder
  // dropped or repeated still makes the lists differ.
  out.sort();
  return out;
}

QString Edges(const QString& text) {
  // The middle part is lazy, so trailing white space goes to the second group, and the option lets
  // that part run across line breaks. "Port: \n" gives "[| \n]", with nothing before the bar.
  static const QRegularExpression kEdges(QStringLiteral("^(\\s*).*?(\\s*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const auto m = kEdges.match(text);
  return QStringLiteral("[%1|%2]").arg(m.captured(1), m.captured(2));
}

// One entry of the translation file. The type is the attribute of its translation element, empty
// when the attribute is absent.
struct Message {
  QString context, source, translation, type;
};

// Walks the start elements in file order: a context's name holds for the messages after it, and an
// entry is stored when its translation is met, so the source has to come first. A file that cannot
// be opened gives an empty list.
std::vector<Message> ReadTs(const QString& path) {
  std::vector<Message> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString context;
  Message m;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      // Starts afresh, so that no source or type of the entry before is carried over.
      m = Message{context, {}, {}, {}};
    } else if (xml.name() == QLatin1String("source")) {
      m.source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      m.type = xml.attributes().value(QLatin1String("type")).toString();
      m.translation = xml.readElementText();
      out.push_back(m);
    }
  }
  // What was read before an XML error is dropped, so a damaged file cannot pass as a short but
  // good one. Child elements inside a source or translation count as an error too, as
  // readElementText refuses them by default.
  return xml.hasError() ? std::vector<Message>{} : out;
}

// Every text a person can read on `root` and its children.
QStringList ShownTexts(QWidget& root) {
  QStringList texts{root.windowTitle(), root.toolTip()};
  // The search goes through all levels and takes hidden widgets too. Only the classes cast to
  // below give their text, so a new kind of widget with text needs a line of its own here.
  for (QWidget* c : root.findChildren<QWidget*>()) {
    texts << c->toolTip();
    if (auto* g = qobject_cast<QGroupBox*>(c)) texts << g->title();
    if (auto* l = qobject_cast<QLabel*>(c)) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) texts << b->text();
    if (auto* e = qobject_cast<QLineEdit*>(c)) texts << e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(c)) texts << m->toPlainText();
    if (auto* list = qobject_cast<QComboBox*>(c))
      for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i) << list->itemData(i, Qt::ToolTipRole).toString();
  }
  return texts;
}

}  // namespace

class TestEnglish : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void everySourceTranslated();
  void windowsShowNoChinese();
  void listsKeepTheirIndexes();
  void messagesAndMonitorLines();

 private:
  // Installing does not hand over ownership, so the translator has to live as long as it is
  // installed. As a member it lasts through all the tests.
  QTranslator english_;
};

// Qt Test runs this before the other slots, so the windows they build find the translator already
// in place.
void TestEnglish::initTestCase() {
  QVERIFY(english_.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
  QVERIFY(QCoreApplication::installTranslator(&english_));
}

void TestEnglish::cleanupTestCase() { QCoreApplication::removeTranslator(&english_); }

void TestEnglish::everySourceTranslated() {
  const std::vector<Message> messages = ReadTs(QStringLiteral(TAVRIN_TS_FILE));
  // An unreadable file gives an empty list, and the loop below would then pass without checking a
  // thing.
  QVERIFY(messages.size() > 100);
  for (const Message& m : messages) {
    // Kept in a variable because the checks below take a bare pointer into its bytes.
    const QByteArray where = (m.context + QStringLiteral(": ") + m.source).toUtf8();
    QVERIFY2(m.type.isEmpty(), where.constData());  // neither unfinished nor vanished
    QVERIFY2(!m.translation.isEmpty(), where.constData());
    QVERIFY2(!HasChinese(m.translation), where.constData());
    QCOMPARE(Placeholders(m.translation), Placeholders(m.source));
    // Texts are joined to others: "发送: " + line break + the frame. A lone
    // separator ("、" between device names) takes its language's spacing.
    if (m.source.size() > 1) QCOMPARE(Edges(m.translation), Edges(m.source));
  }
}

void TestEnglish::windowsShowNoChinese() {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  serial.AddPort(3);
  frmMain w(fake.Services(), serial);
  w.Load();
  SplashState state;
  frmSplash splash(fake.Services(), state);
  TrendWindow trend(fake.messages);
  PortTable ports;
  ports.SetListedDevices({});
  CommissionWindow commission(fake.Services(), ports, {});
  // The casts give the list one element type; the four pointers differ in type, and the loop could
  // not deduce one from them.
  for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&splash), static_cast<QWidget*>(&trend),
                          static_cast<QWidget*>(&commission)})
    for (const QString& t : ShownTexts(*window))
      QVERIFY2(!HasChinese(t), qPrintable(window->objectName() + QStringLiteral(": ") + t));
  // An empty title would also be free of Chinese, so the English beginnings are checked by name.
  QVERIFY(w.windowTitle().startsWith(QLatin1String("TAVRIN ")));
  QVERIFY(commission.windowTitle().startsWith(QLatin1String("Commissioning - ")));
  // The splash's one line of text keeps to its label.
  const auto* line = splash.findChild<QLabel*>(QStringLiteral("Label1"));
  QVERIFY(line);
  QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), qPrintable(line->text()));
}

void TestEnglish::listsKeepTheirIndexes() {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  // Load is not called here: the lists are checked as the constructor leaves them.
  frmMain w(fake.Services(), serial);
  for (Field f : {Field::CHx, Field::bt, Field::usart_PS, Field::usart_stop, Field::CH_Enable, Field::Meas_Range,
                  Field::Array_type}) {
    const QComboBox* list = w.List(FieldName(f));
    QVERIFY(list);
    QCOMPARE(list->count(), ListSize(f));
    // This shows only that the window and ListItemText agree on each index. The fixed words
    // further down tie some of the entries to their English text.
    for (int i = 0; i < list->count(); ++i) QCOMPARE(list->itemText(i), ListItemText(f, i));
  }
  // A reply selects by index, whatever the entry's text.
  QCOMPARE(ListItemText(Field::CH_Enable, 1), QStringLiteral("On"));
  QCOMPARE(ListItemText(Field::Array_type, 0), QStringLiteral("NTC"));
  QCOMPARE(ListItemText(Field::bt, 5), QStringLiteral("9600"));
}

void TestEnglish::messagesAndMonitorLines() {
  FakePlatform fake;
  FakeSerialLibrary serial{fake.clock};
  {
    // No port has been added yet, so Load has to warn, and just once. The block ends this window
    // before a port is added and the next window is made.
    frmMain none(fake.Services(), serial);
    none.Load();
    QCOMPARE(fake.messages.shown.size(), std::size_t(1));
    QCOMPARE(fake.messages.shown[0].text, QStringLiteral("No serial port found!"));
    QCOMPARE(fake.messages.shown[0].title, QStringLiteral("Warning"));
  }
  serial.AddPort(3);
  frmMain w(fake.Services(), serial);
  w.Load();
  // Loading does not open the port, so this click has to be answered with a message.
  w.Button(QStringLiteral("Command8"))->click();
  QCOMPARE(fake.messages.shown.back().text, QStringLiteral("The port is not open!"));
  w.Button(QStringLiteral("Command26"))->click();
  QCOMPARE(fake.messages.shown.back().text, QStringLiteral("Choose an entry first\n"));
  // The same button is now pressed with an entry chosen, which takes it past the first message and
  // on to the text "x", which is no number. The limits named are those of a signed 16-bit value.
  w.CHx()->setCurrentIndex(0);
  w.TextBox(QStringLiteral("Array_Bx"))->setText(QStringLiteral("x"));
  w.Button(QStringLiteral("Command26"))->click();
  QCOMPARE(fake.messages.shown.back().text, QStringLiteral("Sensor B value: enter a number from -32768 to 32767"));

  // The reply is station 1, function 0x83, code 02 and two checksum bytes. 0x83 is function 03
  // with the top bit set, the Modbus mark of an exception. Should no line come back, value_or
  // gives an empty text and the comparison fails.
  QCOMPARE(ExceptionLine(ByteArray{0x01, 0x83, 0x02, 0xC0, 0xF1}).value_or(QString()),
           QStringLiteral("Exception reply: function 03, exception code 02 (illegal data address)"));
  // Runs through every value of a byte. The counter is an int because an 8-bit one would wrap from
  // 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code)
    QVERIFY2(!HasChinese(modbus::ExceptionMeaning(static_cast<std::uint8_t>(code))), qPrintable(QString::number(code)));
  QCOMPARE(ErrorValueText(), QStringLiteral("Error"));
  QVERIFY(!HasChinese(RequestCycle::InitialMonitorText()));
  // FindCommand's result is used unchecked, so Command58 has to be in the catalogue. Its caption
  // goes through CatalogueText first, which puts "Read" into the English sentence.
  QCOMPARE(RequestCycle::NoAnswerText(CatalogueText(FindCommand(u"Command58")->caption), 7),
           QStringLiteral("No answer: Read (station 7)"));
  QCOMPARE(LiveScheduler::ScanFoundText(7, 19229), QStringLiteral("Scan: station 7 answered, hardware ID 19229"));
  // The translation has to keep the four line breaks of the monitor's first text.
  QCOMPARE(RequestCycle::InitialMonitorText().count(QStringLiteral("\r\n")), 4);
}

QTEST_MAIN(TestEnglish)
#include "test_English.moc"
