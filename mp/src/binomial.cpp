// Binomial coefficients.
//
// Negative arguments are reduced to non-negative ones by the usual identities
// (see mp_numth.h), then C(n, k) = C(n, n-k) is taken with the smaller k.
//
// Small k (up to 63): a running product in machine words. The odd parts of
// the factors n-k+1 .. n are multiplied into 64-bit limbs, divided exactly
// by the odd part of k!, and the difference of the powers of two is added by
// the conversion to digits at the end.
//
// Larger k: the prime factorisation. By Kummer's theorem the exponent of a
// prime p in C(n, k) is the number of borrows when k is subtracted from n in
// base p, found with machine integers. Above sqrt(n) it is 0 or 1, and the
// primes with exponent 1 are found by pieces of the prime table (see
// binomial_by_primes). Primes above n-k divide n! once and neither k! nor
// (n-k)!, primes in (n/2, n-k] cancel out, and the exponent of 2 is the number
// of carries when k and n-k are added in binary. The prime powers are
// gathered into words and the words into a running product in 64-bit limbs;
// a product that grows long goes to a stack as one leaf of a balanced tree.
// The stack works as a binary counter of the leaves pushed so far, each entry
// holding the product of 2^level of them, and two entries of equal level are
// joined at once, so every multiplication has operands built from equally
// many leaves.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "mp/mp_numth.h"
#include "mp/mp_prime.h"
#include "digit_vector.h"
#include "mp_internal.h"
#include "prime_tables.h"
#include "word_divisor.h"

namespace {

// The number of one bits of each byte value, so that a count takes four
// loads: std::popcount becomes a library call where the compiler may not
// assume the processor's instruction, and the prime loop counts per block.
constexpr std::array<uint8_t, 256> kOneBits = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t b = 1; b < 256; ++b) t[b] = static_cast<uint8_t>(t[b / 2] + (b & 1));
  return t;
}();

inline uint32_t one_bits(uint32_t x) {
  return uint32_t{kOneBits[x & 0xFF]} + kOneBits[(x >> 8) & 0xFF] + kOneBits[(x >> 16) & 0xFF] + kOneBits[x >> 24];
}

// The running product takes k up to this: the largest k whose odd factorial
// kOddFactorials holds (four words); from k = 64 on the prime factorisation is
// used.
constexpr uint32_t kLargestSmallK = 63;

// The words that one pass of limbs::mul_words4 multiplies in.
constexpr uint32_t kWordsPerPass = 4;

// The stack of prime-power products. Entries are initialised the first time
// the top reaches them and all of those are released when the stack goes out
// of scope, also when an exception passes.
struct factor_stack {
  static constexpr int32_t kSize = 32;
  struct entry {
    mp_int v;
    int32_t level;
  };
  // Left uninitialised: an entry is read only once the top has reached it,
  // and clearing all of them cost more than many a whole coefficient.
  entry e[kSize];
  int32_t top = -1;
  int32_t highest = -1;

  factor_stack() = default;
  factor_stack(const factor_stack&) = delete;
  factor_stack& operator=(const factor_stack&) = delete;
  ~factor_stack() {
    for (int32_t i = 0; i <= highest; ++i) mp_clear(e[i].v);
  }
};

// c := C(n, k) for 2^31 <= n < 2^32 and 0 <= k <= n, which only arises from
// a negative n whose reflection k - n - 1 leaves the signed range. The
// factors need not fit a digit, so this is a plain running product:
// C(m-1, i-1) (m) = C(m, i) i with m = n - k + i.
void binomial_wide(uint32_t n, uint32_t k, mp_int& c) {
  if (k > n - k) k = n - k;
  // C(n, k) >= (n/k)^k: a result that cannot fit is refused at once rather
  // than after tens of thousands of steps of the product.
  if (k > 0 && k * std::log2(static_cast<double>(n) / k) > MP_MAXBIT + 1.0)
    throw MPXMaxDigits("mp_binomial");
  mp_set1(c);
  mp_int t{};
  mp_clear_guard guard(t);
  mp_init(t);
  for (uint32_t i = 1; i <= k && !mp_failed(); ++i) {
    const uint32_t f = n - k + i;
    mp_set(t, f & MP_DIGIT_MASK);
    if (f > MP_DIGIT_MASK) mp_setbit(t, DIGIT_BIT);
    mp_mul(c, t, c);
    mp_digit r;
    mp_div_d(c, i, &c, r);
  }
}

