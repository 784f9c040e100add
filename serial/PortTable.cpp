/*
 * Turns port arguments, stored pins and the system's device list into one table from port number
 * to device. Pins live in pins_, the sorted system devices in listed_; changing either sets
 * stale_, and Build merges them into numbers_ at the next query. Resolve gives each entry a key,
 * and keys, not paths, decide whether two entries are one device. The parsers at the top touch no
 * table: their accepted pins go to the Pin overload for lists. ByIdLinks has a cache of its own,
 * dropped when a new device list or directory comes in.
 */
#include "serial/PortTable.h"

#include "platform/SettingsSchema.h"
#include "serial/NetworkLine.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>

namespace {

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// ASCII digits only: QChar::isDigit would also let through digits of other scripts. An empty text
// is refused, so "COM" alone is no port name.
bool AllDigits(const QString& s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString FileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

bool IsUsbAdapter(const QString& path) {
  const QString name = FileName(path);
  return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

// Name order that reads numbers as numbers, so that ttyUSB2 comes before ttyUSB10.
bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      // Compare the runs without leading zeros: the longer is larger, else digit by digit.
      qsizetype si = i, sj = j;
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      // For ttyUSB2 and ttyUSB10 the runs are "2" and "10": the lengths 1 and 2 decide, where
      // plain text order would put "10" first.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      for (qsizetype k = 0; k < ei - si; ++k)
        if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k];
      // Equal numbers: go on behind both runs, which differ in length when one has more leading
      // zeros.
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // At least one name is used up. The one with nothing left sorts first, so ttyS comes before
  // ttyS0; names that differ only in leading zeros, as a1 and a01, count as equal.
  return a.size() - i < b.size() - j;
}

}  // namespace

QString PortName(int n) { return QStringLiteral("COM%1").arg(n); }

std::optional<QString> ParsePortName(const QString& name) {
  const QString digits = name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? name.mid(3) : name;
  if (!AllDigits(digits)) return std::nullopt;
  return digits;
}

PortPinArgument ParsePortPin(const QString& value) {
  PortPinArgument r;
  const QString shown = QStringLiteral("--port ") + Quoted(value);
  // The first '=' splits, so a path that ends in ?baud=9600 keeps its own.
  const qsizetype eq = value.indexOf(QLatin1Char('='));
  if (eq < 0) {
    r.error = shown + QStringLiteral(": expected N=PATH, e.g. --port 3=/dev/ttyUSB0 or --port 3=tcp://192.0.2.10:4001");
    return r;
  }
  const std::optional<QString> parsed = ParsePortName(value.left(eq).trimmed());
  if (!parsed) {
    // arg() works on the literal alone, before it is joined to shown, so a percent sign in the
    // option's text is not taken for a place marker.
    r.error = shown + QStringLiteral(": %1 is not a port number (1 to 100)").arg(Quoted(value.left(eq)));
    return r;
  }
  const QString number = *parsed;
  qsizetype zeros = 0;
  while (zeros + 1 < number.size() && number[zeros] == u'0') ++zeros;
  const QString digits = number.mid(zeros);
  // With the zeros dropped, COM007 gives "7" and port 7. More than three digits means at least
  // 1000; that becomes 0 and fails the range test without a conversion that could overflow.
  const int n = digits.size() > 3 ? 0 : digits.toInt();
  if (n < 1 || n > PortTable::MaxPort) {
    r.error = shown + QStringLiteral(": port number %1 is outside 1 to 100").arg(number);
    return r;
  }
  const QString path = value.mid(eq + 1).trimmed();
  if (path.isEmpty()) {
    r.error = shown + QStringLiteral(": the device path for port %1 is empty").arg(n);
    return r;
  }
  // Only network names are checked further; a device path is taken as written, whether or not the
  // device exists.
  if (line::IsNetworkName(path)) {
    QString why;
    if (!line::ParseNetworkName(path, &why)) {
      r.error = shown + QStringLiteral(": %1: %2").arg(path, why);
      return r;
    }
  }
  r.ok = true;
  r.number = n;
  r.path = path;
  return r;
}

PortPinArguments ParsePortArguments(const QStringList& arguments) {
  PortPinArguments out;
  const QString option = QStringLiteral("--port");
  const QString withValue = QStringLiteral("--port=");
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    QString value;
    if (a == option) {
      if (i + 1 >= arguments.size()) {
        out.errors << QStringLiteral("--port needs a value N=PATH, e.g. --port 3=/dev/ttyUSB0");
        continue;
      }
      // The next argument is the value whatever it looks like, even another option; ++i keeps it
      // out of rest.
      value = arguments[++i];
    } else if (a.startsWith(withValue)) {
      // All that follows the first '=' is the value: --port=3=/dev/ttyS0 gives 3=/dev/ttyS0.
      value = a.mid(withValue.size());
    } else {
      out.rest << a;
      continue;
    }
    PortPinArgument pin = ParsePortPin(value);
    if (pin.ok)
      out.pins << pin;
    else
      out.errors << pin.error;
  }
  return out;
}

