#include "app/Main.h"
#include "app/Artwork.h"
#include "app/Fonts.h"
#include "app/frmMain.h"
#include "platform/QtPlatform.h"
#include "serial/SerialLibrary.h"

#include <QApplication>

namespace {

// Until the Qt SerialPort layer is wired in here, the tool sees no ports.
class NoSerialPorts final : public SerialLibrary {
 public:
  int sio_open(int) override { return sio::NoSuchPort; }
  int sio_close(int) override { return sio::NotOpen; }
  int sio_ioctl(int, int, int) override { return sio::NotOpen; }
  int sio_flowctrl(int, int) override { return sio::NotOpen; }
  int sio_DTR(int, int) override { return sio::NotOpen; }
  int sio_RTS(int, int) override { return sio::NotOpen; }
  int sio_getbaud(int) override { return sio::NotOpen; }
  int sio_read(int, char*, int) override { return sio::NotOpen; }
  int sio_write(int, const char*, int) override { return sio::NotOpen; }
  int sio_GetWriteTimeouts(int, std::int32_t*) override { return sio::NotOpen; }
  int sio_SetWriteTimeouts(int, std::int32_t) override { return sio::NotOpen; }
  QString PortDescription(int) const override { return QString(); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  app.setWindowIcon(WindowIcon());
  // Main tells when the last of its windows has closed; message boxes and
  // tooltips do not count.
  app.setQuitOnLastWindowClosed(false);

  QtPlatform platform;
  NoSerialPorts serial;
  Main start(platform.Services(), [&] { return std::make_unique<frmMain>(platform.Services(), serial); });
  QObject::connect(&start, &Main::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  start.Run();
  return app.exec();
}
