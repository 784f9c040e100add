#pragma once

// Reading a file the user names (a configuration file, a bus file, a
// profile, a report to continue): a regular file of bounded size, read at
// once. A FIFO, a device or a link to one is refused before a byte is read,
// so that a name like /dev/zero can neither fill the memory nor hang the
// program past Ctrl-C.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

// Configuration files, bus files and profiles are a few kB; a bus file of
// 247 stations is under 200 kB.
inline constexpr qint64 kFileLimitBytes = 4 * 1024 * 1024;

struct FileRead {
  enum class Fault : std::uint8_t {
    None,
    CannotOpen,  // missing, no permission: `reason` says
    NotRegular,  // a FIFO, a device, a socket, a folder
    TooLarge,    // more than the limit
    ReadFailed,  // an error while reading: `reason` says
  };
  QByteArray bytes;
  Fault fault = Fault::None;
  QString reason;  // the system's words for CannotOpen and ReadFailed
  bool Ok() const { return fault == Fault::None; }
};

// Never blocks on the file itself: it is opened without waiting and read
// only when it is a regular file.
FileRead ReadFileBounded(const QString& path, qint64 limit = kFileLimitBytes);

// What went wrong, without the file's name (the caller puts it before):
// "不是普通文件（FIFO、设备或文件夹），不读取", "大于 4 MiB，不读取".
QString FileReadError(const FileRead& read, qint64 limit = kFileLimitBytes);

}  // namespace platform
