/*
 * Reads and sets a terminal's rate, parity and stop bits through its file descriptor, and compares
 * them with a module's settings. Get, Set, SpeedOf and SetSpeed exist twice, on Linux's termios2
 * ioctls and on POSIX termios, so that ReadLine and ConfigureLine are written once. LineMatches
 * works on a LineView such as ReadLine fills and needs no descriptor.
 */
#include "sim/LineTermios.h"

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

namespace sim {

namespace {

#ifdef __linux__
using Termios = struct termios2;

bool Get(int fd, Termios& t) { return ::ioctl(fd, TCGETS2, &t) == 0; }
bool Set(int fd, const Termios& t) { return ::ioctl(fd, TCSETS2, &t) == 0; }
unsigned SpeedOf(const Termios& t) { return t.c_ospeed; }

void SetSpeed(Termios& t, unsigned baud) {
  struct Standard {
    unsigned baud;
    tcflag_t code;
  };
  // Standard rates keep their classic codes, so that any reader of the line understands them.
  static constexpr Standard kStandard[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                           {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  // Both rate fields are cleared because the new code is ORed in; an input field of zero makes
  // input run at the output rate.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  // 9600 finds B9600 in the table; 14400 is not there and stays BOTHER, which makes the kernel
  // take the number in c_ospeed.
  tcflag_t code = BOTHER;
  for (const auto& s : kStandard) {
    if (s.baud == baud) code = s.code;
  }
  t.c_cflag |= code;
  t.c_ispeed = t.c_ospeed = baud;
}
#else
using Termios = struct termios;

bool Get(int fd, Termios& t) { return ::tcgetattr(fd, &t) == 0; }
bool Set(int fd, const Termios& t) { return ::tcsetattr(fd, TCSANOW, &t) == 0; }
unsigned SpeedOf(const Termios& t) { return static_cast<unsigned>(::cfgetospeed(&t)); }
// BSD and macOS take the rate itself as the speed value.
void SetSpeed(Termios& t, unsigned baud) { ::cfsetspeed(&t, static_cast<speed_t>(baud)); }
#endif

#ifndef CMSPAR
// As zero it drops out of the flag masks, and ReadLine then leaves markOrSpace false.
constexpr tcflag_t CMSPAR = 0;
#endif

}  // namespace

std::string LineView::Text() const {
  const char parity = markOrSpace ? 'M' : parityOdd ? 'O' : parityEnabled ? 'E' : 'N';
  return std::to_string(baud) + " 8" + parity + (twoStopBits ? "2" : "1");
}

bool ReadLine(int fd, LineView& view) {
  Termios t{};
  if (!Get(fd, t)) return false;
  view.baud = SpeedOf(t);
  view.parityEnabled = (t.c_cflag & PARENB) != 0;
  view.parityOdd = (t.c_cflag & PARODD) != 0;
  view.markOrSpace = CMSPAR != 0 && (t.c_cflag & CMSPAR) != 0;
  view.twoStopBits = (t.c_cflag & CSTOPB) != 0;
  return true;
}

bool ConfigureLine(int fd, const CommSettings& settings) {
  Termios t{};
  if (!Get(fd, t)) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  if (settings.parityCode != kParityNone) t.c_cflag |= PARENB;
  if (settings.parityCode == kParityOdd) t.c_cflag |= PARODD;
  if (settings.stopCode == kStop2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  SetSpeed(t, settings.Baud());
  return Set(fd, t);
}

// A missing PARENB alone is no mismatch: with neither parity flag set the view's parity fits an
// even module, with only PARODD an odd one. PARENB set against a module without parity is refused.
// On a match why stays untouched.
bool LineMatches(const LineView& view, const CommSettings& module, std::string& why) {
  const bool odd = module.parityCode == kParityOdd;
  const bool none = module.parityCode == kParityNone;
  const bool match = view.baud == module.Baud() && !view.markOrSpace && view.parityOdd == odd &&
                     !(view.parityEnabled && none) && view.twoStopBits == (module.stopCode == kStop2);
  if (!match) why = "line at " + view.Text() + ", module at " + module.LineText();
  return match;
}

}  // namespace sim
