#pragma once

#include "detect/cAutoComm.h"
#include "platform/Bytes.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class cComm;

// What a detection needs from the main window. frmMain implements it; tests
// implement it without widgets.
class DetectWindow {
 public:
  virtual ~DetectWindow() = default;
  // Appends the text and CR LF to txtMonitor and scrolls to its end.
  virtual void AddMonitorLine(const QString& text) = 0;
  virtual void SetPendingCmd(std::int32_t code) = 0;
  // CH1, just1 and fhGPRSaddr to a single blank (" "), bt to index 0.
  virtual void ClearFieldsForDetect() = 0;
  // ComboPort's entry texts, in list order, and the choice of one by index.
  virtual QStringList PortEntries() const = 0;
  virtual void ChoosePortEntry(int index) = 0;
  // Combt's entry texts, in list order, and the choice of one by index.
  virtual QStringList RateEntries() const = 0;
  virtual void ChooseRateEntry(int index) = 0;
  virtual void SetCommand1Enabled(bool on) = 0;
};

// The main window's side of the auto-detector: the click of Command1, the
// monitor entries of every attempt, and the choice of the port and rate found
// in the connection group. Holds the detector oAC: an idle one from
// construction, a fresh one at every start, none after the scan has ended.
class DetectController : public QObject {
  Q_OBJECT
 public:
  // oComm and Timer1 stay the window's; the detector borrows them while it scans.
  DetectController(DetectWindow& window, EventPump& pump, cComm& oComm, WindowTimer& Timer1, QObject* parent = nullptr);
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

 private:
  void OnStartDetect(std::int32_t port, std::int32_t rate);
  void OnEndDetect(std::int32_t port, std::int32_t rate, bool isOK);
  void OnRecvData(const cAutoComm& detector, ByteArray& outData, bool& isContinue);
  void OnAllOK();
  void ReleaseDetector();

  DetectWindow& window_;
  EventPump& pump_;
  cComm& oComm_;
  WindowTimer& timer1_;
  cAutoComm* oAC_ = nullptr;
  bool detecting_ = false;
};
