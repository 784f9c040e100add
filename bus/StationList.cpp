/*
 * Turns a typed station list into sorted station numbers and such numbers back into text. The
 * parser splits at commas, passes a single item or both ends of a range through the same number
 * check, and gives up at the first item that fails. A result therefore holds stations or an error
 * text, not both.
 */
#include "bus/StationList.h"

#include "modbus/Protocol.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace bus {

namespace {

StationList Fail(QString error) {
  StationList r;
  r.error = std::move(error);
  return r;
}

// A station number, or -1 for a text that is none or out of range. Digits
// only: "+5" is no station, "0005" is station 5.
int Station(QStringView text, QString& error) {
  const QStringView t = text.trimmed();
  const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  bool ok = false;
  const int n = t.toInt(&ok);
  // toInt alone would take a sign, so the characters decide first and "+5" gets the message for a
  // text that is no number.
  if (!digits) {
    error = QCoreApplication::translate("bus", "站地址列表: \"%1\" 不是站地址").arg(text.trimmed());
    return -1;
  }
  // A run of digits beyond int is out of range too.
  if (!ok || !modbus::IsStation(n)) {
    error = QCoreApplication::translate("bus", "站地址列表: 站地址 %1 超出 %2 到 %3")
                .arg(t)
                .arg(modbus::kFirstStation)
                .arg(modbus::kLastStation);
    return -1;
  }
  return n;
}

}  // namespace

StationList ParseStationList(QStringView text) {
  if (text.trimmed().isEmpty()) return Fail(QCoreApplication::translate("bus", "站地址列表为空"));
  std::vector<int> out;
  for (QStringView item : text.split(u',')) {
    if (item.trimmed().isEmpty()) return Fail(QCoreApplication::translate("bus", "站地址列表: 逗号之间缺少站地址"));
    QString error;
    // Split at the first dash: "-5" has an empty left end and "1-2-3" leaves "2-3" as the right
    // one, and Station refuses both.
    const qsizetype dash = item.indexOf(u'-');
    if (dash < 0) {
      const int n = Station(item, error);
      if (n < 0) return Fail(error);
      out.push_back(n);
      continue;
    }
    const int from = Station(item.left(dash), error);
    if (from < 0) return Fail(error);
    const int to = Station(item.mid(dash + 1), error);
    if (to < 0) return Fail(error);
    if (from > to)
      return Fail(QCoreApplication::translate("bus", "站地址列表: 范围 %1-%2 应从小到大").arg(from).arg(to));
    for (int n = from; n <= to; ++n) out.push_back(n);
  }
  // unique drops neighbours only, so the sort comes first: "3,1-4" gives 3,1,2,3,4, then
  // 1,2,3,3,4, then 1,2,3,4.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  StationList r;
  r.stations = std::move(out);
  return r;
}

QString StationListText(const std::vector<int>& stations) {
  QStringList parts;
  for (std::size_t i = 0; i < stations.size();) {
    // j runs to the end of the consecutive numbers: 1,2,3,5 gives "1-3", then "5".
    std::size_t j = i;
    while (j + 1 < stations.size() && stations[j + 1] == stations[j] + 1) ++j;
    parts << (j == i ? QString::number(stations[i]) : QStringLiteral("%1-%2").arg(stations[i]).arg(stations[j]));
    i = j + 1;
  }
  return parts.join(u',');
}

}  // namespace bus
