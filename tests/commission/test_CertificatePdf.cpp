// The certificate drawn into a PDF: a batch of ten on eleven numbered pages,
// in either language.

#include "commission/CertificatePdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace commission;

namespace {

// Builds the rows through ReportCells, as a real report would, from made-up results. Every third
// module fails, starting with the first: of ten, those at 0, 3, 6 and 9.
std::vector<QStringList> Batch(int modules) {
  std::vector<QStringList> rows;
  for (int i = 0; i < modules; ++i) {
    ModuleResult r;
    // The index serves as the seconds, so the time is valid for up to 60 modules.
    r.time = QDateTime(QDate(2027, 1, 4), QTime(6, 9, i));
    r.id = 4000 + i;
    r.station = 11 + i;
    r.line = LineParams{19200, line::Parity::Even, line::StopBits::One};
    r.given.Set(config::Setting::SensorType, 0, 1);
    r.readBack = r.given;
    r.channels[0].resistance = 100.01;
    r.channels[0].check = Check{Quantity::Resistance, 100.0, Tolerance{ToleranceKind::Absolute, 0.05}};
    r.channels[0].passed = i % 3 != 0;
    r.pass = i % 3 != 0;
    if (!r.pass) r.reason = QStringLiteral("CH1 outside the tolerance");
    rows.push_back(ReportCells(r));
  }
  return rows;
}

// Counts page objects in the raw bytes. The character after "/Type /Page" keeps the page tree's
// "/Type /Pages" out of the count. This works only while the page dictionaries stand uncompressed
// in the file.
int Pages(const QByteArray& pdf) {
  return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
}

}  // namespace

class TestCertificatePdf : public QObject {
  Q_OBJECT
 private slots:
  void batchOfTen_data();
  void batchOfTen();
  void unwritablePath();
};

void TestCertificatePdf::batchOfTen_data() {
  QTest::addColumn<bool>("english");
  QTest::newRow("English") << true;
  // Runs with no translator installed, so the texts come out as written in the source.
  QTest::newRow("Chinese") << false;
}

void TestCertificatePdf::batchOfTen() {
  QFETCH(bool, english);
  QTranslator translator;
  if (english) {
    QVERIFY(translator.load(QStringLiteral("tavrin_en"), QStringLiteral(TAVRIN_TRANSLATIONS_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
  }
  QTemporaryDir dir;
  BatchInfo info;
  info.batch = QStringLiteral("B-10");
  info.date = QDateTime(QDate(2027, 1, 4), QTime(6, 0));
  info.operatorName = QStringLiteral("Li Wei");
  QString error;
  const QString path = dir.filePath("b.pdf");
  QVERIFY2(WriteCertificatePdf(path, info, Batch(10), &error), qPrintable(error));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  QVERIFY(pdf.startsWith("%PDF-"));
  // The batch's page, and a page a module: each module's checks fit on its own.
  QCOMPARE(Pages(pdf), 11);
  // The translator must not stay installed for the Chinese row that follows.
  if (english) QCoreApplication::removeTranslator(&translator);
}

void TestCertificatePdf::unwritablePath() {
  QString error;
  // The directory does not exist, so the file cannot be created: the call has to return false and
  // also say why.
  QVERIFY(!WriteCertificatePdf(QStringLiteral("/nonexistent/dir/b.pdf"), BatchInfo{}, Batch(1), &error));
  QVERIFY(!error.isEmpty());
}

// Drawing text into a PDF needs fonts, and so a GUI application rather than the guiless main.
QTEST_MAIN(TestCertificatePdf)
#include "test_CertificatePdf.moc"
