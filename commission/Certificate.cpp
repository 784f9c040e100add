// The certificate of a batch: one layout, written as the HTML page and drawn
// into the PDF (commission/CertificatePdf), both from the report's rows, so
// that a continued batch's certificate holds the modules of earlier runs too.
//
// A first page for the batch (who, what, with which reference, when, how
// many passed), then a block for each module beginning on a page of its own,
// the signature lines last. Labels and verdicts in the installed language.

#include "commission/Report.h"
#include "config/ModuleConfig.h"

#include <QCoreApplication>
#include <QHash>

namespace commission {

namespace {

using config::Setting;

// Text from the report goes through here once on its way into the page. Cells and the values of
// Fields take finished HTML, so escaping is up to whoever fills them.
QString Html(const QString& s) { return s.toHtmlEscaped(); }

// A row's cells by column name.
class Row {
 public:
  // Keeps references only: both lists must outlive the row.
  Row(const QStringList& columns, const QStringList& cells) : columns_(columns), cells_(cells) {}
  // An unknown column gives index -1, and value() then returns an empty string, as it does for a
  // row shorter than the headings. A missing column thus reads like an empty cell.
  QString operator[](const QString& column) const { return cells_.value(static_cast<int>(columns_.indexOf(column))); }
  // Only the exact word passes; an empty or unfamiliar result counts as a failure.
  bool Passed() const { return (*this)[QStringLiteral("result")] == QLatin1String("PASS"); }
  // "CH1 range=0; baud=19200" of a column, by key name.
  QHash<QString, QString> Map(const QString& column) const {
    QHash<QString, QString> out;
    // Pairs without a name or without "=" are skipped. Only the first "=" divides, so a value may
    // hold more of them, and a repeated key keeps its last value.
    for (const QString& pair : (*this)[column].split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
      const auto eq = pair.indexOf(QLatin1Char('='));
      if (eq > 0) out.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return out;
  }

 private:
  const QStringList& columns_;
  const QStringList& cells_;
};

// Turns the report's fixed words into the installed language, with the colour inline. Any other
// text, an empty one included, is shown as it is, escaped.
QString Verdict(const QString& cell) {
  if (cell == QLatin1String("PASS"))
    return QStringLiteral("<b style=\"color: #060\">%1</b>")
        .arg(Html(QCoreApplication::translate("CommissionReport", "合格")));
  if (cell == QLatin1String("FAIL"))
    return QStringLiteral("<b style=\"color: #c00\">%1</b>")
        .arg(Html(QCoreApplication::translate("CommissionReport", "不合格")));
  return Html(cell);
}

QString Cells(const QStringList& cells, const char* tag = "td") {
  QString h = QStringLiteral("<tr>");
  // Tag and text are filled in by one arg() call: in two calls, a "%1" inside the text would be
  // taken for a placeholder. The text is not escaped here.
  for (const QString& c : cells) h += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), c);
  return h + QStringLiteral("</tr>\n");
}

// `widths`: each column's share of the page in per cent; empty: as the cells
// need. A one-word heading is never broken inside its word.
QString Table(const QStringList& headings, const QStringList& rows, const std::vector<int>& widths = {}) {
  // The rows are finished ones from Cells and are appended unchanged; only the headings are
  // escaped here.
  QString h =
      QStringLiteral("<table class=\"grid\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
  for (qsizetype i = 0; i < headings.size(); ++i) {
    const auto n = static_cast<std::size_t>(i);
    // A heading beyond the end of `widths` gets no width. One with a space may wrap at it; one
    // without is kept from wrapping, which matters for Chinese, where a line may break between any
    // two characters.
    h += QStringLiteral("<th%1%2>%3</th>")
             .arg(n < widths.size() ? QStringLiteral(" width=\"%1%\"").arg(widths[n]) : QString(),
                  headings[i].contains(QLatin1Char(' ')) ? QString() : QStringLiteral(" style=\"white-space: nowrap\""),
                  Html(headings[i]));
  }
  h += QStringLiteral("</tr>\n");
  for (const QString& r : rows) h += r;
  return h + QStringLiteral("</table>\n");
}

QString Fields(const std::vector<std::pair<QString, QString>>& fields) {
  QString h =
      QStringLiteral("<table class=\"fields\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
  // Names are escaped, values are not: they may be markup already, such as a Verdict.
  for (const auto& [name, value] : fields)
    h += QStringLiteral("<tr><th align=\"left\" width=\"32%\">%1</th><td>%2</td></tr>\n").arg(Html(name), value);
  return h + QStringLiteral("</table>\n");
}

// Escapes what it shows, so it must be given plain text and its result must not be escaped again.
QString OrDash(const QString& s) { return s.isEmpty() ? QStringLiteral("—") : Html(s); }

// A value and its unit kept on one line.
QString WithUnit(const QString& value, const QString& unit) {
  // An empty value gives the dash without a unit. The unit is joined by a no-break space, so
  // "100.00 Ω" does not wrap between number and sign.
  return value.isEmpty() ? QStringLiteral("—") : Html(value) + QStringLiteral("&nbsp;") + Html(unit);
}

QString DateWithOffset(const QDateTime& t) {
  const QString iso = TimeWithOffset(t);  // yyyy-MM-ddTHH:mm:ss+hh:mm
  // The last six characters are the offset: "+08:00" becomes "(UTC+08:00)". This relies on
  // TimeWithOffset ending in a numeric offset.
  return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" (UTC") + iso.right(6) + QLatin1Char(')');
}

// A setting's label as the window's group gives it: "CH1 线损补偿设置（欧）".
QString SettingLabel(Setting s, int channel) {
  // A negative channel stands for a setting of the whole module and gets no CH prefix; channels
  // count from 0 here and from 1 in the label.
  const QString group = QCoreApplication::translate("Catalogue", config::Info(s).group);
  return channel < 0 ? group : QStringLiteral("CH%1 %2").arg(channel + 1).arg(group);
}

// The order here and in the next list is the order of the rows in the settings table.
constexpr Setting kLineSettings[] = {Setting::Address, Setting::Baud, Setting::Parity, Setting::StopBits};
constexpr Setting kChannelSettings[] = {Setting::Enable, Setting::SensorType, Setting::Range,      Setting::BValue,
                                        Setting::KValue, Setting::LineLoss,   Setting::ErrorOutput};

// Builds one module's page from its row alone: heading and fields, then checks, calibrations if
// there were some, and settings. Values are looked up by column name, so the order of the columns
// does not matter, but a renamed column would turn into dashes or dropped rows without an error.
QString ModuleBlock(const Row& row) {
  QString h;
  // Text that is not a number gives 0. The heading shows the ID in decimal and as at least four
  // hex digits: 26 becomes 0x001A.
  const int id = row[QStringLiteral("id")].toInt();
  h += QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>\n")
           .arg(Html(QCoreApplication::translate("CommissionReport", "模块 硬件ID %1 (0x%2)")
                         .arg(id)
                         .arg(QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0')))));
  // Both maps are keyed as config::KeyName spells a setting, which is how the settings table looks
  // them up.
  const QHash<QString, QString> back = row.Map(QStringLiteral("read back"));
  const QHash<QString, QString> found = row.Map(QStringLiteral("as found"));
  // A key that was not read back gives an empty string, which OrDash turns into a dash.
  const auto readBack = [&](const QString& key) { return back.value(key); };
  std::vector<std::pair<QString, QString>> fields{
      {QCoreApplication::translate("CommissionReport", "时间"), Html(row[QStringLiteral("time")])},
      {QCoreApplication::translate("CommissionReport", "站地址 (读回)"), OrDash(readBack(QStringLiteral("address")))},
      {QCoreApplication::translate("CommissionReport", "通信 (读回)"),
       back.contains(QStringLiteral("baud"))
           ? Html(QStringLiteral("%1 %2 %3")
                      .arg(readBack(QStringLiteral("baud")), readBack(QStringLiteral("parity")),
                           readBack(QStringLiteral("stop-bits"))))
           : QStringLiteral("—")},
      {QCoreApplication::translate("CommissionReport", "结果"), Verdict(row[QStringLiteral("result")])}};
  // Only a failed module gets the reason line, with a dash if none was recorded.
  if (!row.Passed())
    fields.emplace_back(QCoreApplication::translate("CommissionReport", "不合格原因"),
                        OrDash(row[QStringLiteral("reason")]));
  h += Fields(fields);

  QStringList checks;
  for (int ch = 1; ch <= 2; ++ch) {
    const QString p = QStringLiteral("CH%1 ").arg(ch);
    const QString reference = row[p + QStringLiteral("reference")];
    // No reference means that the channel was not checked, so it gets no row.
    if (reference.isEmpty()) continue;
    // The unit at the end of the reference decides the quantity: "100.00 Ω" is compared with the
    // resistance column, while a reference that does not end in Ω is taken as a temperature. The
    // unit is then cut off at the first space and put back by WithUnit, so that all the cells of a
    // row are written alike.
    const bool temperature = !reference.endsWith(QStringLiteral("Ω"));
    const QString unit = temperature ? QStringLiteral("°C") : QStringLiteral("Ω");
    const QString measured = row[p + (temperature ? QStringLiteral("temperature") : QStringLiteral("resistance"))];
    const QString deviation = row[p + QStringLiteral("deviation")];
    // The channel and its quantity in one cell, so that each column keeps its words on one line.
    checks << Cells(
        {Html(QStringLiteral("CH%1 ").arg(ch) + (temperature
                                                     ? QCoreApplication::translate("CommissionReport", "温度")
                                                     : QCoreApplication::translate("CommissionReport", "电阻"))),
         WithUnit(reference.section(QLatin1Char(' '), 0, 0), unit), WithUnit(row[p + QStringLiteral("lower")], unit),
         WithUnit(row[p + QStringLiteral("upper")], unit), WithUnit(measured, unit), WithUnit(deviation, unit),
         // Empty: the module failed before the channel was read.
         row[p + QStringLiteral("check")].isEmpty() ? QStringLiteral("—") : Verdict(row[p + QStringLiteral("check")])});
  }
  h += QStringLiteral("<h3>%1</h3>\n").arg(Html(QCoreApplication::translate("CommissionReport", "检查")));
  // Without a checked channel a sentence stands in for the table, so that the heading is not
  // followed by nothing. The widths are per cent and add up to 100; keep that when changing a
  // column.
  h += checks.isEmpty()
           ? QStringLiteral("<p>%1</p>\n").arg(Html(QCoreApplication::translate("CommissionReport", "方案无检查")))
           : Table({QCoreApplication::translate("CommissionReport", "量"),
                    QCoreApplication::translate("CommissionReport", "参考值"),
                    QCoreApplication::translate("CommissionReport", "下限"),
                    QCoreApplication::translate("CommissionReport", "上限"),
                    QCoreApplication::translate("CommissionReport", "测量值"),
                    QCoreApplication::translate("CommissionReport", "偏差"),
                    QCoreApplication::translate("CommissionReport", "结论")},
                   checks, {24, 13, 13, 13, 13, 12, 12});

  QStringList calibrations;
  for (int ch = 1; ch <= 2; ++ch) {
    const QString p = QStringLiteral("CH%1 ").arg(ch);
    // An empty verdict means that the channel was not calibrated.
    if (row[p + QStringLiteral("calibration")].isEmpty()) continue;
    // The channel's prefix is added to the name: for the second channel, "calibration before"
    // reads the column "CH2 calibration before".
    const auto ohm = [&](const char* column) { return WithUnit(row[p + QLatin1String(column)], QStringLiteral("Ω")); };
    calibrations << Cells({QStringLiteral("CH%1").arg(ch), ohm("calibration reference"), ohm("calibration before"),
                           ohm("compensation found"), ohm("compensation written"), ohm("calibration after"),
                           Verdict(row[p + QStringLiteral("calibration")])});
  }
  // The section is left out when neither channel was calibrated, unlike the checks, whose absence
  // is stated. These widths add up to 100 as well.
  if (!calibrations.isEmpty()) {
    h += QStringLiteral("<h3>%1</h3>\n").arg(Html(QCoreApplication::translate("CommissionReport", "线损校准")));
    h += Table({QCoreApplication::translate("CommissionReport", "通道"),
                QCoreApplication::translate("CommissionReport", "参考值"),
                QCoreApplication::translate("CommissionReport", "校准前"),
                QCoreApplication::translate("CommissionReport", "原补偿"),
                QCoreApplication::translate("CommissionReport", "写入补偿"),
                QCoreApplication::translate("CommissionReport", "校准后"),
                QCoreApplication::translate("CommissionReport", "结论")},
               calibrations, {11, 13, 12, 20, 20, 12, 12});
  }

  QStringList settings;
  // Picks one of three rows for a setting: planned but not reached, written, or kept as found. A
  // setting that is neither in the plan nor among the values found gets no row.
  const auto setting = [&](Setting s, int channel, const QString& written) {
    const QString key = config::KeyName(config::Key{s, channel});
    // All three conditions are needed: a planned value missing from the read-back of a module that
    // passed is still listed as written, with a dash for the read-back.
    if (!written.isEmpty() && !back.contains(key) && !row.Passed()) {
      // The module failed before this setting's turn.
      settings << Cells({Html(SettingLabel(s, channel)),
                         Html(QCoreApplication::translate("CommissionReport", "未写入 (方案: %1)").arg(written)),
                         OrDash({})});
    } else if (!written.isEmpty()) {
      settings << Cells({Html(SettingLabel(s, channel)), Html(written), OrDash(back.value(key))});
    } else if (found.contains(key)) {
      // Not in the plan, so the value found at the start stands in the read-back column.
      settings << Cells({Html(SettingLabel(s, channel)),
                         Html(QCoreApplication::translate("CommissionReport", "保持原样")), Html(found.value(key))});
    }
  };
  for (int ch = 0; ch < 2; ++ch)
    for (const Setting s : kChannelSettings) {
      const QString p = QStringLiteral("CH%1 ").arg(ch + 1);
      // A calibrated channel's compensation is the calibration's, read back by it.
      const QString calibrated = row[p + QStringLiteral("compensation written")];
      // Must come before the general case, and the continue skips it, or the compensation would be
      // listed a second time with the plan's value.
      if (s == Setting::LineLoss && !calibrated.isEmpty()) {
        settings << Cells({Html(SettingLabel(s, ch)),
                           Html(QCoreApplication::translate("CommissionReport", "%1 (线损校准)").arg(calibrated)),
                           Html(calibrated)});
        continue;
      }
      // The column is the prefix and the setting's own name, so a setting renamed in the
      // configuration must be renamed in the report too.
      setting(s, ch, row[p + QString::fromUtf8(config::Info(s).name)]);
    }
  for (const Setting s : kLineSettings) {
    // The address is the exception to naming columns after settings: the report calls it
    // "station".
    QString written = row[s == Setting::Address ? QStringLiteral("station") : QString::fromUtf8(config::Info(s).name)];
    // The CSV's stop bits are a count; the module's list says "1.0", "2.0".
    if (s == Setting::StopBits && !written.isEmpty())
      written = config::ValueText(s, written == QLatin1String("2") ? 2 : 0);
    // -1 marks a setting without a channel, both for the key and for the label.
    setting(s, -1, written);
  }
  h += QStringLiteral("<h3>%1</h3>\n").arg(Html(QCoreApplication::translate("CommissionReport", "设置")));
  // No widths are given, so the columns take what their texts need.
  h += Table(
      {QCoreApplication::translate("CommissionReport", "设置"), QCoreApplication::translate("CommissionReport", "写入"),
       QCoreApplication::translate("CommissionReport", "读回")},
      settings);
  return h;
}

}  // namespace

// Builds the batch's page from `info` and the totals over `rows`, then adds a ModuleBlock for each
// row in the order given. `columns` names the cells of every row, so all rows must share one
// layout.
QByteArray ReportHtml(const BatchInfo& info, const QStringList& columns, const std::vector<QStringList>& rows) {
  int passed = 0;
  // A bool adds 0 or 1. All that did not pass is counted as failed: of five rows with four PASS
  // and one empty result, four passed and one failed.
  for (const QStringList& cells : rows) passed += Row(columns, cells).Passed();
  const int failed = static_cast<int>(rows.size()) - passed;
  const QString title = QCoreApplication::translate("CommissionReport", "调试证书");
  QString h;
  // Sizes in points, none below 9: the PDF is drawn from this at its own resolution.
  h += QStringLiteral(
           "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n<title>%2</title>\n<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; }\n"
           "h1 { font-size: 18pt; } h2 { font-size: 14pt; } h3 { font-size: 11pt; margin-top: 12pt; }\n"
           "table { border-collapse: collapse; margin-bottom: 6pt; }\n"
           "th, td { border: 1px solid #888; padding: 3px 5px; }\n"
           "th { background: #eee; }\n"
           "p.sign { margin-top: 24pt; }\n"
           "@media print { h2 { page-break-before: always; } }\n"
           "</style>\n</head>\n<body>\n")
           .arg(QCoreApplication::translate("CommissionReport", "zh-CN"), Html(title));
  h += QStringLiteral("<h1>%1</h1>\n").arg(Html(title));
  // No rows would also mean no failures, so an empty batch gets a dash instead of a pass.
  // Otherwise one failed module fails the batch.
  const QString overall =
      rows.empty() ? QStringLiteral("—") : Verdict(failed == 0 ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
  QString reference = OrDash(info.instrument);
  // The values must be HTML already, hence OrDash or Html around each text; the overall verdict is
  // markup and goes in as it is.
  h += Fields({
      {QCoreApplication::translate("CommissionReport", "批次"), OrDash(info.batch)},
      {QCoreApplication::translate("CommissionReport", "客户"), OrDash(info.customer)},
      {QCoreApplication::translate("CommissionReport", "订单"), OrDash(info.order)},
      {QCoreApplication::translate("CommissionReport", "操作员"), OrDash(info.operatorName)},
      {QCoreApplication::translate("CommissionReport", "产品"),
       Html(QCoreApplication::translate("CommissionReport", "TAVRIN 双通道温度/电阻变送器"))},
      {QCoreApplication::translate("CommissionReport", "方案文件"), OrDash(info.profileName)},
      {QCoreApplication::translate("CommissionReport", "方案文件 SHA-256"), OrDash(info.profileSha256)},
      {QCoreApplication::translate("CommissionReport", "软件版本"), OrDash(info.toolVersion)},
      {QCoreApplication::translate("CommissionReport", "参考仪器"), reference},
      {QCoreApplication::translate("CommissionReport", "参考仪器校准日期"), OrDash(info.instrumentCalibrated)},
      {QCoreApplication::translate("CommissionReport", "日期"), Html(DateWithOffset(info.date))},
      {QCoreApplication::translate("CommissionReport", "模块"),
       Html(QCoreApplication::translate("CommissionReport", "%1 个，合格 %2 个，不合格 %3 个")
                .arg(rows.size())
                .arg(passed)
                .arg(failed))},
      {QCoreApplication::translate("CommissionReport", "总结论"), overall},
  });
  QStringList summary;
  for (const QStringList& cells : rows) {
    const Row row(columns, cells);
    // The verdict is not escaped again, since it brings its own tags; the plain cells beside it
    // are.
    summary << Cells({Html(row[QStringLiteral("id")]), Html(row[QStringLiteral("station")]),
                      Html(row[QStringLiteral("time")]), Verdict(row[QStringLiteral("result")]),
                      Html(row[QStringLiteral("reason")])});
  }
  // Left out for an empty batch, while the signature table below is always written.
  if (!summary.isEmpty()) {
    h += QStringLiteral("<h3>%1</h3>\n").arg(Html(QCoreApplication::translate("CommissionReport", "模块一览")));
    h += Table({QCoreApplication::translate("CommissionReport", "硬件ID"),
                QCoreApplication::translate("CommissionReport", "站地址"),
                QCoreApplication::translate("CommissionReport", "时间"),
                QCoreApplication::translate("CommissionReport", "结果"),
                QCoreApplication::translate("CommissionReport", "原因")},
               summary);
  }
  // On the batch's page, with what is signed for.
  h += QStringLiteral("<h3>%1</h3>\n").arg(Html(QCoreApplication::translate("CommissionReport", "签字")));
  const QString line = QStringLiteral("______________________");
  // The date label and both lines are used twice, by number, so tester and reviewer get the same
  // row. All five texts are filled in by one call.
  h += QStringLiteral(
           "<table class=\"sign\" width=\"100%\" cellspacing=\"0\" cellpadding=\"10\">\n"
           "<tr><td>%1 %3</td><td>%2 %4</td></tr>\n"
           "<tr><td>%5 %3</td><td>%2 %4</td></tr>\n</table>\n")
           .arg(Html(QCoreApplication::translate("CommissionReport", "测试人：")),
                Html(QCoreApplication::translate("CommissionReport", "日期：")), line, QStringLiteral("____________"),
                Html(QCoreApplication::translate("CommissionReport", "审核人：")));
  // Each temporary Row lives until its ModuleBlock call returns, which is enough as the block is
  // returned as a string of its own.
  for (const QStringList& cells : rows) h += ModuleBlock(Row(columns, cells));
  h += QStringLiteral("</body>\n</html>\n");
  // Matches the charset declared in the head; the two must change together.
  return h.toUtf8();
}

}  // namespace commission
