#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmorant"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Velmorant"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
