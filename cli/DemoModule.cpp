/*
 * Runs the simulated module inside this process and gives the caller the path of its port; the
 * object owns the server.
 */
#include "cli/DemoModule.h"

#include "cli/CliText.h"

#ifndef _WIN32
#include "sim/SimArgs.h"
#include "sim/SimServer.h"
#endif

DemoModule::DemoModule() = default;

DemoModule::~DemoModule() = default;

QString DemoModule::Start(const DemoChoice& choice, QString* error) {
#ifdef _WIN32
  (void)choice;
  if (error) *error = cli::Tr("cli", "the demo module needs a pseudo-terminal, which Windows lacks");
  return QString();
#else
  server_ = std::make_unique<sim::SimServer>(sim::DemoOptions(choice.modules, choice.bench, choice.live));
  const std::string path = server_->Start();
  if (path.empty()) {
    if (error) *error = QString::fromStdString(server_->Error());
    // Dropped only after its error text has been copied out.
    server_.reset();
    return QString();
  }
  return QString::fromStdString(path);
#endif
}
