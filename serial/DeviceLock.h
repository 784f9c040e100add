#pragma once

// UUCP-style lock files (LCK..ttyUSB0) that serial programs leave in the
// lock directories: who holds a device, and whether the lock is left over
// from a process that has ended. Qt SerialPort refuses a device while such a
// file stands and removes a stale one itself only when this user may.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace line {

struct DeviceLock {
  QString file;
  std::optional<std::int64_t> pid;  // empty when the file names no process
  bool running = false;             // that process still runs
  bool removable = false;           // this user may delete the file
  QString program;                  // the running process's name, where the system tells it
  bool Stale() const { return pid && !running; }
};

// The directories searched, in order.
QStringList DefaultLockDirs();
// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
QString LockFileName(const QString& device);
// The first lock file for the device in `dirs`; empty when there is none.
std::optional<DeviceLock> FindDeviceLock(const QString& device, const QStringList& dirs = DefaultLockDirs());
// The reason an open gives for a device refused because of `lock`.
QString LockReason(const DeviceLock& lock);

}  // namespace line
