#pragma once

// What the commissioning run needs of the line: read and write a station's
// registers at given line settings, each ending in one outcome. The command
// line implements it over its RTU master, the window over its exchange, the
// tests with a fake module on the virtual clock.

#include "modbus/Outcome.h"
#include "serial/Line.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace config {

struct LineParams {
  std::int32_t baud = 9600;
  line::Parity parity = line::Parity::None;
  line::StopBits stopBits = line::StopBits::One;
  bool operator==(const LineParams&) const = default;
};

// "19200 8E1".
QString LineText(const LineParams& p);

// Answered: a valid reply (a write's echo matched); Exception: a Modbus
// exception reply; anything else (silence, a gateway's word for it, a reply
// that does not fit the request, a closed line) is no answer.
using modbus::Outcome;

struct AccessReply {
  Outcome outcome = Outcome::Silent;
  int exceptionCode = 0;             // Exception, Gateway
  int station = -1;                  // the replying station (Answered, Exception)
  std::vector<std::uint16_t> words;  // a read's registers (Answered)
  // NoAnswer: a whole reply to the request came, but from this other station
  // (a module set to another address, or one that answers as someone else).
  int otherStation = -1;
};

class ModuleAccess {
 public:
  using Done = std::function<void(const AccessReply&)>;
  virtual ~ModuleAccess() = default;

  // Function 03: `count` registers from `reg` of `station` (0: whichever
  // module is on the line answers, with its own station) at `line`. `done`
  // runs exactly once, at once or later; never after Abandon().
  virtual void Read(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, Done done) = 0;
  // A read that waits only `waitMs` for its reply to begin (a look for a
  // module that may not be there yet, or not yet again), so that looking
  // often costs little line time. An access that cannot shorten its wait
  // reads as Read does.
  virtual void Look(int station, const LineParams& line, std::uint16_t reg, std::uint16_t count, int waitMs,
                    Done done) {
    (void)waitMs;
    Read(station, line, reg, count, std::move(done));
  }
  // Function 06 for one word, 0x10 for more.
  virtual void Write(int station, const LineParams& line, std::uint16_t reg, std::vector<std::uint16_t> words,
                     Done done) = 0;
  // The request in progress, if any, is of no more interest.
  virtual void Abandon() {}
};

}  // namespace config
