#include "serial/NetworkLine.h"

#include "serial/Global.h"
#include "serial/Mbap.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <algorithm>
#include <array>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace line {
namespace {

const QLatin1String kTcpScheme("tcp://");
const QLatin1String kModbusTcpScheme("modbus-tcp://");

class NetworkLine final : public ByteLine {
 public:
  // A name that does not parse is told at Open, as any other failure to open.
  NetworkLine(QString url, int connectTimeoutMs)
      : url_(std::move(url)), connectTimeoutMs_(connectTimeoutMs), address_(ParseNetworkName(url_, &addressError_)) {}
  ~NetworkLine() override { Close(); }
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  OpenResult Open() override;
  void Close() override;
  bool IsOpen() const override { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
  bool Configure(const Settings& settings) override {
    // Kept, so that what the facade reads back (the rate of the write
    // time-out) is what was asked for.
    settings_ = settings;
    return true;
  }
  Settings CurrentSettings() const override { return settings_; }
  bool SetModemLines(std::optional<bool>, std::optional<bool>) override { return true; }
  std::int64_t Read(char* buf, std::int64_t max) override;
  std::int64_t Write(const char* buf, std::int64_t len, int timeoutMs) override;
  bool WaitForBytes(int timeoutMs) override;
  bool HungUp() const override { return hungUp_; }
  std::int64_t Buffered() const override {
    return (socket_ ? socket_->bytesAvailable() : 0) + static_cast<std::int64_t>(answers_.Pending() + answers_.Ready());
  }
  bool IsNetwork() const override { return true; }
  std::optional<std::int32_t> FarLineBaud() const override { return address_ ? address_->farBaud : std::nullopt; }
  QString Name() const override { return url_; }
  QString ErrorString() const override { return error_; }
  void SetInterrupt(std::function<bool()> interrupted) override { interrupted_ = std::move(interrupted); }
  void SetArrival(std::function<void()> arrived) override { arrived_ = std::move(arrived); }
  bool TellsArrival() const override { return true; }

 private:
  OpenResult Fail(OpenFailure failure, const QString& reason) {
    socket_.reset();
    error_ = reason;
    return {failure, reason};
  }
  // Bytes received, up to max, without waiting; 0 for none (peerGone_ tells
  // an end of the stream or a failed socket).
  std::int64_t Receive(char* buf, std::int64_t max);
  // Moves what the socket holds into the MBAP reader.
  void Pull();
  // Whole bytes for Read: the socket's own (RTU over TCP) or answers made whole.
  std::int64_t Available() const {
    return modbusTcp_ ? static_cast<std::int64_t>(answers_.Ready()) : (socket_ ? socket_->bytesAvailable() : 0);
  }
  std::int64_t Lost();
#ifdef _WIN32
  OpenResult QtFailure();
#else
  OpenResult ConnectNative(const QString& host, std::uint16_t port);
#endif
  // How long a connect waits between looks at the interrupt.
  static constexpr qint64 kInterruptSliceMs = 50;

  QString url_;
  int connectTimeoutMs_;
  QString addressError_;  // why url_ does not parse
  std::optional<NetworkAddress> address_;
  bool modbusTcp_ = false;
  std::unique_ptr<QTcpSocket> socket_;
  Settings settings_;
  bool hungUp_ = false;
  bool peerGone_ = false;  // the stream ended (or failed) under a read of ours
  QString error_;
  std::uint16_t transaction_ = 0;
  ByteArray adu_;  // the request's ADU, its room kept from one to the next
  mbap::AnswerReader answers_;
  std::function<bool()> interrupted_;
  std::function<void()> arrived_;
};

OpenResult NetworkLine::Open() {
  Close();
  hungUp_ = false;
  peerGone_ = false;
  error_.clear();
  answers_.Clear();
  if (!address_) return Fail(OpenFailure::Other, addressError_);
  modbusTcp_ = address_->modbusTcp;
  socket_ = std::make_unique<QTcpSocket>();
  // Unbounded by default, and filled by every wait and by the event loop
  // whatever the reader takes: a peer that keeps sending would grow it without
  // end. Past the bound the kernel holds the rest and the peer waits.
  socket_->setReadBufferSize(kReadBufferBytes);
  QObject::connect(socket_.get(), &QIODevice::readyRead, socket_.get(), [this] {
    if (arrived_) arrived_();
  });
#ifndef _WIN32
  // Connected here rather than by QTcpSocket, whose wait gives the attempt up
  // when its time runs out and so cannot wait in slices for Ctrl-C.
  if (const OpenResult r = ConnectNative(address_->host, address_->port); !r.ok()) return r;
#else
  socket_->connectToHost(address_->host, address_->port);
  if (!socket_->waitForConnected(connectTimeoutMs_)) return QtFailure();
#endif
  // Frames are small and each waits for its answer: no coalescing delay.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // A gateway that loses power sends no FIN; keep-alive finds it in the end.
  socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  return {};
}

#ifdef _WIN32
OpenResult NetworkLine::QtFailure() {
  const QAbstractSocket::SocketError e = socket_->error();
  const QString reason = socket_->errorString();
  switch (e) {
    case QAbstractSocket::HostNotFoundError:
      return Fail(OpenFailure::NoSuchDevice, reason);
    case QAbstractSocket::SocketTimeoutError:
      return Fail(OpenFailure::Refused,
                  QStringLiteral("no connection within %1 ms (%2)").arg(connectTimeoutMs_).arg(reason));
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::RemoteHostClosedError:
      return Fail(OpenFailure::Refused, reason);
    case QAbstractSocket::SocketAccessError:
      return Fail(OpenFailure::AccessDenied, reason);
    default:
      return Fail(OpenFailure::Other, reason);
  }
}
#else
OpenResult NetworkLine::ConnectNative(const QString& host, std::uint16_t port) {
  QElapsedTimer clock;
  clock.start();
  QList<QHostAddress> addresses;
  if (QHostAddress literal; literal.setAddress(host)) {
    addresses.append(literal);
  } else {
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
      return Fail(OpenFailure::NoSuchDevice, info.errorString());
    addresses = info.addresses();
  }
  OpenResult last{OpenFailure::Refused, QStringLiteral("no address")};
  for (const QHostAddress& address : addresses) {
    sockaddr_storage to{};
    socklen_t size = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
      auto* in = reinterpret_cast<sockaddr_in*>(&to);
      in->sin_family = AF_INET;
      in->sin_port = htons(port);
      in->sin_addr.s_addr = htonl(address.toIPv4Address());
      size = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(port);
      const Q_IPV6ADDR a = address.toIPv6Address();
      std::memcpy(&in6->sin6_addr, &a, sizeof a);
      in6->sin6_scope_id = address.scopeId().toUInt();
      size = sizeof(sockaddr_in6);
    } else {
      continue;
    }
    const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(OpenFailure::Other, QString::fromLocal8Bit(std::strerror(errno)));
    int e = ::connect(fd, reinterpret_cast<sockaddr*>(&to), size) == 0 ? 0 : errno;
    while (e == EINPROGRESS || e == EINTR) {
      if (interrupted_ && interrupted_()) {
        ::close(fd);
        return Fail(OpenFailure::Other, QStringLiteral("interrupted while connecting"));
      }
      const qint64 left = connectTimeoutMs_ - clock.elapsed();
      if (left <= 0) {
        ::close(fd);
        return Fail(OpenFailure::Refused, QStringLiteral("no connection within %1 ms").arg(connectTimeoutMs_));
      }
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<qint64>(left, kInterruptSliceMs)));
      if (ready < 0 && errno != EINTR) {
        e = errno;
      } else if (ready > 0) {
        socklen_t len = sizeof e;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
      }
    }
    if (e == 0) {
      if (socket_->setSocketDescriptor(fd, QAbstractSocket::ConnectedState)) return {};
      ::close(fd);
      return Fail(OpenFailure::Other, socket_->errorString());
    }
    ::close(fd);
    const QString reason = QString::fromLocal8Bit(std::strerror(e));
    last = {e == EACCES || e == EPERM ? OpenFailure::AccessDenied : OpenFailure::Refused, reason};
  }
  return Fail(last.failure, last.reason);
}
#endif