using u128 = mp_u128;

// A natural number in 64-bit limbs, least significant first, for products of
// machine words: a pass that multiplies by a word costs one 64 x 64-bit
// product per limb, a quarter of the digit products of the same pass on
// 31-bit digits. `len` >= 1, and the top limb is non-zero.
struct limbs {
  uint64_t* w;
  uint32_t len;

  void set_one() {
    w[0] = 1;
    len = 1;
  }
  // *this := *this x for x != 0, with room for one limb more.
  void mul_word(uint64_t x) {
    const uint64_t carry = mp_internal::digit::w64::mul_1(w, w, len, x);
    if (carry != 0) w[len++] = carry;
  }
  // *this := *this x[0] x[1] x[2] x[3] for non-zero words, with room for
  // five limbs more (four for the product, one that store_limbs reads).
  void mul_words4(const uint64_t* x) {
    mp_internal::digit::w64::mul_4(w, len, x);
    len += 4;
    while (len > 1 && w[len - 1] == 0) --len;
  }
  // *this := *this / d for an odd d that divides it exactly. The quotient
  // comes out from the bottom up: its next limb is the current low limb
  // times the inverse of d's low limb, and that multiple of d is subtracted,
  // which clears the low limb; the cleared limb then holds the quotient's.
  void div_exact_odd(const uint64_t* dw, uint32_t dlen) {
    if (dlen > len) return;  // only for a quotient of 0, which never arises
    if (dlen == 1) {
      mp_internal::digit::w64::divexact_1(w, w, len, dw[0]);
      while (len > 1 && w[len - 1] == 0) --len;
      return;
    }
    const uint64_t inv = word_inverse(dw[0]);
    const uint32_t qlen = len - dlen + 1;
    for (uint32_t i = 0; i < qlen; ++i) {
      const uint64_t q = w[i] * inv;
      uint64_t* x = w + i;
      const uint32_t span = std::min(dlen, len - i);
      const uint64_t borrow = mp_internal::digit::w64::submul_1(x, dw, span, q);
      mp_internal::digit::w64::sub_1(x + span, x + span, len - i - span, borrow);
      w[i] = q;
    }
    len = qlen;
    while (len > 1 && w[len - 1] == 0) --len;
  }
};

// The odd parts of k! for k up to kLargestSmallK, the divisors of the running
// product, in 64-bit limbs (the odd part of 63! has 233 bits). The table is
// built at compile time, so it carries its own product loop: the layer's
// kernels do not run in constant evaluation.
struct odd_factorial {
  uint64_t w[4];
  uint32_t len;
};

constexpr size_t kOddFactorialCount = kLargestSmallK + 1;
constexpr std::array<odd_factorial, kOddFactorialCount> make_odd_factorials() {
  std::array<odd_factorial, kOddFactorialCount> t{};
  uint64_t v[4] = {1, 0, 0, 0};
  for (uint32_t k = 0; k < kOddFactorialCount; ++k) {
    if (k > 1) {
      const uint64_t odd = k >> std::countr_zero(k);
      u128 carry = 0;
      for (uint64_t& limb : v) {
        carry += static_cast<u128>(limb) * odd;
        limb = static_cast<uint64_t>(carry);
        carry >>= 64;
      }
    }
    uint32_t len = 4;
    while (len > 1 && v[len - 1] == 0) --len;
    t[k] = {{v[0], v[1], v[2], v[3]}, len};
  }
  return t;
}
constexpr std::array<odd_factorial, kOddFactorialCount> kOddFactorials = make_odd_factorials();
static_assert(kOddFactorials[10].w[0] == 14175 && kOddFactorials[10].len == 1);  // 10! = 2^8 14175
static_assert(kOddFactorials[kLargestSmallK].len == 4 &&
              std::bit_width(kOddFactorials[kLargestSmallK].w[3]) == 233 - 192);

// For coefficients below 2^125: the inverse of each odd part of k! modulo
// 2^128 (by Newton's iteration, which doubles the correct low bits from the
// three that any odd d has as its own inverse), and floor(log2 k!).
constexpr u128 inverse_mod_2_128(u128 d) {
  u128 x = d;
  for (int i = 0; i < 6; ++i) x *= 2 - d * x;  // 3 -> 6 -> ... -> 192 bits
  return x;
}

struct two_word_factorial {
  u128 odd_inverse;
  uint32_t log2_floor;
  int32_t twos;  // the factors of two of k!, k - popcount(k)
};

