#pragma once

#include "detect/cAutoComm.h"
#include "modbus/RequestCycle.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class cComm;

// The connection group as a detection chooses in it: ComboPort's and Combt's
// entry texts in list order, and the choice of one by index. frmMain
// implements it with its lists; tests with plain values.
class PortChooser {
 public:
  virtual ~PortChooser() = default;
  virtual QStringList PortEntries() const = 0;
  virtual void ChoosePortEntry(int index) = 0;
  virtual QStringList RateEntries() const = 0;
  virtual void ChooseRateEntry(int index) = 0;
};

// The main window's side of the auto-detector: the click of Command1, the
// monitor entries of every attempt (through the window's request cycle, which
// stands aside meanwhile), and the choice of the port and rate found. Holds
// the detector oAC: an idle one from construction, a fresh one at every
// start, none after the scan has ended.
class DetectController : public QObject {
  Q_OBJECT
 public:
  // oComm and Timer1 stay the window's (the cycle's); the detector borrows
  // them while it scans. All outlive the controller.
  DetectController(RequestCycle& cycle, PortChooser& chooser, EventPump& pump, cComm& oComm, WindowTimer& Timer1,
                   QObject* parent = nullptr);
  ~DetectController() override;

  // The click of Command1 ("自动查找"); ignored while a scan runs.
  void StartDetection();

  // The current detector, or null between the end of a scan and the next start.
  cAutoComm* oAC() const { return oAC_; }
  // True from a start until the scan's AllOK.
  bool Detecting() const { return detecting_; }

  // Index of the entry "COM" + port, or -1.
  static int FindPortEntry(const QStringList& entries, std::int32_t port);
  // Index of the first entry whose text, read as a number, equals baud, or -1.
  static int FindRateEntry(const QStringList& entries, std::int32_t baud);

 signals:
  // A scan has begun (the cycle stands aside), or has ended with its last line.
  void Started();
  void Finished();

 private:
  void OnStartDetect(std::int32_t port, std::int32_t rate);
  void OnEndDetect(std::int32_t port, std::int32_t rate, bool isOK);
  void OnRecvData(const cAutoComm& detector, ByteArray& outData, bool& isContinue);
  void OnAllOK();
  void ReleaseDetector();

  RequestCycle& cycle_;
  PortChooser& chooser_;
  EventPump& pump_;
  cComm& oComm_;
  WindowTimer& timer1_;
  cAutoComm* oAC_ = nullptr;
  bool detecting_ = false;
};
