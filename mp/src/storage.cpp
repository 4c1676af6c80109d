// The mp_int record's storage: memory primitives, initialisation, release,
// growth, copy and exchange.
#include <cstdlib>
#include <cstring>
#include <new>

#include "mp_internal.h"
#include "storage.h"

// Gives integer records their digit arrays and takes them back through one replaceable allocator
// that the whole process shares. Arrays are handed out zero-filled with capacities in whole
// granules, and growing, copying and zeroing keep the digits from used upwards zero, which lets
// the other routines touch only the digits in use. Initialising, growing and copying do nothing
// once the error state is set, whereas releasing ignores that state, so cleanup after a failure
// still frees memory. A record must be initialised before use and cleared once its owner is done
// with it.
uint16_t mp_allocprec = 16;
uint16_t mp_allocmask = 15;

namespace {

void* default_allocate(size_t size) { return std::malloc(size); }
void* default_resize(void* p, size_t size) { return std::realloc(p, size); }
void default_release(void* p) { std::free(p); }

mp_allocator g_allocator{default_allocate, default_resize, default_release};

}  // namespace

mp_allocator mp_default_allocator() { return {default_allocate, default_resize, default_release}; }

// Existing arrays are resized and released by whichever allocator is installed at that moment, not
// the one that made them, so a replacement must be able to handle every array still alive.
void mp_set_allocator(const mp_allocator& a) { g_allocator = a; }

void mp_set_allocprec(uint16_t n) {
  if (n <= 8)
    mp_allocprec = 8;
  else if (n <= 16)
    mp_allocprec = 16;
  else if (n <= 32)
    mp_allocprec = 32;
  else
    mp_allocprec = 64;
  // Each granule is a power of two, so one less is the mask of its low bits; the roundings in
  // mp_init_prim and mp_grow depend on the pair changing together.
  mp_allocmask = mp_allocprec - 1;
}

void mp_base_startup() { mp_set_allocprec(16); }

void* mp_getmem(uint32_t size) {
  // An exception from an installed allocator becomes a null result, so callers have one failure to
  // test for.
  try {
    // Never ask for zero bytes: malloc(0) may answer null on success.
    return g_allocator.allocate(size == 0 ? 1 : size);
  } catch (...) {
    return nullptr;
  }
}

