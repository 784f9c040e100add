/*
 * Carries a signal from its handler to the event loop: OnSignal writes one byte to one end of a
 * socket pair, and the notifier on the other end runs Drain, which emits Requested.
 */
#include "app/start/StopRequests.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

int pipeEnds[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Nothing else is safe in a handler; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
  errno = saved;
}

}  // namespace

StopRequests::StopRequests(QObject* parent) : QObject(parent) {
  // Neither end blocks, so a full buffer cannot stall the handler. On failure notifier_ stays null
  // and the destructor has nothing to undo.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopRequests::Drain);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

StopRequests::~StopRequests() {
  if (!notifier_) return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void StopRequests::Drain() {
  char bytes[16];
  // Reads until the socket is empty, so signals that arrived together raise one Requested.
  while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
  }
  emit Requested();
}

#else

StopRequests::StopRequests(QObject* parent) : QObject(parent) {}
StopRequests::~StopRequests() = default;
void StopRequests::Drain() {}

#endif
