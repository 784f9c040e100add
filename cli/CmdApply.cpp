/*
 * Writes the values of a dump file to one station or to several. CmdApply parses the file and
 * pairs each station with its element, ReadForApply reads what the module there holds, and
 * PlanLoad compares the two. Only when no plan is refused does WritePlan write, one station after
 * another. The transfers of both steps run through one ApplyAccess, whose exit field remembers the
 * last failure until the caller clears it.
 */
#include "cli/Runner.h"

#include "cli/CliText.h"
#include "config/ConfigJson.h"
#include "config/FrameAccess.h"
#include "config/LoadPlan.h"
#include "config/Transfer.h"
#include "modbus/Codec.h"
#include "modbus/Protocol.h"
#include "platform/FileRead.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {

namespace {

// The module's value as a read-back shows it; a list code that names no entry says so.
QString ReadBackText(const config::Key& key, std::int32_t value) {
  const config::SettingInfo& i = config::Info(key.setting);
  if (i.list != Field::None && !config::ListEntryOf(i.list, value))
    return Tr("cli", "no entry of the list (%1)").arg(value);
  return config::ValueText(key.setting, value);
}

// The same key can be left out at several stations; each name appears once, in the order first
// met.
QString KeyNames(const std::vector<config::Key>& keys) {
  QStringList names;
  for (const config::Key& k : keys) names << config::KeyName(k);
  names.removeDuplicates();
  return names.join(QStringLiteral(", "));
}

}  // namespace

// Every request of apply goes through the one module model's transfers; the
// runner's exchange says what went wrong on the line, as for every command.
class Runner::ApplyAccess final : public config::ModuleAccess {
 public:
  // The line settings and the length handed to the callback are dropped: the frame goes out
  // through the runner's own exchange. The callback holds this object's address, so the object
  // must stay where it was built.
  explicit ApplyAccess(Runner& runner)
      : runner_(runner),
        frames_([this](const config::LineParams&, const ByteArray& frame, int) { return Transact(frame); }) {}
  void Read(int station, const config::LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) override {
    frames_.Read(station, line, reg, count, std::move(done));
  }
  void Write(int station, const config::LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
             Done done) override {
    frames_.Write(station, line, reg, std::move(words), std::move(done));
  }
  // The exit code of the last request that failed.
  int exit = kExitOk;
  bool Interrupted() const { return exit == kExitInterrupted; }

 private:
  // A success does not clear an earlier failure in exit, so callers set it to kExitOk before the
  // requests they want to judge.
  config::FrameReply Transact(const ByteArray& frame) {
    config::FrameReply reply;
    // After an interruption nothing more is sent, however many requests the caller still has in
    // hand; each gets an empty reply.
    if (Interrupted()) return reply;
    const Exchange x = runner_.SendFrame(frame);
    // An exception is still the module's reply, so its bytes are passed on below; other failures
    // return without bytes.
    if (x.exit != kExitOk && x.exit != kExitException) {
      exit = x.exit;
      return reply;
    }
    reply.bytes = x.reply;
    reply.outcome = x.exit == kExitOk ? modbus::Outcome::Answered : modbus::Outcome::Exception;
    if (x.exit == kExitException) exit = kExitException;
    // The second byte of the frame is the function code; any other than the holding-register read
    // counts as a write here.
    const bool write = frame[1] != modbus::kReadHolding;
    if (x.exit == kExitOk && write) {
      // On a mismatch the reply still goes back as answered, with its bytes; the failure is kept
      // in exit alone.
      if (!modbus::WriteEchoMatches(frame, x.reply)) {
        runner_.Err(Tr("cli", "the module's echo %1 does not match the request").arg(GetHEXString(x.reply)));
        exit = kExitNoAnswer;
      } else if (frame[0] == modbus::kBroadcastStation && !runner_.answeredSaid_) {
        runner_.answeredSaid_ = true;
        runner_.Err(Tr("cli", "station %1 answered").arg(x.reply[0]));
      }
    }
    return reply;
  }

  Runner& runner_;
  config::FrameAccess frames_;
};

