#include "app/WindowExchange.h"

#include "app/frmMain.h"
#include "app/monitor/PlainTextMonitor.h"
#include "device/Guards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

WindowExchange::WindowExchange(frmMain& window, Platform platform, cComm& oComm, QObject* parent)
    : QObject(parent), window_(window), platform_(platform) {
  monitor_ = std::make_unique<PlainTextMonitor>(window_.txtMonitor());
  cycle_ = std::make_unique<RequestCycle>(oComm, window_.Timer1(), platform_.messages, *monitor_);
  cycle_->SetDecodeHook([this](const ByteArray& reply, std::int32_t code) { return Decode(reply, code); });
  detect_ = std::make_unique<DetectController>(*this, platform_.pump, oComm, window_.Timer1());

  // Hand-edited guards that are not four hex digits fall back to the defaults.
  restartGuard_ = ParseGuard(
      platform_.settings.Read(QString::fromLatin1(kGuardSection), QString::fromLatin1(kRestartGuardKey), QString()),
      kDefaultRestartGuard);
  resetGuard_ = ParseGuard(
      platform_.settings.Read(QString::fromLatin1(kGuardSection), QString::fromLatin1(kResetGuardKey), QString()),
      kDefaultResetGuard);

  connect(&window_, &frmMain::RequestPressed, this, &WindowExchange::Press);
  connect(&window_, &frmMain::DetectPressed, this, [this] { detect_->StartDetection(); });
  if (QPushButton* clr = window_.Button(QStringLiteral("Command23")))
    connect(clr, &QPushButton::clicked, this, [this] { cycle_->ClearMonitor(); });
}

WindowExchange::~WindowExchange() {
  // The detector borrows the cycle's timer and monitor: it goes first.
  detect_.reset();
  cycle_.reset();
}

InputSnapshot WindowExchange::Snapshot() const {
  InputSnapshot in;
  auto text = [this](const char* name) {
    const QLineEdit* e = window_.TextBox(QString::fromLatin1(name));
    return e ? e->text() : QString();
  };
  auto index = [this](const char* name) {
    const QComboBox* c = window_.List(QString::fromLatin1(name));
    return c ? c->currentIndex() : -1;
  };
  auto ticked = [this](const char* name) {
    const QCheckBox* c = window_.CheckBox(QString::fromLatin1(name));
    return c && c->isChecked();
  };
  in.Slaveaddr = text("Slaveaddr");
  in.CHx = index("CHx");
  in.temp_High = ticked("temp_High");
  in.temp_float = ticked("temp_float");
  in.float_R = ticked("float_R");
  in.fhGPRSaddr = text("fhGPRSaddr");
  in.Array_Bx = text("Array_Bx");
  in.just1 = text("just1");
  in.ERRoutdata = text("ERRoutdata");
  in.Array_Rp = text("Array_Rp");
  in.bt = index("bt");
  in.usart_PS = index("usart_PS");
  in.usart_stop = index("usart_stop");
  in.CH_Enable = index("CH_Enable");
  in.Meas_Range = index("Meas_Range");
  in.Array_type = index("Array_type");
  in.restartGuard = restartGuard_;
  in.resetGuard = resetGuard_;
  return in;
}

void WindowExchange::Press(const QString& buttonName) {
  const std::optional<BuildResult> built = BuildRequest(buttonName, Snapshot());
  if (!built) return;
  if (!built->Accepted()) {
    platform_.messages.Show(built->refusal->message, QString(), built->refusal->informationIcon);
    return;
  }
  cycle_->SetPendingCmd(built->request.code);
  for (const FieldClear& c : built->request.clears) Clear(c);
  cycle_->SendCommand(built->request.text);
}

void WindowExchange::Clear(const FieldClear& clear) {
  const QString name = FieldName(clear.field);
  if (clear.to == ClearTo::NoSelection) {
    if (QComboBox* c = window_.List(name)) c->setCurrentIndex(-1);
  } else if (QLineEdit* e = window_.TextBox(name)) {
    e->setText(clear.to == ClearTo::Blank ? QStringLiteral(" ") : QString());
  }
}

QStringList WindowExchange::Decode(const ByteArray& reply, std::int32_t code) {
  const QCheckBox* high = window_.CheckBox(QStringLiteral("temp_High"));
  const QCheckBox* single = window_.CheckBox(QStringLiteral("temp_float"));
  const QCheckBox* floatR = window_.CheckBox(QStringLiteral("float_R"));
  // The boxes as they are now, not as they were when the request went out.
  const FormatSwitches switches{high && high->isChecked(), single && single->isChecked(),
                                floatR && floatR->isChecked()};
  const Decoded decoded = DecodeReply(reply, code, switches, resetGuard_);
  for (const FieldUpdate& u : decoded.updates) Apply(u);
  return decoded.monitorLine.isEmpty() ? QStringList() : QStringList{decoded.monitorLine};
}

void WindowExchange::Apply(const FieldUpdate& update) {
  const QString name = FieldName(update.field);
  switch (update.kind) {
    case FieldUpdate::Kind::SetText:
      if (QLineEdit* e = window_.TextBox(name)) e->setText(update.text);
      break;
    case FieldUpdate::Kind::SelectIndex:
      // Goes through the list's own rules, as a user's choice would (bt: 8 -> 5).
      if (QComboBox* c = window_.List(name)) c->setCurrentIndex(update.index);
      break;
    case FieldUpdate::Kind::SetColour:
      if (QLineEdit* e = window_.TextBox(name)) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, update.colour == TextColour::Red ? QColor(255, 0, 0)
                                                                    : window_.palette().color(QPalette::ButtonText));
        e->setPalette(p);
      }
      break;
    case FieldUpdate::Kind::ShowMessage:
      platform_.messages.Show(update.text, QString(), false);
      break;
  }
}

void WindowExchange::AddMonitorLine(const QString& text) { cycle_->AddMonitorLine(text); }

void WindowExchange::SetPendingCmd(std::int32_t code) { cycle_->SetPendingCmd(code); }

void WindowExchange::ClearFieldsForDetect() {
  for (const char* name : {"CH1", "just1", "fhGPRSaddr"})
    if (QLineEdit* e = window_.TextBox(QString::fromLatin1(name))) e->setText(QStringLiteral(" "));
  if (QComboBox* bt = window_.List(QStringLiteral("bt"))) bt->setCurrentIndex(0);
}

static QStringList Entries(const QComboBox* c) {
  QStringList out;
  if (c)
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

QStringList WindowExchange::PortEntries() const { return Entries(window_.ComboPort()); }

void WindowExchange::ChoosePortEntry(int index) { window_.ComboPort()->setCurrentIndex(index); }

QStringList WindowExchange::RateEntries() const { return Entries(window_.Combt()); }

void WindowExchange::ChooseRateEntry(int index) { window_.Combt()->setCurrentIndex(index); }

void WindowExchange::SetCommand1Enabled(bool on) { window_.Command1()->setEnabled(on); }
