// How long a stop takes near the top of the range, in the window:
//   gui_stop LOWER UPPER AT [WAIT_MS]
// runs LOWER..UPPER; once the index caption reaches AT, a second thread waits
// WAIT_MS (default 250) and then puts a click on "Abbrechen" into the event
// queue, as the window system does with a real click. Prints the time from
// that click to the stopped run, and the gaps between the window's event
// processing passes from AT on (the longest gap bounds the delay of a click
// arriving at any moment). Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "gui_bench.h"

namespace {

using steady = std::chrono::steady_clock;

double ms_between(steady::time_point a, steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: gui_stop LOWER UPPER AT [WAIT_MS]\n");
    return 2;
  }
  const int at = std::atoi(argv[3]);
  const int wait_ms = argc == 5 ? std::atoi(argv[4]) : 250;
  bench_gui::start_program();
  QApplication app(argc, argv);
  TForm1 form;
  if (!bench_gui::show_with_range(form, argv[1], argv[2])) return 1;
  form.showError = [](const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };

  std::atomic<int64_t> click_ns{0};
  std::thread clicker;
  std::vector<double> gaps_ms;
  int last_index = 0;
  steady::time_point last_pass{};
  QTimer watch;  // fires at every event processing pass of the run
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!form.running()) return;
    const auto now = steady::now();
    last_index = form.Label3->text().toInt();
    if (last_index < at) return;
    if (last_pass != steady::time_point{}) gaps_ms.push_back(ms_between(last_pass, now));
    last_pass = now;
    if (clicker.joinable()) return;
    clicker = std::thread([&, wait_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
      const QPointF centre(form.Button1->width() / 2.0, form.Button1->height() / 2.0);
      const QPointF global = form.Button1->mapToGlobal(centre);
      click_ns = steady::now().time_since_epoch().count();
      QCoreApplication::postEvent(form.Button1, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(form.Button1, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
  });
  watch.start(0);
  const auto t0 = steady::now();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const auto t1 = steady::now();
  watch.stop();
  if (clicker.joinable()) clicker.join();

  const QStringList lines = form.reportLines();
  const bool summary = !lines.filter(QStringLiteral("Additionen")).isEmpty();
  std::printf("run %.3f s, last progress %d, %s\n", ms_between(t0, t1) / 1000, last_index,
              summary ? "complete (the click came too late)" : "stopped");
  if (click_ns != 0 && !summary) {
    const steady::time_point click{steady::duration(click_ns.load())};
    std::printf("click to stopped run: %.1f ms\n", ms_between(click, t1));
  }
  if (!gaps_ms.empty()) {
    std::sort(gaps_ms.begin(), gaps_ms.end());
    std::printf("event processing passes from %d on: %zu gaps, median %.1f ms, longest %.1f ms\n", at,
                gaps_ms.size(), gaps_ms[gaps_ms.size() / 2], gaps_ms.back());
  }
  return 0;
}
