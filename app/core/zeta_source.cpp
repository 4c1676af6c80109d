// The zeta method as a value source: the values below its first index from
// tangent numbers; then, at once on threads of their own, the descents, the
// constants they need, the residues of the modular check, while this thread
// reports their progress; then every value checked and written in ascending
// order, the checks and the texts on every thread.
#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <memory>

#include "bernoulli_mod_p.h"
#include "bernoulli_modular.h"
#include "parallel.h"
#include "staudt_clausen.h"
#include "tangent_table.h"
#include "zeta_parts.h"
#include "zeta_value.h"

namespace bz::zeta {

value_text checked_text(int32_t n, integer& num, uint32_t p, uint32_t expected) {
  if (zeta_numerator_hook != nullptr) zeta_numerator_hook(n, num.raw());
  integer den(1);
  const std::vector<uint32_t> primes = staudt_primes(n);
  for (const uint32_t q : primes) mp_mul_d(den.raw(), q, den.raw());
  for (const uint32_t q : primes) {
    mp_digit rem = 0;
    mp_div_d(num.raw(), q, nullptr, rem);
    if (rem == 0)
      fault(n, "does not reduce to the denominator " + mp_decimal(den.raw()) + ": its numerator is divisible by " +
                   std::to_string(q));
  }
  mp_digit rem = 0;
  mp_div_d(num.raw(), p, nullptr, rem);
  const uint32_t got = signed_residue(rem, num.sign() < 0, p);
  mp_div_d(den.raw(), p, nullptr, rem);
  const uint32_t want = mul_mod(expected, rem, p);
  if (got != want)
    fault(n, "fails the check modulo " + std::to_string(p) + ": numerator " + std::to_string(got) + ", expected " +
                 std::to_string(want));
  return {checked_decimal(n, num.raw()), checked_decimal(n, den.raw())};
}

namespace {

// Reports the descents' progress: at the start (before they run), on a
// computed value when a tenth of a second has passed since the last report,
// at least every half second (by the run's clock; the wait for news is a
// quarter of a second at most), and at the end. A stop asked for here ends
// the descents after the values they are at.
class descent_reporter {
 public:
  descent_reporter(value_receiver& to, int32_t total, int32_t top) : to_(to), total_(total) {
    if (total_ > 0) show(0, top, to_.seconds());
  }

  // Until every descent has ended; false when the run is to stop.
  bool run(descent_progress& progress) {
    std::unique_lock<std::mutex> lock(progress.mu);
    for (bool stopped = false;;) {
      const bool over = progress.running == 0;
      const int32_t done = progress.done;
      const int32_t working_at = over ? 0 : progress.reached();
      lock.unlock();
      const long double now = to_.seconds();
      if (over || (done != shown_ && now - shown_at_ >= 0.1L) || now - shown_at_ >= 0.5L) show(done, working_at, now);
      if (!stopped && to_.stop_requested()) progress.abandon = stopped = true;
      lock.lock();
      if (over) return !stopped;
      progress.cv.wait_for(lock, std::chrono::milliseconds(250),
                           [&] { return progress.running == 0 || progress.done != done; });
    }
  }

 private:
  void show(int32_t done, int32_t working_at, long double now) {
    to_.computing(done, total_, working_at);
    shown_ = done;
    shown_at_ = now;
  }

  value_receiver& to_;
  int32_t total_;
  int32_t shown_ = 0;
  long double shown_at_ = 0;
};

// The checked texts of the values, made ahead of the writing by every thread
// within a window of the values written.
struct text_queue {
  struct entry {
    value_text text;
    std::exception_ptr error;
    bool ready = false;
  };
  std::vector<entry> out;
  std::mutex mu;
  std::condition_variable cv;
  size_t next_task = 0, written = 0, window = 0;
  bool closed = false;

  // Under mu: the next value to check, when there is one within the window.
  bool take(size_t& task) {
    if (next_task >= out.size() || next_task >= written + window) return false;
    task = next_task++;
    return true;
  }
  // Under mu, released meanwhile: makes entry `task` with make(task).
  template <class F>
  void make(std::unique_lock<std::mutex>& lock, size_t task, const F& make_text) {
    lock.unlock();
    entry e;
    try {
      e.text = make_text(task);
    } catch (...) {
      e.error = std::current_exception();
    }
    e.ready = true;
    lock.lock();
    out[task] = std::move(e);
    cv.notify_all();
  }
  void close() {
    {
      std::lock_guard<std::mutex> hold(mu);
      closed = true;
    }
    cv.notify_all();
  }
};

class zeta_source final : public value_source {
 public:
  zeta_source(int32_t lower, int32_t upper, int32_t threads, std::vector<zeta_value_trace>* trace)
      : upper_(upper),
        threads_(std::max(threads, 1)),
        first_(std::max(lower + (lower % 2), 2)),
        last_(upper - (upper % 2)),
        zeta_first_(std::max(first_, zeta_min_index)),
        trace_(trace),
        plan_(make_plan(std::max(last_, zeta_min_index))),
        values_(static_cast<size_t>(std::max(last_, 0) / 2) + 1) {}

