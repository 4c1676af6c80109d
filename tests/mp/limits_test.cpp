// The digit limit across the library: every operation whose result would
// outgrow MP_MAXDIGITS digits raises MPXMaxDigits with the message of the step
// that refuses, leaves every operand that is not its destination unchanged and
// leaves the destination a record that can be reused and released; one digit
// less still fits. (Sums, products, squares, digit shifts, mp_2expt, mp_grow
// and the initialisers have their limit cases in their own suites.)
#include <climits>
#include <functional>
#include <vector>

#include "test_util.h"

namespace {

using mpt::Int;
using mpt::Z;

// The operands the cases draw from, built afresh for every case.
struct Operands {
  Int full;     // 32640 digits, all bits set
  Int full_neg;  // -full
  Int longer;   // 32641 digits: a sum kept by a destination grown with headroom
  Int near;     // 32600 digits in an array with headroom (alloc 32672)
  Int half;     // 16320 digits
  Int small;    // 3
  Operands() : small(3) {
    mpt::set_digits(full, std::vector<mp_digit>(MP_MAXDIGITS, MP_DIGIT_MASK));
    mpt::set_digits(full_neg, std::vector<mp_digit>(MP_MAXDIGITS, MP_DIGIT_MASK), true);
    mp_grow(longer, MP_MAXDIGITS);  // 32672 digits: room for the carry
    mp_add(full, full, longer);
    mpt::set_digits(near, std::vector<mp_digit>(32600, 12345));
    mp_grow(near, MP_MAXDIGITS);
    mpt::Rng rng(7);
    rng.fill(half, 16320);
  }
  std::vector<const mp_int*> all() const { return {&full.v, &full_neg.v, &longer.v, &near.v, &half.v, &small.v}; }
};

// The digits and signs of the operands.
struct Snapshot {
  std::vector<std::vector<mp_digit>> digits;
  std::vector<uint16_t> signs;
  explicit Snapshot(const Operands& o) {
    for (const mp_int* x : o.all()) {
      digits.push_back(mpt::digits_of(*x));
      signs.push_back(x->sign);
    }
  }
};

// A product or square refuses through its schoolbook temporary
// ("mp_init_size"), the pre-grown result ("mp_grow") or the digit shifts that
// join its partial products ("mp_lshd", "mp_lshd2"), depending on the method
// and on the room its destination already has.
constexpr const char* kProductMessage = nullptr;
bool is_product_message(const std::string& m) {
  return m == "mp_grow" || m == "mp_init_size" || m == "mp_lshd" || m == "mp_lshd2";
}

struct LimitCase {
  const char* what;
  const char* message;  // or kProductMessage
  // Runs the operation with c as its destination; `dest` names an operand the
  // operation writes in place (or nullptr), which is then exempt from the
  // unchanged check.
  std::function<void(Operands&, mp_int& c)> run;
  mp_int* (*dest)(Operands&) = nullptr;
};

TEST(Limits, GrowingPastTheLimitRaisesAndKeepsOperands) {
  const LimitCase cases[] = {
      {"mp_sub of opposite signs", "mp_grow", [](Operands& o, mp_int& c) { mp_sub(o.full, o.full_neg, c); }},
      {"mp_add_d asks for a carry digit", "mp_grow", [](Operands& o, mp_int& c) { mp_add_d(o.full, 1, c); }},
      {"mp_add_d on a negative value", "mp_grow", [](Operands& o, mp_int& c) { mp_add_d(o.full_neg, 1, c); }},
      {"mp_sub_d on a negative value", "mp_grow", [](Operands& o, mp_int& c) { mp_sub_d(o.full_neg, 1, c); }},
      {"mp_sub_d on a positive value", "mp_grow", [](Operands& o, mp_int& c) { mp_sub_d(o.full, 1, c); }},
      {"mp_mul_d", "mp_grow", [](Operands& o, mp_int& c) { mp_mul_d(o.full, 2, c); }},
      {"mp_mul_int", "mp_grow", [](Operands& o, mp_int& c) { mp_mul_int(o.full, -3, c); }},
      // -2^31 takes two digits: a schoolbook product asking for 32640 + 2 + 1.
      {"mp_mul_int by -2^31", "mp_init_size", [](Operands& o, mp_int& c) { mp_mul_int(o.full, INT32_MIN, c); }},
      {"mp_mul_int_tmp by -2^31", "mp_init_size",
       [](Operands& o, mp_int& c) {
         Int tmp;
         mp_mul_int_tmp(o.full, INT32_MIN, c, tmp);
       }},
      // The copy into c leaves headroom for 32672 digits; 40 more digits do
      // not fit into it.
      {"mp_shl growing the destination", "mp_grow", [](Operands& o, mp_int& c) { mp_shl(o.full, 40 * DIGIT_BIT, c); }},
      {"mp_shl by MP_MAXBIT", "mp_grow", [](Operands& o, mp_int& c) { mp_shl(o.small, MP_MAXBIT, c); }},
      // The array has room for used + q + 1 digits, so the digit shift refuses.
      {"mp_shl in place with headroom", "mp_lshd", [](Operands& o, mp_int&) { mp_shl(o.near, 41 * DIGIT_BIT, o.near); },
       [](Operands& o) { return &o.near.v; }},
      {"mp_setbit past the last digit", "mp_grow", [](Operands& o, mp_int&) { mp_setbit(o.small, MP_MAXBIT); },
       [](Operands& o) { return &o.small.v; }},
      {"mp_expt_int", kProductMessage, [](Operands& o, mp_int& c) { mp_expt_int(o.half, 3, c); }},
      {"mp_expt_int of a small base", kProductMessage, [](Operands& o, mp_int& c) { mp_expt_int(o.small, 700000, c); }},
      {"s_mp_digit_power", kProductMessage, [](Operands&, mp_int& c) { s_mp_digit_power(MP_DIGIT_MASK, 40000, c); }},
      {"s_mp_digit_power of a wide base", kProductMessage,
       [](Operands&, mp_int& c) { s_mp_digit_power(0xFFFFFFFFu, 40000, c); }},
      // A value longer than the limit can exist in an array with headroom, but
      // it cannot be copied into an ordinary one.
      {"mp_copy of a longer value", "mp_grow", [](Operands& o, mp_int& c) { mp_copy(o.longer, c); }},
      {"mp_abs of a longer value", "mp_grow", [](Operands& o, mp_int& c) { mp_abs(o.longer, c); }},
      {"mp_or with a longer value", "mp_grow", [](Operands& o, mp_int& c) { mp_or(o.small, o.longer, c); }},
      {"mp_lshd2 of a longer value by 0", "mp_grow", [](Operands& o, mp_int& c) { mp_lshd2(o.longer, 0, c); }},
  };
  for (const LimitCase& t : cases) {
    SCOPED_TRACE(t.what);
    Operands o;
    const Snapshot before(o);
    Int c(-77);
    try {
      t.run(o, c);
      ADD_FAILURE() << "no exception";
    } catch (const MPXMaxDigits& e) {
      if (t.message != kProductMessage)
        EXPECT_STREQ(e.what(), t.message);
      else
        EXPECT_TRUE(is_product_message(e.what())) << e.what();
    }
    const mp_int* in_place = t.dest != nullptr ? t.dest(o) : nullptr;
    const std::vector<const mp_int*> all = o.all();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == in_place) continue;
      EXPECT_TRUE(mpt::digits_of(*all[i]) == before.digits[i] && all[i]->sign == before.signs[i]) << "operand " << i;
      EXPECT_MP_VALID(*all[i]);
    }
    // Whatever it holds, the destination is a sound record that can be reused.
    EXPECT_MP_VALID(c.v);
    mp_set_int(c, 5);
    EXPECT_EQ(mp_get_int(c), 5);
  }
}

