#include "commission/Report.h"

#include "config/ModuleConfig.h"
#include "device/Decoding.h"
#include "log/CsvLog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace commission {

namespace {

using config::Setting;

constexpr Setting kChannelSettings[] = {Setting::Enable, Setting::SensorType, Setting::Range,      Setting::BValue,
                                        Setting::KValue, Setting::LineLoss,   Setting::ErrorOutput};

QString Given(const config::ModuleConfig& c, Setting s, int channel) {
  const auto v = c.Get(s, channel);
  return v ? config::ValueText(s, *v) : QString();
}

QString Fixed2(double v) { return QString::number(v, 'f', 2); }

QString ReferenceText(const Check& c) { return Fixed2(c.reference) + QLatin1Char(' ') + UnitText(c.quantity); }

QString ToleranceCell(const Check& c) {
  QString t = QStringLiteral("±%1 %2").arg(Fixed2(AllowedDeviation(c)), UnitText(c.quantity));
  if (c.tolerance.kind != ToleranceKind::Absolute)
    t += QStringLiteral(" (%1)").arg(ToleranceText(c.tolerance, c.quantity));
  return t;
}

QString Html(const QString& s) { return s.toHtmlEscaped(); }

QString Say(bool chinese, const char* english, const char* inChinese) {
  return QString::fromUtf8(chinese ? inChinese : english);
}

struct ChineseCaption {
  const char* column;  // without its channel
  const char* caption;
};
constexpr ChineseCaption kChineseCaptions[] = {
    {"time", "时间"},       {"id", "硬件ID"},        {"station", "站地址"},        {"temperature", "温度"},
    {"resistance", "电阻"}, {"reference", "参考值"}, {"tolerance", "允许误差"},    {"check", "检查"},
    {"result", "结果"},     {"reason", "原因"},      {"duration_ms", "用时 (ms)"},
};

// A column's caption on the page: its CSV name in English; in Chinese the
// window's own words, a setting's its group caption ("CH1 传感器类型").
QString Caption(const QString& column, bool chinese) {
  if (!chinese) return column;
  const bool perChannel = column.startsWith(QLatin1String("CH")) && column.indexOf(QLatin1Char(' ')) == 3;
  const QString channel = perChannel ? column.left(4) : QString();
  const QString name = perChannel ? column.mid(4) : column;
  for (const ChineseCaption& c : kChineseCaptions)
    if (name == QLatin1String(c.column)) return channel + QString::fromUtf8(c.caption);
  if (const config::SettingInfo* s = config::FindSetting(name)) return channel + QString::fromUtf8(s->group);
  return column;
}

}  // namespace

QString Sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

BatchInfo MakeBatchInfo(const QString& batch, const QString& profilePath, const QByteArray& profileBytes) {
  BatchInfo info;
  info.batch = batch;
  info.date = QDateTime::currentDateTime();
  info.profileName = QFileInfo(profilePath).fileName();
  info.profileSha256 = Sha256Hex(profileBytes);
  return info;
}

QString ReportPathBeside(const QString& csv, const char* suffix) {
  const QString own = QFileInfo(csv).suffix();
  return (own.isEmpty() ? csv : csv.chopped(own.size() + 1)) + QLatin1String(suffix);
}

QStringList ReportColumns() {
  QStringList c{QStringLiteral("time"), QStringLiteral("id"),     QStringLiteral("station"),
                QStringLiteral("baud"), QStringLiteral("parity"), QStringLiteral("stop-bits")};
  for (int ch = 1; ch <= 2; ++ch) {
    const QString p = QStringLiteral("CH%1 ").arg(ch);
    for (const Setting s : kChannelSettings) c << p + QString::fromUtf8(config::Info(s).name);
    for (const char* k : {"temperature", "resistance", "reference", "tolerance", "check"}) c << p + QLatin1String(k);
  }
  c << QStringLiteral("result") << QStringLiteral("reason");
  // Added later, so last: a report begun before it is continued without it.
  c << QStringLiteral("duration_ms");
  return c;
}

