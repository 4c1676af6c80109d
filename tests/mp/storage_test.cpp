// The record's storage: initialisation sizes, growth, copy, exchange, release,
// the limits and the allocator's failures.
#include <gtest/gtest.h>

#include <cstring>

#include "record_util.h"
#include "storage.h"

namespace {

using mpt::Int;

// Pins exact field values of digit records after storage calls, so a changed allocation policy
// shows up as a different number. Tests use either a raw mp_int, which needs an explicit mp_clear,
// or an Int, which releases itself at scope end. The allocator, the wipe flag and the allocation
// granule are shared between tests, so a test that changes one sets it back on its normal path.
// Where a call must fail, the tests look at the exception and often also at the record left
// behind.
TEST(Storage, StartupDefaults) {
  mp_types_startup();
  mp_base_startup();
  EXPECT_EQ(mp_mul_cutoff, 16);
  EXPECT_EQ(mp_sqr_cutoff, 32);
  EXPECT_EQ(mp_recdiv_cutoff, 32);
  EXPECT_EQ(mp_toom3_mul_cutoff, 32);
  EXPECT_EQ(mp_toom3_sqr_cutoff, 64);
  // Methods beyond the documented ones stay unused at start-up.
  EXPECT_EQ(mp_toom4_mul_cutoff, mp_never);
  EXPECT_EQ(mp_toom4_sqr_cutoff, mp_never);
  EXPECT_EQ(mp_newton_div_cutoff, mp_never);
  EXPECT_FALSE(mp_show_plus);
  EXPECT_FALSE(mp_uppercase);
  EXPECT_FALSE(mp_clear_wipe);
  EXPECT_EQ(mp_allocprec, 16);
  EXPECT_EQ(mp_error, MP_OKAY);
}

TEST(Storage, RadixTables) {
  // Entry r is the largest k with r^k below 2^31: for radix 10 that is 9, as 10^9 fits and 10^10
  // does not.
  const int expected_exp[37] = {0, 0, 30, 19, 15, 13, 11, 11, 10, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7,
                                7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5};
  for (int r = 2; r <= 36; ++r) {
    EXPECT_EQ(mp_radix_exp[r], expected_exp[r]) << "radix " << r;
    // 64 bits wide because p * r below goes past the 32-bit range on purpose.
    int64_t p = 1;
    for (int k = 0; k < expected_exp[r]; ++k) p *= r;
    EXPECT_EQ(mp_radix_pow[r], p) << "radix " << r;
    EXPECT_GT(p * r, 2147483647) << "radix " << r;
  }
}

TEST(Storage, InitGivesSixteenZeroDigits) {
  mp_int a{};
  mp_init(a);
  EXPECT_EQ(a.alloc, 16);
  EXPECT_EQ(a.used, 0);
  EXPECT_EQ(a.sign, 0);
  EXPECT_EQ(a.magic, 0xBAF5);
  EXPECT_MP_VALID(a);
  mp_clear(a);
}

TEST(Storage, InitSizeRoundsToGranule) {
  // Sizes round up to a multiple of 16, and a request for 0 still gets one full granule.
  const struct {
    uint16_t n, alloc;
  } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {32640, 32640}};
  for (auto c : cases) {
    mp_int a{};
    mp_init_size(a, c.n);
    EXPECT_EQ(a.alloc, c.alloc) << c.n;
    EXPECT_MP_VALID(a);
    mp_clear(a);
  }
  mp_int a{};
  try {
    mp_init_size(a, 32641);
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_init_size");
  }
  EXPECT_EQ(a.pdigits, nullptr);
  mp_int b{};
  EXPECT_THROW(mp_init_size2(a, b, 32641), MPXMaxDigits);
  // 32640 is a multiple of every granule, so only the primitive itself can
  // be asked for more.
  try {
    mp_init_prim(a, 32641);
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_init_prim");
  }
  EXPECT_EQ(a.pdigits, nullptr);
  mp_set_allocprec(16);
}

