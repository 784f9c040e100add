#include "cli/LineOutput.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool LineOutput::Write(const QString& line) {
  if (Failed()) return false;
  const QByteArray bytes = line.toUtf8() + '\n';
#ifdef _WIN32
  const int n = ::_write(fd_, bytes.constData(), static_cast<unsigned>(bytes.size()));
  if (n == bytes.size()) return true;
  error_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
  return false;
#else
  // Where the line starts in a plain file (a pipe or a terminal has no place
  // to cut back to; a pipe takes a short line in one piece anyway).
  off_t start = -1;
  struct stat st {};
  if (regular_ < 0) regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
  if (regular_ == 1 && ::fstat(fd_, &st) == 0)
    start = (::fcntl(fd_, F_GETFL) & O_APPEND) ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
  qsizetype done = 0;
  int e = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      e = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  if (done == bytes.size()) return true;
  if (start >= 0 && done > 0 && ::ftruncate(fd_, start) == 0) ::lseek(fd_, start, SEEK_SET);
  error_ = QString::fromLocal8Bit(std::strerror(e));
  return false;
#endif
}