// Where the state of the destination after the refusal is fixed, it holds.
TEST(Limits, DocumentedStateAfterRefusal) {
  Operands o;
  {  // mp_shl has copied the source before it refuses
    Int b(-9);
    EXPECT_THROW(mp_shl(o.full, 40 * DIGIT_BIT, b), MPXMaxDigits);
    EXPECT_EQ(mp_cmp(b, o.full), 0);
    Int one(1), b2(-9);
    EXPECT_THROW(mp_shl(one, MP_MAXBIT, b2), MPXMaxDigits);
    EXPECT_EQ(mp_get_int(b2), 1);
  }
  {  // mp_shl1 of a value without headroom leaves it unchanged
    mp_int tight{};
    mp_init_size(tight, MP_MAXDIGITS);
    std::fill(tight.pdigits, tight.pdigits + MP_MAXDIGITS, MP_DIGIT_MASK);
    tight.used = MP_MAXDIGITS;
    try {
      mp_shl1(tight);
      ADD_FAILURE() << "mp_shl1: no exception";
    } catch (const MPXMaxDigits& e) {
      EXPECT_STREQ(e.what(), "mp_grow");
    }
    EXPECT_EQ(mp_cmp(tight, o.full), 0);
    mp_clear(tight);
  }
  {  // mp_mod_2d_pos keeps the truncating remainder when 2^n cannot be built
    Int b;
    try {
      mp_mod_2d_pos(o.full_neg, MP_MAXBIT, b);
      ADD_FAILURE() << "mp_mod_2d_pos: no exception";
    } catch (const MPXMaxDigits& e) {
      EXPECT_STREQ(e.what(), "mp_grow");
    }
    EXPECT_EQ(mp_cmp(b, o.full_neg), 0);
    Int b2, m(-13);
    try {
      mp_mod_2d_pos(m, MP_MAXBIT + 1, b2);
      ADD_FAILURE() << "mp_mod_2d_pos: no exception";
    } catch (const MPXRange& e) {
      EXPECT_STREQ(e.what(), "mp_setbit: (n<0) or (n>MP_MAXBIT)");
    }
    EXPECT_EQ(mp_get_int(b2), -13);
    // One bit less: 2^n still fits and the remainder is made non-negative.
    Int b3;
    mp_mod_2d_pos(m, MP_MAXBIT - 1, b3);
    Z want, got;
    mpz_set_si(want, -13);
    mpz_fdiv_r_2exp(want, want, MP_MAXBIT - 1);
    mpt::to_mpz(b3, got);
    EXPECT_EQ(mpz_cmp(got, want), 0);
    EXPECT_MP_VALID(b3.v);
  }
  {  // mp_init_size2 touches neither record; mp_init_copy leaves its record released
    mp_int a{}, b{};
    try {
      mp_init_size2(a, b, MP_MAXDIGITS + 1);
      ADD_FAILURE() << "mp_init_size2: no exception";
    } catch (const MPXMaxDigits& e) {
      EXPECT_STREQ(e.what(), "mp_init_size2");
    }
    EXPECT_EQ(a.pdigits, nullptr);
    EXPECT_EQ(b.pdigits, nullptr);
    try {
      mp_init_copy(a, o.longer);
      ADD_FAILURE() << "mp_init_copy: no exception";
    } catch (const MPXMaxDigits& e) {
      EXPECT_STREQ(e.what(), "mp_init_size");
    }
    EXPECT_EQ(a.pdigits, nullptr);
    EXPECT_EQ(a.magic, 0);
  }
}