  bool produce(value_receiver& to) override {
    small_values();
    if (!compute(to)) return false;
    return emit(to);
  }

  op_counts counts() const override { return counts_; }

 private:
  int32_t value_count() const { return first_ <= last_ ? (last_ - first_) / 2 + 1 : 0; }
  void small_values();
  void choose_check();
  void expect_residues();
  bool compute(value_receiver& to);
  bool compute_by_values(value_receiver& to);
  void run_descent(size_t k, int32_t classes, const std::shared_future<run_constants>& constants,
                   descent_progress& progress);
  void keep_traces();
  bool emit(value_receiver& to);
  bool write_in_order(value_receiver& to, text_queue& q);
  value_text text_of(size_t i);

  int32_t upper_, threads_, first_, last_, zeta_first_;
  std::vector<zeta_value_trace>* trace_;
  plan_t plan_;
  std::vector<integer> values_;  // N(n) in values_[n / 2]
  std::vector<std::vector<zeta_value_trace>> traces_;
  op_counts counts_;
  uint32_t p_ = 0;  // the prime of the modular check
  bool by_table_ = false;
  std::vector<uint32_t> expected_;  // B(n) mod p in expected_[n / 2]
};

// The values below the zeta method's first index, from tangent numbers.
void zeta_source::small_values() {
  if (first_ >= zeta_min_index || first_ > last_) return;
  std::vector<integer> t;
  op_counts unused;
  tangent_numbers(zeta_min_index / 2 - 1, t, [](int32_t) {}, unused);
  integer den;
  for (int32_t n = first_; n < zeta_min_index && n <= last_; n += 2)
    bernoulli_from_tangent(n / 2, t[static_cast<size_t>(n / 2)].raw(), values_[static_cast<size_t>(n / 2)].raw(),
                           den.raw(), counts_);
  counts_.reductions = 0;
}

// The modular check: B(n) mod p for every value to be written. Voronoi's
// congruence costs p / 2 powers of about 17 products each per value, the
// table m^2 / 2 steps for all; the table takes the largest word prime that
// serves (the strongest check), the congruence one above 2^16.
void zeta_source::choose_check() {
  const int32_t m = last_ / 2;
  const uint32_t small_p = check_prime(last_, 65537);
  by_table_ = static_cast<double>(value_count()) * small_p * 8.5 > 0.5 * m * m;
  p_ = by_table_ ? large_check_prime(last_) : small_p;
  expected_.assign(static_cast<size_t>(m) + 1, 0);
}

void zeta_source::expect_residues() {
  if (value_count() == 0) return;
  if (by_table_) {
    expected_ = bernoulli_table_mod_p(last_ / 2, p_);
  } else {
    for (int32_t n = first_; n <= last_; n += 2) expected_[static_cast<size_t>(n / 2)] = bernoulli_mod_p(n, p_);
  }
}

void zeta_source::run_descent(size_t k, int32_t classes, const std::shared_future<run_constants>& constants,
                              descent_progress& progress) {
  struct end_of_descent {
    descent_progress& p;
    size_t k;
    ~end_of_descent() { p.ended(k); }
  } mark_end{progress, k};
  try {
    descend({last_ - 2 * static_cast<int32_t>(k), zeta_first_, classes, k, classes == 1 ? threads_ : 1, plan_,
             constants, values_, traces_[k], progress});
  } catch (...) {
    progress.abandon = true;  // the other descents need not go on
    throw;
  }
}

// The values from zeta_first to last, downward, by `classes` descents, with
// the constants and the residues of the check beside them and the progress
// reported on this thread. False when the run was stopped.
bool zeta_source::compute(value_receiver& to) {
  choose_check();
  if (zeta_first_ <= last_ && zeta_range_by_values(zeta_first_, last_)) return compute_by_values(to);
  const int32_t total = zeta_first_ <= last_ ? (last_ - zeta_first_) / 2 + 1 : 0;
  const int32_t classes = std::min(threads_, total);
  traces_.assign(static_cast<size_t>(classes), {});
  descent_progress progress;
  progress.running = classes;
  for (int32_t k = 0; k < classes; ++k) progress.working_at.push_back(last_ - 2 * k);
  std::promise<run_constants> constants;
  const std::shared_future<run_constants> shared = constants.get_future().share();
  descent_reporter reporter(to, total, last_);
  bool complete = true;
  parallel_for(classes + 3, [&](int32_t slot) {
    if (slot == 0) {
      if (classes > 0) complete = reporter.run(progress);
    } else if (slot == 1) {
      if (classes == 0) return;
      try {
        const int32_t f = plan_(last_).precision;
        constants.set_value(make_constants(f, classes, classes == 1 ? last_ : 0, f + 32));
      } catch (...) {
        constants.set_exception(std::current_exception());
      }
    } else if (slot == 2) {
      expect_residues();
    } else {
      run_descent(static_cast<size_t>(slot - 3), classes, shared, progress);
    }
  });
  for (int32_t n = zeta_first_; n <= last_; n += 2) {
    const int64_t terms = (plan_(n).terms_bound - 1) / 2;
    counts_.multiplications += static_cast<int32_t>(terms + 2);
    counts_.additions += static_cast<int32_t>(terms);
  }
  keep_traces();
  return complete;
}

// A single value or a short range, value by value through the Euler product
// (zeta_value.h), downward like a descent: one product and one addition per
// prime, two long products. False when the run was stopped.
bool zeta_source::compute_by_values(value_receiver& to) {
  expect_residues();
  const int32_t total = (last_ - zeta_first_) / 2 + 1;
  traces_.assign(1, {});
  to.computing(0, total, last_);
  int32_t done = 0;
  for (int32_t n = last_; n >= zeta_first_; n -= 2) {
    if (to.stop_requested()) return false;
    zeta_value_trace tr;
    tr.n = n;
    if (zeta_value_by_residues(n)) {
      values_[static_cast<size_t>(n / 2)] = bernoulli_modular(n, threads_, modular_form::hybrid).numerator;
      const hybrid_plan plan = plan_hybrid(n);
      counts_.multiplications += static_cast<int32_t>(modular_primes(n, plan.prime_bits).size());
      counts_.additions += (plan.last_term + 1) / 2;
    } else {
      values_[static_cast<size_t>(n / 2)] = zeta_numerator_by_euler(n, threads_, &tr);
      // A value by itself: besides the check of every value (one word prime
      // from 2^16 on), four more primes from 2^17 on, none of them used to
      // build it (the hybrid form checks its own likewise).
      check_numerator_by_residues(n, values_[static_cast<size_t>(n / 2)].raw(), 1u << 17);
      const int32_t primes = euler_plan(n).primes;
      counts_.multiplications += primes + 2;
      counts_.additions += primes;
    }
    traces_[0].push_back(tr);
    to.computing(++done, total, n - 2 >= zeta_first_ ? n - 2 : 0);
  }
  keep_traces();
  return true;
}

void zeta_source::keep_traces() {
  if (trace_ == nullptr) return;
  trace_->clear();
  for (const auto& tr : traces_) trace_->insert(trace_->end(), tr.begin(), tr.end());
  std::sort(trace_->begin(), trace_->end(),
            [](const zeta_value_trace& x, const zeta_value_trace& y) { return x.n < y.n; });
}

// Check and write in ascending order: this thread writes (and checks when
// the next value is not ready), the others check ahead within the window.
bool zeta_source::emit(value_receiver& to) {
  text_queue q;
  q.out.resize(static_cast<size_t>(value_count()));
  q.window = static_cast<size_t>(4 * threads_ + 4);
  bool complete = true;
  parallel_for(value_count() > 1 ? threads_ : 1, [&](int32_t slot) {
    if (slot == 0) {
      struct closer {
        text_queue& q;
        ~closer() { q.close(); }
      } close_at_end{q};
      complete = write_in_order(to, q);
      return;
    }
    auto make_text = [this](size_t i) { return text_of(i); };
    std::unique_lock<std::mutex> lock(q.mu);
    for (size_t task = 0;;) {
      q.cv.wait(lock, [&] { return q.closed || q.take(task); });
      if (q.closed) return;
      q.make(lock, task, make_text);
    }
  });
  return complete;
}

// The checked texts of the i-th value to write; its numerator is released.
value_text zeta_source::text_of(size_t i) {
  const int32_t n = first_ + 2 * static_cast<int32_t>(i);
  integer& num = values_[static_cast<size_t>(n / 2)];
  value_text t = checked_text(n, num, p_, expected_[static_cast<size_t>(n / 2)]);
  num = integer();
  return t;
}

bool zeta_source::write_in_order(value_receiver& to, text_queue& q) {
  auto make_text = [this](size_t i) { return text_of(i); };
  int32_t progress_n = 2;
  for (size_t i = 0; i < q.out.size(); ++i) {
    const int32_t n = first_ + 2 * static_cast<int32_t>(i);
    text_queue::entry e;
    {
      std::unique_lock<std::mutex> lock(q.mu);
      for (size_t task = 0; !q.out[i].ready;) {
        if (q.take(task))
          q.make(lock, task, make_text);
        else
          q.cv.wait(lock);
      }
      e = std::move(q.out[i]);
      q.out[i] = text_queue::entry{};
      q.written = i + 1;
      q.cv.notify_all();
    }
    if (e.error) std::rethrow_exception(e.error);
    if (to.stop_requested()) return false;
    for (; progress_n < n; progress_n += 2) to.index_done(progress_n);
    counts_.reductions += 1;
    to.value(n, e.text.num, e.text.den);
    to.index_done(n);
    progress_n = n + 2;
  }
  for (; progress_n <= upper_; progress_n += 2) to.index_done(progress_n);
  return true;
}

}  // namespace

}  // namespace bz::zeta

namespace bz {

std::unique_ptr<value_source> make_zeta_source(int32_t lower, int32_t upper, int32_t threads,
                                               std::vector<zeta_value_trace>* trace) {
  return std::make_unique<zeta::zeta_source>(lower, upper, threads, trace);
}

}  // namespace bz
