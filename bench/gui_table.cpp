// Times one run of the window, as a click on its button, for the range given:
//   gui_table LOWER UPPER      prints the wall-clock seconds of the click
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "main_window.h"
#include "startup.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_table LOWER UPPER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bz::start_units();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Bernoulli-Zahlen"));
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Edit2->setText(QString::fromLocal8Bit(argv[1]));
  form.Edit1->setText(QString::fromLocal8Bit(argv[2]));
  bool failed = false;
  form.showError = [&failed](const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    failed = true;
  };
  const auto t0 = std::chrono::steady_clock::now();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QApplication::processEvents();  // let the report area lay out what it got
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.6f\n", s);
  return failed ? 1 : 0;
}