constexpr std::array<two_word_factorial, kOddFactorialCount> make_two_word_factorials() {
  std::array<two_word_factorial, kOddFactorialCount> t{};
  for (uint32_t k = 0; k < kOddFactorialCount; ++k) {
    const odd_factorial& f = kOddFactorials[k];
    const u128 low = (static_cast<u128>(f.w[1]) << 64) | f.w[0];
    const uint32_t odd_bits = 64 * (f.len - 1) + static_cast<uint32_t>(std::bit_width(f.w[f.len - 1]));
    const auto twos = static_cast<int32_t>(k) - std::popcount(k);
    t[k] = {inverse_mod_2_128(low), odd_bits - 1 + static_cast<uint32_t>(twos), twos};
  }
  return t;
}
constexpr std::array<two_word_factorial, kOddFactorialCount> kTwoWordFactorials = make_two_word_factorials();
static_assert(kTwoWordFactorials[10].odd_inverse * 14175 == 1 && kTwoWordFactorials[10].log2_floor == 21);

// c := v 2^shift, positive, in 31-bit digits; v needs room for one limb
// more. A result beyond the digit limit is refused as growing the record
// would refuse it.
void store_limbs(const limbs& v, uint32_t shift, mp_int& c) {
  const uint32_t bits = 64 * (v.len - 1) + static_cast<uint32_t>(std::bit_width(v.w[v.len - 1])) + shift;
  const uint32_t need = std::max<uint32_t>((bits + DIGIT_BIT - 1) / DIGIT_BIT, 1);
  if (need > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  const uint32_t old = c.used;
  if (!mp_reserve(c, need)) return;
  v.w[v.len] = 0;  // read by the top digit's window
  mp_digit* d = c.pdigits;
  const uint32_t q = shift / DIGIT_BIT, r = shift % DIGIT_BIT;
  for (uint32_t i = 0; i < q; ++i) d[i] = 0;
  d[q] = static_cast<mp_digit>(v.w[0] << r) & MP_DIGIT_MASK;
  // Every further digit starts at bit b of v, inside a window of two limbs.
  uint32_t b = DIGIT_BIT - r;
  for (uint32_t i = q + 1; i < need; ++i, b += DIGIT_BIT) {
    const uint32_t at = b / 64;
    const u128 window = (static_cast<u128>(v.w[at + 1]) << 64) | v.w[at];
    d[i] = static_cast<mp_digit>(window >> (b % 64)) & MP_DIGIT_MASK;
  }
  mp_clear_digits(c, need, old);
  c.used = static_cast<uint16_t>(need);
  c.sign = 0;
}

// A prime below 2^16 with its reciprocal, by which any 32-bit x is divided
// without a hardware divide.
using small_prime = u32_divisor;

// The primes below 2^16, from the prime bitmap, with the number of primes
// below each block of 64 numbers, by which the first prime above any x is
// found from one word of the bitmap, without a search.
struct prime_table {
  // The table ends where the bitmap does: every prime whose square may be at
  // most an n below 2^31 lies below it, so above it each exponent is 0 or 1.
  static constexpr uint32_t kEnd = kBitmapEnd;
  static constexpr uint32_t kCount = 6542;  // the primes below kEnd
  static constexpr uint32_t kBlock = 64;
  std::vector<small_prime> primes;
  std::array<uint16_t, kEnd / kBlock + 1> block_start{};  // the number of primes below kBlock b

  const small_prime* begin() const { return primes.data(); }
  const small_prime* end() const { return primes.data() + primes.size(); }
  // The first prime above x, or end() when there is none below 2^16.
  const small_prime* first_above(uint32_t x) const {
    if (x >= kEnd - 1) return end();
    const uint32_t b = x / kBlock;
    // The bitmap's bit i stands for the odd number 2i + 1; block b's odd
    // numbers are the 32 bits from 32 b on, and (x - 64 b + 1) / 2 of them
    // are at most x. Block 0 also holds 2, which the bitmap leaves out.
    uint32_t odd;
    std::memcpy(&odd, prime_bitmap.data() + 4 * b, sizeof odd);
    const uint32_t below = (x - kBlock * b + 1) / 2;
    const auto mask = static_cast<uint32_t>((uint64_t{1} << below) - 1);
    const uint32_t count = block_start[b] + one_bits(odd & mask) + (x >= 2 && b == 0);
    return begin() + count;
  }
};

const prime_table& small_primes() {
  static const prime_table table = [] {
    prime_table t;
    t.primes.reserve(prime_table::kCount);
    for (uint32_t x = 2; x < prime_table::kEnd; ++x) {
      if (x % prime_table::kBlock == 0) t.block_start[x / prime_table::kBlock] = static_cast<uint16_t>(t.primes.size());
      if (is_prime32(x)) t.primes.push_back(small_prime::of(x));
    }
    t.block_start[prime_table::kEnd / prime_table::kBlock] = static_cast<uint16_t>(t.primes.size());
    return t;
  }();
  return table;
}

// The exponent of the prime p in C(n, k): the borrows when k is subtracted
// from n in base p, as binom_prime_exponent counts them.
int32_t prime_exponent(const small_prime& sp, uint32_t n, uint32_t k) {
  int32_t count = 0, borrow = 0;
  while (n > 0) {
    borrow = sp.mod(n) < sp.mod(k) + static_cast<uint32_t>(borrow) ? 1 : 0;
    count += borrow;
    n = sp.div(n);
    k = sp.div(k);
  }
  return count;
}

// The product of the prime powers of one coefficient. Factors are gathered
// into a word of up to 64 bits and the words into a running product in
// 64-bit limbs; only a product that has grown past kLeafLimbs goes to the
// stack, as one leaf of a balanced tree. Below that size a pass that
// multiplies by a word is cheaper than the tree's products.
class prime_product {
 public:
  prime_product() : acc_{buf_, 0} { acc_.set_one(); }
  prime_product(const prime_product&) = delete;
  prime_product& operator=(const prime_product&) = delete;

  // Takes the factor f (below 2^32) into the product.
  void take(uint64_t f) {
    const u128 t = static_cast<u128>(word_) * f;
    if ((t >> 64) == 0) {
      word_ = static_cast<uint64_t>(t);
      return;
    }
    take_word(word_);
    word_ = f;
  }

  // Takes factor(q) (below 2^32) for every q of [a, b) into the product; the
  // word being filled stays in a register meanwhile.
  template <class Factor>
  void take_each(const small_prime* a, const small_prime* b, Factor factor) {
    uint64_t w = word_;
    for (; a < b; ++a) {
      const uint64_t f = factor(*a);
      const u128 t = static_cast<u128>(w) * f;
      if ((t >> 64) == 0) {
        w = static_cast<uint64_t>(t);
      } else {
        take_word(w);
        w = f;
      }
    }
    word_ = w;
  }

  // c := the product times 2^shift; c is left alone once the error state is
  // set.
  void finish(uint32_t shift, mp_int& c) {
    if (word_ != 1) take_word(word_);
    word_ = 1;
    if (n_words_ != 0) multiply_words();
    if (mp_failed()) return;
    if (st_.top < 0) {
      store_limbs(acc_, shift, c);
      return;
    }
    if (acc_.len > 1 || acc_.w[0] != 1) push();
    if (mp_failed()) return;
    mp_exch(c, st_.e[st_.top].v);  // the stack releases what c held
    for (int32_t j = st_.top - 1; j >= 0; --j) s_mp_mul_arrays(c, st_.e[j].v, c);
    mp_shl(c, static_cast<int32_t>(shift), c);
  }

 private:
  static constexpr uint32_t kLeafLimbs = 128;
  static constexpr uint32_t kBatch = kWordsPerPass;

  // Full words wait until kBatch of them are there for one pass over the
  // running product.
  void take_word(uint64_t w) {
    words_[n_words_++] = w;
    if (n_words_ == kBatch) multiply_words();
  }

  // acc := acc times the words waiting (missing ones count as 1).
  void multiply_words() {
    for (uint32_t i = n_words_; i < kBatch; ++i) words_[i] = 1;
    n_words_ = 0;
    acc_.mul_words4(words_);
    if (acc_.len >= kLeafLimbs) {
      push();
      acc_.set_one();
    }
  }

  // Pushes the running product onto the stack and joins entries of equal
  // level, so that every multiplication has operands built from equally
  // many leaves.
  void push() {
    if (mp_failed()) return;
    if (st_.top >= factor_stack::kSize - 1) throw MPXRange("mp_binomial: stack too small");
    const int32_t top = st_.top + 1;
    if (top > st_.highest) {
      mp_init(st_.e[top].v);
      if (mp_failed()) return;
      st_.highest = top;
    }
    st_.top = top;
    store_limbs(acc_, 0, st_.e[top].v);
    if (mp_failed()) return;
    st_.e[top].level = 0;
    while (st_.top > 0 && st_.e[st_.top - 1].level == st_.e[st_.top].level) {
      s_mp_mul_arrays(st_.e[st_.top - 1].v, st_.e[st_.top].v, st_.e[st_.top - 1].v);
      --st_.top;
      ++st_.e[st_.top].level;
    }
  }

  uint64_t buf_[kLeafLimbs + kBatch + 1];
  limbs acc_;
  uint64_t word_ = 1;  // the word being filled
  uint64_t words_[kBatch];
  uint32_t n_words_ = 0;
  factor_stack st_;
};

// Primes in (sqrt n, n/2] are taken by pieces from this bound on, one by one
// below it (see binomial_by_primes). A piece costs a few divisions; it spans
// about n / j^2 numbers for p near n / j, and it is used where that is at
// least kPieceLength, which holds a handful of primes.
constexpr double kPieceLength = 64;
uint32_t piece_bound(uint32_t n) {
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(n) * kPieceLength));
}

}  // namespace