// Fills t.module with what the station holds now, for the plan to compare with. It is set only
// after a read that met no silence; on the other ways out it stays as it was.
int Runner::ReadForApply(ApplyAccess& access, ApplyTarget& t) {
  const config::ModuleConfig& file = t.element->config;
  // The line settings are left at their defaults, since ApplyAccess does not use them.
  const config::Station at{t.station, {}};
  // A file of another module at this station (a module swapped since the
  // dump) is not written: its channels may hold other sensors.
  if (t.checkId && t.element->id >= 0) {
    std::optional<config::ReadOutcome> id;
    // The outcome is used straight after the call, so the callback must have run before
    // ReadConfiguration returns; the same holds for the second read below.
    config::ReadConfiguration(access, at, {{config::Setting::Id, -1}}, [&id](const config::ReadOutcome& o) { id = o; });
    if (access.Interrupted()) return kExitInterrupted;
    const std::optional<std::int32_t> got = id->config.Get(config::Setting::Id);
    if (!got) {
      Err(Tr("cli", "station %1: hardware ID not read; not written").arg(t.station));
      // With no failure on record the missing ID counts as no answer, so that the station is never
      // taken for a good one.
      return access.exit != kExitOk ? access.exit : kExitNoAnswer;
    }
    if (*got != t.element->id) {
      Err(Tr("cli", "station %1: hardware ID %2, the file's element is for ID %3; not written")
              .arg(t.station)
              .arg(*got)
              .arg(t.element->id));
      return kExitUsage;
    }
  }
  std::vector<config::Key> keys;
  // Values the module does not let anyone write are not compared, so they are not asked for. A
  // file with no writable value costs no further request.
  for (const config::Key& k : file.Keys())
    if (config::Info(k.setting).writable) keys.push_back(k);
  if (keys.empty()) return kExitOk;
  std::optional<config::ReadOutcome> read;
  config::ReadConfiguration(access, at, keys, [&read](const config::ReadOutcome& o) { read = o; });
  if (access.Interrupted()) return kExitInterrupted;
  if (read->silentAt) {
    Err(Tr("cli", "%1: not written").arg(config::KeyName(*read->silentAt)));
    return access.exit != kExitOk ? access.exit : kExitNoAnswer;
  }
  // A value the module refused to show is written, as one that differs.
  t.module = read->config;
  return kExitOk;
}

// Reports first the rows that need no write, then writes the others and tells what became of them
// in the order of writing.
int Runner::WritePlan(ApplyAccess& access, const ApplyTarget& t) {
  for (const config::LoadRow& row : t.plan.rows)
    if (!row.Writes()) Out(row.Text());
  // The same withComm goes to WriteOrder and to ApplyPlan, so that the rows reported on are those
  // the writing was asked to cover.
  const std::vector<config::LoadRow> order = t.plan.WriteOrder(o_.withComm);
  if (order.empty()) {
    Out(Tr("cli", "no change: the module holds the file's values; nothing written"));
    return kExitOk;
  }
  // A value refused during the reads can leave an exception code here, from this station or
  // another; it must not be blamed for a failed write.
  access.exit = kExitOk;
  std::optional<config::ApplyOutcome> outcome;
  config::ApplyPlan(access, {t.station, {}}, t.plan, o_.withComm,
                    [&outcome](const config::ApplyOutcome& o) { outcome = o; });
  if (access.Interrupted()) return kExitInterrupted;
  int rc = kExitOk;
  for (const config::LoadRow& row : order) {
    const config::Key& key = row.key;
    if (std::find(outcome->written.begin(), outcome->written.end(), key) != outcome->written.end()) {
      Out(row.Text());
      continue;
    }
    // A value that reads back differently does not end the report: the rows after it are still
    // looked at.
    const auto differ = std::find_if(outcome->differ.begin(), outcome->differ.end(),
                                     [&key](const config::Difference& d) { return d.key == key; });
    if (differ != outcome->differ.end()) {
      Err(Tr("cli", "difference: %1: wrote %2, reads %3")
              .arg(row.setting, row.file, ReadBackText(key, differ->module.value_or(0))));
      rc = Worse(rc, kExitDifference);
      continue;
    }
    // The report ends at the row that failed. With A, B and C in order and B failed, A is shown as
    // written, B as not written, and C is not mentioned.
    if (outcome->failedAt == key) {
      Err(Tr("cli", "%1: not written").arg(row.setting));
      return Worse(rc, access.exit != kExitOk ? access.exit : kExitNoAnswer);
    }
  }
  if (std::any_of(order.begin(), order.end(), [](const config::LoadRow& r) { return r.line; }))
    Err(Tr("cli", "the module takes the new line settings at its next restart"));
  return rc;
}

// On failure text is left untouched and the code returned is that of a usage error.
int Runner::ReadApplyFile(const QString& fileName, QByteArray& text) {
  platform::FileRead read = platform::ReadFileBounded(fileName);
  if (!read.Ok()) return Usage(QStringLiteral("%1: %2").arg(fileName, platform::FileReadError(read)));
  text = std::move(read.bytes);
  return kExitOk;
}

