#include "app/exchange/WindowExchange.h"

#include "device/Guards.h"
#include "modbus/Codec.h"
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
  return ok && ms >= 1 && ms <= 600000 ? ms : WindowExchange::kDefaultReplyTimeoutMs;
}

}  // namespace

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
  cycle_ = std::make_unique<RequestCycle>(oComm, Timer1, platform_.messages, monitor, decoder);
  watchTimer_->setObjectName(QStringLiteral("replyWatch"));
  cycle_->WatchReplies(*watchTimer_);
  connect(cycle_.get(), &RequestCycle::ReplyAccepted, this, &WindowExchange::OnAccepted, Qt::DirectConnection);
  connect(cycle_.get(), &RequestCycle::ReplyMissing, this, &WindowExchange::OnMissing, Qt::DirectConnection);
  detect_ = std::make_unique<DetectController>(*cycle_, window_, platform_.pump, oComm, Timer1);
  connect(detect_.get(), &DetectController::Started, this, [this] {
    for (Field f : {Field::CH1, Field::just1, Field::fhGPRSaddr}) window_.SetText(f, QStringLiteral(" "));
    window_.SetIndex(Field::bt, 0);
    window_.SetCommand1Enabled(false);
  });
  connect(detect_.get(), &DetectController::Finished, this, [this] { window_.SetCommand1Enabled(true); });
  prompt_ = std::make_unique<CommMaster>(oComm, platform_.timers, platform_.ticks);
}

WindowExchange::~WindowExchange() {
  prompt_.reset();
  // The detector borrows the cycle's timer and monitor: it goes first.
  detect_.reset();
  cycle_.reset();
}

InputSnapshot WindowExchange::Snapshot() const {
  InputSnapshot in;
  for (const SnapshotText& t : SnapshotTexts()) in.*t.member = window_.Text(t.field);
  for (const SnapshotIndex& i : SnapshotIndexes()) in.*i.member = window_.Index(i.field);
  const FormatSwitches switches = window_.Switches();
  in.temp_High = switches.temp_High;
  in.temp_float = switches.temp_float;
  in.float_R = switches.float_R;
  in.restartGuard = restartGuard_;
  in.resetGuard = resetGuard_;
  return in;
}

WindowExchange::Pressed WindowExchange::Press(const QString& buttonName) { return Press(buttonName, false); }

WindowExchange::Pressed WindowExchange::PressRound(const QString& buttonName) { return Press(buttonName, true); }

WindowExchange::Pressed WindowExchange::Press(const QString& buttonName, bool round) {
  // A request would take the line and Timer1 from the detector in the middle
  // of its scan, which then never ends.
  if (detect_->Detecting()) return Pressed::Ignored;
  const CommandRow* row = FindCommand(buttonName);
  if (!row) return Pressed::Ignored;
  InputSnapshot in = Snapshot();
  if (round) {
    const FormatSwitches precise = PreciseSwitches();
    in.temp_High = precise.temp_High;
    in.temp_float = precise.temp_float;
    in.float_R = precise.float_R;
  }
  BuildResult built = BuildRequest(*row, in);
  if (!built.Accepted()) {
    platform_.messages.Show(built.refusal->message, QString(), built.refusal->informationIcon);
    return Pressed::Refused;
  }
  // A round replaces what the fields show; it never blanks them.
  if (round) built.request.clears.clear();
  SendRequest(built.request, ReplyWatch{CatalogueText(row->caption), replyTimeoutMs_}, buttonName, round);
  return Pressed::Sent;
}

void WindowExchange::SendRequest(const Request& request, const ReplyWatch& watch, const QString& button, bool precise) {
  // Like PendingCmd, it stands until the next request.
  precise_ = precise;
  cycle_->SetPendingCmd(request.code);
  for (const FieldClear& c : request.clears) Clear(c);
  current_ = ExchangeResult{};
  current_.code = request.code;
  current_.button = button;
  current_.station = request.wire.station;
  current_.sentMs = platform_.ticks.GetTickCount();
  // With the port closed nothing goes out and no verdict will come.
  open_ = oComm_.PortOpen();
  if (cycle_->SendCommand(request.text, watch) != HexParseError::None) open_ = false;
}

bool WindowExchange::ReadyToSend() const { return !detect_->Detecting() && cycle_->LineFree() && !prompt_->Busy(); }

void WindowExchange::OnAccepted(const ByteArray& reply) {
  if (!open_) return;
  open_ = false;
  current_.reply = reply;
  current_.answeredMs = platform_.ticks.GetTickCount();
  const ExchangeResult result = std::move(current_);
  emit Result(result);
}

void WindowExchange::OnMissing(const ByteArray& received) {
  if (!open_) return;
  open_ = false;
  current_.outcome = modbus::OutcomeOfNoReply(received);
  current_.received = received;
  current_.updates.clear();
  current_.answeredMs = platform_.ticks.GetTickCount();
  const ExchangeResult result = std::move(current_);
  emit Result(result);
}

bool WindowExchange::PortOpen() const { return oComm_.PortOpen(); }

void WindowExchange::Clear(const FieldClear& clear) {
  switch (clear.to) {
    case ClearTo::NoSelection:
      window_.SetIndex(clear.field, -1);
      break;
    case ClearTo::Blank:
      window_.SetText(clear.field, QStringLiteral(" "));
      break;
    case ClearTo::Empty:
      window_.SetText(clear.field, QString());
      break;
  }
}

QStringList WindowExchange::Decode(const ByteArray& reply, std::int32_t pendingCmd) {
  const FormatSwitches boxes = window_.Switches();
  const Decoded decoded = precise_ ? DecodeReply(reply, pendingCmd, PreciseSwitches(), resetGuard_, boxes)
                                   : DecodeReply(reply, pendingCmd, boxes, resetGuard_);
  if (open_) {
    current_.outcome = decoded.outcome;
    current_.exceptionCode = decoded.exceptionCode;
    current_.updates = decoded.updates;
  }
  for (const FieldUpdate& u : decoded.updates) Apply(u);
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
      platform_.messages.Show(update.text, QString(), false);
      break;
  }
}

void WindowExchange::StartDetection() { detect_->StartDetection(); }