int32_t popcount32(uint32_t x) { return static_cast<int32_t>(one_bits(x)); }

// The count the binomial takes for each prime, for any base p. Outside
// p >= 2, 0 <= k there is nothing to count: no base (p = 1 would never
// shrink n, p = 0 divide by 0), no digits (n <= 0), or a negative k, whose
// digits lie below n's and never borrow.
int32_t binom_prime_exponent(int32_t p, int32_t n, int32_t k) {
  if (p < 2 || n <= 0 || k < 0) return 0;
  return prime_exponent(small_prime::of(static_cast<uint32_t>(p)), static_cast<uint32_t>(n),
                        static_cast<uint32_t>(k));
}

namespace {

// The running product's buffers: the odd part of the numerator and, for a k
// beyond the table of odd factorials (direct calls only), that of k!. Both
// are below n^k < 2^(31 k), so 31 k / 64 + 1 limbs hold the value; a pass of
// mul_words4 writes four limbs beyond it and store_limbs reads one more.
class small_k_buffers {
 public:
  explicit small_k_buffers(uint32_t k) : limbs_(31 * k / 64 + 1 + kBeyondValue) {
    if (limbs_ > kLocalLimbs) {
      heap_.resize(2 * size_t{limbs_});
      num_ = heap_.data();
      den_ = num_ + limbs_;
    }
  }
  small_k_buffers(const small_k_buffers&) = delete;
  small_k_buffers& operator=(const small_k_buffers&) = delete;
  uint64_t* num() { return num_; }
  uint64_t* den() { return den_; }