TEST(Storage, InitCopyOfZeroHasDefaultSize) {
  Int z;
  mp_int a{};
  mp_init_copy(a, z);
  EXPECT_EQ(a.alloc, 16);
  EXPECT_TRUE(mp_iszero(a));
  mp_clear(a);
}

TEST(Storage, GrowAddsHeadroom) {
  // A request within the present 16 digits changes nothing. A larger one is rounded down to a
  // multiple of 16 and gains 32: 17 gives 16 + 32 = 48, while 32 gives 64.
  const struct {
    uint16_t n, alloc;
  } cases[] = {{16, 16}, {17, 48}, {31, 48}, {32, 64}, {100, 128}, {32640, 32672}};
  for (auto c : cases) {
    Int a(12345);
    mp_grow(a, c.n);
    EXPECT_EQ(a.v.alloc, c.alloc) << c.n;
    EXPECT_EQ(mp_get_int(a), 12345);
    EXPECT_MP_VALID(a.v);
  }
  Int big;
  mp_grow(big, 32640);
  mp_grow(big, 32641);  // alloc 32672 already covers it: no-op
  EXPECT_EQ(big.v.alloc, 32672);
  Int small;
  try {
    // With only 16 digits allocated the call has to grow, so here the limit does apply.
    mp_grow(small, 32641);
    FAIL();
  } catch (const MPXMaxDigits& e) {
    EXPECT_STREQ(e.what(), "mp_grow");
  }
  EXPECT_EQ(small.v.alloc, 16);
}

TEST(Storage, CopyClearsStaleDigits) {
  Int a, b;
  mpt::set_digits(a, {1, 2});
  // Five digits in the target, so that copying two leaves positions 2 to 4 to be zeroed; the
  // validity check below fails if any survives.
  mpt::set_digits(b, {5, 6, 7, 8, 9}, true);
  const uint16_t alloc = b.v.alloc;
  mp_copy(a, b);
  EXPECT_EQ(mpt::digits_of(b), (std::vector<mp_digit>{1, 2}));
  EXPECT_EQ(b.v.alloc, alloc);
  EXPECT_EQ(b.v.sign, 0);
  EXPECT_MP_VALID(b.v);
  mp_copy(a, a);
  EXPECT_EQ(mpt::digits_of(a), (std::vector<mp_digit>{1, 2}));
}

TEST(Storage, ClearTwiceAndWipe) {
  mp_int a{};
  mp_init_set_int(a, 77);
  mp_clear(a);
  mp_clear(a);
  const mp_int zero{};
  // Compares the whole record, so a release must reset each field and not just the pointer.
  EXPECT_EQ(std::memcmp(&a, &zero, sizeof a), 0);
  mp_zero(a);  // harmless on a released record

  // With wiping on, the digits in use are zero before the array goes back.
  static std::vector<mp_digit> seen;
  mp_allocator spy = mp_default_allocator();
  // Static, like seen, so that the lambda needs no capture and still converts to a plain function
  // pointer.
  static void (*real_release)(void*) = spy.release;
  spy.release = [](void* p) {
    // The digits must be read before the real release, after which the array is gone.
    seen.assign(static_cast<mp_digit*>(p), static_cast<mp_digit*>(p) + 2);
    real_release(p);
  };
  mp_set_allocator(spy);
  mp_clear_wipe = true;
  mp_int b{};
  mp_init(b);
  mpt::set_digits(b, {3, 4});
  mp_clear(b);
  mp_clear_wipe = false;
  mp_set_allocator(mp_default_allocator());
  EXPECT_EQ(seen, (std::vector<mp_digit>{0, 0}));
}

TEST(Storage, ClampDropsZeroDigitsAndSign) {
  Int a;
  // Raises used over digits that are still zero, giving an unclamped negative zero.
  a.v.used = 3;
  a.v.sign = 1;
  mp_clamp(a);
  EXPECT_EQ(a.v.used, 0);
  EXPECT_EQ(a.v.sign, 0);
}

