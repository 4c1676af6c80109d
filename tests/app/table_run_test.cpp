// The one table run around every method's source: a stop ends any method
// between values with whole blocks and no summary; the table of methods; the
// parallel loop the methods run their threads with.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "bernoulli_modular.h"
#include "methods.h"
#include "parallel.h"
#include "tangent_table.h"
#include "zeta_table.h"

namespace {

struct lines_front final : bz::report_sink, bz::progress_sink, bz::event_pump, bz::tick_clock, bz::stop_check {
  std::vector<std::string> lines;
  int asks = 0;
  int stop_at_ask = 0;  // 0: never
  void clear() override { lines.clear(); }
  void append_line(const std::string& line) override { lines.push_back(line); }
  void index_reached(int32_t) override {}
  void elapsed(long double) override {}
  void run_ended() override {}
  void process_pending_events() override {}
  int64_t frequency() override { return 1000; }
  int64_t counter() override { return 0; }
  bool stop_requested() override { return stop_at_ask > 0 && ++asks >= stop_at_ask; }
};

bool has_summary(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.ends_with(" Additionen")) return true;
  return false;
}

// Every method's source honours the stop: the run says stopped, the report
// holds whole blocks of the first values, fewer than all, and no summary.
TEST(TableRun, StopEndsEveryMethodBetweenValues) {
  for (const bz::method_row& row : bz::methods()) {
    SCOPED_TRACE(std::string(row.name));
    lines_front full;
    const bz::run_result all =
        bz::run_table([&] { return row.make_source(2, 600, 2); }, {full, full, full, full, '.', nullptr, &full});
    EXPECT_FALSE(all.stopped);
    EXPECT_TRUE(has_summary(full.lines));
    lines_front cut;
    cut.stop_at_ask = 40;
    const bz::run_result r =
        bz::run_table([&] { return row.make_source(2, 600, 2); }, {cut, cut, cut, cut, '.', nullptr, &cut});
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(has_summary(cut.lines));
    EXPECT_EQ(cut.lines.size() % bz::report_block_lines, 0u);
    ASSERT_LT(cut.lines.size(), full.lines.size() - bz::report_block_lines);
    EXPECT_TRUE(std::equal(cut.lines.begin(), cut.lines.end(), full.lines.begin()));
  }
}

// The rows: the default first, every name found by itself, the limits the
// command refuses above.
TEST(TableRun, MethodTable) {
  ASSERT_EQ(bz::methods().size(), 4u);
  EXPECT_EQ(bz::methods().front().name, "recurrence");
  for (const bz::method_row& row : bz::methods()) EXPECT_EQ(bz::find_method(row.name), &row);
  EXPECT_EQ(bz::find_method("fast"), nullptr);
  EXPECT_EQ(bz::find_method("tangent")->limit, bz::tangent_max_upper);
  EXPECT_EQ(bz::find_method("zeta")->limit, bz::zeta_max_upper);
  EXPECT_EQ(bz::find_method("modular")->limit, bz::modular_max_upper);
  EXPECT_EQ(bz::find_method("zeta")->written_offset(1000, 3000), bz::zeta_values_computed(1000, 3000));
  EXPECT_EQ(bz::find_method("tangent")->written_offset(1000, 3000), 0);
}

// Every k runs once; an error on any thread comes back to the caller after
// all have ended, the first by k.
TEST(TableRun, ParallelLoopRunsEveryPartAndPassesTheFirstError) {
  for (int32_t count : {1, 2, 5}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    bz::parallel_for(count, [&](int32_t k) { ++runs[static_cast<size_t>(k)]; });
    for (const auto& r : runs) EXPECT_EQ(r, 1);
  }
  std::atomic<int> ended{0};
  try {
    bz::parallel_for(4, [&](int32_t k) {
      ++ended;
      if (k >= 2) throw std::runtime_error("part " + std::to_string(k));
    });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "part 2");
  }
  EXPECT_EQ(ended, 4);
}

}  // namespace