 private:
  static constexpr uint32_t kBeyondValue = 5;
  // On the stack, enough for every k the coefficients take this way.
  static constexpr uint32_t kLocalLimbs = 40;
  static_assert(31 * kLargestSmallK / 64 + 1 + kBeyondValue <= kLocalLimbs);

  uint32_t limbs_;
  uint64_t local_[2][kLocalLimbs];
  std::vector<uint64_t> heap_;
  uint64_t* num_ = local_[0];
  uint64_t* den_ = local_[1];
};

// num := the odd part of n (n-1) ... (n-k+1), for 2 <= k < n; returns the
// number of factors of two left out. Every factor's odd part is below
// 2^width, so per_word of them always fit one word, and the words go into num
// four at a time, one pass each.
int32_t odd_falling_factorial(limbs& num, uint32_t n, uint32_t k) {
  num.set_one();
  const uint32_t width = static_cast<uint32_t>(std::bit_width(n));
  const uint32_t per_word = 64 / width;
  uint64_t words[kWordsPerPass];
  uint32_t n_words = 0;
  int32_t twos = 0;
  uint32_t f = n - k + 1;
  for (uint32_t i = 0; i < k;) {
    uint64_t x = 1;
    for (const uint32_t stop = std::min(k, i + per_word); i < stop; ++i, ++f) {
      const int32_t t = std::countr_zero(f);
      twos += t;
      x *= f >> t;
    }
    words[n_words++] = x;
    if (n_words == kWordsPerPass) {
      num.mul_words4(words);
      n_words = 0;
    }
  }
  for (uint32_t j = 0; j < n_words; ++j) num.mul_word(words[j]);
  return twos;
}

// den := the odd part of k!, gathered into words as the numerator's factors.
void odd_factorial_limbs(limbs& den, uint32_t k) {
  den.set_one();
  uint64_t y = 1;
  for (uint32_t i = 3; i <= k; ++i) {
    const uint32_t odd = i >> std::countr_zero(i);
    const u128 ny = static_cast<u128>(y) * odd;
    if ((ny >> 64) != 0) {
      den.mul_word(y);
      y = odd;
    } else {
      y = static_cast<uint64_t>(ny);
    }
  }
  den.mul_word(y);
}

// num := num / the odd part of k!, which divides it exactly; den_buf is room
// for that odd part when the table does not hold it.
void divide_by_odd_factorial(limbs& num, uint32_t k, uint64_t* den_buf) {
  if (k < kOddFactorials.size()) {
    const odd_factorial& d = kOddFactorials[k];
    if (d.len > 1 || d.w[0] != 1) num.div_exact_odd(d.w, d.len);
    return;
  }
  limbs den{den_buf, 0};
  odd_factorial_limbs(den, k);
  num.div_exact_odd(den.w, den.len);
}

}  // namespace

