// Writes the window icon into an icon theme folder, for the desktop entry:
//   tavrin-icons DIR SIZE...   makes DIR/<SIZE>x<SIZE>/apps/tavrin-tool.png
// Painted without a window system, so it runs in any build.

#include "app/look/Artwork.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tavrin-icons DIR SIZE...\n", stderr);
    return 1;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
    if (!ok || size < 1 || size > 1024) {
      std::fprintf(stderr, "tavrin-icons: not a size: %s\n", argv[i]);
      return 1;
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    const QString file = dir + QStringLiteral("/tavrin-tool.png");
    if (!QDir().mkpath(dir) || !IconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "tavrin-icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
