// Coverage-guided differential fuzzer of the mp library.
//
// The input is a sequence of fixed-size records of kRecord bytes; each record
// is one operation on a small machine of registers R0..R3 (plus T, the scratch
// integer of mp_mul_int_tmp). Every register is mirrored by a GMP integer that
// holds the value the register must have. After every operation the fuzzer
// checks
//   - each result against GMP (and scalar results such as remainders),
//   - every register against its mirror and the record's invariants, so an
//     operand that is not a destination must come out unchanged,
//   - that no digit array was leaked or lost (a counting allocator), and
//   - that an exception is one the operation may raise: MPXMaxDigits only when
//     the operation's digit request really approaches MP_MAXDIGITS, MPXMemory
//     only while an allocation failure is being simulated, MPXRange only for
//     the argument errors it documents, each with its exact message, and
//   - the digit limit's rule: a request for more than MP_MAXDIGITS digits is
//     refused unless the array it is for already has the room, which growth
//     may have left (up to 2 x mp_allocprec digits above a request). So a
//     value may pass MP_MAXDIGITS digits, no array ever exceeds
//     MP_MAXDIGITS + 2 x mp_allocprec digits, and a copy of such a value
//     into another record succeeds exactly when that record's array has the
//     room.
// Anything else prints the operation log and aborts.
//
// Record layout: [op] [fault] [fault-k] [p0 .. p8]. A fault byte with its two
// top bits set makes the allocator fail for this operation: from the k-th call
// on, or only at the k-th call, by returning null or by throwing. Its bits 2..5
// all set allow one long operation (a superlinear one on operands or results
// of many thousand digits, such as those at the digit limit, and the size
// class at the limit): at most one such operation runs per input, so that an
// input takes seconds at most.
//
// Two entries share this code. By default long operations are skipped, so
// that the common sizes (up to some thousand digits, and linear operations
// at any size) run at hundreds of inputs a second. With MP_FUZZ_LONG=1 in
// the environment the long operations run too, at a few inputs a second:
// tools/fuzz.sh --long, and the replay of the committed corpus.
//
// Each operation is a small function that decodes its parameters, computes
// the expected result with GMP and runs the library call through run(); the
// table kOps maps the op byte to it (see op_code).
#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "cutoff_guard.h"
#include "gmp_oracle.h"
#include "mp/mp_base.h"
#include "mp/mp_cores.h"
#include "mp/mp_numth.h"
#include "radix_internal.h"
#include "storage.h"

namespace {

constexpr size_t kRecord = 12;
constexpr int kMaxOps = 40;
constexpr int kRegs = 4;  // R0..R3 in the pool
constexpr int kT = 4;     // the scratch integer of mp_mul_int_tmp
constexpr int kAll = 5;
// An MPXMaxDigits is accepted when the operation asked for more than
// MP_MAXDIGITS - kSlack digits.
constexpr long kSlack = 2;

// ---- Counting allocator with simulated failures ---------------------------------

struct Alloc {
  static inline long live = 0;     // arrays obtained minus arrays released
  static inline long calls = 0;    // allocation and resize calls while armed
  static inline long fail_at = -1;  // first failing call, -1 when disarmed
  static inline bool one_shot = false;
  static inline bool throws = false;
  static inline long failures = 0;  // failures produced while armed

  static bool fail() {
    if (fail_at < 0) return false;
    const long c = calls++;
    const bool f = one_shot ? c == fail_at : c >= fail_at;
    if (f) ++failures;
    return f;
  }
  static void* allocate(size_t n) {
    if (fail()) {
      if (throws) throw std::bad_alloc();
      return nullptr;
    }
    void* p = std::malloc(n);
    if (p != nullptr) ++live;
    return p;
  }
  static void* resize(void* p, size_t n) {
    if (fail()) {
      if (throws) throw std::bad_alloc();
      return nullptr;
    }
    return std::realloc(p, n);
  }
  static void release(void* p) {
    --live;
    std::free(p);
  }
  static void arm(long at, bool once, bool throwing) {
    calls = 0;
    failures = 0;
    fail_at = at;
    one_shot = once;
    throws = throwing;
  }
  static void disarm() { fail_at = -1; }
};

// ---- Input --------------------------------------------------------------------------

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t u8(size_t i) const { return i < n ? p[i] : 0; }
  uint16_t u16(size_t i) const { return static_cast<uint16_t>(u8(i) | u8(i + 1) << 8); }
  uint32_t u32(size_t i) const { return uint32_t{u16(i)} | uint32_t{u16(i + 2)} << 16; }
};

uint64_t splitmix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// ---- GMP helpers ------------------------------------------------------------------------

using mpt::gmp_text;
using mpt::invariant_violation;
using mpt::text_flag_scope;
using mpt::to_mpz;
using mpt::Z;

int zsgn(mpz_srcptr z) { return mpz_sgn(z); }

long digits_of(mpz_srcptr z) {
  return zsgn(z) == 0 ? 0 : static_cast<long>((mpz_sizeinbase(z, 2) + DIGIT_BIT - 1) / DIGIT_BIT);
}

std::string brief(mpz_srcptr z) {
  if (mpz_sizeinbase(z, 2) > 200)
    return std::string(zsgn(z) < 0 ? "-" : "") + "<" + std::to_string(digits_of(z)) + " digits>";
  return gmp_text(z, 10);
}

// ---- The register machine -------------------------------------------------------------

struct Machine {
  mp_int r[kAll]{};
  Z z[kAll];
  std::string log;
  int op_count = 0;
  bool long_op_done = false;
};
Machine* M = nullptr;

// Whether long operations may run at all (MP_FUZZ_LONG=1); read once at start.
bool long_ops_enabled = false;

const char* reg_name(int i) {
  static const char* names[kAll] = {"R0", "R1", "R2", "R3", "T"};
  return names[i];
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "\n==== mp_fuzz finding ====\n%s\n---- operations ----\n%s---- end ----\n", what.c_str(),
               M != nullptr ? M->log.c_str() : "");
  std::abort();
}

void check_equal(int i, const char* when) {
  const std::string bad = invariant_violation(M->r[i]);
  if (!bad.empty()) fail(std::string(reg_name(i)) + " " + when + ": invariant broken: " + bad);
  Z got;
  to_mpz(M->r[i], got);
  if (mpz_cmp(got, M->z[i]) != 0)
    fail(std::string(reg_name(i)) + " " + when + ": got " + brief(got) + ", want " + brief(M->z[i]));
}

// Writes n digits of the given shape into register i (n = 0 gives zero).
void load(int i, uint32_t n, int shape, bool negative, uint64_t seed) {
  mp_int& x = M->r[i];
  mp_zero(x);
  if (n > 0) {
    mp_grow(x, static_cast<uint16_t>(n));
    mp_digit* d = x.pdigits;
    uint64_t s = seed;
    switch (shape) {
      case 0:  // uniform
        for (uint32_t k = 0; k < n; ++k) d[k] = static_cast<mp_digit>(splitmix(s)) & MP_DIGIT_MASK;
        break;
      case 1:  // all ones
        for (uint32_t k = 0; k < n; ++k) d[k] = MP_DIGIT_MASK;
        break;
      case 2: {  // runs of one and zero bits
        const uint64_t bits = uint64_t{n} * DIGIT_BIT;
        uint64_t pos = 0;
        bool one = (splitmix(s) & 1) != 0;
        while (pos < bits) {
          const uint64_t r = splitmix(s);
          const uint64_t len = 1 + (r & 1 ? (r >> 8) % 8 : (r >> 8) % 300);
          if (one)
            for (uint64_t b = pos; b < bits && b < pos + len; ++b) d[b / DIGIT_BIT] |= mp_digit{1} << (b % DIGIT_BIT);
          pos += len;
          one = !one;
        }
        break;
      }
      case 3:  // a power of two
        d[n - 1] = mp_digit{1} << (splitmix(s) % DIGIT_BIT);
        break;
      case 4:  // sparse: low and top digit, zeros between
        d[0] = static_cast<mp_digit>(splitmix(s)) & MP_DIGIT_MASK;
        d[n - 1] = static_cast<mp_digit>(splitmix(s)) & MP_DIGIT_MASK;
        break;
      case 5:  // 2^k - 1
        for (uint32_t k = 0; k + 1 < n; ++k) d[k] = MP_DIGIT_MASK;
        d[n - 1] = (mp_digit{1} << (1 + splitmix(s) % 30)) - 1;
        break;
      case 6:  // digits that are 0, all ones or random
        for (uint32_t k = 0; k < n; ++k) {
          const uint64_t r = splitmix(s);
          d[k] = (r & 3) == 0 ? 0 : (r & 3) == 1 ? MP_DIGIT_MASK : static_cast<mp_digit>(r >> 32) & MP_DIGIT_MASK;
        }
        break;
      default:  // normalised top digit over zero low digits
        for (uint32_t k = n / 2; k < n; ++k) d[k] = static_cast<mp_digit>(splitmix(s)) & MP_DIGIT_MASK;
        d[n - 1] |= 0x40000000u;
        break;
    }
    if (d[n - 1] == 0) d[n - 1] = 1 + static_cast<mp_digit>(splitmix(s) % MP_DIGIT_MASK);
    x.used = static_cast<uint16_t>(n);
    x.sign = negative ? 1 : 0;
  }
  to_mpz(x, M->z[i]);
}