namespace {

// c := C(n, k) for 2 <= k <= kLargestSmallK < n - k when the bound
// k bit_width(n) - floor(log2 k!) says it lies below 2^125; false, with c
// untouched, otherwise. The odd parts of the factors are multiplied modulo
// 2^128, and the product times the inverse of k!'s odd part is the
// coefficient's odd part modulo 2^128, which is that odd part itself (modulo
// 2^64 for a coefficient below 2^63). No buffers, no division: the set-up of
// the running product costs more than the whole of such a small coefficient.
// The factors go into two products, every other one each
// (odd_parts_in_pairs).
// The odd parts of n - k + 1 .. n into two words w0 and w1, every other
// factor in each so that the two chains of multiplications overlap, and their
// factors of two added to twos. After every `per` pairs, flush(w0, w1) takes
// the words and they start again at 1; an odd count's last factor joins w0,
// which has room for it.
template <class Flush>
[[gnu::always_inline]] inline void odd_parts_in_pairs(uint32_t n, uint32_t k, uint32_t per, int32_t& twos,
                                                      uint64_t& w0, uint64_t& w1, Flush flush) {
  uint32_t in_word = 0;  // factors in each word
  uint32_t f = n - k + 1;
  for (; f < n; f += 2) {
    const int t0 = std::countr_zero(f), t1 = std::countr_zero(f + 1);
    twos += t0 + t1;
    w0 *= f >> t0;
    w1 *= (f + 1) >> t1;
    if (++in_word == per) {
      flush(w0, w1);
      w0 = w1 = 1;
      in_word = 0;
    }
  }
  if (f == n) {
    const int t = std::countr_zero(f);
    twos += t;
    w0 *= f >> t;
  }
}

bool binomial_in_two_words(uint32_t n, uint32_t k, mp_int& c) {
  const two_word_factorial& kf = kTwoWordFactorials[k];
  const uint32_t bits = k * static_cast<uint32_t>(std::bit_width(n));
  if (bits > 125 + kf.log2_floor) return false;
  int32_t twos = -kf.twos;
  u128 v;
  uint64_t w0 = 1, w1 = 1;
  if (bits <= 63 + kf.log2_floor) {
    // Below 2^63: the same modulo 2^64, with no words to flush.
    odd_parts_in_pairs(n, k, 0, twos, w0, w1, [](uint64_t, uint64_t) {});
    v = (w0 * w1 * static_cast<uint64_t>(kf.odd_inverse)) << twos;
  } else {
    // As many factors in a word as always fit one; only the words' products
    // are multiplied on two words.
    const uint32_t per_word = 64 / static_cast<uint32_t>(std::bit_width(n));
    u128 odd = 1;
    odd_parts_in_pairs(n, k, per_word, twos, w0, w1, [&odd](uint64_t x0, uint64_t x1) { odd *= u128{x0} * x1; });
    // odd times the inverse first: off the chain of the last words.
    v = (odd * kf.odd_inverse * (u128{w0} * w1)) << twos;  // the coefficient, below 2^125
  }
  // The digits straight into c (gathered in a local array first, they were
  // read back by wider loads than wrote them, which stalled the copy), each
  // cut from the two words at once rather than by a chain of shifts.
  const auto hi = static_cast<uint64_t>(v >> 64), lo = static_cast<uint64_t>(v);
  const uint32_t width = hi != 0 ? 64 + static_cast<uint32_t>(std::bit_width(hi))
                                 : static_cast<uint32_t>(std::bit_width(lo));
  const uint32_t len = (width + DIGIT_BIT - 1) / DIGIT_BIT;  // 1 to 5 (v < 2^125)
  const uint32_t old = c.used;
  if (!mp_reserve(c, len)) return true;
  mp_digit* out = c.pdigits;
  out[0] = static_cast<mp_digit>(lo) & MP_DIGIT_MASK;
  if (len > 1) out[1] = static_cast<mp_digit>(lo >> DIGIT_BIT) & MP_DIGIT_MASK;
  if (len > 2) out[2] = static_cast<mp_digit>((lo >> 62) | (hi << 2)) & MP_DIGIT_MASK;
  if (len > 3) out[3] = static_cast<mp_digit>(hi >> 29) & MP_DIGIT_MASK;
  if (len > 4) out[4] = static_cast<mp_digit>(hi >> 60);
  mp_clear_digits(c, len, old);
  c.used = static_cast<uint16_t>(len);
  c.sign = 0;
  return true;
}

// c := C(n, k) for 2 <= k <= n - k (k + 4 digits allowed) on limbs: the odd
// part of n (n-1) ... (n-k+1) divided exactly by that of k!, then shifted.
void binomial_by_limbs(uint32_t n, uint32_t k, mp_int& c) {
  small_k_buffers buf(k);
  limbs num{buf.num(), 0};
  const int32_t twos = odd_falling_factorial(num, n, k) - (static_cast<int32_t>(k) - popcount32(k));
  divide_by_odd_factorial(num, k, buf.den());
  store_limbs(num, static_cast<uint32_t>(twos), c);
}

}  // namespace

