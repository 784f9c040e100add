#include "cli/LineOutput.h"

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// More than this is written without waiting out the hold.
constexpr qsizetype kHeldBytes = 16 * 1024;
}  // namespace

#ifdef _WIN32
LineOutput::LineOutput(int fd) : LineOutput(fd, ::_isatty(fd) == 0) {}
#else
LineOutput::LineOutput(int fd) : LineOutput(fd, ::isatty(fd) == 0) {}
#endif

bool LineOutput::Write(const QString& line) {
  if (Failed()) return false;
  if (held_.isEmpty()) heldSince_.start();
  held_ += line.toUtf8();
  held_ += '\n';
  if (!hold_ || held_.size() >= kHeldBytes) return Flush();
  return Tick();
}

bool LineOutput::Tick() {
  if (Failed()) return false;
  if (!held_.isEmpty() && heldSince_.elapsed() >= kHoldMs) return Flush();
  return true;
}

bool LineOutput::Flush() {
  if (Failed()) return false;
  if (held_.isEmpty()) return true;
  const QByteArray bytes = std::exchange(held_, QByteArray());
#ifdef _WIN32
  const int n = ::_write(fd_, bytes.constData(), static_cast<unsigned>(bytes.size()));
  if (n == bytes.size()) return true;
  error_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
  return false;
#else
  // Where the lines start in a plain file (a pipe or a terminal has no place
  // to cut back to).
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
  // The lines that went out whole stay; one cut off half-way is taken back.
  if (start >= 0 && done > 0) {
    const off_t whole = start + static_cast<off_t>(bytes.lastIndexOf('\n', done - 1) + 1);
    if (::ftruncate(fd_, whole) == 0) ::lseek(fd_, whole, SEEK_SET);
  }
  error_ = QString::fromLocal8Bit(std::strerror(e));
  return false;
#endif
}
