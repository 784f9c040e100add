/*
 * Turns module results into report rows and keeps the CSV, the HTML certificate and the optional
 * PDF in step with each other. ReportFiles::Open has to come first: it begins a CSV or takes up
 * the rows of an existing one. Each Add then appends one row to the CSV and has both certificates
 * written anew from all rows held in memory. The CSV is the lasting record: from its rows a
 * continued run learns which IDs and stations have passed, and NextFreeAddress uses such a set to
 * skip addresses already given.
 */
#include "commission/Report.h"

#include "config/ModuleConfig.h"
#include "device/Decoding.h"
#include "log/CsvLog.h"
#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

namespace commission {

namespace {

using config::Setting;

// ReportColumns and ReportCells both loop over this array, which keeps headings and cells aligned.
// A change to it changes the header, and Continue then refuses reports begun with the old one.
constexpr Setting kChannelSettings[] = {Setting::Enable, Setting::SensorType, Setting::Range,      Setting::BValue,
                                        Setting::KValue, Setting::LineLoss,   Setting::ErrorOutput};

// A setting that was not given yields an empty cell, so it can be told from one given as 0.
QString Given(const config::ModuleConfig& c, Setting s, int channel) {
  const auto v = c.Get(s, channel);
  return v ? config::ValueText(s, *v) : QString();
}

// QString::number writes a decimal point whatever the locale, so the figures bring no comma into
// the CSV.
QString Fixed2(double v) { return QString::number(v, 'f', 2); }
QString Optional2(const std::optional<double>& v) { return v ? Fixed2(*v) : QString(); }
// The integer counts hundredths: 12 becomes 0.12. Dividing by 100.0 and not by 100 keeps the
// decimals.
QString Hundredths(const std::optional<std::int32_t>& v) { return v ? Fixed2(*v / 100.0) : QString(); }

// "CH1 range=0; CH2 error-output=-204.8": every key `c` holds.
QString KeyValues(const config::ModuleConfig& c) {
  QStringList out;
  // Get is dereferenced without a test because the keys come from the same configuration.
  for (const config::Key& k : c.Keys())
    out << config::KeyName(k) + QLatin1Char('=') + config::ValueText(k.setting, *c.Get(k.setting, k.channel));
  return out.join(QStringLiteral("; "));
}

QString ReferenceText(const Check& c) { return Fixed2(c.reference) + QLatin1Char(' ') + UnitText(c.quantity); }

// The allowed deviation comes first in the unit of the quantity, so a percentage or a class need
// not be worked out by the reader. The tolerance as it was given follows in brackets.
QString ToleranceCell(const Check& c) {
  QString t = QStringLiteral("±%1 %2").arg(Fixed2(AllowedDeviation(c)), UnitText(c.quantity));
  if (c.tolerance.kind != ToleranceKind::Absolute)
    t += QStringLiteral(" (%1)").arg(ToleranceText(c.tolerance, c.quantity));
  return t;
}

}  // namespace

QString Sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The hash is taken over the bytes handed in, not over a second reading of the path, so it fits
// the profile in use even if the file has changed since. Of the path only the file name is kept.
BatchInfo MakeBatchInfo(const QString& batch, const QString& profilePath, const QByteArray& profileBytes) {
  BatchInfo info;
  info.batch = batch;
  info.date = QDateTime::currentDateTime();
  info.profileName = QFileInfo(profilePath).fileName();
  info.profileSha256 = Sha256Hex(profileBytes);
  return info;
}

// A text of the profile replaces what info already holds, and an empty one leaves it alone. A
// value that is to win over the profile must therefore be set after this call.
void TakeProfileFields(BatchInfo& info, const Profile& p) {
  if (!p.operatorName.isEmpty()) info.operatorName = p.operatorName;
  if (!p.customer.isEmpty()) info.customer = p.customer;
  if (!p.order.isEmpty()) info.order = p.order;
  if (!p.instrument.isEmpty()) info.instrument = p.instrument;
  if (!p.instrumentCalibrated.isEmpty()) info.instrumentCalibrated = p.instrumentCalibrated;
}

// An offset of 19800 s is 330 minutes and gives +05:30. The sign is taken apart from the amount,
// so -12600 s becomes 210 minutes and -03:30, with no minus sign inside the minutes.
QString TimeWithOffset(const QDateTime& t) {
  const int offset = t.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("%1%2:%3")
                                                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                                                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Swaps the last suffix: run.1.csv with ".html" becomes run.1.html. The extra 1 removes the dot,
// and a name without a suffix just gets the new one appended.
QString ReportPathBeside(const QString& csv, const char* suffix) {
  const QString own = QFileInfo(csv).suffix();
  return (own.isEmpty() ? csv : csv.chopped(own.size() + 1)) + QLatin1String(suffix);
}

// The order is the file format: ReportCells must fill the same places, and Continue compares this
// header with the one in the file. It comes to 54 columns: 6 for the module, 12 per channel, 2 for
// the verdict, 9 more per channel and 4 at the end.
QStringList ReportColumns() {
  QStringList c{QStringLiteral("time"), QStringLiteral("id"),     QStringLiteral("station"),
                QStringLiteral("baud"), QStringLiteral("parity"), QStringLiteral("stop-bits")};
  for (int ch = 1; ch <= 2; ++ch) {
    const QString p = QStringLiteral("CH%1 ").arg(ch);
    for (const Setting s : kChannelSettings) c << p + QString::fromUtf8(config::Info(s).name);
    for (const char* k : {"temperature", "resistance", "reference", "tolerance", "check"}) c << p + QLatin1String(k);
  }
  c << QStringLiteral("result") << QStringLiteral("reason");
  for (int ch = 1; ch <= 2; ++ch) {
    const QString p = QStringLiteral("CH%1 ").arg(ch);
    for (const char* k : {"lower", "upper", "deviation", "calibration reference", "calibration before",
                          "compensation found", "compensation written", "calibration after", "calibration"})
      c << p + QLatin1String(k);
  }
  c << QStringLiteral("read back") << QStringLiteral("as found") << QStringLiteral("operator");
  // Added later, so last: a report begun before it is continued without it.
  c << QStringLiteral("duration_ms");
  return c;
}

// Whatever is unknown becomes an empty cell and is not left out, or every later value would move
// under the wrong heading.
QStringList ReportCells(const ModuleResult& r) {
  QStringList c{
      TimeWithOffset(r.time), QString::number(r.id), QString::number(r.station), QString::number(r.line.baud),
      // The list's source text: the report reads the same in every language.
      QString::fromUtf8(ListItems(Field::usart_PS)[static_cast<std::size_t>(config::CodeOfParity(r.line.parity))]),
      r.line.stopBits == line::StopBits::Two ? QStringLiteral("2") : QStringLiteral("1")};
  for (int ch = 0; ch < 2; ++ch) {
    const ChannelResult& x = r.channels[static_cast<std::size_t>(ch)];
    for (const Setting s : kChannelSettings) c << Given(r.given, s, ch);
    // A measured temperature comes first, then the text for an error value. With neither the cell
    // stays empty.
    c << (x.temperature ? Fixed2(*x.temperature) : x.errorValue ? ErrorValueText() : QString());
    c << (x.resistance ? Fixed2(*x.resistance) : QString());
    c << (x.check ? ReferenceText(*x.check) : QString());
    c << (x.check ? ToleranceCell(*x.check) : QString());
    // Three states: an empty cell means that no verdict was reached, which is not the same as
    // FAIL.
    c << (x.passed ? (*x.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")) : QString());
  }
  c << (r.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")) << r.reason;
  for (int ch = 0; ch < 2; ++ch) {
    const ChannelResult& x = r.channels[static_cast<std::size_t>(ch)];
    if (x.check) {
      const double allowed = AllowedDeviation(*x.check);
      // The limits are worked out around the reference: 25.00 with 0.20 allowed gives 24.80 and
      // 25.20, and a reading of 25.13 a deviation of 0.13. Without a reading only the deviation is
      // empty.
      const std::optional<double>& v = x.check->quantity == Quantity::Temperature ? x.temperature : x.resistance;
      c << Fixed2(x.check->reference - allowed) << Fixed2(x.check->reference + allowed)
        << (v.has_value() ? Fixed2(v.value() - x.check->reference) : QString());
    } else {
      c << QString() << QString() << QString();
    }
    if (const auto& k = x.calibration) {
      c << Fixed2(k->target.referenceOhm) << Optional2(k->before) << Hundredths(k->found) << Hundredths(k->written)
        << Optional2(k->after) << (k->passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    } else {
      // Six empty cells hold the places of the six calibration columns.
      for (int i = 0; i < 6; ++i) c << QString();
    }
  }
  c << KeyValues(r.readBack) << KeyValues(r.found) << r.operatorName;
  // A negative duration means that there is none to report.
  c << (r.durationMs >= 0 ? QString::number(r.durationMs) : QString());
  return c;
}

// Translates the verdict for display only. The CSV keeps PASS and FAIL, which Passed looks for.
// The space before "check" and "calibration" ties the test to whole words, and "CH1 calibration
// before", a measured value, does not match.
QString ShownCell(const QString& column, const QString& cell) {
  const bool verdict = column == QLatin1String("result") || column.endsWith(QLatin1String(" check")) ||
                       column.endsWith(QLatin1String(" calibration"));
  if (!verdict) return cell;
  if (cell == QLatin1String("PASS")) return QCoreApplication::translate("CommissionReport", "合格");
  if (cell == QLatin1String("FAIL")) return QCoreApplication::translate("CommissionReport", "不合格");
  return cell;
}

// Reads one CSV line back into cells: a,"b ""c"", d",e gives the three cells a, then b "c", d and
// then e. A comma inside quotes is text and ends no cell.
QStringList SplitCsvLine(const QString& line) {
  QStringList cells;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, which would otherwise end the
      // quoted part at its first half.
      if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
        cell += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      cells << cell;
      cell.clear();
    } else {
      cell += c;
    }
  }
  // No comma follows the last cell, so it is added here. A line that ends in a comma thus gets an
  // empty last cell.
  cells << cell;
  return cells;
}

// Sets every field anew, so nothing of an earlier report stays behind.
bool ReportFiles::Open(const QString& csvPath, const QString& htmlPath, const BatchInfo& info, const QString& pdfPath,
                       PdfWriter pdf) {
  csvPath_ = csvPath;
  htmlPath_ = htmlPath;
  pdfPath_ = pdfPath;
  pdf_ = std::move(pdf);
  info_ = info;
  rows_.clear();
  error_.clear();
  columns_ = ReportColumns();
  QFile f(csvPath);
  // Only a missing file or an empty regular one is begun afresh. Anything else at the path, a
  // folder included, goes to Continue, so existing content is not truncated.
  if (QFileInfo(csvPath).exists() && !(QFileInfo(csvPath).isFile() && QFileInfo(csvPath).size() == 0)) {
    if (!Continue(csvPath)) return false;
  } else {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(CsvLine(ReportColumns())) < 0) {
      error_ = QStringLiteral("%1: %2").arg(csvPath, f.errorString());
      return false;
    }
    f.close();
  }
  // The certificates are written at once, even without rows, so a path that cannot be written
  // shows before the first module is added.
  return WriteHtml();
}

namespace {
// A row is under 1 kB: some 60000 modules.
constexpr qint64 kReportLimitBytes = 64 * 1024 * 1024;
}  // namespace

// Takes over the rows of an existing CSV. The header must match before anything is kept or
// written, so a foreign file is left as it was.
bool ReportFiles::Continue(const QString& csvPath) {
  const platform::FileRead read = platform::ReadFileBounded(csvPath, kReportLimitBytes);
  if (!read.Ok()) {
    error_ = QStringLiteral("%1: %2").arg(csvPath, platform::FileReadError(read, kReportLimitBytes));
    return false;
  }
  // The reasons hold no line breaks, so a row is a line.
  const QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QStringList header = lines.isEmpty() ? QStringList() : SplitCsvLine(lines.front());
  // A report from before the duration column goes on without it.
  if (header != columns_ && header != columns_.mid(0, columns_.size() - 1)) {
    error_ = QStringLiteral("%1 holds something else than a commissioning report").arg(csvPath);
    return false;
  }
  // The file's own header counts from here on: with 53 columns instead of 54, Add cuts each new
  // row to 53 cells.
  columns_ = header;
  // Rows are taken without a check of their length, which is why Passed tests the size before it
  // reads a cell.
  for (qsizetype i = 1; i < lines.size(); ++i) rows_.push_back(SplitCsvLine(lines[i]));
  // An editor may have saved it without its last line break: the next row
  // starts on a line of its own, never on the end of the last.
  if (!read.bytes.endsWith('\n')) {
    QFile f(csvPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write("\n", 1) != 1 || !f.flush()) {
      error_ = QStringLiteral("%1: %2").arg(csvPath, f.errorString());
      return false;
    }
  }
  return true;
}

// The row goes to the CSV first, then to memory, then to the certificates. If only a certificate
// fails, the result is false although the row is already recorded, and adding the same result
// again would enter it twice.
bool ReportFiles::Add(const ModuleResult& result) {
  ModuleResult r = result;
  if (r.operatorName.isEmpty()) r.operatorName = info_.operatorName;
  const QStringList cells = ReportCells(r).mid(0, columns_.size());
  QFile f(csvPath_);
  // Unbuffered, so that what reached the file is known: a row that fails
  // half-way (a full disk) is cut off again, and the report ends in a whole
  // row that a run continued later lines up with.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    error_ = QStringLiteral("%1: %2").arg(csvPath_, f.errorString());
    return false;
  }
  // The length before the row is the point to cut back to if writing fails.
  const qint64 start = f.size();
  const QByteArray line = CsvLine(cells);
  // A short write is no error to QFile: the rest is written again, so that
  // the failure shows with its reason.
  for (qsizetype done = 0; done < line.size();) {
    const qint64 n = f.write(line.constData() + done, line.size() - done);
    // Writing 0 bytes counts as a failure too, or the loop would not end.
    if (n <= 0) {
      error_ = QStringLiteral("%1: %2").arg(csvPath_, f.errorString());
      if (f.size() > start) f.resize(start);
      return false;
    }
    done += n;
  }
  f.close();
  // Kept only once the whole row is in the file, so the certificates show no module that the CSV
  // lacks.
  rows_.push_back(cells);
  return WriteHtml();
}

bool ReportFiles::WriteHtml() {
  if (!htmlPath_.isEmpty()) {
    QSaveFile f(htmlPath_);
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous
    // certificate in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(ReportHtml(info_, columns_, rows_)) < 0 || !f.commit()) {
      error_ = QStringLiteral("%1: %2").arg(htmlPath_, f.errorString());
      return false;
    }
  }
  // The drawing comes in as a function, so this code needs no Qt Gui of its own.
  if (!pdfPath_.isEmpty() && pdf_) {
    QString why;
    if (!pdf_(pdfPath_, info_, rows_, &why)) {
      error_ = QStringLiteral("%1: %2").arg(pdfPath_, why);
      return false;
    }
  }
  return true;
}

// A row counts if its result is PASS, even when another row for the same module failed. The column
// asked for must stand before "result", as "id" and "station" do, because the size test covers
// only the cells up to that one.
std::set<int> ReportFiles::Passed(const char* column) const {
  const QStringList& columns = columns_;
  const auto which = columns.indexOf(QLatin1String(column));
  const auto result = columns.indexOf(QStringLiteral("result"));
  std::set<int> values;
  for (const QStringList& row : rows_)
    if (row.size() > result && row[result] == QLatin1String("PASS")) values.insert(row[which].toInt());
  return values;
}

std::set<int> ReportFiles::PassedIds() const { return Passed("id"); }
std::set<int> ReportFiles::PassedStations() const { return Passed("station"); }

// Returns an index into the plan, not an address. With first 11, step 1 and stations 11 and 12
// given, a start from 0 ends at index 2, which is station 13. When the plan runs out, At() of the
// returned index is nullopt, so the caller has to test it.
int NextFreeAddress(const AddressPlan& plan, int from, const std::set<int>& given) {
  while (const std::optional<int> a = plan.At(from)) {
    if (!given.contains(*a)) break;
    ++from;
  }
  return from;
}

}  // namespace commission