void* mp_getmem0(uint32_t size) {
  void* p = mp_getmem(size);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void* mp_realloc(void* p, uint32_t old_size, uint32_t new_size) {
  if (old_size == new_size) return p;
  void* q;
  try {
    q = g_allocator.resize(p, new_size == 0 ? 1 : new_size);
  } catch (...) {
    q = nullptr;
  }
  // The sizes are in bytes; clearing the added tail keeps the digits above used zero after growth.
  if (q != nullptr && new_size > old_size) std::memset(static_cast<char*>(q) + old_size, 0, new_size - old_size);
  return q;
}

void mp_freemem(mp_int& a) {
  if (a.pdigits != nullptr) {
    g_allocator.release(a.pdigits);
    a.pdigits = nullptr;
  }
}

// ---- Initialisation -------------------------------------------------------------

void mp_init_prim(mp_int& a, uint16_t n) {
  if (mp_failed()) return;
  // Rounds up to a whole granule: with 16, a request for 17 gives (17 + 15) with the low four bits
  // cleared, 32. The pointer is overwritten below without a release, so the record must not own an
  // array yet.
  const uint32_t size = n == 0 ? mp_allocprec : (uint32_t{n} + mp_allocmask) & ~uint32_t{mp_allocmask};
  if (size > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_prim");
  a.pdigits = static_cast<mp_digit*>(mp_getmem0(size * sizeof(mp_digit)));
  if (a.pdigits == nullptr) throw MPXMemory("mp_init_prim: alloc");
  a.used = 0;
  a.alloc = static_cast<uint16_t>(size);
  a.sign = 0;
  a.magic = MP_MAGIC;
}

void mp_init(mp_int& a) { mp_init_prim(a, 0); }

void mp_init_size(mp_int& a, uint16_t n) {
  if (mp_failed()) return;
  if (n > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size");
  mp_init_prim(a, n);
}

void mp_init_size2(mp_int& a, mp_int& b, uint16_t n) {
  if (mp_failed()) return;
  if (n > MP_MAXDIGITS) throw MPXMaxDigits("mp_init_size2");
  mp_init_prim(a, n);
  if (mp_failed()) return;
  mp_init_prim(b, n);
  if (mp_failed()) mp_clear(a);
}

void mp_init_multi(std::span<mp_int> v) {
  if (mp_failed()) return;
  for (size_t i = 0; i < v.size(); ++i) {
    mp_init_prim(v[i], 0);
    if (mp_failed()) {
      for (size_t j = 0; j < i; ++j) mp_clear(v[j]);
      return;
    }
  }
}

void mp_init_multi_p(std::span<mp_int* const> v) {
  if (mp_failed()) return;
  for (size_t i = 0; i < v.size(); ++i) {
    mp_init_prim(*v[i], 0);
    if (mp_failed()) {
      for (size_t j = 0; j < i; ++j) mp_clear(*v[j]);
      return;
    }
  }
}

void mp_init2(mp_int& a, mp_int& b) {
  mp_int* const v[] = {&a, &b};
  mp_init_multi_p(v);
}

void mp_init4(mp_int& a, mp_int& b, mp_int& c, mp_int& d) {
  mp_int* const v[] = {&a, &b, &c, &d};
  mp_init_multi_p(v);
}

void mp_init5(mp_int& a, mp_int& b, mp_int& c, mp_int& d, mp_int& e) {
  mp_int* const v[] = {&a, &b, &c, &d, &e};
  mp_init_multi_p(v);
}

void mp_init_copy(mp_int& a, const mp_int& b) {
  if (mp_failed()) return;
  mp_init_size(a, b.used);
  mp_copy(b, a);
}

// ---- Release ------------------------------------------------------------------------

void mp_clear(mp_int& a) {
  if (a.pdigits == nullptr) return;
  if (mp_clear_wipe) std::memset(a.pdigits, 0, size_t{a.used} * sizeof(mp_digit));
  mp_freemem(a);
  // Resetting the whole record makes a second clear a no-op.
  a = mp_int{};
}

void mp_clear2(mp_int& a, mp_int& b) {
  mp_clear(a);
  mp_clear(b);
}

void mp_clear4(mp_int& a, mp_int& b, mp_int& c, mp_int& d) {
  mp_clear2(a, b);
  mp_clear2(c, d);
}

void mp_clear5(mp_int& a, mp_int& b, mp_int& c, mp_int& d, mp_int& e) {
  mp_clear4(a, b, c, d);
  mp_clear(e);
}

void mp_clear_multi(std::span<mp_int> v) {
  for (mp_int& x : v) mp_clear(x);
}

// ---- Value and shape ---------------------------------------------------------------

void mp_zero(mp_int& a) {
  if (mp_failed()) return;
  // Digits from used up are zero already; only those in use need clearing.
  if (a.pdigits != nullptr && a.used > 0) std::memset(a.pdigits, 0, size_t{a.used} * sizeof(mp_digit));
  a.sign = 0;
  a.used = 0;
}

void mp_clamp(mp_int& a) {
  if (mp_failed()) return;
  if (a.pdigits != nullptr) {
    while (a.used > 0 && a.pdigits[a.used - 1] == 0) --a.used;
  }
  if (a.used == 0) a.sign = 0;
}

void mp_grow(mp_int& a, uint16_t n) {
  if (mp_failed()) return;
  if (n <= a.alloc) return;
  if (n > MP_MAXDIGITS) throw MPXMaxDigits("mp_grow");
  // n rounded down to a granule, plus two granules of headroom.
  const uint32_t size = uint32_t{n} + 2u * mp_allocprec - (uint32_t{n} & mp_allocmask);
  void* p = mp_realloc(a.pdigits, uint32_t{a.alloc} * sizeof(mp_digit), size * sizeof(mp_digit));
  // Thrown before the record is changed, so it still has its old pointer and capacity.
  if (p == nullptr) throw MPXMemory("mp_grow: realloc");
  a.pdigits = static_cast<mp_digit*>(p);
  a.alloc = static_cast<uint16_t>(size);
}

void mp_copy(const mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  if (&a == &b) return;
  if (a.used > b.alloc) {
    mp_grow(b, a.used);
    if (mp_failed()) return;
  }
  if (a.used > 0) std::memmove(b.pdigits, a.pdigits, size_t{a.used} * sizeof(mp_digit));
  // Clears what a longer old value leaves behind: going from 5 digits to 3 zeroes digits 3 and 4.
  // This needs the old b.used, so it comes before the assignment.
  if (a.used < b.used) std::memset(b.pdigits + a.used, 0, size_t(b.used - a.used) * sizeof(mp_digit));
  b.used = a.used;
  b.sign = a.sign;
}

// Swaps the records themselves, so ownership of the arrays changes hands without copying a digit;
// in the error state both stay as they were.
void mp_exch(mp_int& a, mp_int& b) {
  if (mp_failed()) return;
  const mp_int t = a;
  a = b;
  b = t;
}
