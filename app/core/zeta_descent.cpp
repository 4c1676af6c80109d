// One descent of the zeta method: from its top index downward by 2t, each
// value from the powers of the index above (zeta_table.cpp has the method
// and its error bound, parts 1 to 5 below refer to it).
#include <algorithm>
#include <cmath>

#include "staudt_clausen.h"
#include "zeta_parts.h"

namespace bz::zeta {

void descent_progress::set_working(size_t k, int32_t n) {
  std::lock_guard<std::mutex> hold(mu);
  working_at[k] = n;
}

void descent_progress::value_done() {
  {
    std::lock_guard<std::mutex> hold(mu);
    ++done;
  }
  cv.notify_all();
}

void descent_progress::ended(size_t k) {
  {
    std::lock_guard<std::mutex> hold(mu);
    working_at[k] = 0;
    --running;
  }
  cv.notify_all();
}

int32_t descent_progress::reached() const { return *std::max_element(working_at.begin(), working_at.end()); }

namespace {

// The long integers of one descent, kept from value to value so that their
// arrays are reused.
struct descent_scratch {
  std::vector<integer> x;  // the powers x_j in x[j / 2]
  integer s, z, zt, md, mdt, a;
};

// pf(n) = pf(n + stride) (2 pi)^stride / ((n + 1) ... (n + stride)), with the
// factor cut to the precision at hand (it shrinks as n does).
void step_prefactor(real& pf, real& step, int32_t n, int32_t stride, int32_t prec) {
  if (mp_bitsize(step.m.raw()) > prec + 8) step = long_real::mul_word(step, 1, prec + 8);
  pf = long_real::mul(pf, step, prec);
  uint64_t w = 1;
  for (int32_t i = 1; i <= stride; ++i) {
    if (w * static_cast<uint64_t>(n + i) >= (uint64_t{1} << 31)) {
      pf = long_real::div_word(pf, static_cast<uint32_t>(w), prec);
      w = 1;
    }
    w *= static_cast<uint64_t>(n + i);
  }
  pf = long_real::div_word(pf, static_cast<uint32_t>(w), prec);
}

// x_j := x_j j^stride 2^-df: products by words as long as they fit, then the
// shift (part 2).
void step_power(mp_int& xj, int32_t j, int32_t stride, int32_t df) {
  int32_t left = stride;
  while (left > 0) {
    uint64_t w = 1;
    int32_t k = 0;
    while (k < left && w * static_cast<uint64_t>(j) < (uint64_t{1} << 31)) {
      w *= static_cast<uint64_t>(j);
      ++k;
    }
    mp_mul_d(xj, static_cast<mp_digit>(w), xj);
    left -= k;
  }
  mp_shr(xj, df, xj);
}

// S 2^F = 2^F + the powers, smallest first so that the partial sums stay
// short; each power is stepped just before it is added (when df >= 0, that
// is below the top). Returns the number of powers summed.
int32_t sum_powers(descent_scratch& w, int32_t n, int32_t f, int32_t jmax, int32_t stride, int32_t df) {
  mp_zero(w.s.raw());
  mp_grow(w.s.raw(), static_cast<uint16_t>(f / DIGIT_BIT + 2));
  int32_t count = 0;
  for (int32_t j = jmax; j >= 3; j -= 2) {
    mp_int& xj = w.x[static_cast<size_t>(j / 2)].raw();
    if (df >= 0) step_power(xj, j, stride, df);
    if (zeta_fault_hook != nullptr) zeta_fault_hook(n, j, xj);
    mp_add(w.s.raw(), xj, w.s.raw());
    ++count;
  }
  mp_setbit(w.s.raw(), f);
  return count;
}

// Z = S / (1 - 2^-n) = sum of S / 2^(kn) into w.z; returns E_Z from E_S (part 3).
long_real::bound z_from_s(descent_scratch& w, int32_t n, int32_t f, const long_real::bound& e_s) {
  mp_copy(w.s.raw(), w.z.raw());
  int32_t k = 0;
  for (int64_t sh = n; sh <= f; sh += n) {
    mp_shr(w.s.raw(), static_cast<int32_t>(sh), w.zt.raw());
    mp_add(w.z.raw(), w.zt.raw(), w.z.raw());
    ++k;
  }
  return long_real::bound(1.07) * e_s + long_real::bound(k + 3.0);
}

// A 2^16 = D m Z 2^(e + 16 - F) into w.a (parts 4 and 5); returns the bound
// of |A - |N||.
double a_from_z(descent_scratch& w, int32_t n, int32_t f, const real& pf, const long_real::bound& e_z) {
  integer den(1);
  for (const uint32_t p : staudt_primes(n)) mp_mul_d(den.raw(), p, den.raw());
  w.md = pf.m;
  int64_t md_e = pf.e;
  long_real::bound md_rel = pf.rel;
  const int32_t room = long_real::kFitBits - 64 - mp_bitsize(den.raw());
  if (mp_bitsize(w.md.raw()) > room) {  // only near the top of the range
    const int32_t cut = mp_bitsize(w.md.raw()) - room;
    mp_shr(w.md.raw(), cut, w.md.raw());
    md_e += cut;
    md_rel = md_rel + long_real::bound::pow2(1 - mp_bitsize(w.md.raw()));
  }
  mp_mul(w.md.raw(), den.raw(), w.md.raw());
  const int64_t drop = int64_t{f} - 16 - md_e;
  // Z 2^F = 2^F + z' with z' < 2^(F - 1.58 n): D m Z = D m + D m z' 2^-F, the
  // long product only over the bits of z'. Two truncations: one unit each.
  // The product D m z' 2^-drop needs D m only to the bits that reach a unit:
  // cutting `cut` bits off it changes the product by less than
  // 2^(cut + bits(z') - drop) <= 1/2 unit (one unit more).
  mp_mod_2d(w.z.raw(), f, w.z.raw());
  const int64_t cut =
      std::max<int64_t>(0, std::min<int64_t>(drop - mp_bitsize(w.z.raw()) - 1, mp_bitsize(w.md.raw())));
  mp_shr(w.md.raw(), static_cast<int32_t>(cut), w.mdt.raw());
  const int32_t leaves = long_real::mul_shr(w.mdt, w.z, static_cast<int32_t>(drop - cut), w.a) + 2;
  if (drop - f >= 0)
    mp_shr(w.md.raw(), static_cast<int32_t>(drop - f), w.md.raw());
  else
    mp_shl(w.md.raw(), static_cast<int32_t>(f - drop), w.md.raw());
  mp_add(w.a.raw(), w.md.raw(), w.a.raw());
  // A < 2^(bits - 16); the error bound of part 5.
  const int64_t a_bits = mp_bitsize(w.a.raw()) - 16;
  const long_real::bound total =
      long_real::ldexp(md_rel + (long_real::bound(1.0) + md_rel) * long_real::ldexp(e_z, -f), a_bits) * long_real::bound(1.01) +
      long_real::ldexp(long_real::bound(leaves), -16);
  return total.to_double();
}

// N(n) := the integer nearest to A with the sign of B(n), checked against
// the bound; returns the distance of A to it.
double round_numerator(const integer& a, int32_t n, const zeta_point& at, double bound, integer& num) {
  if (!(bound < 0.25)) fault(n, "exceeds the error bound of the zeta method");
  mp_add_d(a.raw(), 1u << 15, num.raw());
  mp_shr(num.raw(), 16, num.raw());
  integer back;
  mp_shl(num.raw(), 16, back.raw());
  mp_sub(a.raw(), back.raw(), back.raw());
  const double distance = std::fabs(static_cast<double>(mp_get_int(back.raw()))) / 65536.0;
  if (back.raw().used > 1 || distance > bound)
    fault(n, "lies farther from an integer than the error bound of the zeta method allows");
  if (mp_bitsize(num.raw()) > at.numerator_bits) fault(n, "is longer than its bound");
  if (n % 4 == 0) mp_chs(num.raw(), num.raw());
  return distance;
}

}  // namespace

void descend(const descent_job& job) {
  const plan_t& plan = job.plan;
  const int32_t stride = 2 * job.t;
  descent_scratch w;
  // The error bound of every power, in units of 2^-F.
  long_real::bound e_pow(
      initial_powers(job.top, plan(job.top).precision, plan(job.top).terms_bound, w.x, job.init_helpers));
  const run_constants& c = job.constants.get();
  real pf;
  real step = c.step_factor;
  for (int32_t n = job.top; n >= job.bottom && !job.progress.abandon; n -= stride) {
    job.progress.set_working(job.k, n);
    const zeta_point& at = plan(n);
    const int32_t f = at.precision;
    const int32_t prec = f + 32;
    int32_t df = -1;  // at the top the powers are where they start
    if (n == job.top) {
      pf = c.top == n ? c.top_prefactor : prefactor_at(n, prec, c);
    } else {
      step_prefactor(pf, step, n, stride, prec);
      // The powers above J*(n) are dropped; the others step from n + stride
      // by j^stride and the shift by dF (in the sum).
      w.x.resize(static_cast<size_t>(at.terms_bound / 2) + 1);
      df = plan(n + stride).precision - f;
      e_pow = zeta_power_error_step(e_pow, at.terms_bound, stride, df);
    }
    const int32_t count = sum_powers(w, n, f, at.terms_bound, stride, df);
    const long_real::bound e_z = z_from_s(w, n, f, long_real::bound(count) * e_pow + long_real::bound(1.0));
    const double bound = a_from_z(w, n, f, pf, e_z);
    const double distance = round_numerator(w.a, n, at, bound, job.values[static_cast<size_t>(n / 2)]);
    job.trace.push_back({n, bound, distance});
    job.progress.value_done();
  }
}

}  // namespace bz::zeta
