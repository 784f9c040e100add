/*
 * Runs one calibration to its end inside a local event loop and turns its result into an exit
 * code. The calibration's frames go out through link_, and the last outcome is kept for the case
 * that no module is found. A stop is noticed in two places, in an interrupted exchange and by a
 * timer, and both cancel the run.
 */
#include "cli/Runner.h"

#include "commission/Calibration.h"
#include "config/FrameAccess.h"
#include "platform/QtPlatform.h"

#include <QEventLoop>
#include <QTimer>

namespace cli {

// tavrin-cli calibrate: commission/Calibration on one station over the
// command line's master; its steps on stderr, one result line on stdout.
int Runner::CmdCalibrate() {
  bool interrupted = false;
  modbus::Outcome last = modbus::Outcome::Answered;
  // The access is built before the calibration that needs it, so its callback reaches the
  // calibration through this pointer, null until then.
  commission::Calibration* running = nullptr;
  config::FrameAccess access([&](const config::LineParams&, const ByteArray& frame, int expected) {
    config::FrameReply reply;
    const RtuMaster::Reply& r = link_->Transact(frame, expected);
    reply.outcome = r.outcome;
    reply.bytes = r.bytes;
    if (r.outcome == modbus::Outcome::Interrupted) {
      interrupted = true;
      if (running) running->Cancel();
    }
    last = r.outcome;
    return reply;
  });

  QtTimerFactory timers;
  // Channels count from 1 on the command line and from 0 here: channel 2 becomes 1.
  const commission::CalibrationTarget target{o_.channel - 1, o_.referenceOhm, o_.toleranceOhm};
  commission::Calibration calibration(access, timers, o_.station, config::LineParams{o_.baud, o_.parity, o_.stopBits},
                                      target);
  running = &calibration;
  QEventLoop loop;
  QObject::connect(&calibration, &commission::Calibration::StepAdded, [this](const QString& line) { Trace(line); });
  QObject::connect(&calibration, &commission::Calibration::Finished, &loop, &QEventLoop::quit);
  QTimer stopPoll;
  stopPoll.setInterval(RtuMaster::InterruptPollMs);
  QObject::connect(&stopPoll, &QTimer::timeout, [&] {
    if (StopRequested()) {
      interrupted = true;
      calibration.Cancel();
    }
  });
  stopPoll.start();
  calibration.Start();
  // If the run is already done when Start returns, its quit came before the loop began, and exec
  // would wait for good.
  if (calibration.CurrentState() != commission::Calibration::State::Done) loop.exec();
  stopPoll.stop();

  const commission::CalibrationResult& r = calibration.Result();
  if (interrupted) return kExitInterrupted;
  Out(commission::CalibrationLine(r));
  if (r.passed) return kExitOk;
  // Nothing learnt from the module: the line's answer, as for a read.
  if (!r.found) return last == modbus::Outcome::Exception ? kExitException : kExitNoAnswer;
  return kExitDifference;
}

}  // namespace cli
