// regs: registers by address, named and decoded by the module's register map.

#include "cli/Runner.h"

#include "cli/CliText.h"
#include "device/Numbers.h"
#include "device/RegisterMap.h"
#include "modbus/Codec.h"

#include "modbus/Protocol.h"
#include "modbus/Request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {
namespace {

// The raw word appears twice, first in the notation of AddressText and then in decimal; the
// decoded value follows in brackets only if there is one.
QString RowText(const regs::Row& r) {
  QString t = regs::AddressText(r.address) + QLatin1Char(' ') + (r.known ? r.name : Tr("cli", "(not in the map)")) +
              QLatin1Char(' ') + regs::AddressText(r.raw) + QLatin1Char(' ') + QString::number(r.raw);
  if (!r.decoded.isEmpty()) t += QStringLiteral(" (%1)").arg(r.decoded);
  return t;
}

// The keys name and decoded are left out when there is nothing to say, so a reader of the JSON
// must test for them.
QJsonObject RowJson(const regs::Row& r) {
  QJsonObject j{{"address", r.address}, {"hex", regs::AddressText(r.address)}, {"raw", r.raw}};
  if (r.known) j.insert(QStringLiteral("name"), r.name);
  if (!r.decoded.isEmpty()) j.insert(QStringLiteral("decoded"), r.decoded);
  return j;
}

}  // namespace

// A write goes through three stages: send and check the echo, read the same registers back, then
// compare. A plain read joins at the second stage, so both print their rows through the same code.
int Runner::CmdRegs() {
  const bool write = o_.args[0] == QLatin1String("write");
  // The parsed arguments are used without a test here, so they must have been validated before the
  // command runs.
  const auto first = static_cast<std::uint16_t>(*regs::ParseWord(o_.args[1], 0, 0xFFFF));
  std::vector<std::uint16_t> values;
  int count = 1;
  if (write) {
    for (qsizetype i = 2; i < o_.args.size(); ++i) values.push_back(*regs::ParseRawValue(o_.args[i]));
    // The count follows the values given, so the read-back covers exactly the registers written.
    count = static_cast<int>(values.size());
    if (const QString why = regs::WriteConcern(first, values.size()); !why.isEmpty() && !o_.force)
      return Usage(Tr("cli", "regs write: %1; --force writes it all the same").arg(why));
  } else if (o_.args.size() == 3) {
    count = static_cast<int>(*regs::ParseWord(o_.args[2], 1, regs::kMaxReadCount));
  }

  if (write) {
    const modbus::Request request = modbus::WriteRequest(static_cast<std::uint8_t>(station_), first, values);
    const Exchange x = Send(request);
    if (x.exit != kExitOk) return x.exit;
    if (!modbus::WriteEchoMatches(modbus::Frame(request), x.reply)) {
      Err(Tr("cli", "the module's answer %1 does not confirm the write").arg(GetHEXString(x.reply)));
      return kExitNoAnswer;
    }
    // A guard's action (a restart, a reset) leaves nothing to read back.
    const regs::Register* r = regs::Find(first);
    // Only the first register decides whether the write counts as a guard's.
    if (r && r->encoding == regs::Encoding::Guard && !o_.json) {
      Out(Tr("cli", "%1 %2 written").arg(regs::AddressText(first), regs::RegisterName(*r, false)));
      return kExitOk;
    }
    // In JSON mode a guard write prints nothing; the exit code alone reports success.
    if (r && r->encoding == regs::Encoding::Guard) return kExitOk;
  }

  const Exchange x =
      Send(modbus::ReadRequest(static_cast<std::uint8_t>(station_), first, static_cast<std::uint16_t>(count)));
  if (x.exit != kExitOk) return x.exit;
  std::vector<std::uint16_t> words;
  // Data starts at byte 3, high byte first: register 1 is in bytes 5 and 6, and 0x01 0x2C there
  // gives 300. The bound stops at the last complete pair.
  for (int i = 0; i < count && 3 + 2 * i + 1 < static_cast<int>(x.reply.size()); ++i)
    words.push_back(static_cast<std::uint16_t>((x.reply[3 + 2 * i] << 8) | x.reply[3 + 2 * i + 1]));
  // The byte count must match exactly, 6 for three registers. The size tests come first, so
  // reply[2] is not touched in a shorter reply.
  if (static_cast<int>(words.size()) < count || x.reply.size() < 3 || x.reply[2] != 2 * count) {
    Err(Tr("cli", "the reply %1 does not hold %2 registers").arg(GetHEXString(x.reply)).arg(count));
    return kExitNoAnswer;
  }
  const std::vector<regs::Row> rows = regs::Describe(first, words, false);
  if (o_.json) {
    QJsonArray all;
    for (const regs::Row& r : rows) all.append(RowJson(r));
    Out(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"station", station_}, {"registers", all}}).toJson(QJsonDocument::Compact)));
  } else {
    for (const regs::Row& r : rows) Out(RowText(r));
  }
  if (!write) return kExitOk;
  // The rows are already printed, and words holds one entry per value by now. Only the first
  // mismatch is reported.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (words[i] == values[i]) continue;
    Err(Tr("cli", "%1 reads back %2, not %3")
            .arg(regs::AddressText(static_cast<std::uint16_t>(first + i)), regs::AddressText(words[i]),
                 regs::AddressText(values[i])));
    return kExitDifference;
  }
  return kExitOk;
}

}  // namespace cli
