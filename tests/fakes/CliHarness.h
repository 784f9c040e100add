#pragma once

// Runs the command line in-process and keeps what it printed; a simulated
// module on a pty whose clock a test can move on.

#include "cli/Commands.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#ifndef _WIN32
#include "sim/SimServer.h"
#endif

struct CliRun {
  int exit = -1;
  QStringList out;
  QStringList err;
  QString Out() const { return out.join(QLatin1Char('\n')); }
  QString Err() const { return err.join(QLatin1Char('\n')); }
};

// Where the built translations are, for a test that reads the English texts.
inline QStringList TestTranslationDirs() {
#ifdef TAVRIN_TRANSLATIONS_DIR
  return {QStringLiteral(TAVRIN_TRANSLATIONS_DIR)};
#else
  return {};
#endif
}

// `stopWhen` sees the output so far and answers the interrupt poll.
inline CliRun RunCliCaptured(const QStringList& args, std::function<bool(const QStringList& out)> stopWhen = {}) {
  CliRun r;
  CliIo io;
  io.out = [&r](const QString& line) { r.out << line; };
  io.err = [&r](const QString& line) { r.err << line; };
  io.translationDirs = TestTranslationDirs();
  if (stopWhen) io.stopRequested = [&r, stopWhen] { return stopWhen(r.out); };
  r.exit = RunCli(args, io);
  return r;
}

#ifndef _WIN32
class SimLine {
 public:
  explicit SimLine(sim::SimOptions options = {}, std::function<void(const sim::Exchange&)> listener = {}) {
    // No drift and no reply delay: replies are exact and quick.
    options.module.driftAmplitude = 0.0;
    server = std::make_unique<sim::SimServer>(options, [this] {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + skewMs.load();
    });
    if (listener) server->SetListener(std::move(listener));
    path = QString::fromStdString(server->Start());
  }
  ~SimLine() { server->Stop(); }

  // The options to reach the module, short time-out, then `rest`.
  QStringList Args(const QStringList& rest, int timeoutMs = 300) const {
    return QStringList{"--port", path, "--timeout", QString::number(timeoutMs)} + rest;
  }
  CliRun Run(const QStringList& rest, int timeoutMs = 300) const { return RunCliCaptured(Args(rest, timeoutMs)); }

  std::atomic<std::int64_t> skewMs{0};
  std::unique_ptr<sim::SimServer> server;
  QString path;
};
#endif
