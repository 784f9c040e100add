/*
 * Carries a button press to the module and the reply back into the window's fields. Press finds
 * the button's catalogue row, builds a request from a Snapshot of the inputs and hands it to the
 * request cycle through Send. The cycle has this object as its decoder; Decode turns a reply into
 * field updates, which Apply writes to the window. The detector works on the same port and Timer1
 * as the cycle, so Press and ReadyToSend hold back while it scans.
 */
#include "app/WindowExchange.h"

#include "device/Guards.h"
#include "platform/SettingsSchema.h"

namespace {

// Hand-edited guards that are not four hex digits fall back to the defaults.
std::uint16_t StoredGuard(SettingsStore& settings, const QString& key, std::uint16_t fallback) {
  return ParseGuard(settings.Read(kGuardSection, key, QString()), fallback);
}

// A stored time-out that is no whole number of ms from 1 to 10 minutes falls back to the default.
int StoredReplyTimeout(SettingsStore& settings) {
  bool ok = false;
  const int ms =
      settings.Read(settings_schema::kConfig, settings_schema::kReplyTimeout, QString()).trimmed().toInt(&ok);
  // A missing key reads as empty text, which toInt refuses, so it needs no test of its own. " 1500
  // " gives 1500; "0", "2s" and "700000" give the default.
  return ok && ms >= 1 && ms <= 600000 ? ms : WindowExchange::kDefaultReplyTimeoutMs;
}

}  // namespace

// The guards and the time-out are read through platform_, so it must be declared before them. They
// are read once: a later change in the settings store has no effect on this object.
WindowExchange::WindowExchange(ExchangeWindow& window, MonitorSink& monitor, WindowTimer& Timer1, Platform platform,
                               cComm& oComm, QObject* parent)
    : QObject(parent),
      window_(window),
      platform_(platform),
      restartGuard_(StoredGuard(platform_.settings, kRestartGuardKey, kDefaultRestartGuard)),
      resetGuard_(StoredGuard(platform_.settings, kResetGuardKey, kDefaultResetGuard)),
      replyTimeoutMs_(StoredReplyTimeout(platform_.settings)),
      oComm_(oComm),
      watchTimer_(platform_.timers.CreateTimer()) {
  // Private bases: converted here, where they are accessible.
  ReplyDecoder& decoder = *this;
  DetectWindow& detectWindow = *this;
  cycle_ = std::make_unique<RequestCycle>(oComm, Timer1, platform_.messages, monitor, decoder);
  watchTimer_->setObjectName(QStringLiteral("replyWatch"));
  // Watching replies has a timer of its own, because Timer1 is shared with the detector.
  cycle_->WatchReplies(*watchTimer_);
  detect_ = std::make_unique<DetectController>(detectWindow, platform_.pump, oComm, Timer1);
}

WindowExchange::~WindowExchange() {
  // The detector borrows the cycle's timer and monitor: it goes first.
  detect_.reset();
  cycle_.reset();
}

// Gathers the inputs as plain values, so that BuildRequest needs no window. The two guards come
// from the settings, not from fields.
InputSnapshot WindowExchange::Snapshot() const {
  InputSnapshot in;
  const FormatSwitches switches = window_.Switches();
  in.Slaveaddr = window_.Text(Field::Slaveaddr);
  in.CHx = window_.Index(Field::CHx);
  in.temp_High = switches.temp_High;
  in.temp_float = switches.temp_float;
  in.float_R = switches.float_R;
  in.fhGPRSaddr = window_.Text(Field::fhGPRSaddr);
  in.Array_Bx = window_.Text(Field::Array_Bx);
  in.just1 = window_.Text(Field::just1);
  in.ERRoutdata = window_.Text(Field::ERRoutdata);
  in.Array_Rp = window_.Text(Field::Array_Rp);
  in.bt = window_.Index(Field::bt);
  in.usart_PS = window_.Index(Field::usart_PS);
  in.usart_stop = window_.Index(Field::usart_stop);
  in.CH_Enable = window_.Index(Field::CH_Enable);
  in.Meas_Range = window_.Index(Field::Meas_Range);
  in.Array_type = window_.Index(Field::Array_type);
  in.restartGuard = restartGuard_;
  in.resetGuard = resetGuard_;
  return in;
}

