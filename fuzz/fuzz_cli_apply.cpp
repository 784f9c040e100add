// `apply FILE` on any file content. The port is a pseudo-terminal that never
// answers, so the module's values are never read and a file whose values
// all pass ends at its first request with no answer; what is fuzzed is
// everything before the first write.

#include "cli/Commands.h"
#include "fuzz/FuzzCheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int master = -1;
QString slavePath;
std::string filePath;

std::vector<std::uint8_t> Drain() {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[512];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) return out;
    out.insert(out.end(), buf, buf + n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  int slave = -1;
  char name[128] = {};
  // The slave side stays open here too, so that the link's close does not hang the pty up.
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  slavePath = QString::fromLocal8Bit(name);
  char tmpl[] = "/tmp/fuzz_cli_apply.XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) std::abort();
  ::close(fd);
  filePath = tmpl;
  std::atexit([] { std::remove(filePath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool withComm = (data[0] & 1) != 0;
  FILE* f = std::fopen(filePath.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(data + 1, 1, size - 1, f) == size - 1);
  std::fclose(f);

  QStringList args{"--port", slavePath, "--baud", "115200", "--timeout", "1"};
  if (withComm) args << "--with-comm";
  args << "apply" << QString::fromStdString(filePath);
  QStringList err;
  CliIo io;
  io.out = [](const QString&) {};
  io.err = [&err](const QString& line) { err << line; };
  const int rc = RunCli(args, io);
  const std::vector<std::uint8_t> sent = Drain();

  FUZZ_CHECK(rc == kExitOk || rc == kExitUsage || rc == kExitNoAnswer);
  // Every value is checked before the first write: a refused file may have
  // asked the module (reads of 8 bytes each), never written to it.
  if (rc == kExitUsage) {
    FUZZ_CHECK(!err.isEmpty());
    FUZZ_CHECK(sent.size() % 8 == 0);
    for (std::size_t at = 0; at < sent.size(); at += 8) FUZZ_CHECK(sent[at + 1] == 0x03);
  }
  if (rc == kExitNoAnswer) FUZZ_CHECK(sent.size() >= 8);
  if (rc == kExitOk) FUZZ_CHECK(sent.empty());
  return 0;
}
