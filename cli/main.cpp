// tavrin-cli: the commands live in the tavrin_cli library; this only wires
// them to the process's streams and to Ctrl-C.

#include "cli/Commands.h"
#include "cli/LineOutput.h"
#include "commission/CertificatePdf.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::atomic<int> gSignal{0};

extern "C" void OnStopSignal(int signal) { gSignal.store(signal); }

LineOutput* gOut = nullptr;

// Messages: where they cannot be written, nothing can be said about it. The
// results held so far go first, so that a message and the rows around it
// keep their order in one stream (2>&1).
void WriteMessage(const QString& line) {
  if (gOut) gOut->Flush();
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Only the commissioning draws (its certificate's PDF); the other commands
  // start without Qt Gui's platform.
  bool draws = false;
  for (int i = 1; i < argc; ++i) draws = draws || std::strcmp(argv[i], "commission") == 0;
  const std::unique_ptr<QCoreApplication> owned =
      draws ? commission::OffscreenApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *owned;
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  // Line by line, held for a few milliseconds at most: a pipe reading watch
  // sees each row when it is made, and a failed write ends the command.
  LineOutput out(1);
  gOut = &out;
  const auto lost = [&out] {
    WriteMessage(QStringLiteral("tavrin-cli: standard output: ") + out.Error());
    return kExitUsage;
  };
  if (app.arguments().contains(QStringLiteral("--version"))) {
    return out.Write(VersionLine()) && out.Flush() ? 0 : lost();
  }

  CliIo io;
  io.out = [&out](const QString& line) { out.Write(line); };
  io.err = WriteMessage;
  // Polled while the command waits: rows held are written then, and output
  // that cannot be written ends the command as Ctrl-C does.
  io.stopRequested = [&out] { return !out.Tick() || gSignal.load() != 0; };
  const int rc = RunCli(app.arguments().mid(1), io);
  if (!out.Flush()) return lost();
  // The shell's convention: 130 after Ctrl-C, 143 after SIGTERM.
  if (rc == kExitInterrupted && gSignal.load() != 0) return 128 + gSignal.load();
  return rc;
}