// Products, squares, divisions and gcds run at the start-up cutoffs or,
// chosen by a parameter bit, at the tuned ones (mp_set_tuned_cutoffs), which
// send other lengths down each method (the gcd to Lehmer's method); the
// caller's cutoff_guard puts the start-up values back. Returns the note for
// the operation's description.
std::string choose_cutoffs(bool tuned) {
  if (!tuned) return "";
  mp_set_tuned_cutoffs();
  return " at the tuned cutoffs";
}

// The divisions also run, by bit 2 of the same parameter, with the division
// by a reciprocal (which no cutoff set uses yet) from a short length, so that
// the size classes around it reach that method.
constexpr uint16_t kFuzzNewtonDivCutoff = 64;
constexpr uint8_t kNewtonBit = 4;
std::string choose_div_cutoffs(uint8_t p) {
  std::string note = choose_cutoffs((p & 1) != 0);
  if ((p & kNewtonBit) == 0) return note;
  mp_newton_div_cutoff = kFuzzNewtonDivCutoff;
  return note + " with the Newton division from " + std::to_string(kFuzzNewtonDivCutoff) + " digits";
}

uint32_t size_from(uint8_t cls, uint16_t v) {
  // The methods' switches: the gcd's short operands (up to 4 digits),
  // Lehmer's method (from 5 at the tuned cutoffs) and the half-gcd (from
  // 1200 tuned on the vector kernels), the products' and
  // squares' cutoffs at start-up and tuned (schoolbook, Karatsuba, Toom-3,
  // Toom-4, the transform, on each kernel set, and half the transform's,
  // from which it takes operands against one four times as long), the
  // division's recursion (32, tuned 96 and 256; 48 kept), its Newton division as the
  // fuzzer forces it (64), and the lengths where a balanced transform
  // product's length steps up (totals of 3·2^k and 2^k digits, and one more)
  // and where one just past such a length stops taking it with the short
  // product of its excess (an excess of a quarter of the length, and one more).
  static const uint16_t cutoffs[] = {4,    5,    6,    15,   16,   17,   31,   32,   33,   34,   47,   48,   49,
                                     63,   64,   65,   66,   95,   96,   97,   98,   127,  128,  129,  191,  192,
                                     193,  223,  224,  225,  255,  256,  257,  258,  383,  384,  385,  511,  512,
                                     513,  767,  768,  769,  1023, 1024, 1025, 2047, 2048, 2049, 1199, 1200, 1201,
                                     2299, 2300, 2301, 599,  600,  601,  1149, 1150, 1151, 1536, 1537, 3072, 3073,
                                     799,  800,  801,  1280, 1281, 1920, 1921};
  switch (cls % 12) {
    case 0: return 0;
    case 1: return 1 + v % 4;
    case 2: return 1 + v % 64;
    case 3: return cutoffs[v % (sizeof cutoffs / sizeof cutoffs[0])];
    case 4: return 1 + v % 1100;
    case 5: return 1 + v % 4000;
    case 6: return 16310 + v % 21;       // around half the limit
    case 7: return MP_MAXDIGITS - v % 41;  // at the limit: 32600 .. 32640
    case 8: return 1 + v % 300;
    case 9: return 2 + v % 9;
    case 10: return 1 + v % 2500;
    default: return 1 + v % MP_MAXDIGITS;
  }
}

// A shift or bit count: mostly small, sometimes around the limits.
int32_t count_from(uint8_t cls, uint32_t v) {
  switch (cls % 8) {
    case 0: return static_cast<int32_t>(v % 70) - 3;
    case 1: return static_cast<int32_t>(v % 4000);
    case 2: return static_cast<int32_t>(v % 70000);
    case 3: return MP_MAXBIT - 40 + static_cast<int32_t>(v % 46);
    case 4: return static_cast<int32_t>(v);
    case 5: return static_cast<int32_t>(31 * (v % 200));
    case 6: return static_cast<int32_t>(v % (MP_MAXBIT + 2));
    default: return static_cast<int32_t>(v % 600);
  }
}

mp_digit digit_from(uint8_t cls, uint32_t v) {
  switch (cls % 6) {
    case 0: return v % 16;
    case 1: return MP_DIGIT_MASK;
    case 2: return v % 65536;
    case 3: return mp_digit{1} << (v % 31);
    case 4: return MP_DIGIT_MASK - v % 8;
    default: return v & MP_DIGIT_MASK;
  }
}

int32_t int_from(uint8_t cls, uint32_t v) {
  switch (cls % 6) {
    case 0: return static_cast<int32_t>(v % 33) - 16;
    case 1: return INT32_MIN;
    case 2: return INT32_MAX - static_cast<int32_t>(v % 4);
    case 3: return (v & 1 ? -1 : 1) * static_cast<int32_t>(uint32_t{1} << (v % 31));
    case 4: return static_cast<int32_t>(v % 131072) - 65536;
    default: return static_cast<int32_t>(v);
  }
}

// ---- Running one operation ----------------------------------------------------------------

// What an operation may do. `dests` are the registers it may write; for each,
// `want` is the value after success. `need` is the largest digit count the
// operation may ask the storage for; MPXMaxDigits is legitimate only above
// MP_MAXDIGITS - kSlack. `after_throw` gives the documented state of a
// destination after MPXMaxDigits or MPXRange; without it the destination is
// unspecified and only has to stay a valid record.
struct Spec {
  std::string desc;
  std::vector<int> dests;
  Z want[kAll];
  bool has_want[kAll] = {};
  Z after_throw[kAll];
  bool has_after_throw[kAll] = {};
  long need = 0;
  bool must_throw_max = false;
  const char* max_msg = nullptr;    // the exact MPXMaxDigits message, when fixed
  const char* range_msg = nullptr;  // an MPXRange with this message is required

  void dest(int i, mpz_srcptr v) {
    dests.push_back(i);
    if (v != nullptr) {
      mpz_set(want[i], v);
      has_want[i] = true;
    }
  }
  void keep_on_throw(int i, mpz_srcptr v) {
    mpz_set(after_throw[i], v);
    has_after_throw[i] = true;
  }
};

struct Fault {
  bool armed = false;
  long at = 0;
  bool once = false, throws = false;
};

bool is_dest(const Spec& s, int i) { return std::find(s.dests.begin(), s.dests.end(), i) != s.dests.end(); }

bool known_max_message(const std::string& m) {
  return m == "mp_init_prim" || m == "mp_init_size" || m == "mp_init_size2" || m == "mp_grow" ||
         m == "mp_lshd" || m == "mp_lshd2" || m == "mp_binomial";
}

// How an operation ended: without an exception, or with one it may raise.
enum class Outcome { none, max_digits, memory, range };

// Was the exception, or its absence, right? `failures` is the number of
// allocations the fault made fail.
void check_outcome(const Spec& s, Outcome kind, const std::string& msg, long failures, const std::string& where) {
  switch (kind) {
    case Outcome::none:
      if (s.must_throw_max) fail(where + ": MPXMaxDigits expected, nothing raised");
      if (s.range_msg != nullptr) fail(where + ": MPXRange \"" + s.range_msg + "\" expected, nothing raised");
      break;
    case Outcome::max_digits:
      if (!known_max_message(msg)) fail(where + ": MPXMaxDigits with unknown message \"" + msg + "\"");
      if (s.max_msg != nullptr && msg != s.max_msg)
        fail(where + ": MPXMaxDigits \"" + msg + "\", expected \"" + s.max_msg + "\"");
      if (!s.must_throw_max && s.need <= MP_MAXDIGITS - kSlack)
        fail(where + ": MPXMaxDigits \"" + msg + "\" although at most " + std::to_string(s.need) +
             " digits are needed");
      break;
    case Outcome::memory:
      if (failures == 0) fail(where + ": MPXMemory \"" + msg + "\" without a failed allocation");
      if (msg != "mp_init_prim: alloc" && msg != "mp_grow: realloc")
        fail(where + ": MPXMemory with unknown message \"" + msg + "\"");
      break;
    case Outcome::range:
      if (s.range_msg == nullptr || msg != s.range_msg)
        fail(where + ": unexpected MPXRange \"" + msg + "\"" +
             (s.range_msg != nullptr ? std::string(", expected \"") + s.range_msg + "\"" : std::string()));
      break;
  }
}

