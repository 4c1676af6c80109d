// The desktop program: starts the library's units in order, then shows the
// main window and runs the event loop until it is closed. Qt's own texts
// (context menu, dialogs) are translated to match the window.
#include <QApplication>

#include "main_window.h"
#include "startup.h"

int main(int argc, char** argv) {
  bz::start_units();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Bernoulli-Zahlen"));
  install_qt_translations();
  TForm1 form;
  form.show();
  return QApplication::exec();
}