WindowExchange::Pressed WindowExchange::Press(const QString& buttonName) {
  // A request would take the line and Timer1 from the detector in the middle
  // of its scan, which then never ends.
  if (detect_->Detecting()) return Pressed::Ignored;
  const CommandRow* row = FindCommand(buttonName);
  if (!row) return Pressed::Ignored;
  const BuildResult built = BuildRequest(*row, Snapshot());
  // Nothing has been cleared or made pending yet, so a refused press leaves the fields and the
  // pending code as they were.
  if (!built.Accepted()) {
    platform_.messages.Show(built.refusal->message, QString(), built.refusal->informationIcon);
    return Pressed::Refused;
  }
  Send(built.request, ReplyWatch{CatalogueText(row->caption), replyTimeoutMs_, false});
  return Pressed::Sent;
}

// The pending code is set first, because Decode interprets a reply by it. Clearing the fields
// cannot alter the request, whose text is already built, and it keeps old values from passing for
// the new answer if none comes.
void WindowExchange::Send(const Request& request, const ReplyWatch& watch) {
  cycle_->SetPendingCmd(request.code);
  for (const FieldClear& c : request.clears) Clear(c);
  cycle_->SendCommand(request.text, watch);
}

bool WindowExchange::ReadyToSend() const {
  if (detect_->Detecting()) return false;
  const RequestCycle::State state = cycle_->CurrentState();
  // StandingAside counts as free just as Idle does; in other states the cycle is not ready for a
  // new request.
  return state == RequestCycle::State::Idle || state == RequestCycle::State::StandingAside;
}

bool WindowExchange::PortOpen() const { return oComm_.PortOpen(); }

void WindowExchange::Clear(const FieldClear& clear) {
  switch (clear.to) {
    case ClearTo::NoSelection:
      window_.SetIndex(clear.field, -1);
      break;
    case ClearTo::Blank:
      // One space, not empty text: Blank and Empty are separate cases, and ClearFieldsForDetect
      // writes the same space.
      window_.SetText(clear.field, QStringLiteral(" "));
      break;
    case ClearTo::Empty:
      window_.SetText(clear.field, QString());
      break;
  }
}

QStringList WindowExchange::Decode(const ByteArray& reply, std::int32_t pendingCmd) {
  // The format switches are read when the reply is decoded, not kept from the time of sending.
  const Decoded decoded = DecodeReply(reply, pendingCmd, window_.Switches(), resetGuard_);
  for (const FieldUpdate& u : decoded.updates) Apply(u);
  // No monitor text gives an empty list rather than a list with one blank line.
  return decoded.monitorLine.isEmpty() ? QStringList() : QStringList{decoded.monitorLine};
}

void WindowExchange::Apply(const FieldUpdate& update) {
  switch (update.kind) {
    case FieldUpdate::Kind::SetText:
      window_.SetText(update.field, update.text);
      break;
    case FieldUpdate::Kind::SelectIndex:
      window_.SetIndex(update.field, update.index);
      break;
    case FieldUpdate::Kind::SetColour:
      window_.SetColour(update.field, update.colour);
      break;
    case FieldUpdate::Kind::ShowMessage:
      // A message goes to the message service and touches no field; false means without the
      // information icon.
      platform_.messages.Show(update.text, QString(), false);
      break;
  }
}

// The detector's monitor lines and pending code go through the cycle, so scans and button presses
// share one monitor and one pending code.
void WindowExchange::AddMonitorLine(const QString& text) { cycle_->AddMonitorLine(text); }

void WindowExchange::SetPendingCmd(std::int32_t code) { cycle_->SetPendingCmd(code); }

void WindowExchange::ClearFieldsForDetect() {
  for (Field f : {Field::CH1, Field::just1, Field::fhGPRSaddr}) window_.SetText(f, QStringLiteral(" "));
  window_.SetIndex(Field::bt, 0);
}

QStringList WindowExchange::PortEntries() const { return window_.PortEntries(); }

void WindowExchange::ChoosePortEntry(int index) { window_.ChoosePortEntry(index); }

QStringList WindowExchange::RateEntries() const { return window_.RateEntries(); }

void WindowExchange::ChooseRateEntry(int index) { window_.ChooseRateEntry(index); }

void WindowExchange::SetCommand1Enabled(bool on) { window_.SetCommand1Enabled(on); }
