#pragma once

// The commissioning report: a CSV of one row a module, and a printable HTML
// page of the batch (header and every row), both brought up to date after
// every module, so that a crash loses no module done.

#include "TavrinVersion.h"
#include "commission/Run.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include <set>
#include <vector>

namespace commission {

struct BatchInfo {
  QString batch;   // typed by the user
  QDateTime date;  // when the batch began
  QString toolVersion = QStringLiteral(TAVRIN_VERSION);
  QString profileName;     // the profile file's name
  QString profileSha256;   // of its bytes, lower-case hex
  QString operatorName{};  // who ran the batch
  QString customer{};
  QString order{};
  QString instrument{};            // the reference instrument
  QString instrumentCalibrated{};  // the date of its own calibration
};

// The profile's certificate fields into `info`, where it names them.
void TakeProfileFields(BatchInfo& info, const Profile& profile);

// "2026-12-31T09:30:05+08:00": a time with its offset from UTC.
QString TimeWithOffset(const QDateTime& t);

// Lower-case hex SHA-256 of a profile file's bytes.
QString Sha256Hex(const QByteArray& bytes);

// The header of a batch begun now with the profile file at `profilePath`.
BatchInfo MakeBatchInfo(const QString& batch, const QString& profilePath, const QByteArray& profileBytes);

// A file beside the CSV, its suffix in place of the CSV's: REPORT.csv with
// ".html" gives REPORT.html; a name without a suffix gets one.
QString ReportPathBeside(const QString& csv, const char* suffix);

// time, id, station, baud, parity, stop-bits; per channel its settings given,
// temperature, resistance, reference, tolerance and check; result, reason;
// then per channel the check's lower and upper limit and the deviation, and
// the calibration (reference, before, compensation found and written, after,
// its verdict); what was read back and what was found ("CH1 range=...; ..."),
// and the operator.
QStringList ReportColumns();
QStringList ReportCells(const ModuleResult& r);

// A report cell as a reader sees it: PASS and FAIL of the verdict columns in
// the installed language, every other cell as in the CSV.
QString ShownCell(const QString& column, const QString& cell);

// The certificate as a page (commission/Certificate).
QByteArray ReportHtml(const BatchInfo& info, const QStringList& columns, const std::vector<QStringList>& rows);

// Writes the certificate as a PDF; false with `error` set. Given by a front end
// that may draw (commission/CertificatePdf).
using PdfWriter = std::function<bool(const QString& path, const BatchInfo& info, const std::vector<QStringList>& rows,
                                     QString* error)>;

// One CSV line's cells (quoted cells, doubled quotes), for reading a report back.
QStringList SplitCsvLine(const QString& line);

// The first place in the plan from `from` on whose address is not in `given`
// (the stations of the modules that passed in a continued report), so that a
// batch gives no address twice; past the plan's end when none is left.
int NextFreeAddress(const AddressPlan& plan, int from, const std::set<int>& given);

class ReportFiles {
 public:
  // The CSV is continued when it holds a report of the same columns (its rows
  // go into the page too), else begun with its header; an existing file of
  // other columns is refused. `htmlPath` may be empty, and so may `pdfPath`
  // or `pdf`: no PDF.
  bool Open(const QString& csvPath, const QString& htmlPath, const BatchInfo& info, const QString& pdfPath = {},
            PdfWriter pdf = {});
  // Appends the row to the CSV and rewrites the page; false with Error() on a write failure.
  bool Add(const ModuleResult& r);
  QString Error() const { return error_; }
  // IDs that passed in the rows already there when opened, and since.
  std::set<int> PassedIds() const;
  // The stations given to them.
  std::set<int> PassedStations() const;
  const std::vector<QStringList>& Rows() const { return rows_; }

 private:
  // Reads the rows of a report there, and mends a missing last line break.
  bool Continue(const QString& csvPath);
  bool WriteHtml();
  QString pdfPath_;
  PdfWriter pdf_;
  std::set<int> Passed(const char* column) const;
  QString csvPath_;
  QString htmlPath_;
  BatchInfo info_;
  QStringList columns_;  // the file's
  std::vector<QStringList> rows_;
  QString error_;
};

}  // namespace commission
