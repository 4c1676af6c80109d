// The powers of a radix that the divide-and-conquer conversion divides by,
// kept between conversions with their reciprocals, through which
// div_reciprocal.cpp divides by them.
//
// The cache. The conversion of a value of m digits divides by the powers
// P_j = radix^(2^j) for every level j below the top, and the same powers
// serve every value of that size or less in that radix. Each thread keeps
// them for the last few radices it converted (kRadices), each level with its
// reciprocal once a few divisions have needed it, so that a run of
// conversions (the numerators of a table) squares and inverts each power
// once. A level
// exists only when a value asked for it, so the powers of a radix are
// within the digit limit, together less than twice it, and the reciprocals
// (only of powers of at most half the limit) no more; the least recently
// used radix makes room for a new one.
// The thread's cache is released when the thread ends, or at once by
// mp_radix_release_cache().
#include <algorithm>
#include <array>
#include <vector>

#include "div_engine.h"
#include "mp_assert.h"
#include "mp_internal.h"
#include "radix_internal.h"

namespace {

// One level: P = radix^(2^j) and, once a division needed it, its reciprocal
// (empty until then).
struct level {
  mp_int p{};
  mp_int inv{};
  uint32_t divisions = 0;  // by this power, on this thread, so far
};

// Making a reciprocal costs about one long division by its power; the first
// divisions by a power are long divisions, and from this one on the
// reciprocal is made and used. A conversion of one value divides once by its
// top power, twice by the next, and so on, so a single conversion inverts
// only the powers it divides by often; a run of conversions inverts every
// power it keeps using.
constexpr uint32_t kDivisionsBeforeReciprocal = 2;

struct radix_entry {
  uint16_t radix = 0;  // 0: a free entry
  uint64_t last_use = 0;
  std::vector<level> levels;
};

void release(radix_entry& e) {
  for (level& l : e.levels) {
    mp_clear(l.p);
    mp_clear(l.inv);
  }
  e.levels.clear();
  e.radix = 0;
}

constexpr size_t kRadices = 4;

// Levels a radix can hold: radix 2's powers reach the digit limit at level
// 20; reserved at once, so that the powers never move.
constexpr size_t kMaxLevels = 22;

class radix_cache {
 public:
  radix_cache() = default;
  radix_cache(const radix_cache&) = delete;
  radix_cache& operator=(const radix_cache&) = delete;
  ~radix_cache() { clear(); }

  void clear() {
    for (radix_entry& e : entries_) release(e);
  }

  long arrays() const {
    long n = 0;
    for (const radix_entry& e : entries_)
      for (const level& l : e.levels) n += (l.p.pdigits != nullptr ? 1 : 0) + (l.inv.pdigits != nullptr ? 1 : 0);
    return n;
  }

  // The entry of the radix, made (in place of the least recently used one)
  // when there is none.
  radix_entry& entry(uint16_t radix) {
    ++clock_;
    radix_entry* oldest = &entries_[0];
    for (radix_entry& e : entries_) {
      if (e.radix == radix) {
        e.last_use = clock_;
        return e;
      }
      if (e.last_use < oldest->last_use) oldest = &e;
    }
    release(*oldest);
    oldest->radix = radix;
    oldest->last_use = clock_;
    return *oldest;
  }

 private:
  std::array<radix_entry, kRadices> entries_{};
  uint64_t clock_ = 0;
};

thread_local radix_cache cache;

// Appends the next level, its power made by make(p) in a fresh integer; false
// (the entry as it was) when that fails. The first level and every square
// after it are kept the same way, so the hand-over is written once.
template <class Make>
bool add_level(radix_entry& e, Make make) {
  mp_int p{};
  mp_clear_guard guard(p);
  mp_init(p);
  make(p);
  if (mp_failed()) return false;
  e.levels.push_back(level{p, mp_int{}, 0});
  p = mp_int{};  // the cache owns it now
  return true;
}

}  // namespace

const mp_int* s_mp_radix_power(uint16_t radix, int32_t j) {
  if (mp_failed()) return nullptr;
  radix_entry& e = cache.entry(radix);
  if (e.levels.empty()) {
    e.levels.reserve(kMaxLevels);
    if (!add_level(e, [radix](mp_int& p) { mp_set(p, radix); })) return nullptr;
  }
  while (static_cast<int32_t>(e.levels.size()) <= j) {
    // A conversion asks for the next power only while the last one's square
    // stays within its value's bits, hence within the digit limit; the
    // reserved levels are more than that needs, which keeps the powers where
    // they are while a conversion uses them.
    if (e.levels.size() >= kMaxLevels) return nullptr;
    const mp_int& last = e.levels.back().p;
    if (!add_level(e, [&last](mp_int& p) { mp_sqr(last, p); })) return nullptr;
  }
  return &e.levels[static_cast<size_t>(j)].p;
}

void s_mp_radix_divrem(uint16_t radix, int32_t j, const mp_int& x, mp_int& q, mp_int& r) {
  if (mp_failed()) return;
  radix_entry& e = cache.entry(radix);
  MP_ASSERT(j >= 0 && static_cast<size_t>(j) < e.levels.size(), mp_internal::check::radix_power_cached);
  level& l = e.levels[static_cast<size_t>(j)];
  const uint32_t n = l.p.used;
  // The reciprocal's numerator B^(2n) and the product of the estimate by it
  // must stay within the digit limit; the top powers of the longest values
  // divide as before.
  if (2 * n + 2 > MP_MAXDIGITS || (l.inv.pdigits == nullptr && l.divisions < kDivisionsBeforeReciprocal)) {
    ++l.divisions;
    s_mp_divrem(x, l.p, &q, &r);
    return;
  }
  if (x.used < n) {  // then x < P
    mp_zero(q);
    mp_copy(x, r);
    return;
  }
  if (l.inv.pdigits == nullptr) {
    mp_int inv{};
    mp_clear_guard guard(inv);
    mp_init(inv);
    s_mp_reciprocal(l.p, inv);
    if (mp_failed()) return;
    mp_exch(inv, l.inv);  // the guard releases the empty record
  }
  s_mp_divrem_by_reciprocal(x, l.p, l.inv, q, r);
}

void mp_radix_release_cache() { cache.clear(); }

long s_mp_radix_cache_arrays() { return cache.arrays(); }