int Runner::CmdApply() {
  const QString& fileName = o_.args[0];
  QByteArray text;
  if (const int rc = ReadApplyFile(fileName, text); rc != kExitOk) return rc;
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  // A text that does not parse gives a null document, neither object nor array, so this catches
  // syntax errors too.
  if (!doc.isObject() && !doc.isArray())
    return Usage(Tr("cli", "%1: not a dump file: %2").arg(fileName, parseError.errorString()));
  const config::BusReadResult bus =
      config::FromBusJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
  if (!bus.Ok()) {
    if (doc.isObject()) return Usage(QStringLiteral("%1: %2").arg(fileName, bus.error));
    return Usage(Tr("cli",
                    "%1: not a dump file: the JSON is not an object with the dump's keys "
                    "(module, CH1, CH2), nor a bus file: %2")
                     .arg(fileName, bus.error));
  }
  // A single module's file takes bus.modules.front() below, which needs at least one element.
  if (bus.modules.empty()) return Usage(QStringLiteral("%1: the bus file holds no module; nothing written").arg(fileName));

  // The stations and the file's element for each: a module's file to each
  // station named, a bus file's elements to their stations.
  std::vector<ApplyTarget> targets;
  // An array is a bus file; an object is one module's file, which goes to the stations of the
  // command line without an ID check.
  const bool busFile = doc.isArray();
  if (!busFile) {
    for (const int station : Several() ? o_.stationList : std::vector<int>{station_})
      targets.push_back({.station = station, .element = &bus.modules.front(), .checkId = false});
  } else {
    // The list comes first, then a single --station, then every station in the file. For a file
    // with stations 1, 2 and 3, --station 2 writes only 2.
    std::vector<int> stations = o_.stationList;
    // The station defaults to 1, so it counts only when given; otherwise a bus file for 5 and 6
    // would be searched for station 1 and refused.
    if (stations.empty() && o_.stationGiven) stations = {o_.station};
    if (stations.empty())
      for (const config::BusEntry& e : bus.modules) stations.push_back(e.station);
    for (const int station : stations) {
      const auto it = std::find_if(bus.modules.begin(), bus.modules.end(),
                                   [station](const config::BusEntry& e) { return e.station == station; });
      if (it == bus.modules.end()) return Usage(Tr("cli", "%1: no element for station %2").arg(fileName).arg(station));
      // The target points into bus.modules, so bus must outlive the targets and its list must not
      // change.
      targets.push_back({.station = station, .element = &*it, .checkId = true});
    }
  }
  const bool headings = busFile || Several();

  // Read every station, then judge every value, before the first write
  // anywhere: one bad value and no station is written.
  ApplyAccess access(*this);
  for (ApplyTarget& t : targets) {
    station_ = t.station;
    // One access serves all stations; without this a silent station's code could be returned for
    // the next one.
    access.exit = kExitOk;
    t.exit = ReadForApply(access, t);
    if (t.exit == kExitInterrupted) return t.exit;
    // A station left out is judged by its file alone.
    t.plan = config::PlanLoad(t.exit == kExitOk ? t.module : config::ModuleConfig{}, t.element->config,
                              {.all = o_.writeAll});
  }
  bool refused = false;
  for (const ApplyTarget& t : targets) {
    // All refused stations are reported before the command gives up, so that one run shows every
    // problem.
    if (t.plan.Writable()) continue;
    refused = true;
    for (const config::Problem& p : t.plan.problems)
      Err(headings ? Tr("cli", "station %1: %2").arg(t.station).arg(p.message) : p.message);
    if (busFile) Err(Tr("cli", "%1: station %2's element is refused; nothing written").arg(fileName).arg(t.station));
  }
  if (refused) {
    if (!busFile) Err(Tr("cli", "%1: nothing written").arg(fileName));
    return kExitUsage;
  }

  std::vector<config::Key> left;
  for (const ApplyTarget& t : targets)
    for (const config::Key& k : t.plan.LineLeft(o_.withComm)) left.push_back(k);
  if (!left.empty()) Err(Tr("cli", "not written: %1 (--with-comm writes them)").arg(KeyNames(left)));

  int result = kExitOk;
  for (const ApplyTarget& t : targets) {
    station_ = t.station;
    if (headings) Out(StationHeading(t.station));
    // A station that failed its read is passed over but its code still counts. With stations 1, 2
    // and 3 and 2 silent, 1 and 3 are still written.
    if (t.exit != kExitOk) {
      result = Worse(result, t.exit);
      continue;
    }
    const int rc = WritePlan(access, t);
    if (rc == kExitInterrupted) return rc;
    result = Worse(result, rc);
  }
  return result;
}

}  // namespace cli