PortTable::Naming PortTable::DefaultNaming() {
#ifdef _WIN32
  return Naming::ComNames;
#else
  return Naming::Listed;
#endif
}

PortTable::PortTable(Naming naming) : naming_(naming), byIdDirectory_(QStringLiteral("/dev/serial/by-id")) {}

void PortTable::Refresh() {
  QList<ListedDevice> devices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    ListedDevice d;
    // Build matches ComNames devices against PortName(n), so the bare name is needed there;
    // elsewhere Resolve needs a path it can follow in the file system.
    d.path = naming_ == Naming::ComNames ? info.portName() : info.systemLocation();
    d.description = info.description().isEmpty() ? info.manufacturer() : info.description();
    devices << d;
  }
  SetListedDevices(devices);
}

void PortTable::SetListedDevices(const QList<ListedDevice>& devices) {
  QList<ListedDevice> sorted = devices;
  std::stable_sort(sorted.begin(), sorted.end(), [](const ListedDevice& a, const ListedDevice& b) {
    const bool usbA = IsUsbAdapter(a.path), usbB = IsUsbAdapter(b.path);
    if (usbA != usbB) return usbA;
    const QString nameA = FileName(a.path), nameB = FileName(b.path);
    // Full paths decide only between equal file names in different directories.
    if (nameA != nameB) return NaturalLess(nameA, nameB);
    return NaturalLess(a.path, b.path);
  });
  listed_.clear();
  listed_.reserve(sorted.size());
  for (const ListedDevice& d : sorted) {
    Entry e{d.path, d.description, false, true, QString(), QString()};
    Resolve(e);
    listed_ << e;
  }
  // A pin on a link whose device was unplugged had only its own path as key; now that the link may
  // lead somewhere, its key can meet that of a listed device.
  for (Entry& pin : pins_)
    if (pin.pinned) Resolve(pin);
  byIdLinks_.reset();
  stale_ = true;
}

void PortTable::SetByIdDirectory(const QString& directory) {
  byIdDirectory_ = directory;
  byIdLinks_.reset();
}

int PortTable::LoadPins(SettingsStore& settings) {
  int taken = 0;
  // Numbers are pinned in rising order, so a device stored under two of them ends up at the higher
  // one.
  for (int n = 1; n <= MaxPort; ++n) {
    const QString path = settings.Read(settings_schema::kPorts, PortName(n), QString()).trimmed();
    if (!path.isEmpty() && Pin(n, path)) ++taken;
  }
  return taken;
}

QString PortTable::Normalized(const QString& path) const {
  const QString p = path.trimmed();
  if (naming_ == Naming::ComNames || p.isEmpty() || line::IsNetworkName(p)) return p;
  return p.contains(QLatin1Char('/')) ? p : QStringLiteral("/dev/") + p;
}

// What makes two paths the same device: on Windows the name in any case;
// elsewhere the file the path leads to, through symbolic links.
void PortTable::Resolve(Entry& e) const {
  // A URL is no file: "tcp://..." must not meet a relative path of that name.
  if (line::IsNetworkName(e.path)) {
    e.key = e.path.toLower();
    e.target.clear();
    return;
  }
  if (naming_ == Naming::ComNames) {
    e.key = e.path.toUpper();
    e.target.clear();
    return;
  }
  // canonicalFilePath is empty when the file does not exist. The path then serves as key, so an
  // unplugged device can still be pinned and found by the same spelling.
  e.target = QFileInfo(e.path).canonicalFilePath();
  e.key = e.target.isEmpty() ? e.path : e.target;
}

bool PortTable::Pin(int number, const QString& path, const QString& description) {
  const QString p = Normalized(path);
  if (number < 1 || number > MaxPort || p.isEmpty()) return false;
  Entry pin{p, description, true, false, QString(), QString()};
  Resolve(pin);
  // One number per device: an earlier pin of the same device gives way.
  for (int n = 1; n <= MaxPort; ++n)
    if (n != number && pins_[n].pinned && pins_[n].key == pin.key) pins_[n] = Entry{};
  // Whatever was pinned at this number before is replaced. Pinning a device to 3 and then to 5
  // leaves only 5.
  pins_[number] = pin;
  stale_ = true;
  return true;
}

void PortTable::Pin(const QList<PortPinArgument>& pins) {
  for (const PortPinArgument& pin : pins)
    if (pin.ok) Pin(pin.number, pin.path);
}

void PortTable::Unpin(int number) {
  if (number < 1 || number > MaxPort) return;
  pins_[number] = Entry{};
  stale_ = true;
}