TEST(Storage, ExchangeTwiceRestores) {
  Int a(5), b(-7);
  // Shallow snapshots that share the digit pointers and own nothing; they serve only for the byte
  // comparison.
  const mp_int sa = a.v, sb = b.v;
  mp_exch(a, b);
  EXPECT_EQ(mp_get_int(a), -7);
  mp_exch(a, b);
  EXPECT_EQ(std::memcmp(&a.v, &sa, sizeof sa), 0);
  EXPECT_EQ(std::memcmp(&b.v, &sb, sizeof sb), 0);
}

TEST(Storage, SetAllocPrec) {
  // Rounds up to a power of two held between 8 and 64, so 9 gives 16 and 65535 gives 64.
  const struct {
    uint16_t n, prec;
  } cases[] = {{0, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}, {65535, 64}};
  for (auto c : cases) {
    mp_set_allocprec(c.n);
    EXPECT_EQ(mp_allocprec, c.prec) << c.n;
    EXPECT_EQ(mp_allocmask, c.prec - 1);
  }
  mp_set_allocprec(16);
}

// An allocator that fails from a given call on, by returning null or throwing.
struct FailingAllocator {
  // One budget for allocate and resize together: with 1, the first call of either kind succeeds
  // and the next fails.
  static inline int calls_left = 0;
  static inline bool throw_instead = false;
  static void* allocate(size_t n) {
    if (calls_left-- <= 0) {
      if (throw_instead) throw std::bad_alloc();
      return nullptr;
    }
    return std::malloc(n);
  }
  static void* resize(void* p, size_t n) {
    if (calls_left-- <= 0) {
      if (throw_instead) throw std::bad_alloc();
      return nullptr;
    }
    return std::realloc(p, n);
  }
  static void install(int ok_calls, bool throws) {
    calls_left = ok_calls;
    throw_instead = throws;
    mp_set_allocator({allocate, resize, [](void* p) { std::free(p); }});
  }
};

TEST(Storage, AllocatorFailuresRaiseMemory) {
  for (bool throws : {false, true}) {
    FailingAllocator::install(0, throws);
    mp_int a{};
    a.used = 3;  // other fields stay as they were
    try {
      mp_init(a);
      FAIL();
    } catch (const MPXMemory& e) {
      EXPECT_STREQ(e.what(), "mp_init_prim: alloc");
    }
    EXPECT_EQ(a.pdigits, nullptr);
    EXPECT_EQ(a.used, 3);

    // The single permitted call goes to the initialisation, so the growth is what fails.
    FailingAllocator::install(1, throws);
    mp_int b{};
    mp_init_set_int(b, 99);
    const mp_digit* old = b.pdigits;
    try {
      mp_grow(b, 100);
      FAIL();
    } catch (const MPXMemory& e) {
      EXPECT_STREQ(e.what(), "mp_grow: realloc");
    }
    mp_set_allocator(mp_default_allocator());
    // A failed growth must leave the old array, size and value usable.
    EXPECT_EQ(b.pdigits, old);
    EXPECT_EQ(b.alloc, 16);
    EXPECT_EQ(mp_get_int(b), 99);
    mp_clear(b);
  }
}

TEST(Storage, InitMultiKeepsEarlierRecordsOnException) {
  // Two successes make the third of four records fail.
  FailingAllocator::install(2, false);
  mp_int v[4] = {};
  EXPECT_THROW(mp_init_multi(v), MPXMemory);
  mp_set_allocator(mp_default_allocator());
  EXPECT_EQ(v[0].magic, MP_MAGIC);
  EXPECT_EQ(v[1].magic, MP_MAGIC);
  EXPECT_EQ(v[2].pdigits, nullptr);
  // Also passes over the last two records, which never received an array.
  mp_clear_multi(v);
}

}  // namespace