void s_mp_binomial_small(int32_t n, uint16_t k, mp_int& c) {
  if (mp_failed()) return;
  if (n < k) {
    mp_zero(c);
    return;
  }
  if (k == 1) {
    mp_set_int(c, n);
    return;
  }
  // c := 1 when the coefficient is 1 or the method refuses; otherwise the
  // product below writes c in full.
  if (n < 2 || k == 0 || n == k) {
    mp_set1(c);
    return;
  }
  const uint32_t un = static_cast<uint32_t>(n);
  const uint32_t kk = std::min<uint32_t>(k, un - k);
  // Refused where the method has always refused: its first growth of the
  // record, to kk + 4 digits.
  if (kk + 4 > MP_MAXDIGITS) {
    mp_set1(c);
    throw MPXMaxDigits("mp_grow");
  }
  // C(n, kk) = n (n-1) ... (n-kk+1) / kk!, taken apart into odd parts and
  // powers of two: the odd part of the numerator is divided exactly by the
  // odd part of kk!, and the difference of the powers of two is one shift at
  // the end (kk! holds kk - popcount(kk) factors of two).
  if (kk <= kLargestSmallK && binomial_in_two_words(un, kk, c)) return;
  binomial_by_limbs(un, kk, c);
}

namespace {

// c := C(n, k) for 64 <= k <= n - k from the prime factorisation.
void binomial_by_primes(uint32_t n, uint32_t k, mp_int& c) {
  const uint32_t m = n - k;
  const uint32_t h = n / 2;
  const int32_t e2 = popcount32(k) + popcount32(m) - popcount32(n);
  prime_product prod;
  const prime_table& table = small_primes();
  const small_prime* const end = table.end();
  const small_prime* sp = table.begin() + 1;  // past 2, whose exponent is e2

  // p^2 <= n (and p <= n/2): the exponent by Kummer's theorem in full.
  for (; sp != end && sp->d <= h && sp->d * sp->d <= n; ++sp) {
    const int32_t e = prime_exponent(*sp, n, k);
    if (e <= 0) continue;
    uint32_t pe = sp->d;
    for (int32_t j = 1; j < e; ++j) pe *= sp->d;  // p^e <= n
    prod.take(pe);
  }
  const auto by_itself = [](const small_prime& q) { return q.d; };
  // (sqrt n, n/2]: the exponent is 0 or 1, 1 exactly when n mod p < k mod p
  // (one borrow, in the lowest base-p digit). Where the primes lie close
  // together they are taken one by one, without a branch on the test.
  const uint32_t top = std::min<uint32_t>(h, prime_table::kEnd - 1);
  const uint32_t one_by_one = std::min(top, piece_bound(n));
  const small_prime* const last_one = table.first_above(one_by_one);
  prod.take_each(sp, last_one, [n, k](const small_prime& q) {
    // p or 1 by a mask: the outcome follows no pattern a branch could learn.
    const uint32_t taken = 0u - static_cast<uint32_t>(q.mod(n) < q.mod(k));
    return 1 + ((q.d - 1) & taken);
  });
  // Further up, by pieces: on a piece where j = n div p and jk = k div p do
  // not change, n mod p < k mod p reads n - j p < k - jk p, that is
  // p > m / (j - jk), so the primes taken form the upper end of the piece,
  // found without a division per prime. j > jk here: j = jk would make
  // m = (n mod p) - (k mod p) < p <= n/2 <= m.
  for (uint32_t lo = one_by_one; lo < top;) {
    const uint32_t q = lo + 1;  // the piece holds (lo, hi]
    const uint32_t j = n / q, jk = k / q;
    uint32_t hi = std::min(top, n / j);
    if (jk != 0) hi = std::min(hi, k / jk);
    const uint32_t from = std::max(lo, m / (j - jk));
    if (from < hi) prod.take_each(table.first_above(from), table.first_above(hi), by_itself);
    lo = hi;
  }
  // (n/2, m] holds no factor; every prime in (m, n] divides C(n, k) once.
  prod.take_each(table.first_above(m), table.first_above(n), by_itself);
  // Beyond the table (n >= 2^16) the iterator, each prime classified alike.
  if (n >= prime_table::kEnd) {
    prime_iter it{};
    prime_iter_init(static_cast<int32_t>(prime_table::kEnd), it);
    for (; !mp_failed(); prime_iter_next(it)) {
      const uint32_t p = static_cast<uint32_t>(it.prime);
      if (p == 0 || p > n) break;  // 0: past the largest 32-bit prime
      if (p > m || (p <= h && n % p < k % p)) prod.take(p);  // p^2 > n: exponent at most 1
    }
  }
  prod.finish(static_cast<uint32_t>(e2), c);
}

}  // namespace