bool PortTable::IsPinned(int number) const { return number >= 1 && number <= MaxPort && pins_[number].pinned; }

void PortTable::Build() const {
  if (!stale_) return;
  stale_ = false;
  // The table is rebuilt from nothing, pins first, because both ways of numbering below depend on
  // which numbers and keys the pins hold.
  numbers_.fill(Entry{});
  QSet<QString> listedKeys;
  for (const Entry& d : listed_) listedKeys.insert(d.key);
  QSet<QString> pinnedKeys;
  for (int n = 1; n <= MaxPort; ++n) {
    if (!pins_[n].pinned) continue;
    numbers_[n] = pins_[n];
    // A pin keeps its number while its device is unplugged, only with present false; the same goes
    // for a network name, unless the device list contains it.
    numbers_[n].present = listedKeys.contains(pins_[n].key);
    pinnedKeys.insert(pins_[n].key);
  }

  if (naming_ == Naming::ComNames) {
    // Each unpinned number gets its COMn name even if the system does not list it; the list only
    // adds present and the label. With COM3 pinned to 7, number 7 is COM3 and number 3 stays
    // empty.
    for (int n = 1; n <= MaxPort; ++n) {
      if (numbers_[n].pinned) continue;
      Entry e{PortName(n), QString(), false, false, QString(), QString()};
      Resolve(e);
      if (pinnedKeys.contains(e.key)) continue;  // reached through its pinned number
      for (const Entry& d : listed_)
        if (d.key == e.key) {
          e.present = true;
          e.label = d.label;
        }
      numbers_[n] = e;
    }
    return;
  }

  QSet<QString> numbered = pinnedKeys;
  int n = 1;
  // With ttyUSB5 pinned to 1 and ttyUSB0, ttyUSB5 and ttyS0 listed, ttyUSB0 gets 2, ttyUSB5 is
  // passed over by its key and ttyS0 gets 3. Of two listed paths to one file only the first is
  // numbered, and devices left over after 100 get no number.
  for (const Entry& d : listed_) {
    if (numbered.contains(d.key)) continue;
    while (n <= MaxPort && numbers_[n].pinned) ++n;
    if (n > MaxPort) break;
    numbers_[n] = d;
    numbered.insert(d.key);
    ++n;
  }
}

const std::vector<PortTable::Link>& PortTable::ByIdLinks() const {
  if (byIdLinks_) return *byIdLinks_;
  // Set to an empty list before reading, so that a missing directory is remembered too and not
  // read again for each description.
  byIdLinks_.emplace();
  const QDir byId(byIdDirectory_);
  // The links lead to device nodes, which QDir leaves out unless System is asked for.
  const QFileInfoList links = byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& link : links) {
    if (!link.isSymLink()) continue;
    const QString target = link.canonicalFilePath();
    // A dangling link has no canonical path and is left out.
    if (!target.isEmpty()) byIdLinks_->push_back({link.absoluteFilePath(), target});
  }
  return *byIdLinks_;
}

QString PortTable::DevicePath(int number) const {
  if (number < 1 || number > MaxPort) return QString();
  Build();
  return numbers_[number].path;
}

int PortTable::NumberOf(const QString& path) const {
  Entry asked{Normalized(path), QString(), false, false, QString(), QString()};
  Resolve(asked);
  Build();
  // Empty numbers have an empty key, so without the path test an empty path would match the first
  // of them.
  for (int n = 1; n <= MaxPort; ++n)
    if (!numbers_[n].path.isEmpty() && numbers_[n].key == asked.key) return n;
  return 0;
}

int PortTable::LowestFreeNumber() const {
  Build();
  // A pinned number is taken even when its device is absent. Under ComNames a number whose COMn is
  // not listed counts as free, although DevicePath gives a name for it.
  for (int n = 1; n <= MaxPort; ++n)
    if (!numbers_[n].pinned && !numbers_[n].present) return n;
  return 0;
}

QString PortTable::Description(int number) const {
  if (number < 1 || number > MaxPort) return QString();
  Build();
  const Entry& e = numbers_[number];
  if (e.path.isEmpty()) return QString();
  QStringList extra;
  if (!e.label.isEmpty()) extra << e.label;
  if (naming_ == Naming::Listed && !e.target.isEmpty()) {
    // A pin on a link shows the file behind it; the loop below then leaves out that same link, so
    // its path does not appear twice.
    if (e.target != e.path) extra << QString(QChar(0x2192)) + QLatin1Char(' ') + e.target;
    for (const Link& link : ByIdLinks())
      if (link.target == e.target && link.path != e.path) extra << link.path;
  }
  return extra.isEmpty() ? e.path : e.path + QStringLiteral(" (") + extra.join(QStringLiteral(", ")) + QLatin1Char(')');
}
