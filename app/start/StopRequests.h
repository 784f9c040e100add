#pragma once

// SIGTERM and SIGINT as a Qt signal on the interface thread, so that a
// terminated window ends as a closed one: port closed, log complete. The
// handlers only write a byte to a socket pair; everything else runs later,
// in the event loop. One instance at a time; elsewhere than on UNIX it never
// raises anything.

#include <QObject>

class QSocketNotifier;

class StopRequests : public QObject {
  Q_OBJECT
 public:
  explicit StopRequests(QObject* parent = nullptr);
  ~StopRequests() override;

 signals:
  void Requested();

 private:
  void Drain();
  QSocketNotifier* notifier_ = nullptr;
};
