#pragma once

// tests/fakes/tcp_peer.py as a child process: a module behind a serial server or a
// Modbus TCP gateway that shares no code with the tool, on 127.0.0.1 and a
// port of the system's choosing.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class TcpPeer {
 public:
  // The peer's options (--modbus-tcp, --address N, --quirk Q, ...).
  explicit TcpPeer(const QStringList& options) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
      error_ = QStringLiteral("python3 not found (scripts/deps.sh installs it)");
      return;
    }
    process_.setProgram(python);
    process_.setArguments(QStringList{QStringLiteral(TAVRIN_TCP_PEER)} + options);
    process_.start();
    // Its first line names the port; a generous bound for a loaded machine.
    QByteArray out;
    while (!out.contains('\n') && process_.waitForReadyRead(20000)) out += process_.readAllStandardOutput();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^listening (\\d+)")).match(QString::fromUtf8(out));
    if (m.hasMatch())
      port_ = m.captured(1).toInt();
    else
      error_ = QStringLiteral("the peer did not start: %1 %2")
                   .arg(QString::fromUtf8(out), QString::fromUtf8(process_.readAllStandardError()));
  }
  ~TcpPeer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  bool ok() const { return port_ > 0; }
  QString error() const { return error_; }
  int port() const { return port_; }
  QString Url(bool modbusTcp) const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(modbusTcp ? "modbus-tcp" : "tcp").arg(port_);
  }

 private:
  QProcess process_;
  int port_ = 0;
  QString error_;
};
