// The Bernoulli table run.
//
// B(n) follows from sum_{i=0..n} C(n+1, i) B(i) = 0:
//   B(n) = -1/(n+1) * sum_{i=0..n-1} C(n+1, i) B(i),  B(0) = 1, B(1) = -1/2,
// and B(i) = 0 for odd i > 1, so only i = 1 and the even i take part.
//
// Every fraction is kept multiplied by the fixed scale factor P (see
// kScaleFactors); entry n of the tables holds P B(n) as num[n]/den[n] in
// lowest terms with den[n] > 0. The running sum N/D starts at P B(0) = P/1
// and takes one term at a time: N/D + C num[i]/den[i] is formed as
// (C num[i] D + den[i] N) / (den[i] D) and brought back to lowest terms by
// the gcd of the new numerator and denominator, so the operands never grow
// past what the reduced value needs. Only a reported value has P divided out
// again and is reduced once more.
//
// The order of the library calls and of the counter updates is part of the
// contract: the counters depend on the loop alone (m = upper div 2 gives
// m(m+1)/2 additions and binomial coefficients, 2m(m+1) + m multiplications,
// m(m+1)/2 + m reductions), never on the lower index.
#include "bernoulli_driver.h"

#include <array>
#include <vector>

#include "bernoulli_modular.h"
#include "integer_text.h"
#include "mp/integer.h"
#include "mp/mp_base.h"
#include "mp/mp_numth.h"

namespace bz {

namespace {

// Owns every mp_int of one run and releases them when the run ends, on the
// normal path and when a library error leaves the run alike: the working
// records here, the tables as mp::integer. A record that was never
// initialised is in the released state, for which mp_clear does nothing.
struct run_integers {
  mp_int P{}, N{}, D{}, C{}, T1{}, T2{}, G{};
  std::vector<mp::integer> num, den;

  ~run_integers() { release(); }
  void release() {
    std::vector<mp::integer>().swap(num);
    std::vector<mp::integer>().swap(den);
    mp_clear5(P, N, D, C, T1);
    mp_clear2(T2, G);
  }
};

// The working integers, P, and the tables num/den for the entries 1..upper
// with entry 1 = P B(1) = -P/2. Entry 0 is never used and stays zero.
void start_tables(run_integers& z, int32_t upper) {
  mp_init5(z.P, z.N, z.D, z.C, z.T1);
  mp_init2(z.T2, z.G);
  mp_set_int(z.P, kScaleStart);
  for (const int32_t factor : kScaleFactors) mp_mul_int(z.P, factor, z.P);

  z.num.resize(static_cast<size_t>(upper) + 1);
  z.den.resize(static_cast<size_t>(upper) + 1);
  mp_set_int(z.den[1].raw(), 2);
  mp_copy(z.P, z.num[1].raw());
  mp_chs(z.num[1].raw(), z.num[1].raw());
}

// N/D += C(n+1, i) num[i]/den[i], brought back to lowest terms.
void add_term(run_integers& z, int32_t n, int32_t i, op_counts& counts) {
  mp_int &N = z.N, &D = z.D, &C = z.C, &T1 = z.T1, &T2 = z.T2, &G = z.G;
  const mp_int& num_i = z.num[i].raw();
  const mp_int& den_i = z.den[i].raw();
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

// Entry n := -N / ((n+1) D) in lowest terms, that is P B(n).
void store_entry(run_integers& z, int32_t n, op_counts& counts) {
  mp_int& num_n = z.num[n].raw();
  mp_int& den_n = z.den[n].raw();
  mp_chs(z.N, num_n);
  mp_mul_int(z.D, n + 1, den_n);
  counts.multiplications += 1;
  mp_gcd(den_n, num_n, z.G);
  mp_div(num_n, z.G, num_n);
  mp_div(den_n, z.G, den_n);
  counts.reductions += 1;
}

// B(n) with P divided out, in lowest terms, to the run.
void report_entry(run_integers& z, int32_t n, value_receiver& to) {
  mp_int &P = z.P, &T1 = z.T1, &T2 = z.T2, &G = z.G;
  mp_mul(z.den[n].raw(), P, T1);
  mp_gcd(T1, z.num[n].raw(), G);
  mp_div(z.num[n].raw(), G, T2);
  mp_div(T1, G, T1);
  to.value(n, checked_decimal(n, T2), checked_decimal(n, T1));
}

// The recurrence as a source: every even n from 2 to upper, those from
// lower on handed to the run.
class recurrence_source final : public value_source {
 public:
  recurrence_source(int32_t lower, int32_t upper) : lower_(lower), upper_(upper) {}

  bool produce(value_receiver& to) override {
    run_integers& z = z_;
    start_tables(z, upper_);
    for (int32_t n = 2; n < upper_ + 1; n += 2) {
      // The running sum starts with the term of B(0), scaled: P/1.
      mp_set_int(z.D, 1);
      mp_copy(z.P, z.N);
      for (int32_t i = 1; i < n; i = (i == 1) ? 2 : i + 2) {
        if (to.stop_requested()) return false;  // index n is left unfinished and unreported
        add_term(z, n, i, counts_);
      }
      store_entry(z, n, counts_);
      if (n >= lower_) report_entry(z, n, to);
      to.index_done(n);
    }
    return true;
  }

  op_counts counts() const override { return counts_; }

 private:
  int32_t lower_, upper_;
  op_counts counts_;
  run_integers z_;
};

}  // namespace

std::unique_ptr<value_source> make_recurrence_source(int32_t lower, int32_t upper) {
  return std::make_unique<recurrence_source>(lower, upper);
}

run_result run_bernoulli_table(const std::string& lower_text, const std::string& upper_text,
                               const run_ports& ports) {
  return run_table(
      [&] {
        const int32_t lower = clamp_lower(text_to_int32(lower_text));
        const int32_t upper = clamp_upper(text_to_int32(upper_text));
        return make_recurrence_source(lower, upper);
      },
      ports);
}

run_result run_bernoulli_table(int32_t lower, int32_t upper, const run_ports& ports) {
  return run_table([&] { return make_recurrence_source(clamp_lower(lower), clamp_upper(upper)); }, ports);
}

}  // namespace bz