// Every register against its mirror: an operand unchanged, a destination
// with its result, its documented state after an exception, or at least a
// valid record; then no digit array more or less than the registers hold.
void check_registers(Spec& s, Outcome kind, const std::string& msg, const std::string& where) {
  for (int i = 0; i < kAll; ++i) {
    if (!is_dest(s, i)) {
      check_equal(i, (where + ": operand").c_str());
      continue;
    }
    if (kind == Outcome::none) {
      if (!s.has_want[i]) fail(where + ": internal: no expected value for " + reg_name(i));
      mpz_set(M->z[i], s.want[i]);
      check_equal(i, (where + ": result").c_str());
    } else if (s.has_after_throw[i] && (kind == Outcome::max_digits || kind == Outcome::range)) {
      mpz_set(M->z[i], s.after_throw[i]);
      check_equal(i, (where + ": documented state after \"" + msg + "\"").c_str());
    } else if (kind == Outcome::range) {
      check_equal(i, (where + ": unchanged after \"" + msg + "\"").c_str());  // argument errors change nothing
    } else {
      const std::string bad = invariant_violation(M->r[i]);
      if (!bad.empty()) fail(where + ": " + reg_name(i) + " after \"" + msg + "\": invariant broken: " + bad);
      mp_zero(M->r[i]);  // unspecified value: start afresh
      mpz_set_ui(M->z[i], 0);
    }
  }
  // Growth never asks for more than MP_MAXDIGITS digits and adds at most two
  // granules: no array is larger, whatever value it holds.
  for (int i = 0; i < kAll; ++i)
    if (M->r[i].alloc > MP_MAXDIGITS + 2 * mp_allocprec)
      fail(where + ": " + reg_name(i) + " has an array of " + std::to_string(M->r[i].alloc) + " digits, past " +
           std::to_string(MP_MAXDIGITS) + " and the headroom of growth");
  // The text conversion keeps powers of the radix for later conversions.
  const long cached = s_mp_radix_cache_arrays();
  if (Alloc::live != kAll + cached)
    fail(where + ": " + std::to_string(Alloc::live) + " digit arrays alive, expected " + std::to_string(kAll) +
         " and the text conversion's " + std::to_string(cached));
}

// Runs f as the operation described by s and checks everything. Returns true
// when the operation completed without an exception (scalar results are then
// the caller's to check).
template <class F>
bool run(Spec& s, const Fault& fault, F&& f) {
  std::string line = "#" + std::to_string(M->op_count) + " " + s.desc;
  if (fault.armed)
    line += "  [allocation fails " + std::string(fault.once ? "at call " : "from call ") + std::to_string(fault.at) +
            (fault.throws ? ", by throwing]" : "]");
  M->log += line + "\n";
  const std::string where = "after " + line;

  Outcome kind = Outcome::none;
  std::string msg;
  if (fault.armed) Alloc::arm(fault.at, fault.once, fault.throws);
  try {
    f();
  } catch (const MPXMaxDigits& e) {
    kind = Outcome::max_digits;
    msg = e.what();
  } catch (const MPXMemory& e) {
    kind = Outcome::memory;
    msg = e.what();
  } catch (const MPXRange& e) {
    kind = Outcome::range;
    msg = e.what();
  } catch (const MPXError& e) {
    Alloc::disarm();
    fail(where + ": unexpected " + typeid(e).name() + " \"" + e.what() + "\"");
  } catch (const MPAssertionFailure& e) {
    Alloc::disarm();
    fail(where + ": assertion failed: " + e.what());
  } catch (const std::exception& e) {
    Alloc::disarm();
    fail(where + ": unexpected exception " + typeid(e).name() + " \"" + e.what() + "\"");
  }
  const long failures = Alloc::failures;
  Alloc::disarm();

  check_outcome(s, kind, msg, failures, where);
  check_registers(s, kind, msg, where);
  return kind == Outcome::none;
}

long used(int i) { return M->r[i].used; }

// Whether copying register a into register b is refused: only a value of
// more than MP_MAXDIGITS digits (kept in an array's headroom) into another
// record whose array is too small for it.
bool copy_refused(int a, int b) { return a != b && used(a) > MP_MAXDIGITS && used(a) > M->r[b].alloc; }

// An operation that first copies register a into its destination b: when the
// copy is refused, MPXMaxDigits from mp_grow with b as it was.
void expect_copy_refused(Spec& s, int b) {
  s.dests.push_back(b);
  s.must_throw_max = true;
  s.max_msg = "mp_grow";
  s.keep_on_throw(b, M->z[b]);
}

// The digit request of an operation whose results are never longer than its
// operands (divisions, text conversion): nothing that may be refused, unless
// an operand is itself longer than MP_MAXDIGITS (a value kept in an array with
// headroom) and cannot be copied.
long beyond_limit(long operand_digits) { return operand_digits > MP_MAXDIGITS ? operand_digits : 0; }

// log2 of C(n, k) for 0 <= k <= n.
double log2_binomial(double n, double k) {
  if (k <= 0 || k >= n) return 0;
  return (std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)) / std::log(2.0);
}

// out := C(n, k), extended to negative arguments as the library defines it.
// too_large: the value certainly needs more than MP_MAXDIGITS digits and is
// not computed; too_slow: the library would take seconds, so it is skipped.
// out := base^e for e >= 0, also for the bases -1, 0 and 1 with huge e.
void pow_ref(mpz_ptr out, mpz_srcptr base, unsigned long e) {
  if (mpz_cmpabs_ui(base, 1) <= 0) {
    if (e == 0) mpz_set_ui(out, 1);
    else mpz_set_si(out, zsgn(base) < 0 && (e & 1) ? -1 : zsgn(base) == 0 ? 0 : 1);
    return;
  }
  mpz_pow_ui(out, base, e);
}

enum class BinomRef { value, too_large, too_slow };
BinomRef binomial_ref(int64_t n, int64_t k, mpz_ptr out, bool& is_long) {
  if (k == 0 || n == k) {
    mpz_set_ui(out, 1);
    return BinomRef::value;
  }
  if (k == 1 || k == n - 1) {
    mpz_set_si(out, static_cast<long>(n));
    return BinomRef::value;
  }
  int64_t N, K;
  bool negate = false;
  if (k < 0) {
    if (n >= 0 || k > n) {
      mpz_set_ui(out, 0);
      return BinomRef::value;
    }
    N = -k - 1;
    K = n - k;
    negate = (K & 1) != 0;
  } else if (n < 0) {
    N = k - n - 1;
    K = k;
    negate = (K & 1) != 0;
  } else {
    if (n < k) {
      mpz_set_ui(out, 0);
      return BinomRef::value;
    }
    N = n;
    K = k;
  }
  const int64_t kk = std::min(K, N - K);
  const double bits = log2_binomial(static_cast<double>(N), static_cast<double>(kk));
  if (bits > MP_MAXBIT + 2000.0) return BinomRef::too_large;
  // The prime-power method visits every prime up to N.
  if (kk >= 64 && N > 3000000 && N <= INT32_MAX) return BinomRef::too_slow;
  is_long = (kk >= 64 && N > 200000) || (N > INT32_MAX && kk > 300);
  // Beyond the signed range a running product with one long step per factor.
  if (kk > 2000 && N > INT32_MAX) return BinomRef::too_slow;
  mpz_bin_uiui(out, static_cast<unsigned long>(N), static_cast<unsigned long>(K));
  if (negate) mpz_neg(out, out);
  return BinomRef::value;
}

// The operations a record can name, by the value of its op byte. The codes
// are part of the input format: the committed corpus names operations by
// them, so a new operation is only ever appended (see op_code).
enum Op {
  kLoad, kSetInt, kResize, kAdd, kSub, kAddD, kSubD, kMul, kSqr, kMulD, kMulInt, kDiv, kDivRem, kMod, kDivD,
  kDivW, kModInt, kShl, kShr, kMod2d, kMod2dPos, kLshd, kLshd2, kRshd, kShl1Shr1, kRadix, kToRadixN, kGcd,
  kExpt, kSetPower, kBinomial, kQueries, kOr, kSigns, kLimit,
  kFirstAppended, kLincombD = kFirstAppended,
  kOpCount
};

// An op byte below kAppendedFrom names the operation byte % kFirstAppended,
// as it did before any operation was appended, so that every older input
// keeps its meaning; the bytes from kAppendedFrom on (the top eleven) name
// the appended operations in turn.
constexpr int kAppendedFrom = 256 / kFirstAppended * kFirstAppended;
static_assert(kAppendedFrom < 256, "no byte value is left for the appended operations");

Op op_code(uint8_t byte) {
  if (byte < kAppendedFrom) return static_cast<Op>(byte % kFirstAppended);
  return static_cast<Op>(kFirstAppended + (byte - kAppendedFrom) % (kOpCount - kFirstAppended));
}

// One record being run: [op] [fault] [fault-k] [p0 .. p8], decoded.
struct Record {
  const Bytes& in;
  size_t at;
  Op op;
  uint8_t fb;
  Fault fault;
  bool long_allowed;
  uint32_t w;  // p4 .. p7 as one word

