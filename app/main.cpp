#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QStringLiteral("TAVRIN"));
  w.resize(675, 711);
  w.show();
  return app.exec();
}
