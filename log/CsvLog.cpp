#include "log/CsvLog.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The status words, the same in every language, so that a script can read them.
constexpr const char* kNoAnswer = "no-answer";
constexpr const char* kException = "exception";
constexpr const char* kErrorValue = "error-value";

// A reading to the resolution it was read in; a single to its seven
// significant digits, trailing zeros kept, so that a column reads alike.
QString NumberCell(const RoundValue& v) {
  if (v.errorValue || !v.value) return QString();
  const double x = *v.value;
  switch (v.precision) {
    case Precision::Whole:
      return QString::number(x, 'f', 0);
    case Precision::Tenths:
      return QString::number(x, 'f', 1);
    case Precision::Hundredths:
      return QString::number(x, 'f', 2);
    case Precision::Single:
      break;
  }
  if (!std::isfinite(x)) return QString::number(x);
  if (x == 0.0) return QStringLiteral("0.000000");
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  return QString::number(x, 'f', std::clamp(6 - exponent, 0, 12));
}

// Hands the row to the disk, not only to the system's cache, so that a power
// cut loses at most the row being written.
bool SyncToDisk(QFile& f) {
#ifdef _WIN32
  const int fd = f.handle();
  return fd < 0 || _commit(fd) == 0;  // without a C descriptor the row has still reached the system
#elif defined(__APPLE__)
  return ::fsync(f.handle()) == 0;
#else
  return ::fdatasync(f.handle()) == 0 || errno == EINVAL;  // EINVAL: a device that cannot sync (/dev/null)
#endif
}

}  // namespace

QStringList LogColumns(bool withStation) {
  QStringList columns = {QStringLiteral("time"),
                         QString::fromUtf8("CH1 temperature (°C)"),
                         QString::fromUtf8("CH2 temperature (°C)"),
                         QString::fromUtf8("CH1 resistance (Ω)"),
                         QString::fromUtf8("CH2 resistance (Ω)"),
                         QStringLiteral("status")};
  if (withStation) columns.insert(1, QStringLiteral("station"));
  return columns;
}

QString RoundStatus(const Round& round) {
  QStringList problems;
  // Silence, a gateway's word for it, and a reply that does not fit: no answer.
  if (!modbus::Replied(round.temperatures) || !modbus::Replied(round.resistances)) problems << QLatin1String(kNoAnswer);
  if (round.temperatures == Outcome::Exception || round.resistances == Outcome::Exception)
    problems << QLatin1String(kException);
  if (round.values[0].errorValue || round.values[1].errorValue) problems << QLatin1String(kErrorValue);
  return problems.isEmpty() ? QStringLiteral("ok") : problems.join(QLatin1Char(' '));
}

QString LogTime(const QDateTime& at) {
  // By hand: a format string is parsed anew at every call, at every row.
  const QDate d = at.date();
  const QTime t = at.time();
  const int offset = at.offsetFromUtc() / 60;
  const int size = std::abs(offset);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", d.year(), d.month(), d.day(),
                t.hour(), t.minute(), t.second(), t.msec(), offset < 0 ? '-' : '+', size / 60, size % 60);
  return QString::fromLatin1(text);
}

QStringList LogCells(const Round& round) {
  QStringList cells;
  cells.reserve(6);
  cells << LogTime(round.at);
  if (round.station >= 0) cells << QString::number(round.station);
  for (const RoundValue& v : round.values) cells << NumberCell(v);
  cells << RoundStatus(round);
  return cells;
}

QByteArray CsvLine(const QStringList& cells) {
  QByteArray line;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    const QByteArray cell = cells[i].toUtf8();
    if (cell.contains(',') || cell.contains('"') || cell.contains('\n') || cell.contains('\r')) {
      QByteArray quoted = cell;
      quoted.replace("\"", "\"\"");
      line += '"' + quoted + '"';
    } else {
      line += cell;
    }
  }
  line += '\n';
  return line;
}

bool CsvLog::Open(const QString& path, Mode mode, bool withStation) {
  return Open(path, mode, LogColumns(withStation));
}

bool CsvLog::Open(const QString& path, Mode mode, const QStringList& header) {
  Close();
  error_.clear();
  file_.setFileName(path);
  // Unbuffered: each row goes to the system in one write, and a full disk
  // shows at that row, not at some later flush.
  QIODevice::OpenMode how = QIODevice::WriteOnly | QIODevice::Unbuffered;
  // Only a plain file has an end to append at; a device (/dev/full) is written as it is.
  how |= mode == Mode::Append && QFileInfo(path).isFile() ? QIODevice::Append : QIODevice::Truncate;
  if (!file_.open(how)) return Fail(file_.errorString());
  device_ = inode_ = 0;
#ifndef _WIN32
  if (struct stat st{}; !file_.isSequential() && ::fstat(file_.handle(), &st) == 0 && S_ISREG(st.st_mode)) {
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
  }
#endif
  const qint64 size = file_.size();
  if (size == 0 || file_.isSequential()) return Write(CsvLine(header));
  // A row cut short by a crash: the next row starts on a line of its own.
  QFile reader(path);
  if (reader.open(QIODevice::ReadOnly) && reader.seek(size - 1) && reader.read(1) != "\n") return Write("\n");
  return true;
}

bool CsvLog::Append(const Round& round) { return AppendCells(LogCells(round)); }

bool CsvLog::AppendCells(const QStringList& cells) {
  if (!file_.isOpen()) return false;
  if (const QString moved = Moved(); !moved.isEmpty()) return Fail(moved);
  return Write(CsvLine(cells));
}

QString CsvLog::Moved() const {
#ifndef _WIN32
  if (device_ == 0 && inode_ == 0) return QString();
  struct stat st {};
  if (::stat(QFile::encodeName(file_.fileName()).constData(), &st) != 0)
    return errno == ENOENT ? QStringLiteral("the file was removed") : QString::fromLocal8Bit(std::strerror(errno));
  if (static_cast<std::uint64_t>(st.st_dev) != device_ || static_cast<std::uint64_t>(st.st_ino) != inode_)
    return QStringLiteral("the file was replaced by another");
#endif
  return QString();
}

void CsvLog::Close() {
  if (file_.isOpen()) file_.close();
}

bool CsvLog::Write(const QByteArray& bytes) {
  // Where the row starts: a row that fails half-way is cut off again, so that
  // the file ends in a whole row and the next run's rows line up.
  const qint64 start = file_.isSequential() ? -1 : file_.size();
  const auto cutBack = [&](const QString& reason) {
    if (start >= 0 && file_.size() > start) {
      file_.resize(start);
      file_.seek(start);
    }
    return Fail(reason);
  };
  // A short write is no error to QFile: the rest is written again, so that a
  // full disk shows with its reason rather than as "Unknown error".
  for (qsizetype done = 0; done < bytes.size();) {
    errno = 0;
    const qint64 n = file_.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0)
      return cutBack(file_.error() != QFileDevice::NoError || errno == 0
                         ? file_.errorString()
                         : QString::fromLocal8Bit(std::strerror(errno)));
    done += static_cast<qsizetype>(n);
  }
  if (!file_.isSequential() && !SyncToDisk(file_)) return cutBack(QString::fromLocal8Bit(std::strerror(errno)));
  return true;
}

bool CsvLog::Fail(const QString& reason) {
  error_ = QStringLiteral("%1: %2").arg(file_.fileName(), reason);
  Close();
  return false;
}