  Record(const Bytes& bytes, size_t offset)
      : in(bytes), at(offset), op(op_code(bytes.u8(offset))), fb(bytes.u8(offset + 1)),
        long_allowed((fb & 0x3C) == 0x3C), w(bytes.u32(offset + 3 + 4)) {
    if ((fb & 0xC0) == 0xC0) {
      fault.armed = true;
      fault.once = (fb & 1) != 0;
      fault.throws = (fb & 2) != 0;
      fault.at = bytes.u8(offset + 2) % 48;
    }
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  uint8_t P(int i) const { return in.u8(at + 3 + i); }  // the nine parameter bytes
  int reg(int i) const { return P(i) % kRegs; }
  // The seed of loaded digits: p6 .. p8 and the record's place in the input.
  uint64_t seed() const { return uint64_t{P(6)} | uint64_t{P(7)} << 8 | uint64_t{P(8)} << 16 | uint64_t{at} << 32; }

  // True when the operation is long and may not run now; it is then skipped.
  bool skip_long(bool is_long, const char* what) {
    if (!is_long) return false;
    if (long_allowed && long_ops_enabled && !M->long_op_done) {
      M->long_op_done = true;
      return false;
    }
    M->log += "#" + std::to_string(M->op_count) + " " + what + ": long, skipped\n";
    return true;
  }
};

// The registers of the machine, R[i], as the operations name them.
struct Registers {
  mp_int& operator[](int i) const { return M->r[i]; }
};
constexpr Registers R;

std::string nm(int i) { return std::string(reg_name(i)); }
std::string sz(int i) { return nm(i) + "(" + std::to_string(used(i)) + (M->r[i].sign ? "-" : "+") + ")"; }
mpz_ptr z(int i) { return M->z[i]; }

void one_op(const Bytes& in, size_t at);

// ---- The operations: one function each, the GMP reference beside the call ----------------
//
// Each reads its parameters from the record, says in s what the result
// must be (or which exception is due) and runs the library call through
// run(), which checks it; scalar results are checked here after run().

void op_load(Record& rec, Spec&) {
  const int i = rec.reg(0);
  const uint32_t n = size_from(rec.P(1), static_cast<uint16_t>(rec.P(2) | rec.P(3) << 8));
  const int shape = rec.P(4) % 8;
  const bool neg = (rec.P(5) & 1) != 0;
  const uint64_t seed = rec.seed();
  M->log += "#" + std::to_string(M->op_count) + " load " + nm(i) + " := " + std::to_string(n) + " digits shape " +
            std::to_string(shape) + (neg ? " negative" : "") + "\n";
  load(i, n, shape, neg, seed);
  check_equal(i, "after load");
}

void op_set_int(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int i = rec.reg(0);
  const int32_t v = int_from(rec.P(1), w);
  s.desc = "mp_set_int(" + nm(i) + ", " + std::to_string(v) + ")";
  Z want;
  mpz_set_si(want, v);
  s.dest(i, want);
  run(s, rec.fault, [&] { mp_set_int(R[i], v); });
}

void op_resize(Record& rec, Spec& s) {
  // Arrays of other sizes: headroom decides whether some operations must
  // grow their destination.
  const int i = rec.reg(0);
  const uint16_t n = static_cast<uint16_t>((rec.P(2) | rec.P(3) << 8) % (MP_MAXDIGITS + 2));
  if (rec.P(1) & 1) {
    s.desc = "mp_grow(" + sz(i) + ", " + std::to_string(n) + ")";
    s.dest(i, z(i));
    s.need = n;
    if (n > R[i].alloc && n > MP_MAXDIGITS) {
      s.must_throw_max = true;
      s.max_msg = "mp_grow";
      s.keep_on_throw(i, z(i));
    }
    run(s, rec.fault, [&] { mp_grow(R[i], n); });
  } else {
    // A fresh record of n digits; the harness does this itself.
    M->log += "#" + std::to_string(M->op_count) + " " + nm(i) + " := fresh record of " + std::to_string(n) +
              " digits\n";
    mp_clear(R[i]);
    try {
      mp_init_size(R[i], n);
      if (n > MP_MAXDIGITS) fail("mp_init_size(" + std::to_string(n) + ") raised nothing");
    } catch (const MPXMaxDigits& e) {
      if (n <= MP_MAXDIGITS || std::string(e.what()) != "mp_init_size")
        fail("mp_init_size(" + std::to_string(n) + "): \"" + e.what() + "\"");
      if (R[i].pdigits != nullptr) fail("mp_init_size raised but touched the record");
      mp_init(R[i]);
    }
    mpz_set_ui(z(i), 0);
    check_equal(i, "after re-initialisation");
  }
}

void op_add_sub(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), c = rec.reg(2);
  s.desc = std::string(rec.op == kAdd ? "mp_add(" : "mp_sub(") + sz(a) + ", " + sz(b) + ", " + nm(c) + ")";
  Z want;
  if (rec.op == kAdd)
    mpz_add(want, z(a), z(b));
  else
    mpz_sub(want, z(a), z(b));
  s.dest(c, want);
  s.need = std::max(used(a), used(b)) + 1;
  run(s, rec.fault, [&] { rec.op == kAdd ? mp_add(R[a], R[b], R[c]) : mp_sub(R[a], R[b], R[c]); });
}

void op_add_sub_d(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), c = rec.reg(2);
  const mp_digit d = digit_from(rec.P(1), w);
  s.desc = std::string(rec.op == kAddD ? "mp_add_d(" : "mp_sub_d(") + sz(a) + ", " + std::to_string(d) + ", " + nm(c) + ")";
  Z want;
  if (rec.op == kAddD)
    mpz_add_ui(want, z(a), d);
  else
    mpz_sub_ui(want, z(a), d);
  s.dest(c, want);
  s.need = used(a) + 1;
  run(s, rec.fault, [&] { rec.op == kAddD ? mp_add_d(R[a], d, R[c]) : mp_sub_d(R[a], d, R[c]); });
}

void op_mul(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), c = rec.reg(2);
  if (rec.skip_long(used(a) + used(b) > 12000 && std::min(used(a), used(b)) > 64, "mp_mul")) return;
  const mpt::cutoff_guard saved;
  s.desc = "mp_mul(" + sz(a) + ", " + sz(b) + ", " + nm(c) + ")" + choose_cutoffs((rec.P(3) & 1) != 0);
  Z want;
  mpz_mul(want, z(a), z(b));
  s.dest(c, want);
  s.need = used(a) + used(b) + 1;
  run(s, rec.fault, [&] { mp_mul(R[a], R[b], R[c]); });
}

void op_sqr(Record& rec, Spec& s) {
  const int a = rec.reg(0), c = rec.reg(2);
  if (rec.skip_long(used(a) > 6000, "mp_sqr")) return;
  const mpt::cutoff_guard saved;
  s.desc = "mp_sqr(" + sz(a) + ", " + nm(c) + ")" + choose_cutoffs((rec.P(3) & 1) != 0);
  Z want;
  mpz_mul(want, z(a), z(a));
  s.dest(c, want);
  s.need = 2 * used(a) + 1;
  run(s, rec.fault, [&] { mp_sqr(R[a], R[c]); });
}

void op_mul_d(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), c = rec.reg(2);
  const mp_digit d = (rec.P(3) & 0x80) ? w : digit_from(rec.P(1), w);  // bit 31 is ignored
  s.desc = "mp_mul_d(" + sz(a) + ", " + std::to_string(d) + ", " + nm(c) + ")";
  Z want;
  mpz_mul_ui(want, z(a), d & MP_DIGIT_MASK);
  s.dest(c, want);
  s.need = used(a) + 1;
  run(s, rec.fault, [&] { mp_mul_d(R[a], d, R[c]); });
}

void op_mul_int(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), c = rec.reg(2);
  const int32_t n = int_from(rec.P(1), w);
  const bool with_tmp = (rec.P(3) & 1) != 0;
  s.desc = std::string(with_tmp ? "mp_mul_int_tmp(" : "mp_mul_int(") + sz(a) + ", " + std::to_string(n) + ", " +
           nm(c) + (with_tmp ? ", T)" : ")");
  Z want;
  mpz_mul_si(want, z(a), n);
  s.dest(c, want);
  if (with_tmp && n == INT32_MIN) {
    Z t;
    mpz_set_si(t, n);
    s.dest(kT, t);
  }
  s.need = used(a) + 3;
  run(s, rec.fault, [&] { with_tmp ? mp_mul_int_tmp(R[a], n, R[c], R[kT]) : mp_mul_int(R[a], n, R[c]); });
}

