/*
 * Builds the messages for serial devices the user may not open, and tells network names from
 * device paths. The texts share one group name and one command, so they cannot disagree.
 */
#include "serial/Line.h"

#include <QCoreApplication>

namespace line {
namespace {
constexpr const char* kDialoutGroup = "dialout";
}

QString DialoutHint() { return QStringLiteral("sudo usermod -aG %1 $USER").arg(QLatin1String(kDialoutGroup)); }

QString AccessDeniedText(const QString& device) {
  // One arg call fills all three places in a single pass, so a '%2' inside the device name stays
  // as it is.
  return QStringLiteral(
             "cannot open %1: permission denied. Serial ports belong to the %2 group; "
             "join it with: %3, then log in again")
      .arg(device, QLatin1String(kDialoutGroup), DialoutHint());
}

QString DeniedDevicesNote(const QString& devices) {
#ifdef _WIN32
  // Windows refuses a port in use with "access denied".
  return QLatin1Char('\n') +
         QCoreApplication::translate("Line", "串口 %1 拒绝访问，可能正被其他程序占用。").arg(devices);
#else
  return QLatin1Char('\n') +
         QCoreApplication::translate(
             "Line", "找到串口设备 %1，但当前用户没有访问权限：请把用户加入 %2 组（例如 %3），然后重新登录。")
             .arg(devices, QLatin1String(kDialoutGroup), DialoutHint());
#endif
}

bool IsNetworkName(const QString& deviceOrUrl) {
  const QString name = deviceOrUrl.trimmed();
  return name.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
         name.startsWith(QLatin1String("modbus-tcp://"), Qt::CaseInsensitive);
}

}  // namespace line