QStringList ReportCells(const ModuleResult& r) {
  QStringList c{
      r.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), QString::number(r.id), QString::number(r.station),
      QString::number(r.line.baud),
      // The list's source text: the report reads the same in every language.
      QString::fromUtf8(ListItems(Field::usart_PS)[static_cast<std::size_t>(config::CodeOfParity(r.line.parity))]),
      r.line.stopBits == line::StopBits::Two ? QStringLiteral("2") : QStringLiteral("1")};
  for (int ch = 0; ch < 2; ++ch) {
    const ChannelResult& x = r.channels[static_cast<std::size_t>(ch)];
    for (const Setting s : kChannelSettings) c << Given(r.given, s, ch);
    c << (x.temperature ? Fixed2(*x.temperature) : x.errorValue ? ErrorValueText() : QString());
    c << (x.resistance ? Fixed2(*x.resistance) : QString());
    c << (x.check ? ReferenceText(*x.check) : QString());
    c << (x.check ? ToleranceCell(*x.check) : QString());
    c << (x.passed ? (*x.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")) : QString());
  }
  c << (r.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")) << r.reason;
  c << (r.durationMs >= 0 ? QString::number(r.durationMs) : QString());
  return c;
}

QString ShownCell(const QString& column, const QString& cell, bool chinese) {
  if (!chinese || (column != QLatin1String("result") && !column.endsWith(QLatin1String(" check")))) return cell;
  if (cell == QLatin1String("PASS")) return QStringLiteral("合格");
  if (cell == QLatin1String("FAIL")) return QStringLiteral("不合格");
  return cell;
}

QByteArray ReportHtml(const BatchInfo& info, const QStringList& columns, const std::vector<QStringList>& rows) {
  const int result = static_cast<int>(columns.indexOf(QStringLiteral("result")));
  int passed = 0;
  for (const QStringList& row : rows)
    passed += result >= 0 && result < row.size() && row[result] == QLatin1String("PASS");
  const bool zh = info.chinese;
  QString h;
  h += QStringLiteral(
           "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n<title>%2</title>\n<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; }\n"
           "table { border-collapse: collapse; }\n"
           "th, td { border: 1px solid #888; padding: 2px 4px; white-space: nowrap; }\n"
           "th { background: #eee; }\n"
           "tr.pass td.result { color: #060; font-weight: bold; }\n"
           "tr.fail td.result { color: #c00; font-weight: bold; }\n"
           "td:last-child, td:nth-last-child(2) { white-space: normal; }\n"
           "@media print { @page { size: landscape; } body { font-size: 7pt; } }\n"
           "</style>\n</head>\n<body>\n")
           .arg(zh ? QStringLiteral("zh-CN") : QStringLiteral("en"),
                Html(info.batch.isEmpty() ? Say(zh, "Commissioning report", "批量调试报告") : info.batch));
  h += QStringLiteral("<h1>%1</h1>\n<table class=\"header\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n")
           .arg(Html(info.batch));
  const auto field = [&](const QString& name, const QString& value) {
    h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(Html(name), Html(value));
  };
  field(Say(zh, "Batch", "批次"), info.batch);
  field(Say(zh, "Date", "日期"), info.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  field(Say(zh, "Tool version", "软件版本"), info.toolVersion);
  field(Say(zh, "Profile", "方案文件"), info.profileName);
  field(Say(zh, "Profile SHA-256", "方案文件 SHA-256"), info.profileSha256);
  field(Say(zh, "Modules", "模块"), Say(zh, "%1 (%2 passed, %3 failed)", "%1 个，合格 %2 个，不合格 %3 个")
                                        .arg(rows.size())
                                        .arg(passed)
                                        .arg(rows.size() - std::size_t(passed)));
  // Table attributes as well as the style: Qt's rich text, which prints the page to PDF, reads those.
  h += QStringLiteral(
      "</table>\n<p></p>\n<table class=\"modules\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
  for (const QString& c : columns) h += QStringLiteral("<th>%1</th>").arg(Html(Caption(c, zh)));
  h += QStringLiteral("</tr>\n");
  for (const QStringList& row : rows) {
    const bool pass = result >= 0 && result < row.size() && row[result] == QLatin1String("PASS");
    h += pass ? QStringLiteral("<tr class=\"pass\">") : QStringLiteral("<tr class=\"fail\">");
    for (int i = 0; i < row.size(); ++i)
      h += (i != result ? QStringLiteral("<td>%1</td>")
            : pass      ? QStringLiteral("<td class=\"result\" style=\"color: #060; font-weight: bold\">%1</td>")
                        : QStringLiteral("<td class=\"result\" style=\"color: #c00; font-weight: bold\">%1</td>"))
               .arg(Html(ShownCell(columns.value(i), row[i], zh)));
    h += QStringLiteral("</tr>\n");
  }
  h += QStringLiteral("</table>\n</body>\n</html>\n");
  return h.toUtf8();
}

QStringList SplitCsvLine(const QString& line) {
  QStringList cells;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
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
  cells << cell;
  return cells;
}

bool ReportFiles::Open(const QString& csvPath, const QString& htmlPath, const BatchInfo& info) {
  csvPath_ = csvPath;
  htmlPath_ = htmlPath;
  info_ = info;
  rows_.clear();
  error_.clear();
  columns_ = ReportColumns();
  QFile f(csvPath);
  if (QFileInfo(csvPath).isFile() && QFileInfo(csvPath).size() > 0) {
    if (!f.open(QIODevice::ReadOnly)) {
      error_ = QStringLiteral("%1: %2").arg(csvPath, f.errorString());
      return false;
    }
    // The reasons hold no line breaks, so a row is a line.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.close();
    const QStringList header = lines.isEmpty() ? QStringList() : SplitCsvLine(lines.front());
    // A report from before the duration column goes on without it.
    if (header != columns_ && header != columns_.mid(0, columns_.size() - 1)) {
      error_ = QStringLiteral("%1 holds something else than a commissioning report").arg(csvPath);
      return false;
    }
    columns_ = header;
    for (qsizetype i = 1; i < lines.size(); ++i) rows_.push_back(SplitCsvLine(lines[i]));
  } else {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(CsvLine(ReportColumns())) < 0) {
      error_ = QStringLiteral("%1: %2").arg(csvPath, f.errorString());
      return false;
    }
    f.close();
  }
  return WriteHtml();
}

bool ReportFiles::Add(const ModuleResult& r) {
  const QStringList cells = ReportCells(r).mid(0, columns_.size());
  QFile f(csvPath_);
  // Unbuffered, so that what reached the file is known: a row that fails
  // half-way (a full disk) is cut off again, and the report ends in a whole
  // row that a run continued later lines up with.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    error_ = QStringLiteral("%1: %2").arg(csvPath_, f.errorString());
    return false;
  }
  const qint64 start = f.size();
  const QByteArray line = CsvLine(cells);
  // A short write is no error to QFile: the rest is written again, so that
  // the failure shows with its reason.
  for (qsizetype done = 0; done < line.size();) {
    const qint64 n = f.write(line.constData() + done, line.size() - done);
    if (n <= 0) {
      error_ = QStringLiteral("%1: %2").arg(csvPath_, f.errorString());
      if (f.size() > start) f.resize(start);
      return false;
    }
    done += n;
  }
  f.close();
  rows_.push_back(cells);
  return WriteHtml();
}

bool ReportFiles::WriteHtml() {
  if (htmlPath_.isEmpty()) return true;
  QSaveFile f(htmlPath_);
  if (!f.open(QIODevice::WriteOnly) || f.write(ReportHtml(info_, columns_, rows_)) < 0 || !f.commit()) {
    error_ = QStringLiteral("%1: %2").arg(htmlPath_, f.errorString());
    return false;
  }
  return true;
}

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

int NextFreeAddress(const AddressPlan& plan, int from, const std::set<int>& given) {
  while (const std::optional<int> a = plan.At(from)) {
    if (!given.contains(*a)) break;
    ++from;
  }
  return from;
}

}  // namespace commission