void op_div_mod(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), c = rec.reg(2);
  if (rec.skip_long(used(a) > 10000 && used(b) > 64 && used(a) - used(b) > 64, "division")) return;
  const mpt::cutoff_guard saved;
  s.desc = std::string(rec.op == kDiv ? "mp_div(" : "mp_mod(") + sz(a) + ", " + sz(b) + ", " + nm(c) + ")" +
           choose_div_cutoffs(rec.P(3));
  if (zsgn(z(b)) == 0) {
    s.dests.push_back(c);
    s.range_msg = rec.op == kDiv ? "mp_divrem: b=0" : "mp_mod_int: b=0";
  } else {
    Z want;
    if (rec.op == kDiv)
      mpz_tdiv_q(want, z(a), z(b));
    else
      mpz_fdiv_r(want, z(a), z(b));
    s.dest(c, want);
  }
  s.need = beyond_limit(std::max(used(a), used(b)));
  run(s, rec.fault, [&] { rec.op == kDiv ? mp_div(R[a], R[b], R[c]) : mp_mod(R[a], R[b], R[c]); });
}

void op_div_rem(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), q = rec.reg(2);
  int r = rec.reg(3);
  if (r == q) r = (r + 1) % kRegs;
  const bool wq = (rec.P(5) & 1) != 0, wr = (rec.P(5) & 2) != 0;
  if (rec.skip_long(used(a) > 10000 && used(b) > 64 && used(a) - used(b) > 64, "mp_divrem")) return;
  const mpt::cutoff_guard saved;
  s.desc = "mp_divrem(" + sz(a) + ", " + sz(b) + ", " + (wq ? nm(q) : "null") + ", " + (wr ? nm(r) : "null") + ")" +
           choose_div_cutoffs(rec.P(4));
  if (zsgn(z(b)) == 0) {
    if (wq) s.dests.push_back(q);
    if (wr) s.dests.push_back(r);
    if (wq)
      s.range_msg = "mp_divrem: b=0";
    else if (wr)
      s.range_msg = "mp_mod_int: b=0";
  } else {
    Z zq, zr;
    if (wq) {
      mpz_tdiv_qr(zq, zr, z(a), z(b));
      s.dest(q, zq);
    } else {
      mpz_fdiv_r(zr, z(a), z(b));
    }
    if (wr) s.dest(r, zr);
  }
  s.need = beyond_limit(std::max(used(a), used(b)));
  run(s, rec.fault, [&] { mp_divrem(R[a], R[b], wq ? &R[q] : nullptr, wr ? &R[r] : nullptr); });
}

void op_div_d_w(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), q = rec.reg(2);
  const bool wq = (rec.P(5) & 1) != 0;
  const bool word = rec.op == kDivW;
  const uint32_t b = word ? (rec.P(1) % 3 == 0 ? uint32_t{1} << (w % 16) : w & 0xFFFF)
                          : (rec.P(1) % 7 == 0 ? 0 : digit_from(rec.P(1), w));
  s.desc = std::string(word ? "mp_div_w(" : "mp_div_d(") + sz(a) + ", " + std::to_string(b) + ", " +
           (wq ? nm(q) : "null") + ", r)";
  Z zq, zr;
  if (b == 0) {
    if (wq) s.dests.push_back(q);
    s.range_msg = word ? "mp_div_w: b=0" : "s_mp_div_d: b=0";
  } else {
    mpz_tdiv_q_ui(zq, z(a), b);
    Z mag;
    mpz_abs(mag, z(a));
    mpz_tdiv_r_ui(zr, mag, b);
    if (wq) s.dest(q, zq);
  }
  s.need = used(a) + 2;
  mp_digit rd = 0xDEAD;
  uint16_t rw = 0xBEEF;
  const bool ok = run(s, rec.fault, [&] {
    if (word)
      mp_div_w(R[a], static_cast<uint16_t>(b), wq ? &R[q] : nullptr, rw);
    else
      mp_div_d(R[a], b, wq ? &R[q] : nullptr, rd);
  });
  if (ok && mpz_cmp_ui(zr.z, word ? rw : rd) != 0)
    fail(s.desc + ": remainder " + std::to_string(word ? rw : rd) + ", want " + brief(zr));
}

void op_mod_int(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0);
  const int32_t b = (rec.P(1) % 9 == 0) ? 0 : int_from(rec.P(1), w);
  s.desc = "mp_mod_int(" + sz(a) + ", " + std::to_string(b) + ", r)";
  Z zr, zb;
  if (b == 0) {
    s.range_msg = "mp_mod_int: b=0";
  } else {
    mpz_set_si(zb, b);
    mpz_fdiv_r(zr, z(a), zb);
  }
  int32_t r = 0x5EED;
  const bool ok = run(s, rec.fault, [&] { mp_mod_int(R[a], b, r); });
  if (ok && mpz_cmp_si(zr.z, r) != 0) fail(s.desc + ": remainder " + std::to_string(r) + ", want " + brief(zr));
}

void op_shl(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), b = rec.reg(2);
  const int32_t n = count_from(rec.P(1), w);
  s.desc = "mp_shl(" + sz(a) + ", " + std::to_string(n) + ", " + nm(b) + ")";
  const bool zero = zsgn(z(a)) == 0;
  // The shift starts with a copy of a into b; after that b holds a copy of a
  // whatever follows.
  if (copy_refused(a, b)) {
    expect_copy_refused(s, b);
  } else if (zero || n <= 0) {
    s.dest(b, z(a));
  } else if (n > MP_MAXBIT) {
    s.dests.push_back(b);
    s.range_msg = "mp_shl: b>MP_MAXBIT";
    s.keep_on_throw(b, z(a));
  } else {
    Z want;
    mpz_mul_2exp(want, z(a), static_cast<mp_bitcnt_t>(n));
    s.dest(b, want);
    s.keep_on_throw(b, z(a));
    s.need = used(a) + n / DIGIT_BIT + 1;
  }
  run(s, rec.fault, [&] { mp_shl(R[a], n, R[b]); });
}

void op_shr_mod_2d(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), b = rec.reg(2);
  const int32_t n = count_from(rec.P(1), w);
  const char* name = rec.op == kShr ? "mp_shr(" : rec.op == kMod2d ? "mp_mod_2d(" : "mp_mod_2d_pos(";
  s.desc = name + sz(a) + ", " + std::to_string(n) + ", " + nm(b) + ")";
  const auto call = [&] {
    if (rec.op == kShr) mp_shr(R[a], n, R[b]);
    else if (rec.op == kMod2d) mp_mod_2d(R[a], n, R[b]);
    else mp_mod_2d_pos(R[a], n, R[b]);
  };
  // Each copies a into b first, except a right shift past MP_MAXBIT and a
  // remainder for n <= 0 (both zero b).
  const bool copies = rec.op == kShr ? n <= MP_MAXBIT : n > 0;
  if (copies && copy_refused(a, b)) {
    expect_copy_refused(s, b);
    run(s, rec.fault, call);
    return;
  }
  Z want;
  if (rec.op == kShr) {
    if (n > 0) mpz_tdiv_q_2exp(want, z(a), static_cast<mp_bitcnt_t>(n));
    else mpz_set(want, z(a));
  } else if (n > 0) {
    Z trunc;
    mpz_tdiv_r_2exp(trunc, z(a), static_cast<mp_bitcnt_t>(n));
    if (rec.op == kMod2d || zsgn(trunc) >= 0) {
      mpz_set(want, trunc);
    } else if (n > MP_MAXBIT) {
      s.dests.push_back(b);
      s.range_msg = "mp_setbit: (n<0) or (n>MP_MAXBIT)";
      s.keep_on_throw(b, trunc);
      run(s, rec.fault, call);
      return;
    } else {
      mpz_fdiv_r_2exp(want, z(a), static_cast<mp_bitcnt_t>(n));
      s.keep_on_throw(b, trunc);
      s.need = n / DIGIT_BIT + 1;  // the power of two 2^n
      if (n == MP_MAXBIT) {
        s.must_throw_max = true;
        s.max_msg = "mp_grow";
      }
    }
  }
  s.dest(b, want);
  run(s, rec.fault, call);
}

// A digit shift's destination d: the value want, or, when the result would
// pass MP_MAXDIGITS, MPXMaxDigits from fn with d left as it was.
void expect_digit_shift(Spec& s, int d, mpz_srcptr want, bool over, const char* fn) {
  if (over) {
    s.dests.push_back(d);
    s.must_throw_max = true;
    s.max_msg = fn;
    s.keep_on_throw(d, z(d));
  } else {
    s.dest(d, want);
  }
}

void op_lshd(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), b = rec.reg(2);
  const int32_t cnt = (rec.P(1) & 1) ? static_cast<int32_t>(w % 40) - 3 : static_cast<int32_t>(w % (MP_MAXDIGITS + 8)) - 3;
  Z want;
  if (cnt > 0) mpz_mul_2exp(want, z(a), static_cast<mp_bitcnt_t>(cnt) * DIGIT_BIT);
  else mpz_set(want, z(a));
  const bool over = cnt > 0 && zsgn(z(a)) != 0 && used(a) + cnt > MP_MAXDIGITS;
  if (rec.op == kLshd) {
    s.desc = "mp_lshd(" + sz(a) + ", " + std::to_string(cnt) + ")";
    expect_digit_shift(s, a, want, over, "mp_lshd");
  } else {
    s.desc = "mp_lshd2(" + sz(a) + ", " + std::to_string(cnt) + ", " + nm(b) + ")";
    if (cnt <= 0 && copy_refused(a, b))  // no shift: a copy
      expect_copy_refused(s, b);
    else
      expect_digit_shift(s, b, want, over, "mp_lshd2");
  }
  s.need = used(a) + std::max(cnt, 0);
  run(s, rec.fault, [&] { rec.op == kLshd ? mp_lshd(R[a], cnt) : mp_lshd2(R[a], cnt, R[b]); });
}

