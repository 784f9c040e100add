#pragma once

#include "detect/DetectController.h"
#include "device/Catalogue.h"
#include "device/Decoding.h"
#include "modbus/RequestCycle.h"

#include <QObject>

#include <memory>

class frmMain;
class PlainTextMonitor;

// The main window's side of every exchange with the module: request buttons
// through the catalogue into the request cycle, accepted replies through the
// decoding into the fields, and the auto-detector's monitor entries and
// choices. frmMain creates it at load, after oComm, and releases it at unload.
class WindowExchange final : public QObject, public DetectWindow {
  Q_OBJECT
 public:
  WindowExchange(frmMain& window, Platform platform, cComm& oComm, QObject* parent = nullptr);
  ~WindowExchange() override;

  RequestCycle& Cycle() { return *cycle_; }
  DetectController& Detector() { return *detect_; }
  std::int32_t PendingCmd() const { return cycle_->PendingCmd(); }

  // The click of one of the 32 request buttons.
  void Press(const QString& buttonName);
  InputSnapshot Snapshot() const;
  void Apply(const FieldUpdate& update);

 private:
  QStringList Decode(const ByteArray& reply, std::int32_t code);
  void Clear(const FieldClear& clear);

 public:  // DetectWindow
  void AddMonitorLine(const QString& text) override;
  void SetPendingCmd(std::int32_t code) override;
  void ClearFieldsForDetect() override;
  QStringList PortEntries() const override;
  void ChoosePortEntry(int index) override;
  QStringList RateEntries() const override;
  void ChooseRateEntry(int index) override;
  void SetCommand1Enabled(bool on) override;

 private:
  frmMain& window_;
  Platform platform_;
  std::unique_ptr<PlainTextMonitor> monitor_;
  std::unique_ptr<RequestCycle> cycle_;
  std::unique_ptr<DetectController> detect_;
  std::uint16_t restartGuard_;
  std::uint16_t resetGuard_;
};
