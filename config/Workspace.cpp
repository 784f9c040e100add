/*
 * Turns a workspace into JSON text and back. Writing puts in only what is set; reading checks the
 * format name and version first, then each value against its type and range. A value that fails
 * does not stop the reading, but its message is kept and the whole file is refused at the end, so
 * a caller gets either a complete workspace or none. Both directions must agree on the key names
 * and words, since a key the reader does not look up is passed over without an error.
 */
#include "config/Workspace.h"

#include "device/RegisterMap.h"
#include "modbus/Protocol.h"
#include "serial/Global.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace config {
namespace {

// These words are the ones ReadWorkspace accepts; a parity other than odd or even is written as
// "none".
QString ParityWord(line::Parity p) {
  switch (p) {
    case line::Parity::Odd:
      return QStringLiteral("odd");
    case line::Parity::Even:
      return QStringLiteral("even");
    default:
      return QStringLiteral("none");
  }
}

// Shortest and longest live interval a workspace may name: the window's own bounds.
constexpr int kMinIntervalMs = 1000;  // two exchanges take about that long (the window's --poll)
// One day: 24 x 60 x 60 x 1000 ms.
constexpr int kMaxIntervalMs = 86400000;

}  // namespace

QByteArray WorkspaceJson(const Workspace& w) {
  QJsonObject root{{"format", QLatin1String(kWorkspaceFormat)}, {"version", kWorkspaceVersion}};
  QJsonObject port;
  if (w.port) port.insert(QStringLiteral("name"), *w.port);
  if (w.baud) port.insert(QStringLiteral("baud"), *w.baud);
  if (w.parity) port.insert(QStringLiteral("parity"), ParityWord(*w.parity));
  if (w.stopBits) port.insert(QStringLiteral("stop-bits"), *w.stopBits == line::StopBits::Two ? 2 : 1);
  // The three keys are written together, so the reader never has to fill in a default for a file
  // made here.
  if (w.twoWire) {
    port.insert(QStringLiteral("echo"), w.twoWire->echo);
    port.insert(QStringLiteral("rts"), line::RtsControlWord(w.twoWire->rts));
    port.insert(QStringLiteral("rts-delay-ms"), w.twoWire->rtsDelayMs);
  }
  if (!port.isEmpty()) root.insert(QStringLiteral("port"), port);
  if (w.station) root.insert(QStringLiteral("station"), *w.station);
  if (w.intervalMs) root.insert(QStringLiteral("interval-ms"), *w.intervalMs);
  if (w.logFile) root.insert(QStringLiteral("log"), *w.logFile);
  if (w.trend) root.insert(QStringLiteral("trend"), *w.trend);
  // An empty list and a left-out key mean the same, and both read back as an empty list.
  if (!w.trendStations.empty()) {
    QJsonArray a;
    for (const int s : w.trendStations) a.append(s);
    root.insert(QStringLiteral("trend-stations"), a);
  }
  QJsonObject bus;
  if (w.busStations) bus.insert(QStringLiteral("stations"), *w.busStations);
  if (w.busReference) bus.insert(QStringLiteral("reference"), *w.busReference);
  // A group with no set member is left out altogether, as with the port.
  if (!bus.isEmpty()) root.insert(QStringLiteral("bus"), bus);
  if (w.registerFirst || w.registerCount) {
    QJsonObject r;
    if (w.registerFirst) r.insert(QStringLiteral("first"), *w.registerFirst);
    if (w.registerCount) r.insert(QStringLiteral("count"), *w.registerCount);
    root.insert(QStringLiteral("registers"), r);
  }
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

WorkspaceRead ReadWorkspace(const QByteArray& json) {
  WorkspaceRead out;
  // Drops any workspace but keeps `version`, which the caller needs to name the file's version
  // when it is too new.
  const auto fail = [&out](WorkspaceRead::Problem p, const QString& why) {
    out.problem = p;
    out.error = why;
    out.workspace.reset();
    return out;
  };
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
  if (parse.error != QJsonParseError::NoError)
    return fail(WorkspaceRead::Problem::NotJson,
                QStringLiteral("not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset));
  const QJsonObject root = doc.object();
  // For JSON that is no object, such as a bare list, `root` is empty, so the isObject test and the
  // format test both lead to the same refusal.
  if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != QLatin1String(kWorkspaceFormat))
    return fail(WorkspaceRead::Problem::NotAWorkspace, QStringLiteral("not a workspace file (no \"format\": \"%1\")")
                                                           .arg(QLatin1String(kWorkspaceFormat)));
  const QJsonValue version = root.value(QStringLiteral("version"));
  // The comparison with the integer value refuses fractions: 1.5 never equals its toInt(). Text is
  // refused by isDouble.
  if (!version.isDouble() || version.toDouble() != double(version.toInt()) || version.toInt() < 1)
    return fail(WorkspaceRead::Problem::NotAWorkspace, QStringLiteral("\"version\" is no whole number from 1"));
  out.version = version.toInt();
  // Checked before the values, so a newer file is reported as newer and not as holding a bad
  // value.
  if (out.version > kWorkspaceVersion)
    return fail(WorkspaceRead::Problem::NewerVersion,
                QStringLiteral("version %1 of the format is newer than this program's (%2)")
                    .arg(out.version)
                    .arg(kWorkspaceVersion));

  Workspace w;
  // Holds the message of the first bad value; later ones leave it alone, and a non-empty text
  // refuses the file at the end.
  QString bad;
  // A whole number within lo..hi, or nothing (bad names the key) for any other value.
  const auto whole = [&bad](const QJsonObject& o, const char* key, int lo, int hi) -> std::optional<int> {
    const QJsonValue v = o.value(QLatin1String(key));
    // Only a missing key counts as left out. An explicit null is not undefined, so it fails the
    // type test below.
    if (v.isUndefined()) return std::nullopt;
    if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < lo || v.toInt() > hi) {
      if (bad.isEmpty()) bad = QStringLiteral("\"%1\" is not a whole number from %2 to %3").arg(key).arg(lo).arg(hi);
      return std::nullopt;
    }
    return v.toInt();
  };
  const auto text = [&bad](const QJsonObject& o, const char* key) -> std::optional<QString> {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return std::nullopt;
    if (!v.isString()) {
      if (bad.isEmpty()) bad = QStringLiteral("\"%1\" is not a text").arg(key);
      return std::nullopt;
    }
    return v.toString();
  };
  const auto flag = [&bad](const QJsonObject& o, const char* key) -> std::optional<bool> {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return std::nullopt;
    if (!v.isBool()) {
      if (bad.isEmpty()) bad = QStringLiteral("\"%1\" is not true or false").arg(key);
      return std::nullopt;
    }
    return v.toBool();
  };

  // With no "port" key this is an empty object, and the lookups in it then find nothing and set
  // nothing.
  const QJsonObject port = root.value(QStringLiteral("port")).toObject();
  w.port = text(port, "name");
  if (const auto b = whole(port, "baud", 1, 4000000)) {
    // The range alone lets through rates the serial layer has no code for, so the rate is also
    // looked up. `w.baud` is still set then, but `bad` keeps the workspace from being returned.
    if (BaudToCode(*b) < 0 && bad.isEmpty()) bad = QStringLiteral("\"baud\" %1 is no rate of the serial layer").arg(*b);
    w.baud = *b;
  }
  if (const auto p = text(port, "parity")) {
    // Letter case does not matter here, so "Even" is taken as even; the message quotes the word as
    // the file has it.
    const QString v = p->toLower();
    if (v == QLatin1String("none"))
      w.parity = line::Parity::None;
    else if (v == QLatin1String("odd"))
      w.parity = line::Parity::Odd;
    else if (v == QLatin1String("even"))
      w.parity = line::Parity::Even;
    else if (bad.isEmpty())
      bad = QStringLiteral("\"parity\" is none, odd or even, not %1").arg(*p);
  }
  if (const auto s = whole(port, "stop-bits", 1, 2)) w.stopBits = *s == 2 ? line::StopBits::Two : line::StopBits::One;
  const std::optional<bool> echo = flag(port, "echo");
  const std::optional<QString> rts = text(port, "rts");
  const std::optional<int> rtsDelay = whole(port, "rts-delay-ms", 0, line::kMaxRtsDelayMs);
  // Any one of the three keys makes a two-wire setting. {"echo": true} alone gives echo on, a
  // delay of 0 and the RTS mode a fresh TwoWire starts with.
  if (echo || rts || rtsDelay) {
    line::TwoWire t;
    t.echo = echo.value_or(false);
    if (rts) {
      if (const auto r = line::ParseRtsControl(*rts))
        t.rts = *r;
      else if (bad.isEmpty())
        bad = QStringLiteral("\"rts\" is up, down or off, not %1").arg(*rts);
    }
    t.rtsDelayMs = rtsDelay.value_or(0);
    w.twoWire = t;
  }
  w.station = whole(root, "station", 0, 255);
  w.intervalMs = whole(root, "interval-ms", kMinIntervalMs, kMaxIntervalMs);
  w.logFile = text(root, "log");
  w.trend = flag(root, "trend");
  const QJsonValue trendStations = root.value(QStringLiteral("trend-stations"));
  if (!trendStations.isUndefined()) {
    if (!trendStations.isArray() && bad.isEmpty()) bad = QStringLiteral("\"trend-stations\" is not a list");
    for (const QJsonValue& v : trendStations.toArray()) {
      // The default -1 stands in for text and for fractions such as 2.5, and falls below the first
      // station, so both are refused. Order and duplicates are kept as the file has them.
      const int s = v.toInt(-1);
      if (!v.isDouble() || s < modbus::kFirstStation || s > modbus::kLastStation) {
        if (bad.isEmpty()) bad = QStringLiteral("\"trend-stations\" holds stations 1 to 247 only");
        continue;
      }
      w.trendStations.push_back(s);
    }
  }
  const QJsonObject bus = root.value(QStringLiteral("bus")).toObject();
  w.busStations = text(bus, "stations");
  // Starts at 0, unlike the trend's stations, because 0 says that there is no reference.
  w.busReference = whole(bus, "reference", 0, modbus::kLastStation);
  const QJsonObject registers = root.value(QStringLiteral("registers")).toObject();
  // The bounds make the cast to 16 bits lossless.
  if (const auto f = whole(registers, "first", 0, 0xFFFF)) w.registerFirst = static_cast<std::uint16_t>(*f);
  w.registerCount = whole(registers, "count", 1, regs::kMaxReadCount);
  // The one place where a bad value takes effect: `w` is handed out only if every check above
  // passed.
  if (!bad.isEmpty()) return fail(WorkspaceRead::Problem::BadValue, bad);
  out.workspace = w;
  return out;
}

}  // namespace config