void NetworkLine::Close() {
  if (!socket_) return;
  // Write already waited for its bytes; nothing is left to flush.
  socket_->abort();
  socket_.reset();
  answers_.Clear();
}

std::int64_t NetworkLine::Lost() {
  if (socket_) socket_->abort();
  hungUp_ = true;
  error_ = QStringLiteral("the connection was closed");
  return -1;
}

#ifndef _WIN32
std::int64_t NetworkLine::Receive(char* buf, std::int64_t max) {
  // What Qt took in first (the window's event loop reads into its buffer),
  // then the kernel's, straight: no poll and no size query before each read.
  if (socket_->bytesAvailable() > 0) return socket_->read(buf, max);
  for (;;) {
    const ssize_t n =
        ::recv(static_cast<int>(socket_->socketDescriptor()), buf, static_cast<std::size_t>(max), MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) peerGone_ = true;
    return 0;
  }
}
#else
std::int64_t NetworkLine::Receive(char* buf, std::int64_t max) {
  // A zero wait takes in what has arrived, without blocking and without the
  // event loop.
  if (socket_->bytesAvailable() < max && IsOpen()) socket_->waitForReadyRead(0);
  return std::max<qint64>(0, socket_->read(buf, max));
}
#endif

void NetworkLine::Pull() {
  if (!socket_ || !socket_->isOpen()) return;
  std::array<char, 512> chunk{};
  // Bounded, so that a peer that keeps sending cannot hold the reader here.
  for (std::int64_t taken = 0; taken < kReadBufferBytes;) {
    const std::int64_t n = Receive(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    if (n <= 0) break;
    taken += n;
    answers_.Feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(n));
    // A short read emptied the socket: no further call to learn it.
    if (n < static_cast<std::int64_t>(chunk.size())) break;
  }
}

