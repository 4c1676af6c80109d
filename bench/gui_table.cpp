// Times one run of the window, as a click on its button, for the range given:
//   gui_table LOWER UPPER      prints the wall-clock seconds of the click
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "gui_bench.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_table LOWER UPPER\n");
    return 2;
  }
  bench_gui::start_program();
  QApplication app(argc, argv);
  TForm1 form;
  if (!bench_gui::show_with_range(form, argv[1], argv[2])) return 1;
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
