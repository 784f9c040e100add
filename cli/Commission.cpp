/*
 * Carries a commissioning run from profile file to exit status over a link that is already open.
 * The profile is read and the report opened before the run starts, so bad input ends the command
 * first. The run then works by signals inside a local event loop: its requests go through the
 * access callback to the link, each finished module goes to the output and the report, and a timer
 * polls for a stop. The callbacks share local flags by reference, and the closing block turns
 * these and the run's end into a CommissionEnd.
 */
#include "cli/Commission.h"

#include "cli/CliText.h"
#include "commission/CertificatePdf.h"
#include "commission/Profile.h"
#include "commission/Report.h"
#include "commission/Run.h"
#include "config/FrameAccess.h"
#include "platform/FileRead.h"
#include "platform/QtPlatform.h"

#include <QEventLoop>
#include <QTimer>

using cli::Tr;
using commission::CommissionRun;
using commission::ModuleResult;

CommissionEnd RunCommission(const CliOptions& o, const CommissionIo& io, RtuMaster& link) {
  const auto err = [&io](const QString& line) {
    if (io.err) io.err(line);
  };
  const auto usage = [&err](const QString& message) {
    err(QStringLiteral("tavrin-cli: ") + message);
    return CommissionEnd::BadFile;
  };
  // A stop asked for this early ends the command before the report files are opened.
  const bool stopAsked = io.stopRequested && io.stopRequested();
  if (stopAsked) return CommissionEnd::Interrupted;

  const QString profilePath = o.args.value(0);
  const platform::FileRead file = platform::ReadFileBounded(profilePath);
  if (!file.Ok()) return usage(QStringLiteral("%1: %2").arg(profilePath, platform::FileReadError(file)));
  const QByteArray& bytes = file.bytes;
  const commission::ProfileRead read = commission::ReadProfile(bytes);
  if (!read.Ok()) return usage(QStringLiteral("%1: %2").arg(profilePath, read.error));

  commission::BatchInfo info =
      commission::MakeBatchInfo(o.batch.isEmpty() ? read.profile.batch : o.batch, profilePath, bytes);
  // The operator from the command line is put in after the profile's fields, so that it has the
  // last word.
  commission::TakeProfileFields(info, read.profile);
  if (!o.operatorName.isEmpty()) info.operatorName = o.operatorName;
  const QString htmlPath = o.html.isEmpty() ? commission::ReportPathBeside(o.report, ".html") : o.html;
  const QString pdfPath = o.pdf.isEmpty() ? commission::ReportPathBeside(o.report, ".pdf") : o.pdf;
  commission::ReportFiles report;
  if (!report.Open(o.report, htmlPath, info, pdfPath, commission::WriteCertificatePdf)) return usage(report.Error());

  QtTimerFactory timers;
  QtTickCounter ticks;
  // The access callback is needed to construct the run, yet has to cancel it; this pointer closes
  // the circle and is null until the run exists.
  CommissionRun* running = nullptr;
  // Cancel() also serves a reached count and a failed report, so a user's stop needs a mark of its
  // own.
  bool interrupted = false;
  bool lostSaid = false;
  // Each request at the line the run names; a Ctrl-C within a wait ends the
  // run there, so that the module being worked on gets no result.
  config::FrameAccess access([&](const config::LineParams& line, const ByteArray& frame, int expected, int waitMs) {
    // Returned as constructed when the port is gone or refuses the line; no frame was sent then.
    config::FrameReply reply;
    // An adapter pulled out on a bench is plugged in again: the run looks
    // for it at every request (the run's own pace) and goes on.
    if (!link.IsOpen()) {
      // One message per loss, although every request tries the port again; the flag is cleared
      // once the device is back.
      if (!lostSaid)
        err(QStringLiteral("tavrin-cli: ") +
            Tr("cli", "%1: the device went away; opening it again at every look").arg(link.CurrentSettings().device));
      lostSaid = true;
      if (!link.Open().ok()) return reply;
      err(QStringLiteral("tavrin-cli: ") + Tr("cli", "%1: the device is back").arg(link.CurrentSettings().device));
      lostSaid = false;
    }
    // SetLine runs only when rate, parity or stop bits differ, so consecutive requests on one line
    // leave the port alone.
    const RtuMaster::Settings& now = link.CurrentSettings();
    if ((now.baud != line.baud || now.parity != line.parity || now.stopBits != line.stopBits) &&
        !link.SetLine(line.baud, line.parity, line.stopBits)) {
      err(QStringLiteral("tavrin-cli: ") + Tr("cli", "%1 refuses %2").arg(now.device, config::LineText(line)));
      return reply;
    }
    const RtuMaster::Reply& r = waitMs > 0 ? link.Transact(frame, expected, waitMs) : link.Transact(frame, expected);
    reply.outcome = r.outcome;
    // A reply that did not come keeps what came: another station's among it is named.
    reply.bytes = modbus::Replied(r.outcome) || r.outcome == modbus::Outcome::Gateway ? r.bytes : r.garbledBytes;
    // The run is cancelled while still inside its own request, before it gets this reply.
    if (r.outcome == modbus::Outcome::Interrupted) {
      interrupted = true;
      if (running) running->Cancel();
    }
    return reply;
  });

  // Declared after access, timers and ticks, so that it is destroyed before them.
  CommissionRun run(read.profile, access, timers, ticks);
  running = &run;
  run.SetDoneIds(report.PassedIds());
  // A continued report: no address of a module that passed in it is given again.
  run.SetNextAddressIndex(commission::NextFreeAddress(read.profile.addresses, 0, report.PassedStations()));

  QEventLoop loop;
  bool countReached = false;
  QString writeError;
  // The text shown last; an equal one is not printed again.
  QString lastProgress;
  int lastId = -1;
  QObject::connect(&run, &CommissionRun::StateChanged, [&] {
    // What it waits for, and each module found; with --verbose each step.
    const CommissionRun::State state = run.CurrentState();
    if (state == CommissionRun::State::Finished) return;
    // A finished module's wait is told after its result line.
    if (state == CommissionRun::State::WaitingGone && run.Current().time.isValid()) return;
    QString text = run.StepText();
    if (state == CommissionRun::State::Working) {
      const ModuleResult& m = run.Current();
      if (m.id != lastId)
        err(Tr("cli", "ID %1 at station %2, %3: to station %4, %5")
                .arg(m.id)
                .arg(m.foundStation)
                .arg(config::LineText(m.foundLine))
                .arg(m.station)
                .arg(config::LineText(m.line)));
      lastId = m.id;
      // Without --verbose the steps are swallowed, but the placeholder replaces the last text: a
      // waiting line equal to the one before this module is then printed again.
      if (!o.verbose) {
        lastProgress = QStringLiteral("working");
        return;
      }
      text = QStringLiteral("  ") + text;
    } else {
      // Leaving the working state forgets the ID, so the same module coming back is announced
      // anew.
      lastId = -1;
    }
    if (text != lastProgress) err(lastProgress = text);
  });
  QObject::connect(&run, &CommissionRun::Notice, [&](const QString& text) { err(text); });
  QObject::connect(&run, &CommissionRun::ModuleFinished, [&](const ModuleResult& r) {
    // Shown before the report takes it, so a result is seen even when writing it fails.
    if (io.out) io.out(commission::ResultLine(r));
    if (!report.Add(r)) {
      writeError = report.Error();
      run.Cancel();
      return;
    }
    // A count of 0 sets no limit; with 3, the run is cancelled here once it holds three results.
    if (o.count > 0 && static_cast<int>(run.Results().size()) >= o.count) {
      countReached = true;
      run.Cancel();
      return;
    }
    // Remembered as well as printed, so that a state change with the same text stays silent.
    err(lastProgress = run.StepText());
  });
  QObject::connect(&run, &CommissionRun::Finished, &loop, &QEventLoop::quit);
  QTimer stopPoll;
  stopPoll.setInterval(RtuMaster::InterruptPollMs);
  // Covers the waits between requests; a stop during one comes back from the link as
  // Outcome::Interrupted.
  QObject::connect(&stopPoll, &QTimer::timeout, [&] {
    if (io.stopRequested && io.stopRequested()) {
      interrupted = true;
      run.Cancel();
    }
  });
  stopPoll.start();

  run.Start();
  // A run may finish inside Start(), and quit() before exec() has no effect: entering the loop
  // then would wait for a signal already gone.
  if (run.CurrentState() != CommissionRun::State::Finished) loop.exec();
  stopPoll.stop();

  const int passed = run.PassedCount();
  const int failed = run.FailedCount();
  const QString files = o.report + QStringLiteral(", ") + htmlPath + QStringLiteral(", ") + pdfPath;
  // Checked first, because the run was merely cancelled and would otherwise end as passed or
  // failed.
  if (!writeError.isEmpty()) {
    err(QStringLiteral("tavrin-cli: ") + Tr("cli", "the report cannot be written: %1").arg(writeError));
    return CommissionEnd::BadFile;
  }
  switch (run.EndKind()) {
    case CommissionRun::End::Stopped:
      err(QStringLiteral("tavrin-cli: ") + Tr("cli", "commission stopped: %1").arg(run.EndReason()));
      break;
    case CommissionRun::End::PlanUsedUp:
      err(run.EndReason());
      break;
    case CommissionRun::End::Cancelled:
      if (interrupted) err(Tr("cli", "commission interrupted: %1").arg(run.EndReason()));
      break;
    case CommissionRun::End::None:
      break;
  }
  err(Tr("cli", "%1 module(s): %2 passed, %3 failed; report %4")
          .arg(passed + failed)
          .arg(passed)
          .arg(failed)
          .arg(files));
  // A module left as it was for want of an address is no module commissioned.
  if (run.EndKind() == CommissionRun::End::Stopped || run.EndKind() == CommissionRun::End::PlanUsedUp)
    return CommissionEnd::Refused;
  // A failure outranks an interruption: one failed module followed by Ctrl-C gives Failed. A stop
  // that arrives after the count was reached does not spoil Passed.
  if (failed > 0) return CommissionEnd::Failed;
  if (interrupted && !countReached) return CommissionEnd::Interrupted;
  return CommissionEnd::Passed;
}
