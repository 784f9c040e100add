/*
 * Turns the simulator's arguments into a SimCommandLine and builds the option sets for the demo.
 * ParseCommandLine works in two stages: a loop stores each value through a table of handlers, then
 * the rules that span several options are checked once everything has been read, so those options
 * may come in any order. The text helpers at the top accept a value only if the whole string is
 * valid. Both ParseCommandLine and DemoOptions finish the first module before PutOnBus uses it as
 * the pattern for the rest of the line.
 */
#include "sim/SimArgs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace sim {

namespace {

// The whole text must be one finite number: "12x" fails on the leftover x, and "inf" or "nan" on
// isfinite. On failure, value may already have been overwritten.
bool ToNumber(const std::string& text, double& value) {
  // Without this test an empty text would pass as 0, since strtod then stops at the terminating
  // zero at once.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Decimal only: "0x10" stops at the x and fails. Both bounds are inclusive, and as in ToNumber a
// failed call may still have changed value, which is why callers pass a local variable.
bool ToWhole(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= min && value <= max;
}

bool ToSensor(const std::string& text, SensorType& type) {
  if (text == "ntc")
    type = SensorType::Ntc;
  else if (text == "pt100")
    type = SensorType::Pt100;
  else if (text == "pt1000")
    type = SensorType::Pt1000;
  else
    return false;
  return true;
}

// "127.0.0.1:502", "[::1]:502", "localhost:0".
bool ToHostPort(const std::string& text, std::string& host, int& port) {
  // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:502"
  // splits into "[::1]" and "502".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  // The brackets only keep the address apart from the port; the host is stored without them, here
  // as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  long p = 0;
  // An empty port text is refused by ToWhole, while 0 is allowed. port changes only when
  // everything is valid.
  if (host.empty() || !ToWhole(text.substr(colon + 1), 0, 65535, p)) return false;
  port = static_cast<int>(p);
  return true;
}

// "5" or "5:0x4B1D" or "5:19229".
bool ToSlot(const std::string& text, BusSlot& slot) {
  const auto colon = text.find(':');
  long station = 0;
  // Without a colon, colon is npos and substr takes the whole text, so "5" and "5:19229" share
  // this line.
  if (!ToWhole(text.substr(0, colon), 1, 247, station)) return false;
  slot.station = static_cast<std::uint16_t>(station);
  slot.hardwareId.reset();
  if (colon == std::string::npos) return true;
  const std::string id = text.substr(colon + 1);
  // "5:" is refused: the ID may be left out only together with its colon.
  if (id.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix decide the notation, so 0x4B1D and 19229 give the same ID.
  const long value = std::strtol(id.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value < 0 || value > 0xFFFF) return false;
  slot.hardwareId = static_cast<std::uint16_t>(value);
  return true;
}

// The line's modules from o.module as their pattern, one a slot: the first
// stays o.module, the others go to o.more.
void PutOnBus(SimOptions& o, const std::vector<BusSlot>& slots) {
  // The full list is built before o.module is overwritten, since that is the pattern. slots must
  // not be empty, because front() needs an element; both callers make sure of it.
  const std::vector<ModuleOptions> all = BusOf(o.module, slots);
  o.module = all.front();
  o.more.assign(all.begin() + 1, all.end());
}

}  // namespace

// Replaces both channels whole, so a caller that wants to keep earlier channel settings has to
// save them first, as ParseCommandLine does. Settings outside the channels, such as the line's,
// stay as they are.
void MakeLive(ModuleOptions& module) {
  module.channels[0] = ChannelOptions{25.0, SensorType::Pt100, true, 0, 0.08, 240.0};
  module.channels[1] = ChannelOptions{21.5, SensorType::Ntc, true, 0, 0.3, 150.0};
}

void MakeBenchLive(ModuleOptions& module) {
  module.channels[0] = ChannelOptions{25.0, SensorType::Pt100, true, 0, 0.03, 200.0};
  module.channels[1] = ChannelOptions{25.0, SensorType::Ntc, true, 0, 0.04, 170.0};
}

// A bench takes precedence: with bench above 0, modules is ignored. With bench 0 and modules at 1
// or less, the default single module remains.
SimOptions DemoOptions(int modules, int bench, bool live) {
  SimOptions o;
  // Must come before PutOnBus, which spreads o.module's readings over the other stations.
  if (live) (bench > 0 ? MakeBenchLive : MakeLive)(o.module);
  if (bench > 0) {
    o.bench.count = bench;
  } else if (modules > 1) {
    PutOnBus(o, Stations(1, modules));
  }
  return o;
}

// This text is written by hand, apart from the option table in ParseCommandLine. A changed range,
// default or option name has to be changed in both places.
std::string Usage() {
  return "Usage: tavrin-sim [options]\n"
         "Simulates a TAVRIN two-channel temperature module (Modbus RTU slave).\n"
         "\n"
         "Line:\n"
         "  --link PATH          create a pseudo-terminal and a symbolic link PATH to the\n"
         "                       side the tool opens (default: print that side's path)\n"
         "  --port PATH          serve a real serial device instead\n"
         "  --tcp HOST:PORT      serve TCP instead, up to 8 clients at once: RTU frames as they\n"
         "                       are (the tool opens tcp://HOST:PORT); port 0 takes a free one\n"
         "  --modbus-tcp         with --tcp: Modbus TCP (MBAP header, no CRC; the tool\n"
         "                       opens modbus-tcp://HOST:PORT)\n"
         "  --baud N             1200 2400 4800 9600 19200 38400 43000 56000 57600 115200\n"
         "                       (default 9600)\n"
         "  --parity P           none, odd or even (default none)\n"
         "  --stop N             1 or 2 (default 1)\n"
         "  --address N          station address 1..247 (default 1)\n"
         "\n"
         "Several modules on the line (each its own station, ID and readings):\n"
         "  --modules N          N modules at stations ADDRESS .. ADDRESS+N-1\n"
         "  --module S[:ID]      a module at station S (hardware ID ID, decimal or 0x hex;\n"
         "                       default: one made from its place); repeatable. The line\n"
         "                       then holds these and those of --modules, no other.\n"
         "                       Station 0 is answered by the lowest station only.\n"
         "  --bench N            a production bench: N factory-fresh modules in turn at\n"
         "                       station 1, 9600 8N1, each its own ID; one restarted at new\n"
         "                       settings leaves the line, the next comes a second later\n"
         "  --bench-leave S      seconds from that restart to leaving (default 3)\n"
         "\n"
         "Channels (1 and 2):\n"
         "  --temp1 C, --temp2 C           temperature at the sensor (default 25)\n"
         "  --sensor1 S, --sensor2 S       ntc, pt100 or pt1000 (default pt100, ntc)\n"
         "  --line1 OHMS, --line2 OHMS     lead resistance in series (default 0)\n"
         "  --drift C                      slow swing of both temperatures (default 0)\n"
         "  --live                         the demo's readings: CH1 PT100 25.00 +- 0.08,\n"
         "                                 CH2 NTC 21.5 +- 0.3, slowly wandering\n"
         "\n"
         "Behaviour:\n"
         "  --delay MS           reply delay (default 0)\n"
         "  --no-line-time       do not hold replies back by their transmission time\n"
         "  --echo               hand every byte received straight back, as a two-wire\n"
         "                       adapter without direction control does (serial lines)\n"
         "  --delivery D         end: each reply whole once its last byte would have passed,\n"
         "                       as through a USB adapter's latency timer (default); paced:\n"
         "                       byte by byte at the line's pace (pty and RTU over TCP)\n"
         "  --restart-ms MS      after a restart a module answers nothing this long (default 0)\n"
         "  --noise P            probability 0..1 of a reply with a wrong CRC\n"
         "  --noise-every N      every Nth reply with a wrong CRC\n"
         "  --seed N             seed of the noise (default 1)\n"
         "  --id N               hardware random ID 0..65535\n"
         "  --help               this text\n"
         "\n"
         "Every request and reply is logged in hexadecimal; Ctrl-C ends.\n";
}

// Values are written into out as they are read, so after a false return it holds a partly filled
// set that should not be used. A repeated option overwrites its earlier value, except --module,
// which adds a slot each time.
bool ParseCommandLine(const std::vector<std::string>& args, SimCommandLine& out, std::string& error) {
  SimOptions& o = out.options;
  // An alias, not a copy: handlers, MakeLive and PutOnBus all work on the same first module.
  ModuleOptions& m = o.module;
  using Handler = std::function<bool(const std::string&)>;
  // The explicit reference return type matters: without it the lambda would return a copy and the
  // handlers' settings would be lost. Channel 0 is CH1.
  auto channel = [&m](int ch) -> ChannelOptions& { return m.channels[ch]; };
  auto temperature = [&](int ch) {
    // ch is captured by value because it is a parameter of the outer lambda and is gone by the
    // time the handler runs. channel lives as long as the parse, so a reference will do.
    return [&, ch](const std::string& v) { return ToNumber(v, channel(ch).temperature); };
  };
  auto sensor = [&](int ch) { return [&, ch](const std::string& v) { return ToSensor(v, channel(ch).sensor); }; };
  auto lead = [&](int ch) {
    return [&, ch](const std::string& v) {
      double ohms = 0;
      if (!ToNumber(v, ohms) || ohms < 0.0 || ohms > 300.0) return false;
      // Rounded rather than cut off: 0.29 * 100.0 comes out just below 29 in binary and a plain
      // cast would store 28.
      channel(ch).lineCentiohms = static_cast<int>(std::lround(ohms * 100.0));
      return true;
    };
  };
  // expected completes both "needs ..." and "expected ..." in the error messages, so it has to
  // read as a noun phrase.
  struct Option {
    const char* expected;
    Handler handle;
  };
  // These three are only noted during the loop and acted on after it, because they depend on
  // --address and the channel options, which may come later.
  int modules = 0;
  std::vector<BusSlot> slots;
  bool live = false;
  // Holds only the options that take a value; the plain switches are handled in the loop. Nearly
  // every handler captures locals by reference, so the table must not outlive this call.
  const std::map<std::string, Option> options = {
      {"--modules",
       {"a number of modules 1..247",
        [&](const std::string& v) {
          long n = 0;
          if (!ToWhole(v, 1, 247, n)) return false;
          modules = static_cast<int>(n);
          return true;
        }}},
      {"--module",
       {"STATION[:ID], a station 1..247 and a hardware ID 0..65535",
        [&](const std::string& v) {
          BusSlot slot;
          if (!ToSlot(v, slot)) return false;
          slots.push_back(slot);
          return true;
        }}},
      {"--bench",
       {"a number of modules 1..1000",
        [&](const std::string& v) {
          long n = 0;
          if (!ToWhole(v, 1, 1000, n)) return false;
          // A count above 0 is also what marks bench mode in the checks after the loop.
          o.bench.count = static_cast<int>(n);
          return true;
        }}},
      {"--bench-leave",
       {"seconds 0..600",
        [&](const std::string& v) {
          double seconds = 0;
          if (!ToNumber(v, seconds) || seconds < 0 || seconds > 600) return false;
          o.bench.leaveMs = static_cast<int>(std::lround(seconds * 1000.0));
          return true;
        }}},
      {"--port", {"a device path", [&](const std::string& v) { return !(out.port = v).empty(); }}},
      {"--link", {"a path", [&](const std::string& v) { return !(out.link = v).empty(); }}},
      {"--tcp",
       {"HOST:PORT, such as 127.0.0.1:5020",
        [&](const std::string& v) { return ToHostPort(v, out.tcpHost, out.tcpPort); }}},
      {"--baud",
       {"one of 1200 2400 4800 9600 19200 38400 43000 56000 57600 115200",
        [&](const std::string& v) {
          long baud = 0;
          // ToWhole's lower bound of 1 keeps a negative number from reaching the cast to unsigned.
          // A malformed number and a rate without a code both end as a negative code and are
          // refused alike.
          const int code = ToWhole(v, 1, 1000000, baud) ? CodeOfBaud(static_cast<unsigned>(baud)) : -1;
          if (code < 0) return false;
          m.comm.baudCode = static_cast<std::uint16_t>(code);
          return true;
        }}},
      {"--parity",
       {"none, odd or even",
        [&](const std::string& v) {
          if (v == "none")
            m.comm.parityCode = kParityNone;
          else if (v == "odd")
            m.comm.parityCode = kParityOdd;
          else if (v == "even")
            m.comm.parityCode = kParityEven;
          else
            return false;
          return true;
        }}},
      {"--stop",
       {"1 or 2",
        [&](const std::string& v) {
          if (v != "1" && v != "2") return false;
          m.comm.stopCode = v == "1" ? kStop1 : kStop2;
          return true;
        }}},
      {"--address",
       {"a station address 1..247",
        [&](const std::string& v) {
          long a = 0;
          if (!ToWhole(v, 1, 247, a)) return false;
          m.comm.address = static_cast<std::uint16_t>(a);
          return true;
        }}},
      {"--temp1", {"a temperature in degrees", temperature(0)}},
      {"--temp2", {"a temperature in degrees", temperature(1)}},
      {"--sensor1", {"ntc, pt100 or pt1000", sensor(0)}},
      {"--sensor2", {"ntc, pt100 or pt1000", sensor(1)}},
      {"--line1", {"a resistance 0..300 ohms", lead(0)}},
      {"--line2", {"a resistance 0..300 ohms", lead(1)}},
      {"--drift",
       {"a temperature swing 0..50 degrees",
        [&](const std::string& v) {
          // The value goes straight into the field and is range-checked there. An out-of-range
          // value stays behind, but the whole parse fails with it.
          return ToNumber(v, m.driftAmplitude) && m.driftAmplitude >= 0 && m.driftAmplitude <= 50;
        }}},
      {"--delay",
       {"milliseconds 0..10000",
        [&](const std::string& v) {
          long ms = 0;
          if (!ToWhole(v, 0, 10000, ms)) return false;
          o.replyDelayMs = static_cast<int>(ms);
          return true;
        }}},
      {"--delivery",
       {"end or paced",
        [&](const std::string& v) {
          if (v != "end" && v != "paced") return false;
          o.delivery = v == "end" ? SimOptions::Delivery::AtEnd : SimOptions::Delivery::Paced;
          return true;
        }}},
      {"--restart-ms",
       {"milliseconds 0..10000",
        [&](const std::string& v) {
          long ms = 0;
          if (!ToWhole(v, 0, 10000, ms)) return false;
          o.restartMs = static_cast<int>(ms);
          return true;
        }}},
      {"--noise",
       {"a probability 0..1",
        [&](const std::string& v) {
          return ToNumber(v, o.noiseProbability) && o.noiseProbability >= 0.0 && o.noiseProbability <= 1.0;
        }}},
      {"--noise-every",
       {"a whole number 1..1000000",
        [&](const std::string& v) {
          long n = 0;
          if (!ToWhole(v, 1, 1000000, n)) return false;
          o.noiseEveryNth = static_cast<unsigned>(n);
          return true;
        }}},
      {"--seed",
       {"a whole number 0..4294967295",
        [&](const std::string& v) {
          double n = 0;
          // Read as a double because long has only 32 bits on some platforms and could not hold
          // 4294967295; a double holds every whole number up to it exactly. The floor comparison
          // turns away fractions such as 1.5.
          if (!ToNumber(v, n) || n < 0 || n > 4294967295.0 || n != std::floor(n)) return false;
          o.noiseSeed = static_cast<std::uint32_t>(n);
          return true;
        }}},
      {"--id",
       {"a whole number 0..65535",
        [&](const std::string& v) {
          long id = 0;
          if (!ToWhole(v, 0, 65535, id)) return false;
          m.hardwareId = static_cast<std::uint16_t>(id);
          return true;
        }}},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    // Accepts --name=value as well as two separate arguments. The split is at the first '=', so
    // --link=a=b gives the value "a=b". An argument without leading dashes is not split.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    // Does not end the parse: later arguments are still checked, and a bad one makes the call
    // return false with help already set.
    if (name == "--help" || name == "-h") {
      out.help = true;
      continue;
    }
    // A switch given a value, such as --echo=1, skips its branch here and below, is not in the
    // table either, and so is reported as unknown.
    if (name == "--no-line-time" && !inlineValue) {
      o.emulateLineTime = false;
      continue;
    }
    if (name == "--echo" && !inlineValue) {
      o.echo = true;
      continue;
    }
    if (name == "--live" && !inlineValue) {
      live = true;
      continue;
    }
    if (name == "--modbus-tcp" && !inlineValue) {
      out.modbusTcp = true;
      continue;
    }
    const auto found = options.find(name);
    if (found == options.end()) {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs " + found->second.expected;
        return false;
      }
      // The next argument is taken whatever it looks like, so "--temp1 -5" works without an equals
      // sign. Advancing i keeps the loop from reading it again as an option.
      value = args[++i];
    }
    if (!found->second.handle(value)) {
      error = name + " '" + value + "': expected " + found->second.expected;
      return false;
    }
  }
  // Each comparison adds 0 or 1. The port is tested with >= 0 because 0 is a valid request for any
  // free port. No line at all is accepted here.
  const int lines = !out.port.empty() + !out.link.empty() + (out.tcpPort >= 0);
  if (lines > 1) {
    error = "--port, --link and --tcp exclude each other";
    return false;
  }
  if (out.modbusTcp && out.tcpPort < 0) {
    error = "--modbus-tcp needs --tcp HOST:PORT";
    return false;
  }
  if (live) {
    // Temperatures and sensors given win over the live ones.
    const ModuleOptions given = m;
    // A default module to compare with, as nothing records which options were used: a setting
    // counts as given when it differs from its default. With --live --temp2 30, CH2 differs from
    // 25 and ends at 30 instead of 21.5.
    const ModuleOptions plain;
    MakeLive(m);
    for (int ch = 0; ch < kChannels; ++ch) {
      if (given.channels[ch].temperature != plain.channels[ch].temperature)
        m.channels[ch].temperature = given.channels[ch].temperature;
      if (given.channels[ch].sensor != plain.channels[ch].sensor) m.channels[ch].sensor = given.channels[ch].sensor;
      // MakeLive replaced the whole channel, so the lead resistance is put back without a
      // comparison.
      m.channels[ch].lineCentiohms = given.channels[ch].lineCentiohms;
    }
  }
  if (o.bench.count > 0 && (modules > 0 || !slots.empty())) {
    error = "--bench excludes --modules and --module";
    return false;
  }
  // Compares the resulting settings, not the options used, so an explicit --baud 9600 passes.
  if (o.bench.count > 0 && !(m.comm == kFactoryComm)) {
    error = "--bench presents factory-fresh modules (station 1, 9600 8N1): no --address, --baud, --parity, --stop";
    return false;
  }
  if (modules > 0 || !slots.empty()) {
    std::vector<BusSlot> bus = Stations(m.comm.address, modules);
    // Stations count upwards, so checking the last is enough: --address 245 --modules 4 would
    // reach 248 and is refused. back() needs the test for an empty list.
    if (!bus.empty() && bus.back().station > 247) {
      error = "--modules " + std::to_string(modules) + " from station " + std::to_string(m.comm.address) +
              " goes past station 247";
      return false;
    }
    // Slots from --module follow those from --modules, so with both given it is the module at
    // --address that stays in o.module.
    bus.insert(bus.end(), slots.begin(), slots.end());
    // Compares each pair once, across both sources: --modules 3 --module 2 fails because station 2
    // is already among 1, 2 and 3.
    for (std::size_t i = 0; i < bus.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (bus[i].station == bus[j].station) {
          error = "station " + std::to_string(bus[i].station) + " twice on the line";
          return false;
        }
    // Comes last because the first module serves as the pattern and must already carry its line
    // settings, channels and live readings.
    PutOnBus(o, bus);
  }
  return true;
}

}  // namespace sim