std::int64_t NetworkLine::Read(char* buf, std::int64_t max) {
  // Closed by a hang-up: nothing left to read.
  if (!socket_ || !socket_->isOpen()) return -1;
  if (!buf || max <= 0) return IsOpen() && !peerGone_ ? 0 : Lost();
  // Bytes that came before a hang-up are still read first.
  std::int64_t n = 0;
  if (modbusTcp_) {
    if (answers_.Ready() < static_cast<std::size_t>(max)) Pull();
    n = static_cast<std::int64_t>(answers_.Take(reinterpret_cast<std::uint8_t*>(buf), static_cast<std::size_t>(max)));
  } else {
    n = Receive(buf, max);
  }
  if (n > 0) return n;
  if (peerGone_ || !IsOpen()) return Lost();
  return 0;
}

std::int64_t NetworkLine::Write(const char* buf, std::int64_t len, int timeoutMs) {
  if (!IsOpen()) return socket_ ? Lost() : -1;
  if (len <= 0) return 0;
  // A full read buffer is a flood nobody took, and no reply to this request.
  // Modbus TCP hands it to the reader instead, which drops it ADU by ADU: cut
  // anywhere, the stream would lose its framing.
  if (socket_->bytesAvailable() >= kReadBufferBytes) {
    if (modbusTcp_)
      Pull();
    else
      socket_->skip(socket_->bytesAvailable());
  }
  const char* out = buf;
  qint64 size = len;
  if (modbusTcp_) {
    // A frame no module would take (short, wrong CRC) gets no answer on a
    // serial line either: it is not sent.
    if (!mbap::RequestAdu(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(len), ++transaction_,
                          adu_))
      return len;
    answers_.Expect(transaction_);
    out = reinterpret_cast<const char*>(adu_.data());
    size = static_cast<qint64>(adu_.size());
  }
#ifndef _WIN32
  // Straight to the socket while Qt holds nothing queued: a frame goes out
  // whole at once, without Qt's queue and the events it posts to drain it.
  if (socket_->bytesToWrite() == 0) {
    const ssize_t sent = ::send(static_cast<int>(socket_->socketDescriptor()), out, static_cast<std::size_t>(size),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == size) return len;
    if (sent > 0) out += sent, size -= sent;
  }
#endif
  if (socket_->write(out, size) != size) {
    error_ = socket_->errorString();
    return IsOpen() ? -1 : Lost();
  }
  // Straight to the kernel, which takes a frame at once; a wait only for a
  // peer that takes nothing.
  socket_->flush();
  if (socket_->bytesToWrite() > 0) {
    QElapsedTimer clock;
    clock.start();
    while (socket_->bytesToWrite() > 0) {
      const qint64 left = timeoutMs - clock.elapsed();
      if (left <= 0 || !socket_->waitForBytesWritten(static_cast<int>(left))) break;
    }
  }
  if (!IsOpen()) return Lost();
  // What missed the time-out stays queued: cut short, an ADU would spoil
  // the peer's framing of every later one.
  const qint64 unwritten = socket_->bytesToWrite();
  if (unwritten == 0) return len;
  error_ = QStringLiteral("the peer takes no data");
  return modbusTcp_ ? 0 : std::max<qint64>(0, len - unwritten);
}