void mp_binomial(int32_t n, int32_t k, mp_int& c) {
  if (mp_failed()) return;
  // The most common case first: 2 <= k < n with a coefficient below 2^125,
  // which takes none of the checks below.
  if (k >= 2 && n > k) {
    const uint32_t kk = std::min<uint32_t>(static_cast<uint32_t>(k), static_cast<uint32_t>(n - k));
    if (kk >= 2 && kk <= kLargestSmallK) {
      if (!binomial_in_two_words(static_cast<uint32_t>(n), kk, c)) binomial_by_limbs(static_cast<uint32_t>(n), kk, c);
      return;
    }
  }
  // c := 1 first, as the methods below expect, except for the running
  // product, which writes c in full (or sets it to 1 where it refuses).
  if (k == 0 || n == k) {
    mp_set1(c);
    return;
  }
  // Compared in 64 bits: n - 1 must not wrap for n = -2^31.
  if (k == 1 || int64_t{k} == int64_t{n} - 1) {
    mp_set_int(c, n);
    return;
  }
  if (k < 0) {
    if (n >= 0 || k > n) {
      mp_zero(c);
      return;
    }
    // k <= n < 0: both -k - 1 and n - k lie in 0 .. 2^31 - 1.
    mp_binomial(-(k + 1), n - k, c);
    if ((n - k) & 1) mp_chs_inplace(c);
    return;
  }
  if (n < 0) {
    // k - n - 1 reaches 2^32 - 2 for large k and -n.
    const int64_t m = int64_t{k} - n - 1;
    if (m > INT32_MAX) {
      mp_set1(c);
      binomial_wide(static_cast<uint32_t>(m), static_cast<uint32_t>(k), c);
    } else
      mp_binomial(static_cast<int32_t>(m), k, c);
    if (k & 1) mp_chs_inplace(c);
    return;
  }
  if (n < k) {
    mp_zero(c);
    return;
  }
  if (k > n - k) k = n - k;
  if (k <= static_cast<int32_t>(kLargestSmallK)) {
    s_mp_binomial_small(n, static_cast<uint16_t>(k), c);
    return;
  }
  mp_set1(c);

  binomial_by_primes(static_cast<uint32_t>(n), static_cast<uint32_t>(k), c);
}

void mp_numth_startup() {
  mp_gcd_use_mod = true;
  mp_gcd_lehmer_cutoff = 0;
  mp_gcd_hgcd_cutoff = mp_never;
}
