// The Bernoulli table run.
//
// B(n) follows from sum_{i=0..n} C(n+1, i) B(i) = 0:
//   B(n) = -1/(n+1) * sum_{i=0..n-1} C(n+1, i) B(i),  B(0) = 1, B(1) = -1/2,
// and B(i) = 0 for odd i > 1, so only i = 1 and the even i take part.
//
// Every fraction is kept multiplied by the fixed scale factor P, the product
// of the primes 2..89 except 19; entry n of the tables holds P B(n) as
// num[n]/den[n] in lowest terms with den[n] > 0. The running sum N/D starts at
// P B(0) = P/1 and takes one term at a time: N/D + C num[i]/den[i] is formed
// as (C num[i] D + den[i] N) / (den[i] D) and brought back to lowest terms by
// the gcd of the new numerator and denominator, so the operands never grow
// past what the reduced value needs. Only a reported value has P divided out
// again and is reduced once more.
//
// The order of the library calls and of the counter updates is part of the
// contract: the counters depend on the loop alone (m = upper div 2 gives
// m(m+1)/2 additions and binomial coefficients, 2m(m+1) + m multiplications,
// m(m+1)/2 + m reductions), never on the lower index.
#include "bernoulli_driver.h"

#include <vector>

#include "integer_text.h"
#include "mp/mp_base.h"
#include "mp/mp_numth.h"

namespace bz {

namespace {

// Owns every mp_int of one run and releases them when the run ends, on the
// normal path and when a library error leaves the run alike. A record that
// was never initialised is in the released state, for which mp_clear does
// nothing.
struct run_integers {
  mp_int P{}, N{}, D{}, C{}, T1{}, T2{}, G{};
  std::vector<mp_int> num, den;

  ~run_integers() { release(); }
  void release() {
    for (mp_int& x : num) mp_clear(x);
    for (mp_int& x : den) mp_clear(x);
    num.clear();
    den.clear();
    num.shrink_to_fit();
    den.shrink_to_fit();
    mp_clear5(P, N, D, C, T1);
    mp_clear2(T2, G);
  }
};

long double elapsed_seconds(int64_t start, int64_t now, int64_t frequency) {
  return static_cast<long double>(now - start) / static_cast<long double>(frequency);
}

void append_lines(report_sink& report, const std::array<std::string, 6>& lines) {
  for (const std::string& line : lines) report.append_line(line);
}

}  // namespace

run_result run_bernoulli_table(const std::string& lower_text, const std::string& upper_text,
                               const run_ports& ports) {
  const int64_t frequency = ports.clock.frequency();
  const int64_t start = ports.clock.counter();

  ports.report.clear();

  const int32_t lower = clamp_lower(text_to_int32(lower_text));
  const int32_t upper = clamp_upper(text_to_int32(upper_text));

  op_counts counts;
  run_integers z;
  mp_init5(z.P, z.N, z.D, z.C, z.T1);
  mp_init2(z.T2, z.G);
  mp_set_int(z.P, 30);
  mp_mul_int(z.P, 11350339, z.P);
  mp_mul_int(z.P, 95041567, z.P);
  mp_mul_int(z.P, 907383479, z.P);
  mp_mul_int(z.P, 42600829, z.P);

  // Entry 0 is never used and stays released.
  z.num.assign(static_cast<size_t>(upper) + 1, mp_int{});
  z.den.assign(static_cast<size_t>(upper) + 1, mp_int{});
  for (int32_t i = 1; i <= upper; ++i) {
    mp_init(z.num[i]);
    mp_init(z.den[i]);
  }
  mp_set_int(z.den[1], 2);
  mp_copy(z.P, z.num[1]);
  mp_chs(z.num[1], z.num[1]);

  mp_int &P = z.P, &N = z.N, &D = z.D, &C = z.C, &T1 = z.T1, &T2 = z.T2, &G = z.G;
  bool stopped = false;
  for (int32_t n = 2; n < upper + 1; n += 2) {
    mp_set_int(D, 1);
    mp_copy(P, N);
    for (int32_t i = 1; i < n; i = (i == 1) ? 2 : i + 2) {
      if (ports.stop != nullptr && ports.stop->stop_requested()) {
        stopped = true;
        break;
      }
      const mp_int& num_i = z.num[i];
      const mp_int& den_i = z.den[i];
      mp_binomial(n + 1, i, C);
      counts.binomials += 1;
      mp_mul(C, num_i, T1);
      mp_mul(T1, D, T2);
      mp_mul(den_i, D, D);
      mp_mul(den_i, N, G);
      counts.multiplications += 4;
      mp_add(T2, G, N);
      counts.additions += 1;
      mp_gcd(D, N, G);
      mp_div(N, G, N);
      mp_div(D, G, D);
      counts.reductions += 1;
    }
    if (stopped) break;  // index n is left unfinished and unreported
    mp_int& num_n = z.num[n];
    mp_int& den_n = z.den[n];
    mp_chs(N, num_n);
    mp_mul_int(D, n + 1, den_n);
    counts.multiplications += 1;
    mp_gcd(den_n, num_n, G);
    mp_div(num_n, G, num_n);
    mp_div(den_n, G, den_n);
    counts.reductions += 1;

    if (n >= lower) {
      mp_mul(den_n, P, T1);
      mp_gcd(T1, num_n, G);
      mp_div(num_n, G, T2);
      mp_div(T1, G, T1);
      const std::string num_text = mp_decimal(T2);
      const std::string den_text = mp_decimal(T1);
      if (ports.values != nullptr) ports.values->reported_value(n, num_text, den_text);
      append_lines(ports.report, index_block(n, num_text, den_text));
    }

    if (n % 20 == 0) {
      ports.progress.set_index_caption(std::to_string(n));
      const int64_t now = ports.clock.counter();
      ports.progress.set_time_caption(
          elapsed_time_text(elapsed_seconds(start, now, frequency), ports.decimal_separator) + " s");
      ports.events.process_pending_events();
    }
  }

  ports.progress.set_index_caption("");
  z.release();

  const int64_t end = ports.clock.counter();
  run_result result;
  result.counts = counts;
  result.seconds = elapsed_seconds(start, end, frequency);
  result.stopped = stopped;
  const std::string time_text = elapsed_time_text(result.seconds, ports.decimal_separator);
  ports.progress.set_time_caption(time_text + " s");
  if (!stopped) append_lines(ports.report, summary_block(counts, time_text));
  return result;
}

}  // namespace bz