bool NetworkLine::WaitForBytes(int timeoutMs) {
  if (!socket_) return false;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (modbusTcp_) Pull();
    if (Available() > 0) return true;
    if (peerGone_ || !IsOpen()) {
      Lost();
      return false;
    }
    // An ADU may come in pieces; only a whole one ends the wait early.
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return false;
#ifndef _WIN32
    pollfd p{static_cast<int>(socket_->socketDescriptor()), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Bytes, or the end of the stream, which Read tells.
    if (!modbusTcp_) return true;
#else
    if (!socket_->waitForReadyRead(static_cast<int>(left)) && IsOpen()) return false;
#endif
  }
}

}  // namespace

std::optional<NetworkAddress> ParseNetworkName(const QString& url, QString* error) {
  const auto fail = [&](const QString& why) -> std::optional<NetworkAddress> {
    if (error) *error = why;
    return std::nullopt;
  };
  NetworkAddress a;
  QString rest;
  if (url.startsWith(kTcpScheme, Qt::CaseInsensitive)) {
    rest = url.mid(kTcpScheme.size());
  } else if (url.startsWith(kModbusTcpScheme, Qt::CaseInsensitive)) {
    a.modbusTcp = true;
    rest = url.mid(kModbusTcpScheme.size());
  } else {
    return fail(QStringLiteral("not a network address (tcp://HOST:PORT or modbus-tcp://HOST:PORT)"));
  }
  if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
    const QString query = rest.mid(q + 1);
    rest.truncate(q);
    const QLatin1String key("baud=");
    bool ok = false;
    const int baud = query.startsWith(key) ? query.mid(key.size()).toInt(&ok, 10) : 0;
    if (!ok || BaudToCode(baud) < 0)
      return fail(QStringLiteral("after '?' only baud=RATE, a rate of the serial layer's table"));
    a.farBaud = baud;
  }
  if (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
  const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
  const QString expected = QStringLiteral("expected HOST:PORT after the scheme");
  if (colon <= 0) return fail(expected);
  QString host = rest.left(colon);
  const bool bracketed = host.startsWith(QLatin1Char('['));
  if (bracketed) {
    if (!host.endsWith(QLatin1Char(']'))) return fail(expected);
    host = host.mid(1, host.size() - 2);
  } else if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('/'))) {
    return fail(expected);
  }
  // The resolver and the socket layer take what they are given (Qt even an
  // IPv6 zone of any bytes), and the name goes into messages and the
  // monitor: a host is a name or an address, no more.
  for (const QChar c : host) {
    const bool v6 = bracketed && (c == QLatin1Char(':') || c == QLatin1Char('%'));
    if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_') && !v6)
      return fail(QStringLiteral("a host holds letters, digits, '-', '.' and '_' only"));
  }
  if (bracketed && QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) return fail(expected);
  bool ok = false;
  const int port = rest.mid(colon + 1).toInt(&ok, 10);
  if (host.isEmpty() || !ok || port < 1 || port > 65535) return fail(QStringLiteral("the TCP port must be 1 to 65535"));
  a.host = host;
  a.port = static_cast<std::uint16_t>(port);
  return a;
}

std::unique_ptr<ByteLine> MakeNetworkLine(const QString& url, int connectTimeoutMs) {
  return std::make_unique<NetworkLine>(url, connectTimeoutMs);
}

}  // namespace line