void op_rshd(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0);
  const int32_t cnt = static_cast<int32_t>(w % (used(a) + 4)) - 2;
  s.desc = "mp_rshd(" + sz(a) + ", " + std::to_string(cnt) + ")";
  Z want;
  if (cnt > 0) mpz_tdiv_q_2exp(want, z(a), static_cast<mp_bitcnt_t>(cnt) * DIGIT_BIT);
  else mpz_set(want, z(a));
  s.dest(a, want);
  run(s, rec.fault, [&] { mp_rshd(R[a], cnt); });
}

void op_shl1_shr1(Record& rec, Spec& s) {
  const int a = rec.reg(0);
  const bool left = (rec.P(1) & 1) != 0;
  s.desc = std::string(left ? "mp_shl1(" : "mp_shr1(") + sz(a) + ")";
  Z want;
  if (left) mpz_mul_2exp(want, z(a), 1);
  else mpz_tdiv_q_2exp(want, z(a), 1);
  s.dest(a, want);
  if (left) s.keep_on_throw(a, z(a));
  s.need = used(a) + 1;
  run(s, rec.fault, [&] { left ? mp_shl1(R[a]) : mp_shr1(R[a]); });
}

void op_radix(Record& rec, Spec& s) {
  const int a = rec.reg(0);
  if (rec.skip_long(used(a) > 3000, "text conversion")) return;
  const uint8_t kind = rec.P(1) % 4;  // decimal, str, astr, astr with plus
  uint16_t radix = static_cast<uint16_t>(2 + rec.P(2) % 35);
  if (rec.P(3) % 29 == 0) {
    static const uint16_t bad[] = {0, 1, 37, 65535};
    radix = bad[rec.P(2) % 4];
  }
  if (kind == 0) radix = 10;
  const text_flag_scope flags;
  mp_uppercase = (rec.P(5) & 1) != 0;
  mp_show_plus = (rec.P(5) & 2) != 0;
  const bool plus_arg = (rec.P(5) & 4) != 0;
  const bool plus = kind == 3 ? plus_arg : kind == 2 ? false : mp_show_plus;
  s.desc = std::string(kind == 0 ? "mp_decimal(" : kind == 1 ? "mp_radix_str(" : "mp_radix_astr(") + sz(a) +
           ", radix " + std::to_string(radix) + (kind >= 2 ? (plus ? ", plus" : ", no plus") : "") +
           (mp_uppercase ? ", upper" : "") + (mp_show_plus ? ", show_plus" : "") + ")";
  if (radix < 2 || radix > 36) s.range_msg = "mp_radix_size: radix out of range";
  s.need = beyond_limit(used(a));
  std::string text = "untouched";
  int32_t size = -1;
  const bool ok = run(s, rec.fault, [&] {
    if (kind == 0) text = mp_decimal(R[a]);
    else if (kind == 1) text = mp_radix_str(R[a], radix);
    else text = mp_radix_astr(R[a], radix, plus);
    size = mp_radix_size(R[a], radix);
  });
  if (!ok) return;
  std::string want = gmp_text(z(a), mp_uppercase ? -static_cast<int>(radix) : radix);
  if (plus && zsgn(z(a)) >= 0) want = "+" + want;
  if (text != want)
    fail(s.desc + ": text \"" + (text.size() > 80 ? text.substr(0, 80) + "..." : text) + "\" (" +
         std::to_string(text.size()) + " chars), want \"" + (want.size() > 80 ? want.substr(0, 80) + "..." : want) +
         "\" (" + std::to_string(want.size()) + " chars)");
  const size_t digits = want.size() - (want[0] == '-' || want[0] == '+' ? 1 : 0);
  const size_t bound = digits + 1 + (zsgn(z(a)) < 0 || mp_show_plus ? 1 : 0);
  if (size < 0 || static_cast<size_t>(size) < bound)
    fail(s.desc + ": mp_radix_size " + std::to_string(size) + " below the " + std::to_string(bound) +
         " characters needed");
}

void op_to_radix_n(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  // The chunked writer into a buffer that may be too small: it writes the
  // sign and the lowest-order digits that fit.
  const int a = rec.reg(0);
  if (used(a) > 2000) return;
  const uint16_t radix = static_cast<uint16_t>(2 + rec.P(2) % 35);
  const bool plus = (rec.P(5) & 4) != 0;
  const text_flag_scope flags;
  mp_uppercase = (rec.P(5) & 1) != 0;
  const bool negative = zsgn(z(a)) < 0;
  const std::string full = gmp_text(z(a), mp_uppercase ? -static_cast<int>(radix) : radix);
  const std::string digits = negative ? full.substr(1) : full;
  const std::string sign = negative ? "-" : plus ? "+" : "";
  const uint16_t m = static_cast<uint16_t>(sign.empty() ? 2 : 3);
  uint16_t maxlen;
  if (rec.P(1) % 5 == 0) maxlen = static_cast<uint16_t>(w % m);  // too small
  else if (rec.P(1) % 5 == 1) maxlen = static_cast<uint16_t>(std::min<size_t>(65535, m + w % (digits.size() + 2)));
  else maxlen = static_cast<uint16_t>(std::min<size_t>(65535, digits.size() + sign.size() + 1 + w % 4));
  s.desc = "s_mp_toradix_n(" + sz(a) + ", radix " + std::to_string(radix) + (plus ? ", plus" : "") +
           (mp_uppercase ? ", upper" : "") + ", maxlen " + std::to_string(maxlen) + ")";
  if (maxlen < m) s.range_msg = "s_mp_toradix_n: radix out of range or maxlen too small";
  std::vector<char> buf(size_t{maxlen} + 8, '#');
  char* cursor = buf.data();
  uint16_t left = maxlen;
  s.need = used(a) + 2;
  const bool ok = run(s, rec.fault, [&] { s_mp_toradix_n(R[a], radix, plus, left, cursor); });
  if (!ok) {
    // An argument error writes nothing; after a failed allocation the
    // buffer may hold part of the text.
    if (s.range_msg != nullptr && buf[0] != '#') fail(s.desc + ": refused but wrote into the buffer");
    return;
  }
  std::string want;
  size_t left_want;
  if (zsgn(z(a)) == 0) {
    want = (plus ? "+0" : "0");
    left_want = maxlen;
  } else {
    const size_t room = maxlen - sign.size() - 1;
    const size_t k = std::min(room, digits.size());
    want = sign + digits.substr(digits.size() - k);
    left_want = maxlen - want.size();
  }
  const std::string got(buf.data(), cursor);
  if (got != want || *cursor != '\0' || left != left_want)
    fail(s.desc + ": wrote \"" + got.substr(0, 80) + "\" (" + std::to_string(got.size()) + " chars, maxlen left " +
         std::to_string(left) + "), want \"" + want.substr(0, 80) + "\" (" + std::to_string(want.size()) +
         " chars, maxlen left " + std::to_string(left_want) + ")");
  for (size_t i = maxlen; i < buf.size(); ++i)
    if (buf[i] != '#') fail(s.desc + ": wrote beyond maxlen");
}

void op_gcd(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), c = rec.reg(2);
  const bool lehmer = (rec.P(3) & 1) != 0;
  const mpt::cutoff_guard saved;
  // The binary loop costs a subtraction per bit of the smaller operand, so
  // it stays below 700 digits; Lehmer's method makes about a pass over both
  // per 62 bits and takes operands up to 6000 digits, beyond 700 as a long
  // operation.
  if (zsgn(z(a)) != 0 && zsgn(z(b)) != 0) {
    const long shortest = std::min(used(a), used(b));
    if (shortest > (lehmer ? 6000 : 700)) return;
    if (shortest > 700 && rec.skip_long(true, "mp_gcd")) return;
  }
  s.desc = "mp_gcd(" + sz(a) + ", " + sz(b) + ", " + nm(c) + ")" + choose_cutoffs(lehmer);
  Z want;
  mpz_gcd(want, z(a), z(b));
  s.dest(c, want);
  s.need = std::max(used(a), used(b)) + 2;
  run(s, rec.fault, [&] { mp_gcd(R[a], R[b], R[c]); });
}

