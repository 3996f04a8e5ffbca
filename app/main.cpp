// Program entry: the application object, the main window, the message loop.
#include <QApplication>

#include "VelomiralUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velomira"));
  QApplication::setOrganizationName(QStringLiteral("Tesselby"));
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  TForm1 form(arguments);
  form.show();
  return QApplication::exec();
}
