/*
 * Runs an RTU master on a worker thread and hands the outcomes back to the thread of this object
 * through queued calls. Reads, looks and writes are built into frames and go through one path,
 * Transact, which the worker's event loop takes one at a time in the order posted. A generation
 * counter, shared by both threads, marks requests as abandoned; a closing flag stops the work
 * before destruction.
 */
#include "config/WorkerAccess.h"

#include "config/FrameAccess.h"
#include "modbus/Protocol.h"

#include <algorithm>

namespace config {

WorkerAccess::WorkerAccess(RtuMaster::Settings settings, LineMaker makeLine, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), makeLine_(std::move(makeLine)) {
  // Made without a parent, since Qt refuses to move an object that has one to another thread; the
  // thread's end deletes it instead.
  worker_ = new QObject;
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.setObjectName(QStringLiteral("module access"));
  thread_.start();
}

WorkerAccess::~WorkerAccess() {
  // Set before the blocking call below: the exchange on the line sees it through `interrupted` and
  // ends, else the destructor would wait out its time-out.
  closing_ = true;
  ++generation_;
  // The requests still queued return at once; the master goes on its own thread.
  QMetaObject::invokeMethod(
      worker_, [this] { master_.reset(); }, Qt::BlockingQueuedConnection);
  // The wait must end before the members go, as the posted lambdas use them through `this`.
  thread_.quit();
  thread_.wait();
}

void WorkerAccess::Open(std::function<void(const line::OpenResult&)> done) {
  QMetaObject::invokeMethod(worker_, [this, done = std::move(done)] {
    if (closing_) return;
    master_ = std::make_unique<RtuMaster>(settings_, makeLine_ ? makeLine_(settings_.device) : nullptr);
    master_->interrupted = [this] { return closing_ || busyGeneration_ != generation_; };
    // Matches the current generation before opening, otherwise `interrupted` would already report
    // true.
    busyGeneration_ = generation_.load();
    const line::OpenResult r = master_->Open();
    lineOpen_ = r.ok();
    QMetaObject::invokeMethod(
        this, [r, done] { done(r); }, Qt::QueuedConnection);
  });
}

void WorkerAccess::Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) {
  Transact(ReadFrame(station, reg, count), line, std::move(done));
}

void WorkerAccess::Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
                        Done done) {
  // At least 1, because Transact takes 0 as the settings' own time-out.
  Transact(ReadFrame(station, reg, count), line, std::move(done), std::max(1, waitMs));
}

void WorkerAccess::Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
                         Done done) {
  Transact(WriteFrame(station, reg, words), line, std::move(done));
}

void WorkerAccess::Abandon() { ++generation_; }

void WorkerAccess::Transact(ByteArray frame, LineParams line, Done done, int waitMs) {
  // Taken on the caller's side, so a request made in generation 4 is skipped by the worker once
  // Abandon has moved the counter to 5.
  const unsigned generation = generation_;
  QMetaObject::invokeMethod(
      worker_, [this, frame = std::move(frame), line, done = std::move(done), generation, waitMs] {
        FrameReply reply;
        if (!closing_ && generation == generation_ && master_ && !master_->IsOpen()) Reopen();
        if (!master_ || !master_->IsOpen()) reply.outcome = modbus::Outcome::NotOpen;
        if (!closing_ && generation == generation_ && master_ && master_->IsOpen()) {
          busyGeneration_ = generation;
          const RtuMaster::Settings& now = master_->CurrentSettings();
          // SetLine is called only when baud, parity or stop bits differ from the line's present
          // ones; if it fails, nothing is sent.
          const bool set = (now.baud == line.baud && now.parity == line.parity && now.stopBits == line.stopBits) ||
                           master_->SetLine(line.baud, line.parity, line.stopBits);
          if (set) {
            const int expected = modbus::ExpectedReplyLength(frame);
            const RtuMaster::Reply& r =
                waitMs > 0 ? master_->Transact(frame, expected, waitMs) : master_->Transact(frame, expected);
            reply.outcome = r.outcome;
            // A reply that did not come keeps what came: another station's among it is named.
            reply.bytes =
                modbus::Replied(r.outcome) || r.outcome == modbus::Outcome::Gateway ? r.bytes : r.garbledBytes;
          }
        }
        const AccessReply a = ReplyOf(frame, reply);
        QMetaObject::invokeMethod(
            this,
            [this, a, done, generation] {
              // Checked a second time, on the receiving thread: Abandon may have come after the
              // exchange ended but before this event was delivered.
              if (generation == generation_) done(a);
            },
            Qt::QueuedConnection);
      });
}

void WorkerAccess::Reopen() {
  const auto tell = [this](bool open) {
    lineOpen_ = open;
    QMetaObject::invokeMethod(
        this, [this, open] { emit LineState(open); }, Qt::QueuedConnection);
  };
  // `lineOpen_` holds the state last told, so a device that stays away for many requests is
  // reported lost once, not at each failed try.
  if (lineOpen_) tell(false);
  if (master_->Open().ok()) tell(true);
}

}  // namespace config