// base^e into c, for a base other than 0 and e >= 0: the value when its bit
// length may lie within twice the digit limit (the operation's own check
// decides near the limit), else the MPXMaxDigits a longer one raises. False
// when the case is too long to check and is skipped.
bool expect_power(Record& rec, Spec& s, int c, mpz_srcptr base, int32_t e, const char* what) {
  const long bits = static_cast<long>(mpz_sizeinbase(base, 2));
  if (bits <= 1 || static_cast<double>(bits) * e <= 2.0 * MP_MAXBIT) {
    Z want;
    pow_ref(want, base, static_cast<unsigned long>(e));
    if (rec.skip_long(digits_of(want) > 12000, what)) return false;
    s.dest(c, want);
    s.need = digits_of(want) + 2;
  } else {
    if (rec.skip_long(true, what)) return false;
    s.dests.push_back(c);
    s.must_throw_max = true;
  }
  return true;
}

void op_expt(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int a = rec.reg(0), c = rec.reg(2);
  int32_t e;
  switch (rec.P(1) % 4) {
    case 0: e = static_cast<int32_t>(w % 40); break;
    case 1: e = static_cast<int32_t>(w % 3000); break;
    case 2: e = static_cast<int32_t>(w % 70000); break;
    default: e = static_cast<int32_t>(w); break;
  }
  s.desc = "mp_expt_int(" + sz(a) + ", " + std::to_string(e) + ", " + nm(c) + ")";
  if (e < 0) {
    s.dests.push_back(c);
    s.range_msg = "mp_expt_int: b < 0";
  } else if (zsgn(z(a)) == 0) {
    Z zero;
    s.dest(c, zero);  // 0^0 is 0 here
  } else if (!expect_power(rec, s, c, z(a), e, "mp_expt_int")) {
    return;
  }
  run(s, rec.fault, [&] { mp_expt_int(R[a], e, R[c]); });
}

void op_set_power(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int c = rec.reg(0);
  const bool digit = (rec.P(3) & 1) != 0;
  const uint32_t base = rec.P(1) % 3 == 0 ? w : rec.P(1) % 3 == 1 ? w % 40 : static_cast<uint32_t>(int_from(rec.P(2), w));
  const uint32_t ev = uint32_t{rec.P(6)} | uint32_t{rec.P(7)} << 8 | uint32_t{rec.P(8)} << 16 | uint32_t{rec.P(3)} << 24;
  int32_t e;
  switch (rec.P(2) % 4) {
    case 0: e = static_cast<int32_t>(ev % 40) - 2; break;
    case 1: e = static_cast<int32_t>(ev % 5000); break;
    case 2: e = static_cast<int32_t>(ev % 1100000); break;
    default: e = static_cast<int32_t>(ev); break;
  }
  Z zb;
  if (digit) {
    mpz_set_ui(zb, base);
    s.desc = "s_mp_digit_power(" + std::to_string(base) + ", " + std::to_string(e) + ", " + nm(c) + ")";
  } else {
    mpz_set_si(zb, static_cast<int32_t>(base));
    s.desc = "mp_set_power(" + nm(c) + ", " + std::to_string(static_cast<int32_t>(base)) + ", " +
             std::to_string(e) + ")";
  }
  if (zsgn(zb) == 0 || e < 0) {
    Z zero;
    s.dest(c, zero);
  } else if (!expect_power(rec, s, c, zb, e, "power")) {
    return;
  }
  run(s, rec.fault, [&] {
    if (digit) s_mp_digit_power(base, e, R[c]);
    else mp_set_power(R[c], static_cast<int32_t>(base), e);
  });
}

void op_binomial(Record& rec, Spec& s) {
  const uint32_t w = rec.w;
  const int c = rec.reg(0);
  int32_t n, k;
  const uint32_t w2 = uint32_t{rec.P(8)} | uint32_t{rec.P(7)} << 8 | uint32_t{rec.P(6)} << 16 | uint32_t{rec.P(3)} << 24;
  switch (rec.P(1) % 6) {
    case 0: n = static_cast<int32_t>(w % 601) - 300; break;
    case 1: n = static_cast<int32_t>(w % 5002); break;
    case 2: n = static_cast<int32_t>(w % 70000); break;
    case 3: n = static_cast<int32_t>(w % 2000001); break;
    case 4: n = -static_cast<int32_t>(w % 1000000); break;
    default: n = static_cast<int32_t>(w); break;
  }
  switch (rec.P(2) % 6) {
    case 0: k = static_cast<int32_t>(w2 % 80) - 4; break;
    case 1: k = n / 2 + static_cast<int32_t>(w2 % 9) - 4; break;
    case 2: k = static_cast<int32_t>(std::clamp<int64_t>(int64_t{n} - w2 % 80 + 4, INT32_MIN, INT32_MAX)); break;
    case 3: k = n == 0 ? 0 : static_cast<int32_t>(w2 % static_cast<uint32_t>(std::abs(static_cast<int64_t>(n)) + 1)); break;
    case 4: k = -static_cast<int32_t>(w2 % 1000000); break;
    default: k = static_cast<int32_t>(w2); break;
  }
  s.desc = "mp_binomial(" + std::to_string(n) + ", " + std::to_string(k) + ", " + nm(c) + ")";
  Z want;
  bool is_long = false;
  switch (binomial_ref(n, k, want, is_long)) {
    case BinomRef::too_slow: return;
    case BinomRef::too_large:
      if (rec.skip_long(true, "mp_binomial")) return;
      s.dests.push_back(c);
      s.must_throw_max = true;
      break;
    case BinomRef::value:
      if (rec.skip_long(is_long || digits_of(want) > 12000, "mp_binomial")) return;
      s.dest(c, want);
      s.need = digits_of(want) + 2;
      break;
  }
  run(s, rec.fault, [&] { mp_binomial(n, k, R[c]); });
}

void op_queries(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1);
  s.desc = "queries(" + sz(a) + ", " + sz(b) + ")";
  int32_t cmp = 9, cmp_mag = 9, bits = -1, gi = 0, lsb = -1, lv = 0x7777;
  bool is_long = false, zero = false;
  run(s, rec.fault, [&] {
    cmp = mp_cmp(R[a], R[b]);
    cmp_mag = mp_cmp_mag(R[a], R[b]);
    bits = mp_bitsize(R[a]);
    gi = mp_get_int(R[a]);
    is_long = mp_is_longint(R[a], lv);
    lsb = mp_cnt_lsb(R[a]);
    zero = mp_iszero(R[a]);
  });
  auto sgn = [](int v) { return (v > 0) - (v < 0); };
  const bool za = zsgn(z(a)) == 0;
  Z mag;
  mpz_abs(mag, z(a));
  const int32_t low = static_cast<int32_t>(mpz_fdiv_ui(mag, 0x80000000ul));
  const bool fits = mpz_cmpabs_ui(z(a), 0x7FFFFFFFul) <= 0;
  if (cmp != sgn(mpz_cmp(z(a), z(b))) || cmp_mag != sgn(mpz_cmpabs(z(a), z(b))) ||
      bits != (za ? 0 : static_cast<int32_t>(mpz_sizeinbase(z(a), 2))) ||
      gi != (zsgn(z(a)) < 0 ? -low : low) || is_long != fits ||
      (fits && lv != static_cast<int32_t>(mpz_get_si(z(a)))) || (!fits && lv != 0x7777) ||
      lsb != (za ? 0 : static_cast<int32_t>(mpz_scan1(z(a), 0))) || zero != za)
    fail(s.desc + ": cmp " + std::to_string(cmp) + " cmp_mag " + std::to_string(cmp_mag) + " bitsize " +
         std::to_string(bits) + " get_int " + std::to_string(gi) + " is_longint " + std::to_string(is_long) +
         "/" + std::to_string(lv) + " cnt_lsb " + std::to_string(lsb) + " iszero " + std::to_string(zero));
}

void op_or(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), c = rec.reg(2);
  s.desc = "mp_or(" + sz(a) + ", " + sz(b) + ", " + nm(c) + ")";
  Z want, mb;
  mpz_abs(want, z(a));
  mpz_abs(mb, z(b));
  mpz_ior(want, want, mb);
  if ((zsgn(z(a)) < 0 || zsgn(z(b)) < 0) && zsgn(want) != 0) mpz_neg(want, want);
  s.dest(c, want);
  s.need = std::max(used(a), used(b));
  run(s, rec.fault, [&] { mp_or(R[a], R[b], R[c]); });
}

