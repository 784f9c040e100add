#include "detect/DetectController.h"

#include "detect/DetectQuery.h"
#include "modbus/Codec.h"
#include "serial/PortTable.h"
#include "serial/cComm.h"

#include <QCoreApplication>

#include <utility>

namespace {
QString Attempt(std::int32_t port, std::int32_t rate) {
  return QCoreApplication::translate("DetectController", "COM-%1, 波特率 = %2").arg(port).arg(rate);
}
}  // namespace

DetectController::DetectController(RequestCycle& cycle, PortChooser& chooser, EventPump& pump, cComm& oComm,
                                   WindowTimer& Timer1, QObject* parent)
    : QObject(parent), cycle_(cycle), chooser_(chooser), pump_(pump), oComm_(oComm), timer1_(Timer1) {
  oAC_ = new cAutoComm(pump_, this);
}

// Detectors still awaiting their deferred release are children, so they go too.
DetectController::~DetectController() = default;

void DetectController::StartDetection() {
  // Command1 is disabled while a scan runs, but "关闭" enables it again and a
  // second start would replace the detector in the middle of its own tick.
  if (detecting_) return;
  const HexParse frame = FrameRequest(QString::fromLatin1(detect::QueryText));
  emit Started();
  // So that the cycle's settle handler cannot disable Timer1 under the detector.
  cycle_.StandAside();

  ReleaseDetector();
  cAutoComm* ac = new cAutoComm(pump_, this);
  oAC_ = ac;
  connect(ac, &cAutoComm::StartDetect, this, &DetectController::OnStartDetect, Qt::DirectConnection);
  connect(ac, &cAutoComm::EndDetect, this, &DetectController::OnEndDetect, Qt::DirectConnection);
  connect(
      ac, &cAutoComm::RecvData, this, [this, ac](ByteArray& d, bool& c) { OnRecvData(*ac, d, c); },
      Qt::DirectConnection);
  connect(ac, &cAutoComm::AllOK, this, &DetectController::OnAllOK, Qt::DirectConnection);

  detecting_ = true;
  ac->InitComm(&oComm_, &timer1_, frame.bytes);
  ac->StartAutoDetect();
}

int DetectController::FindPortEntry(const QStringList& entries, std::int32_t port) {
  return static_cast<int>(entries.indexOf(PortName(port)));
}

int DetectController::FindRateEntry(const QStringList& entries, std::int32_t baud) {
  for (int i = 0; i < entries.size(); ++i) {
    bool ok = false;
    const double v = entries[i].trimmed().toDouble(&ok);
    if (ok && v == baud) return i;
  }
  return -1;
}

void DetectController::OnStartDetect(std::int32_t port, std::int32_t rate) {
  cycle_.AddMonitorLine(tr("开始检测: ") + Attempt(port, rate));
}

void DetectController::OnEndDetect(std::int32_t port, std::int32_t rate, bool isOK) {
  cycle_.AddMonitorLine(tr("完成检测: ") + Attempt(port, rate) + (isOK ? tr(", 通讯正常") : tr(", 通讯超时")));
}

void DetectController::OnRecvData(const cAutoComm& detector, ByteArray& outData, bool& isContinue) {
  cycle_.AddMonitorLine(tr("收到: ") + QStringLiteral("\r\n    ") + detector.GetHEXString(outData));
  isContinue = false;
  const int port = FindPortEntry(chooser_.PortEntries(), detector.ComPort());
  if (port >= 0) chooser_.ChoosePortEntry(port);
  const int rate = FindRateEntry(chooser_.RateEntries(), detector.Baudrate());
  if (rate >= 0) chooser_.ChooseRateEntry(rate);
}

void DetectController::OnAllOK() {
  cycle_.AddMonitorLine(tr("检测完成!"));
  // AllOK is raised from inside the detector's own tick: it is released once
  // that tick has returned, never under it.
  ReleaseDetector();
  detecting_ = false;
  emit Finished();
}

void DetectController::ReleaseDetector() {
  cAutoComm* old = std::exchange(oAC_, nullptr);
  if (!old) return;
  // A detector replaced in the middle of a scan must not go on hearing the
  // port and the timer until its deferred deletion.
  disconnect(old, nullptr, this, nullptr);
  disconnect(&oComm_, nullptr, old, nullptr);
  disconnect(&timer1_, nullptr, old, nullptr);
  old->deleteLater();
}
