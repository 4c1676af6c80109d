// What the window benchmarks share: the start-up of the program and a window,
// shown and ready, whose index fields hold the range to run.
#pragma once

#include <QApplication>
#include <QTest>

#include "main_window.h"
#include "startup.h"

namespace bench_gui {

// Before the QApplication: Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise, the units' start-up, as the program runs it, and the
// program's name (Qt keeps it for the application made next).
inline void start_program() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bz::start_units();
  QApplication::setApplicationName(QStringLiteral("Bernoulli-Zahlen"));
}

// After the QApplication: shows the window and types LOWER into "Index von"
// and UPPER into "bis". False when the window never became exposed.
inline bool show_with_range(TForm1& form, const char* lower, const char* upper) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  form.Edit2->setText(QString::fromLocal8Bit(lower));
  form.Edit1->setText(QString::fromLocal8Bit(upper));
  return true;
}

}  // namespace bench_gui
