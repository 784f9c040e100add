// The window under a byte stream far faster than any serial line: a pty
// flooded for 12 s at whatever speed the kernel takes. The window's memory
// stays flat, and the first read after the flood shows its value without
// "关闭"/"打开". On a line that never falls silent, a click still has its
// verdict. Real time, about 17 s; the bounds are on memory and on the
// outcome, not on speed.

#include "tests/e2e/WindowRig.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_ASAN 1
#endif
#endif

#ifdef TAVRIN_ASAN
// Freed blocks wait in ASan's quarantine (256 MB by default) before reuse; a
// small one lets RSS tell what the window holds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

constexpr int kFloodPort = 2;
constexpr int kFloodMs = 12000;
constexpr double kRssLimitMb = 80.0;

double RssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() < 2 ? -1 : fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A pty whose far end first floods, then answers the CH1 read as a module
// at station 1 would (25 degrees).
class FloodingModule {
 public:
  FloodingModule() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
  }
  ~FloodingModule() {
    Stop();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const QString& Path() const { return path_; }
  void StartFlood() {
    flooding_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  void EndFlood() { flooding_ = false; }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint64_t Flooded() const { return flooded_; }
  int Answered() const { return answered_; }

 private:
  void Run() {
    const std::vector<char> noise(4096, char(0x55));
    const QByteArray request("\x01\x03\x00\x28\x00\x01\x04\x02", 8);
    const QByteArray reply("\x01\x03\x02\x00\xFA\x38\x07", 7);
    QByteArray heard;
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, short(POLLIN | (flooding_ ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (p.revents & POLLIN) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) heard.append(buf, qsizetype(n));
      }
      if (flooding_ && (p.revents & POLLOUT)) {
        const ssize_t n = ::write(master_, noise.data(), noise.size());
        if (n > 0) flooded_ += std::uint64_t(n);
      } else if (!flooding_ && heard.contains(request)) {
        heard.clear();
        if (::write(master_, reply.constData(), size_t(reply.size())) == reply.size()) ++answered_;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::thread thread_;
  std::atomic<bool> flooding_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> flooded_{0};
  std::atomic<int> answered_{0};
};

// A pty whose far end never falls silent: 4 bytes every 2 ms (2000 bytes/s),
// whatever is asked, for as long as it lives.
class BabblingLine {
 public:
  BabblingLine() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = QString::fromLocal8Bit(name);
    thread_ = std::thread([this] {
      char buf[256];
      while (!stop_) {
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        while (::read(master_, buf, sizeof buf) > 0) {
        }
        if (::write(master_, "\x55\xAA\x55\xAA", 4) == 4) sent_ += 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~BabblingLine() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  const QString& Path() const { return path_; }
  std::uint64_t Sent() const { return sent_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
};

}  // namespace

class TestFloodE2E : public QObject {
  Q_OBJECT
 private slots:
  void windowStaysFlatAndReadsAfterAFlood();
  void clickOnALineThatNeverFallsSilent();
};

void TestFloodE2E::windowStaysFlatAndReadsAfterAFlood() {
  FloodingModule flood;
  QVERIFY(!flood.Path().isEmpty());
  e2e::WindowRig rig;
  rig.PinBeforeStart(kFloodPort, flood.Path());
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  w.ComboPort()->setCurrentIndex(w.ComboPort()->findText(QStringLiteral("COM%1").arg(kFloodPort)));
  w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("9600")));
  w.cmdOpenPort()->click();
  QVERIFY(w.oComm()->PortOpen());
  QTest::qWait(200);
  const double before = RssMb();

  flood.StartFlood();
  double peak = before;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kFloodMs) {
    QTest::qWait(100);
    peak = std::max(peak, RssMb());
  }
  flood.EndFlood();
  // A person reads a second after the stream has stopped.
  QTest::qWait(1000);
  peak = std::max(peak, RssMb());
  qInfo("flooded %.1f MB in %d ms; RSS %.1f MB before, %.1f MB at most", double(flood.Flooded()) / 1e6, kFloodMs,
        before, peak);
  rig.SetText(QStringLiteral("CH1"), QString());
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTRY_COMPARE_WITH_TIMEOUT(rig.Text(QStringLiteral("CH1")), QStringLiteral("25"), 5000);
  QVERIFY(w.oComm()->PortOpen());
  flood.Stop();

  // The stream really was far beyond any serial line (115200 bit/s: 138 KB in 12 s),
  // also on a loaded machine.
  QVERIFY(flood.Flooded() > 1'000'000);
#ifdef TAVRIN_ASAN
  // ASan's shadow memory alone takes about 50 MB: there, what the flood added.
  QVERIFY2(peak - before < kRssLimitMb / 2, qPrintable(QString::number(peak - before)));
#else
  QVERIFY2(peak < kRssLimitMb, qPrintable(QString::number(peak)));
#endif
  QCOMPARE(flood.Answered(), 1);
}

// The click's verdict comes at its time-out (1000 ms and the reply's line
// time), though no end of reception ever does.
void TestFloodE2E::clickOnALineThatNeverFallsSilent() {
  BabblingLine line;
  QVERIFY(!line.Path().isEmpty());
  e2e::WindowRig rig;
  rig.PinBeforeStart(kFloodPort, line.Path());
  QVERIFY2(rig.Start(), qPrintable(rig.Error()));
  frmMain& w = rig.Window();
  w.ComboPort()->setCurrentIndex(w.ComboPort()->findText(QStringLiteral("COM%1").arg(kFloodPort)));
  w.Combt()->setCurrentIndex(w.Combt()->findText(QStringLiteral("9600")));
  w.cmdOpenPort()->click();
  QVERIFY(w.oComm()->PortOpen());
  rig.SetText(QStringLiteral("Slaveaddr"), QStringLiteral("1"));
  QTest::qWait(300);
  const std::uint64_t before = line.Sent();
  QElapsedTimer t;
  t.start();
  QVERIFY(rig.Click(QStringLiteral("Command8")));
  QTRY_VERIFY_WITH_TIMEOUT(rig.Count(QStringLiteral("无应答")) == 1, 2500);
  qInfo("verdict after %lld ms", static_cast<long long>(t.elapsed()));
  QVERIFY(t.elapsed() >= 1000);
  QVERIFY(line.Sent() - before > 1000);  // the line really never paused
}

QTEST_MAIN(TestFloodE2E)
#include "test_flood_e2e.moc"