// Results of exactly MP_MAXDIGITS digits are built, and equal GMP's.
TEST(Limits, ResultsAtTheLimitFit) {
  const mp_digit ones = MP_DIGIT_MASK;
  struct Case {
    const char* what;
    std::function<void(mp_int& c, mpz_ptr want)> run;
  };
  const Case cases[] = {
      {"mp_add_d carrying into the last digit",
       [&](mp_int& c, mpz_ptr want) {
         Int a;
         mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS - 1, ones));
         mpt::to_mpz(a, want);
         mpz_add_ui(want, want, 1);
         mp_add_d(a, 1, c);
       }},
      {"mp_sub_d of a negative value",
       [&](mp_int& c, mpz_ptr want) {
         Int a;
         mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS - 1, ones), true);
         mpt::to_mpz(a, want);
         mpz_sub_ui(want, want, 1);
         mp_sub_d(a, 1, c);
       }},
      {"mp_mul_d into the last digit",
       [&](mp_int& c, mpz_ptr want) {
         Int a;
         mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS - 1, ones));
         mpt::to_mpz(a, want);
         mpz_mul_ui(want, want, ones);
         mp_mul_d(a, ones, c);
       }},
      {"mp_mul_int by -2^31",  // 32637 + 2 + 1 digits asked for
       [&](mp_int& c, mpz_ptr want) {
         Int a;
         mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS - 3, ones));
         mpt::to_mpz(a, want);
         mpz_mul_si(want, want, INT32_MIN);
         mp_mul_int(a, INT32_MIN, c);
       }},
      {"mp_shl into the last digit",  // 1 + 32638 + 1 digits reserved
       [&](mp_int& c, mpz_ptr want) {
         Int a(1 << 30);
         mpz_setbit(want, MP_MAXBIT - 2);
         mp_shl(a, MP_MAXBIT - 32, c);
       }},
      {"mp_setbit of the last bit",
       [&](mp_int& c, mpz_ptr want) {
         mp_set_int(c, -1);
         mpz_set_si(want, -1);
         mpz_neg(want, want);
         mpz_setbit(want, MP_MAXBIT - 1);
         mpz_neg(want, want);
         mp_setbit(c, MP_MAXBIT - 1);
       }},
      {"mp_expt_int",  // (2^(31*10880) - 1)^3: a product of 10880 and 21760 digits
       [&](mp_int& c, mpz_ptr want) {
         Int a;
         mpt::set_digits(a, std::vector<mp_digit>(MP_MAXDIGITS / 3, ones), true);
         mpt::to_mpz(a, want);
         mpz_pow_ui(want, want, 3);
         mp_expt_int(a, 3, c);
       }},
      {"mp_set_power",
       [&](mp_int& c, mpz_ptr want) {
         mpz_ui_pow_ui(want, 3, 638383);  // 1011814 bits
         mpz_neg(want, want);
         mp_set_power(c, -3, 638383);
       }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Int c;
    Z want, got;
    try {
      t.run(c, want);
    } catch (const MPXError& e) {
      ADD_FAILURE() << "raised " << e.what();
      continue;
    }
    mpt::to_mpz(c, got);
    EXPECT_EQ(mpz_cmp(got, want), 0);
    EXPECT_LE(c.v.used, MP_MAXDIGITS);
    EXPECT_MP_VALID(c.v);
  }
}

}  // namespace
