#pragma once

// ModuleAccess over an RTU master of its own on a worker thread, for a window:
// each request waits for its reply there, never on the interface thread, and
// its outcome comes back as an event to the thread that made the access. The
// line is set to each request's settings before it goes out.

#include "config/ModuleAccess.h"
#include "modbus/RtuMaster.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace config {

class WorkerAccess final : public QObject, public ModuleAccess {
  Q_OBJECT
 public:
  // `makeLine` runs on the worker (a serial device belongs to the thread
  // that uses it); empty: line::MakeLine of the settings' device.
  using LineMaker = std::function<std::unique_ptr<line::ByteLine>(const QString& device)>;
  explicit WorkerAccess(RtuMaster::Settings settings, LineMaker makeLine = {}, QObject* parent = nullptr);
  // Ends the request in progress at its next poll and closes the line.
  ~WorkerAccess() override;

  // Opens the line on the worker; `done` runs here with the result.
  void Open(std::function<void(const line::OpenResult&)> done);

  void Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override;
  void Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
            Done done) override;
  void Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override;
  // Replies to the requests made so far are dropped; the one on the line is cut short.
  void Abandon() override;

 signals:
  // The opened line went away (false), or came back (true): a device that
  // went away is opened again at each request, which meanwhile gets no answer.
  void LineState(bool open);

 private:
  // `waitMs` 0: the settings' time-out.
  void Transact(ByteArray frame, LineParams line, Done done, int waitMs = 0);
  // On the worker: a line that went away is told, and opened again.
  void Reopen();

  RtuMaster::Settings settings_;
  LineMaker makeLine_;
  QThread thread_;
  QObject* worker_ = nullptr;          // lives on thread_
  std::unique_ptr<RtuMaster> master_;  // made, used and closed on thread_
  bool lineOpen_ = false;              // on thread_: as last told
  // Requests carry the generation they were made in; Abandon moves it on.
  std::atomic<unsigned> generation_{0};
  std::atomic<bool> closing_{false};
  std::atomic<unsigned> busyGeneration_{0};  // of the request on the line
};

}  // namespace config
