// "载入配置"'s review: which rows are written, which are greyed, and when
// "写入" may be pressed.

#include "app/configfiles/LoadConfigDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace config;

namespace {

QPushButton* WriteButton(const LoadConfigDialog& d) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("写入")) return b;
  return nullptr;
}

// The rows drawn as written (in the text colour), by the file's key (the tooltip).
QStringList WrittenRows(const LoadConfigDialog& d) {
  const auto* table = d.findChild<QTableWidget*>(QStringLiteral("differences"));
  QStringList out;
  for (int r = 0; r < table->rowCount(); ++r)
    if (table->item(r, 0)->foreground().color() == d.palette().text().color()) out << table->item(r, 0)->toolTip();
  return out;
}

}  // namespace

class TestLoadConfigDialog : public QObject {
  Q_OBJECT
 private slots:
  void rowsAndWrite_data();
  void rowsAndWrite();
};

void TestLoadConfigDialog::rowsAndWrite_data() {
  QTest::addColumn<int>("fileK");      // the file's CH2 K value; the module holds -1
  QTest::addColumn<int>("fileBaud");   // the file's rate code; the module holds 5
  QTest::addColumn<bool>("withLine");  // "同时写入通信参数" ticked
  QTest::addColumn<QStringList>("written");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("the K value kept, nothing else") << -1 << 5 << false << QStringList{} << false;
  QTest::newRow("the K value written") << 2200 << 5 << false << QStringList{"CH2 k-value"} << true;
  QTest::newRow("a rate, not ticked") << -1 << 6 << false << QStringList{} << false;
  QTest::newRow("a rate, ticked") << -1 << 6 << true << QStringList{"baud"} << true;
  QTest::newRow("a K value no module takes") << 0 << 5 << false << QStringList{"CH2 k-value"} << false;
}

void TestLoadConfigDialog::rowsAndWrite() {
  QFETCH(int, fileK);
  QFETCH(int, fileBaud);
  QFETCH(bool, withLine);
  QFETCH(QStringList, written);
  QFETCH(bool, enabled);
  ModuleConfig module, file;
  module.Set(Setting::KValue, 1, -1);
  module.Set(Setting::Baud, 5);
  file.Set(Setting::KValue, 1, fileK);
  file.Set(Setting::Baud, fileBaud);
  const LoadPlan plan = PlanLoad(module, file);
  LoadConfigDialog d(plan, QStringLiteral("fresh.json"), 1);
  d.findChild<QCheckBox*>(QStringLiteral("withLine"))->setChecked(withLine);
  QCOMPARE(WrittenRows(d), written);
  QVERIFY(WriteButton(d));
  QCOMPARE(WriteButton(d)->isEnabled(), enabled);
  // A kept value stays in the table, saying so.
  const auto* table = d.findChild<QTableWidget*>(QStringLiteral("differences"));
  if (fileK == -1) QCOMPARE(table->item(table->rowCount() - 1, 2)->text(), KeptText());
  // Settings are named as the window names them, not by the file's keys.
  QCOMPARE(table->item(0, 0)->text(),
           fileBaud == 5 ? QString::fromUtf8("CH2 传感器K值设置(欧）") : QString::fromUtf8("波特率"));
  const bool same = fileK == -1 && fileBaud == 5;
  QCOMPARE(d.findChild<QLabel*>()->text().contains(QString::fromUtf8("无需写入")), same);
}

QTEST_MAIN(TestLoadConfigDialog)
#include "test_LoadConfigDialog.moc"
