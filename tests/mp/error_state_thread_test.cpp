// The error state belongs to one thread: while it is set on one thread, the
// composite operations there do nothing, and the same operations on another
// thread, running at the same time, compute their results.
#include <latch>
#include <string>
#include <thread>

#include "mp/mp_numth.h"
#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

std::string dec(mpz_srcptr z) { return mpt::to_dec(z); }

TEST(ErrorStatePerThread, CompositeOperationsRunBesideABlockedThread) {
  mpt::Rng rng(77);
  Int a, b, g1, g2, base;
  rng.fill(a, 400);
  rng.fill(b, 60);  // recursive division: long divisor and long quotient
  rng.fill(g1, 30);
  rng.fill(g2, 25);
  rng.fill(base, 2);

  // The expected results, from GMP.
  Z za, zb, zq, zr, zm, zg, zp, zbin, zprod, zg1, zg2, zbase, zpow;
  mpt::to_mpz(a, za);
  mpt::to_mpz(b, zb);
  mpt::to_mpz(g1, zg1);
  mpt::to_mpz(g2, zg2);
  mpt::to_mpz(base, zbase);
  mpz_tdiv_qr(zq, zr, za, zb);
  mpz_fdiv_r(zm, za, zb);
  mpz_gcd(zg, zg1, zg2);
  mpz_pow_ui(zp, zbase, 77);
  mpz_bin_uiui(zbin, 600, 300);
  mpz_mul(zprod, za, za);
  mpz_ui_pow_ui(zpow, 12345, 11);
  mpz_neg(zpow, zpow);
  const std::string text = dec(za);

  constexpr int kRounds = 20;
  std::latch start(2);
  bool blocked_left_alone = true;
  int32_t error_seen_by_worker = -1;

  std::thread blocked([&] {
    Int q(1), r(2), m(3), g(4), p(5), bin(6), prod(7), pw(8);
    set_mp_error(1);
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      mp_divrem(a, b, &q.v, &r.v);
      mp_mod(a, b, m);
      mp_gcd(g1, g2, g);
      mp_expt_int(base, 77, p);
      mp_binomial(600, 300, bin);
      mp_mul(a, a, prod);
      mp_set_power(pw, -12345, 11);
      const std::string t = mp_decimal(a);
      if (!t.empty()) blocked_left_alone = false;
    }
    set_mp_error(MP_OKAY);  // the records can be read again
    const int32_t values[] = {mp_get_int(q), mp_get_int(r), mp_get_int(m), mp_get_int(g),
                              mp_get_int(p), mp_get_int(bin), mp_get_int(prod), mp_get_int(pw)};
    for (int32_t i = 0; i < 8; ++i)
      if (values[i] != i + 1) blocked_left_alone = false;
  });

  std::thread worker([&] {
    error_seen_by_worker = mp_error;  // a new thread starts with a clear state
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
      Int q, r, m, g, p, bin, prod, pw;
      mp_divrem(a, b, &q.v, &r.v);
      mp_mod(a, b, m);
      mp_gcd(g1, g2, g);
      mp_expt_int(base, 77, p);
      mp_binomial(600, 300, bin);
      mp_mul(a, a, prod);
      mp_set_power(pw, -12345, 11);
      EXPECT_EQ(mp_decimal(a), text);
      EXPECT_EQ(mpt::to_dec(q), dec(zq));
      EXPECT_EQ(mpt::to_dec(r), dec(zr));
      EXPECT_EQ(mpt::to_dec(m), dec(zm));
      EXPECT_EQ(mpt::to_dec(g), dec(zg));
      EXPECT_EQ(mpt::to_dec(p), dec(zp));
      EXPECT_EQ(mpt::to_dec(bin), dec(zbin));
      EXPECT_EQ(mpt::to_dec(prod), dec(zprod));
      EXPECT_EQ(mpt::to_dec(pw), dec(zpow));
    }
  });
  blocked.join();
  worker.join();
  EXPECT_TRUE(blocked_left_alone);
  EXPECT_EQ(error_seen_by_worker, MP_OKAY);
  EXPECT_EQ(mp_error, MP_OKAY);  // neither thread's state reached this one
}

}  // namespace
