/*
 * Finds the lock file that claims a serial device and words the reason for refusing that device.
 * FindDeviceLock derives the file name from the device path, takes the first match in the given
 * directories, then fills in the holder's process number, whether it still runs and whether this
 * user may delete the file. LockReason turns that record into text. On Windows the search finds
 * nothing.
 */
#include "serial/DeviceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace line {

QStringList DefaultLockDirs() {
  // Where Qt SerialPort, lockdev and minicom put them; /var/lock is most
  // often a link to /run/lock.
  return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/var/spool/locks"),
          QStringLiteral("/tmp")};
}

QString LockFileName(const QString& device) {
  // Outside /dev/ only the last path component counts: /opt/x/ttyA gives ttyA.
  QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : QFileInfo(device).fileName();
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return QStringLiteral("LCK..") + name;
}

#ifndef _WIN32
namespace {

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
// another user.
bool Running(std::int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

bool Removable(const QString& file) {
  const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
  if (::access(dir.constData(), W_OK | X_OK) != 0) return false;
  struct stat d {};
  struct stat f {};
  // lstat looks at the entry itself, since deleting a symbolic link removes the link and not its
  // target.
  if (::stat(dir.constData(), &d) != 0 || ::lstat(QFile::encodeName(file).constData(), &f) != 0) return false;
  // In a sticky directory (/run/lock, /tmp) only the owners may delete.
  const uid_t me = ::geteuid();
  return !(d.st_mode & S_ISVTX) || me == 0 || f.st_uid == me || d.st_uid == me;
}

// Both formats in use hold the process number as text: "      1234\n"
// (UUCP, lockdev) and "1234\nprogram\nhost\n" (Qt).
std::optional<std::int64_t> PidOf(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Trimming drops the UUCP padding. An empty file gives empty text here, which fails the
  // conversion below and yields no process number.
  const QByteArray first = f.read(64).split('\n').value(0).trimmed();
  bool ok = false;
  const qint64 pid = first.toLongLong(&ok);
  if (!ok || pid <= 0) return std::nullopt;
  return pid;
}

QString ProgramOf(std::int64_t pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLocal8Bit(comm.readAll().trimmed());
}

}  // namespace

std::optional<DeviceLock> FindDeviceLock(const QString& device, const QStringList& dirs) {
  const QString name = LockFileName(device);
  QSet<QString> seen;
  for (const QString& dir : dirs) {
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    // A directory that does not exist has an empty canonical path. Comparing canonical paths
    // searches /var/lock and /run/lock once when one links to the other.
    if (canonical.isEmpty() || seen.contains(canonical)) continue;
    seen.insert(canonical);
    const QString file = dir + QLatin1Char('/') + name;
    if (!QFileInfo::exists(file)) continue;
    DeviceLock lock;
    lock.file = file;
    lock.pid = PidOf(file);
    lock.running = lock.pid && Running(*lock.pid);
    lock.removable = Removable(file);
    if (lock.running) lock.program = ProgramOf(*lock.pid);
    return lock;
  }
  return std::nullopt;
}
#else
std::optional<DeviceLock> FindDeviceLock(const QString&, const QStringList&) { return std::nullopt; }
#endif

QString LockReason(const DeviceLock& lock) {
  // Stale() implies that pid holds a value, so the dereference below needs no check of its own.
  if (lock.Stale())
    return QStringLiteral(
               "stale lock file %1: process %2 no longer runs, and this user may not remove it "
               "(sudo rm %1)")
        .arg(lock.file)
        .arg(*lock.pid);
  if (lock.pid)
    return QStringLiteral("locked by process %1%2 (%3)")
        .arg(*lock.pid)
        .arg(lock.program.isEmpty() ? QString() : QStringLiteral(" ") + lock.program, lock.file);
  return QStringLiteral("locked (%1)").arg(lock.file);
}

}  // namespace line
