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
                               cComm& oComm, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent),
      window_(window),
      platform_(platform),
      restartGuard_(StoredGuard(platform_.settings, kRestartGuardKey, kDefaultRestartGuard)),
      resetGuard_(StoredGuard(platform_.settings, kResetGuardKey, kDefaultResetGuard)),
      replyTimeoutMs_(StoredReplyTimeout(platform_.settings)),
      oComm_(oComm),
      watchTimer_(platform_.timers.CreateTimer()),
      now_(now ? std::move(now) : [] { return QDateTime::currentDateTime(); }) {
  cycle_ = std::make_unique<RequestCycle>(oComm, Timer1, platform_.messages, monitor);
  watchTimer_->setObjectName(QStringLiteral("replyWatch"));
  cycle_->WatchReplies(*watchTimer_);
  connect(cycle_.get(), &RequestCycle::ReplyAccepted, this, &WindowExchange::OnReply, Qt::DirectConnection);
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
  in.temp_High = switches_.temp_High;
  in.temp_float = switches_.temp_float;
  in.float_R = switches_.float_R;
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

void WindowExchange::OnReply(const ByteArray& reply, std::int32_t pendingCmd) {
  // The request awaited, if this is its answer; a late reply has no result.
  const bool answers = open_;
  open_ = false;
  ExchangeResult result = answers ? std::move(current_) : ExchangeResult{};
  if (!answers) result.code = pendingCmd;
  // A round's reply is read as singles and shown in the boxes' forms.
  const Decoded decoded = precise_ ? DecodeReply(reply, pendingCmd, PreciseSwitches(), resetGuard_, switches_)
                                   : DecodeReply(reply, pendingCmd, switches_, resetGuard_);
  result.outcome = decoded.outcome;
  result.exceptionCode = decoded.exceptionCode;
  result.readings = decoded.readings;
  result.reply = reply;
  result.answeredMs = platform_.ticks.GetTickCount();
  if (answers && precise_) MarkStale(result);
  Show(result);
  cycle_->LogReceived(reply, decoded.monitorLine.isEmpty() ? QStringList() : QStringList{decoded.monitorLine});
  cycle_->ReplyHandled();
  if (answers) emit Result(result);
}

void WindowExchange::OnMissing(const ByteArray& received) {
  if (!open_) return;
  open_ = false;
  ExchangeResult result = std::move(current_);
  result.outcome = modbus::OutcomeOfNoReply(received);
  result.received = received;
  result.readings.clear();
  result.answeredMs = platform_.ticks.GetTickCount();
  if (precise_) MarkStale(result);
  Show(result);
  emit Result(result);
}

void WindowExchange::MarkStale(ExchangeResult& result) const {
  const DecodeRow* row = FindDecodeRow(result.code);
  if (!row) return;
  // A garbled reply the cycle took (its CRC correct) ends before what was asked.
  const QString why = result.outcome == Outcome::Exception                          ? tr("异常响应")
                      : result.outcome == Outcome::Garbled && !result.reply.empty() ? tr("应答不完整")
                                                                                    : tr("无应答");
  for (int i = 0; i < row->count; ++i) {
    const int channel = row->channel == kNoChannel ? kNoChannel : row->channel + i;
    const QDateTime& at = lastRead_[static_cast<std::size_t>(FieldOf(row->quantity, channel))];
    if (result.ValueOf(row->quantity, channel) || !at.isValid()) continue;
    result.stale.push_back(
        StaleMark{row->quantity, channel, tr("%1, 上次读取 %2").arg(why, at.toString(QStringLiteral("HH:mm:ss")))});
  }
}

void WindowExchange::Show(const ExchangeResult& result) {
  for (const Reading& r : result.readings) Apply(r);
  for (const StaleMark& m : result.stale) window_.SetStale(FieldOf(m.quantity, m.channel), m.note);
}

Field WindowExchange::FieldOf(device::Quantity quantity, int channel) {
  const bool second = channel == 1;
  switch (quantity) {
    case device::Quantity::Temperature:
      return second ? Field::CH2 : Field::CH1;
    case device::Quantity::Resistance:
      return second ? Field::RES1 : Field::RES0;
    // The window shows one channel's settings at a time, the one CHx chooses.
    case device::Quantity::ChannelEnable:
      return Field::CH_Enable;
    case device::Quantity::HardwareId:
      return Field::random_ID;
    case device::Quantity::ModuleTemperature:
      return Field::NtcTemp;
    case device::Quantity::ModuleAddress:
      return Field::fhGPRSaddr;
    case device::Quantity::Baud:
      return Field::bt;
    case device::Quantity::MeasuringRange:
      return Field::Meas_Range;
    case device::Quantity::SensorType:
      return Field::Array_type;
    case device::Quantity::BValue:
      return Field::Array_Bx;
    case device::Quantity::KValue:
      return Field::Array_Rp;
    case device::Quantity::LineLoss:
      return Field::just1;
    case device::Quantity::StopBits:
      return Field::usart_stop;
    case device::Quantity::Parity:
      return Field::usart_PS;
    case device::Quantity::ErrorOutput:
      return Field::ERRoutdata;
    case device::Quantity::None:
      break;
  }
  return Field::None;
}

bool WindowExchange::PortOpen() const { return oComm_.PortOpen(); }

void WindowExchange::Clear(const FieldClear& clear) {
  // A blank is no reading: nothing to mark stale there.
  lastRead_[static_cast<std::size_t>(clear.field)] = QDateTime();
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

void WindowExchange::Apply(const Reading& reading) {
  const Field field = FieldOf(reading.quantity, reading.channel);
  switch (reading.kind) {
    case Reading::Kind::Value:
      window_.SetText(field, reading.text);
      lastRead_[static_cast<std::size_t>(field)] = now_();
      break;
    case Reading::Kind::Choice:
      window_.SetIndex(field, reading.index);
      break;
    case Reading::Kind::Colour:
      window_.SetColour(field, reading.colour);
      break;
    case Reading::Kind::Message:
      platform_.messages.Show(reading.text, QString(), false);
      break;
  }
}

void WindowExchange::StartDetection() { detect_->StartDetection(); }
