/*
 * Reads a whole file into memory under a size limit and turns each failure into a fault that can
 * be worded for the user. On Unix it works on one descriptor with system calls; elsewhere Qt's
 * file classes do the same job. Both ways read at most one byte more than the limit, which is
 * enough to tell that a file is too large.
 */
#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

FileRead ReadFileBounded(const QString& path, qint64 limit) {
  FileRead r;
#ifdef Q_OS_UNIX
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of
  // waiting for one.
  const QByteArray name = QFile::encodeName(path);
  int fd = -1;
  do {
    fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    r.fault = FileRead::Fault::CannotOpen;
    r.reason = SystemError(errno);
    return r;
  }
  struct stat st {};
  // Checked on the open descriptor, not the path, so the file examined is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.fault = FileRead::Fault::NotRegular;
    return r;
  }
  if (st.st_size > limit) {
    ::close(fd);
    r.fault = FileRead::Fault::TooLarge;
    return r;
  }
  // One byte past the limit tells a file that grew since fstat.
  r.bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
  qsizetype have = 0;
  for (;;) {
    // A 1000-byte file gets 1001 bytes of room, so its end is found without growing. A file
    // reporting size 0 starts with 1 byte and doubles to 2, 4, 8, up to limit + 1. The buffer
    // always has room here, so a read of 0 means end of file.
    if (have == r.bytes.size()) {
      if (have > limit) break;
      r.bytes.resize(std::min<qsizetype>(r.bytes.size() * 2, static_cast<qsizetype>(limit) + 1));
    }
    const ssize_t n = ::read(fd, r.bytes.data() + have, static_cast<std::size_t>(r.bytes.size() - have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.fault = FileRead::Fault::ReadFailed;
      // Taken before the descriptor is closed, since close may change errno.
      r.reason = SystemError(errno);
      break;
    }
    if (n == 0) break;
    have += n;
  }
  ::close(fd);
  if (r.fault == FileRead::Fault::None && have > limit) r.fault = FileRead::Fault::TooLarge;
  // After a fault the bytes are emptied, so no partial content reaches the caller.
  r.bytes.resize(r.Ok() ? have : 0);
  return r;
#else
  const QFileInfo info(path);
  if (!info.exists()) {
    r.fault = FileRead::Fault::CannotOpen;
    r.reason = QCoreApplication::translate("Platform", "文件不存在");
    return r;
  }
  if (!info.isFile()) {
    r.fault = FileRead::Fault::NotRegular;
    return r;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    r.fault = FileRead::Fault::CannotOpen;
    r.reason = f.errorString();
    return r;
  }
  r.bytes = f.read(limit + 1);
  if (r.bytes.size() > limit) {
    r.bytes.clear();
    r.fault = FileRead::Fault::TooLarge;
  }
  return r;
#endif
}

// Pass the limit the file was read with, as the text quotes it; no fault gives an empty string.
QString FileReadError(const FileRead& read, qint64 limit) {
  switch (read.fault) {
    case FileRead::Fault::None:
      break;
    case FileRead::Fault::CannotOpen:
    case FileRead::Fault::ReadFailed:
      return read.reason;
    case FileRead::Fault::NotRegular:
      return QCoreApplication::translate("Platform", "不是普通文件（FIFO、设备或文件夹），不读取");
    case FileRead::Fault::TooLarge:
    {
      constexpr qint64 kMiB = 1024 * 1024;
      // 4194304 reads "4 MiB", while 1500000, no whole number of MiB, reads "1500000 B".
      const QString size = limit % kMiB == 0 ? QStringLiteral("%1 MiB").arg(limit / kMiB)
                                             : QStringLiteral("%1 B").arg(limit);
      return QCoreApplication::translate("Platform", "大于 %1，不读取").arg(size);
    }
  }
  return {};
}

}  // namespace platform
