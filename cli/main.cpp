// tavrin-cli: the commands live in the tavrin_cli library; this only wires
// them to the process's streams and to Ctrl-C.

#include "cli/Commands.h"

#include "TavrinVersion.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::atomic<int> gSignal{0};

extern "C" void OnStopSignal(int signal) { gSignal.store(signal); }

void WriteLine(std::FILE* stream, const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fputc('\n', stream);
  // Line by line, so that a pipe reading watch sees each row when it is made.
  std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  if (app.arguments().contains(QStringLiteral("--version"))) {
    WriteLine(stdout, QStringLiteral("tavrin-cli " TAVRIN_VERSION));
    return 0;
  }

  CliIo io;
  io.out = [](const QString& line) { WriteLine(stdout, line); };
  io.err = [](const QString& line) { WriteLine(stderr, line); };
  io.stopRequested = [] { return gSignal.load() != 0; };
  const int rc = RunCli(app.arguments().mid(1), io);
  // The shell's convention: 130 after Ctrl-C, 143 after SIGTERM.
  if (rc == kExitInterrupted && gSignal.load() != 0) return 128 + gSignal.load();
  return rc;
}
