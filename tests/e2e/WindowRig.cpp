/*
 * Runs the main window end to end against a simulated module. Start() launches the module, pins
 * its device path to a COM number, then builds the serial library and the window on top; it must
 * run before any call that uses the window. Tests then open the port and press buttons by name,
 * and judge the outcome from the monitor text, the text boxes and the module's counters.
 */
#include "tests/e2e/WindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif

namespace e2e {

namespace {
const QString kReceived = QStringLiteral("接收: ");
}  // namespace

// Keeps both ends of a pseudo-terminal open, so the device at path_ exists while nothing here
// answers on it. If openpty fails, path_ is left unset.
SilentPty::SilentPty() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = QString::fromLocal8Bit(name);
}

SilentPty::~SilentPty() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

WindowRig::WindowRig(sim::SimOptions options, sim::Clock clock) : module_(std::move(options), std::move(clock)) {}

// Teardown runs against the order of construction: the window holds a reference to the serial
// library, so it goes first, and the module stops last.
WindowRig::~WindowRig() {
  window_.reset();
  serial_.reset();
  module_.Stop();
}

void WindowRig::PinBeforeStart(int number, const QString& path) { ports_.Pin(number, path); }

bool WindowRig::Start() {
  const std::string slave = module_.Start();
  if (slave.empty()) {
    error_ = QStringLiteral("the simulated module did not start: ") + QString::fromStdString(module_.Error());
    return false;
  }
  // Pinned before the window loads, because the check below expects the number in its port list.
  ports_.Pin(kModulePort, QString::fromStdString(slave), QStringLiteral("simulated module"));
  serial_ = std::make_unique<QtSerialLibrary>(ports_);
  window_ = std::make_unique<frmMain>(Platform{timers_, ticks_, messages_, settings_, shell_, pump_}, *serial_);
  window_->Load();
  window_->show();
  if (window_->ComboPort()->findText(QStringLiteral("COM%1").arg(kModulePort)) < 0) {
    error_ = QStringLiteral("COM%1 (%2) is not in the port list").arg(kModulePort).arg(QString::fromStdString(slave));
    return false;
  }
  return true;
}

// Pins the number again since a restarted module may get another device path; the window and
// serial library stay as they are.
bool WindowRig::ReplugModule() {
  const std::string slave = module_.Start();
  if (slave.empty()) return false;
  ports_.Pin(kModulePort, QString::fromStdString(slave), QStringLiteral("simulated module"));
  return true;
}

bool WindowRig::Open(const QString& rate) {
  QComboBox* port = window_->ComboPort();
  port->setCurrentIndex(port->findText(QStringLiteral("COM%1").arg(kModulePort)));
  window_->Combt()->setCurrentIndex(window_->Combt()->findText(rate));
  window_->StopBit()->setCurrentIndex(0);
  window_->Parity()->setCurrentIndex(0);
  window_->cmdOpenPort()->click();
  return window_->oComm() && window_->oComm()->PortOpen();
}

void WindowRig::Close() { window_->cmdClosePort()->click(); }

bool WindowRig::Click(const QString& button) {
  QPushButton* b = window_->Button(button);
  if (!b) return false;
  b->click();
  return true;
}

// The count is taken before the click, so a reply logged while the click is still being handled
// also counts as new.
bool WindowRig::Request(const QString& button, int timeoutMs) {
  const int before = Count(kReceived);
  if (!Click(button)) return false;
  return QTest::qWaitFor([&] { return Count(kReceived) > before; }, timeoutMs);
}

// True only if the request reached the module, the window then reported no answer, and neither
// side counted a reply. A request that never arrives gives false.
bool WindowRig::Unanswered(const QString& button) {
  const sim::ServerStats was = module_.Stats();
  const int before = Count(kReceived);
  const QString notice = QStringLiteral("无应答");
  const int notices = Count(notice);
  if (!Click(button)) return false;
  if (!QTest::qWaitFor([&] { return module_.Stats().frames > was.frames; }, kAnswerWithinMs)) return false;
  // The module has had the request; the window's verdict on it is final: a
  // reply accepted before it would have been logged, and none is after it.
  if (!QTest::qWaitFor([&] { return Count(notice) > notices; }, kAnswerWithinMs)) return false;
  return module_.Stats().replies == was.replies && Count(kReceived) == before;
}

QString WindowRig::Monitor() const { return window_->txtMonitor()->toPlainText(); }

int WindowRig::Count(const QString& text) const { return static_cast<int>(Monitor().count(text)); }

// Searches from the end, so the latest occurrence wins. It starts at the second-last line because
// a heading on the last line has nothing after it. Runs of line breaks count as one, so empty
// lines are skipped.
QString WindowRig::LineAfter(const QString& heading) const {
  const QStringList lines = Monitor().split(QRegularExpression(QStringLiteral("[\r\n\u2029]+")));
  for (qsizetype i = lines.size() - 2; i >= 0; --i)
    if (lines[i].trimmed() == heading.trimmed()) return lines[i + 1].trimmed();
  return QString();
}

// An unknown name returns a marker text, so a failed comparison shows which box was missing.
QString WindowRig::Text(const QString& textBox) const {
  const QLineEdit* e = window_->TextBox(textBox);
  return e ? e->text() : QStringLiteral("<no text box %1>").arg(textBox);
}

void WindowRig::SetText(const QString& textBox, const QString& text) {
  if (QLineEdit* e = window_->TextBox(textBox)) e->setText(text);
}

void WindowRig::Tick(const QString& checkBox, bool on) {
  if (QCheckBox* c = window_->CheckBox(checkBox)) c->setChecked(on);
}

void WindowRig::Choose(const QString& list, int index) {
  if (QComboBox* c = window_->List(list)) c->setCurrentIndex(index);
}

QStringList WindowRig::Shown() const {
  QStringList out;
  for (const FakeMessageBox::Shown& s : messages_.shown) out << s.text;
  return out;
}

}  // namespace e2e