void op_signs(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(2);
  const int which = rec.P(1) % 6;
  static const char* names[] = {"mp_copy", "mp_abs", "mp_chs", "mp_exch", "mp_chs_inplace", "mp_dec"};
  s.desc = std::string(names[which]) + "(" + sz(a) + (which < 4 ? ", " + nm(b) : std::string()) + ")";
  Z want;
  // mp_copy, mp_abs and mp_chs copy a into b, which is refused only when a
  // is past the limit and b's array too small for it; mp_exch and
  // mp_chs_inplace move or change no digit. Only mp_dec may grow a.
  if (which < 3 && copy_refused(a, b)) {
    expect_copy_refused(s, b);
  } else switch (which) {
    case 0: s.dest(b, z(a)); break;
    case 1: mpz_abs(want, z(a)); s.dest(b, want); break;
    case 2: mpz_neg(want, z(a)); s.dest(b, want); break;
    case 3: {
      Z wa;
      mpz_set(wa, z(b));
      mpz_set(want, z(a));
      s.dest(b, want);
      if (a != b) s.dest(a, wa);
      break;
    }
    case 4: mpz_neg(want, z(a)); s.dest(a, want); break;
    default:
      mpz_sub_ui(want, z(a), 1);
      s.dest(a, want);
      s.need = used(a) + 1;
      break;
  }
  run(s, rec.fault, [&] {
    switch (which) {
      case 0: mp_copy(R[a], R[b]); break;
      case 1: mp_abs(R[a], R[b]); break;
      case 2: mp_chs(R[a], R[b]); break;
      case 3: mp_exch(R[a], R[b]); break;
      case 4: mp_chs_inplace(R[a]); break;
      default: mp_dec(R[a]); break;
    }
  });
}

void op_limit(Record& rec, Spec&) {
  // The size class at the limit: R0 := a dividend of 32600 .. 32640
  // digits, R1 := a long divisor, then a division of R0 by R1 or the text
  // of R0, run as its own record would run it (with this record's
  // allocation faults). Values at the limit are slow to divide and to
  // convert, so this is the input's one long operation.
  if (rec.skip_long(true, "at the limit")) return;
  const uint16_t v = static_cast<uint16_t>(rec.P(2) | rec.P(3) << 8);
  const uint32_t na = MP_MAXDIGITS - v % 41;
  uint32_t nb = 0;
  switch (rec.P(1) % 4) {
    case 0: nb = 33 + v % 300; break;                               // many blocks
    case 1: nb = 16300 + v % 41; break;                             // blocks of half the dividend
    case 2: nb = 16341 + (uint32_t{v} * 7) % 16300; break;          // one block
    default: nb = MP_MAXDIGITS - (v >> 6) % 41; break;              // short quotients, or a < b
  }
  const uint64_t seed = rec.seed();
  M->log += "#" + std::to_string(M->op_count) + " at the limit: load R0 := " + std::to_string(na) +
            " digits shape " + std::to_string(rec.P(4) % 8) + ", R1 := " + std::to_string(nb) + " digits shape " +
            std::to_string((rec.P(4) >> 3) % 8) + "\n";
  load(0, na, rec.P(4) % 8, (rec.P(5) & 1) != 0, seed);
  load(1, nb, (rec.P(4) >> 3) % 8, (rec.P(5) & 2) != 0, seed ^ 0x5bd1e995u);
  check_equal(0, "after load");
  check_equal(1, "after load");
  // The operation's own record: R0 / R1 into R2 (and R3), or the text of
  // R0 in the radix P(7) chooses (never a bad one).
  static const uint8_t ops[] = {kDivRem, kDiv, kMod, kRadix, kRadix};
  const uint8_t inner = ops[rec.P(0) % 5];
  uint8_t inner_rec[kRecord] = {inner, rec.fb, rec.in.u8(rec.at + 2), 0, 1, 2, 3, 0, rec.P(5), 0, 0, 0};
  if (inner == kRadix) {
    inner_rec[4] = rec.P(0) / 5 % 4;  // decimal, str, astr, astr with plus
    inner_rec[5] = rec.P(7);          // radix 2 + P(7) % 35
    inner_rec[6] = 1;                 // not a bad radix
  } else {
    inner_rec[8] = static_cast<uint8_t>(rec.P(5) >> 2 | 1);  // mp_divrem: the quotient always, the remainder by the bit
    if ((rec.P(1) / 4) % 2 != 0) {  // the Newton division, for every divisor class
      inner_rec[inner == kDivRem ? 7 : 6] |= kNewtonBit;  // P(4) of mp_divrem, P(3) of mp_div and mp_mod
    }
  }
  M->long_op_done = false;  // the division or conversion is this record's long operation
  one_op(Bytes{inner_rec, kRecord}, 0);
}

// c := x a + y b with one-digit factors (bit 31 of either is ignored), c any
// of the registers, also one of the operands.
void op_lincomb_d(Record& rec, Spec& s) {
  const int a = rec.reg(0), b = rec.reg(1), d = rec.reg(2);
  uint64_t mix = uint64_t{rec.w} << 8 | rec.P(8);
  const uint32_t w2 = static_cast<uint32_t>(splitmix(mix));
  const mp_digit x = (rec.P(3) & 0x80) ? rec.w : digit_from(rec.P(1), rec.w);
  const mp_digit y = (rec.P(3) & 0x40) ? w2 : digit_from(rec.P(3), w2);
  s.desc = "mp_lincomb_d(" + sz(a) + ", " + std::to_string(x) + ", " + sz(b) + ", " + std::to_string(y) + ", " +
           nm(d) + ")";
  Z want, yb;
  mpz_mul_ui(want, z(a), x & MP_DIGIT_MASK);
  mpz_mul_ui(yb, z(b), y & MP_DIGIT_MASK);
  mpz_add(want, want, yb);
  s.dest(d, want);
  // The destination grows by up to two carry digits before the value is
  // known, and a difference forms y b apart: one digit more than the longer
  // operand, or two.
  s.need = std::max(used(a), used(b)) + 2;
  run(s, rec.fault, [&] { mp_lincomb_d(R[a], x, R[b], y, R[d]); });
}

// ---- The table of operations ---------------------------------------------------------------

struct OpEntry {
  Op code;
  void (*run)(Record&, Spec&);
};

constexpr OpEntry kOps[] = {
    {kLoad, op_load},
    {kSetInt, op_set_int},
    {kResize, op_resize},
    {kAdd, op_add_sub},
    {kSub, op_add_sub},
    {kAddD, op_add_sub_d},
    {kSubD, op_add_sub_d},
    {kMul, op_mul},
    {kSqr, op_sqr},
    {kMulD, op_mul_d},
    {kMulInt, op_mul_int},
    {kDiv, op_div_mod},
    {kDivRem, op_div_rem},
    {kMod, op_div_mod},
    {kDivD, op_div_d_w},
    {kDivW, op_div_d_w},
    {kModInt, op_mod_int},
    {kShl, op_shl},
    {kShr, op_shr_mod_2d},
    {kMod2d, op_shr_mod_2d},
    {kMod2dPos, op_shr_mod_2d},
    {kLshd, op_lshd},
    {kLshd2, op_lshd},
    {kRshd, op_rshd},
    {kShl1Shr1, op_shl1_shr1},
    {kRadix, op_radix},
    {kToRadixN, op_to_radix_n},
    {kGcd, op_gcd},
    {kExpt, op_expt},
    {kSetPower, op_set_power},
    {kBinomial, op_binomial},
    {kQueries, op_queries},
    {kOr, op_or},
    {kSigns, op_signs},
    {kLimit, op_limit},
    {kLincombD, op_lincomb_d},
};

constexpr bool in_code_order() {
  for (int i = 0; i < kOpCount; ++i)
    if (kOps[i].code != i) return false;
  return true;
}
static_assert(std::size(kOps) == kOpCount && in_code_order(), "the table lists every operation at its code");

void one_op(const Bytes& in, size_t at) {
  Record record(in, at);
  Spec s;
  kOps[record.op].run(record, s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* long_ops = std::getenv("MP_FUZZ_LONG");
  long_ops_enabled = long_ops != nullptr && std::strcmp(long_ops, "1") == 0;
  mp_types_startup();
  mp_base_startup();
  mp_numth_startup();
  mp_set_allocator({Alloc::allocate, Alloc::resize, Alloc::release});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Machine machine;
  M = &machine;
  // Each input starts without the text conversion's kept powers, so that the
  // arrays alive are counted from zero (within an input they are reused).
  mp_radix_release_cache();
  Alloc::live = 0;
  for (int i = 0; i < kAll; ++i) mp_init(machine.r[i]);
  const Bytes in{data, size};
  // MP_FUZZ_TRACE=1 prints every operation with its time, for replaying an input.
  static const bool trace = std::getenv("MP_FUZZ_TRACE") != nullptr;
  for (size_t at = 0; at + kRecord <= size && machine.op_count < kMaxOps; at += kRecord, ++machine.op_count) {
    const auto start = std::chrono::steady_clock::now();
    const size_t logged = machine.log.size();
    one_op(in, at);
    if (trace)
      std::fprintf(stderr, "%8.1f ms  %s", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                   machine.log.size() > logged ? machine.log.c_str() + logged : "(skipped)\n");
  }
  for (int i = 0; i < kAll; ++i) mp_clear(machine.r[i]);
  mp_radix_release_cache();
  if (Alloc::live != 0) fail("after releasing every register " + std::to_string(Alloc::live) + " digit arrays are alive");
  M = nullptr;
  return 0;
}
