// mp_base: the mp_int record, its storage, and all arithmetic and conversion.
//
// Conventions shared by every operation declared here:
//  - inputs come first and the destination last (mp_add(a, b, c) is c = a + b);
//    initialisers and setters take the record they write first;
//  - a destination may be the same record as any input;
//  - optional outputs (quotient, remainder) are pointers, nullptr when unwanted;
//  - every operation that reads or writes an mp_int returns at once, changing
//    nothing, while the calling thread's mp_error is non-zero (the release
//    operations always run);
//  - misuse and exhausted resources raise exceptions of the MPXError family;
//  - temporaries are released on every path, also when an exception passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mp/mp_types.h"

// The signed multi-precision integer. Its value is
//   (-1)^sign * sum(pdigits[i] * 2^(31*i)) for i < used.
// Invariants kept on every record an operation writes:
//  1. used <= alloc;  2. every digit < 2^31;  3. clamped: pdigits[used-1] != 0;
//  4. zero is non-negative;  5. digits used..alloc-1 are zero;
//  6. magic == MP_MAGIC from initialisation until release.
// `mp_int a{};` is the released state.
struct mp_int {
  mp_digit* pdigits;
  uint16_t alloc;
  uint16_t used;
  uint16_t sign;  // 0 = non-negative, 1 = negative
  uint16_t magic;
};

// ---- Memory primitives --------------------------------------------------------

// Allocation granularity in digits (8, 16, 32 or 64).
extern uint16_t mp_allocprec;

void mp_set_allocprec(uint16_t n);

void* mp_getmem(uint32_t size);
void* mp_getmem0(uint32_t size);
void* mp_realloc(void* p, uint32_t old_size, uint32_t new_size);
void mp_freemem(mp_int& a);

// ---- Initialisation and release -------------------------------------------------

void mp_init_prim(mp_int& a, uint16_t n);
void mp_init(mp_int& a);
void mp_init_size(mp_int& a, uint16_t n);
void mp_init_size2(mp_int& a, mp_int& b, uint16_t n);
void mp_init_multi(std::span<mp_int> v);
void mp_init_multi_p(std::span<mp_int* const> v);
void mp_init2(mp_int& a, mp_int& b);
void mp_init4(mp_int& a, mp_int& b, mp_int& c, mp_int& d);
void mp_init5(mp_int& a, mp_int& b, mp_int& c, mp_int& d, mp_int& e);
void mp_init_copy(mp_int& a, const mp_int& b);  // a := copy of b

void mp_clear(mp_int& a);
void mp_clear2(mp_int& a, mp_int& b);
void mp_clear4(mp_int& a, mp_int& b, mp_int& c, mp_int& d);
void mp_clear5(mp_int& a, mp_int& b, mp_int& c, mp_int& d, mp_int& e);
void mp_clear_multi(std::span<mp_int> v);

// ---- Value and shape ------------------------------------------------------------

void mp_zero(mp_int& a);
void mp_clamp(mp_int& a);
void mp_grow(mp_int& a, uint16_t n);
void mp_copy(const mp_int& a, mp_int& b);  // b := a
void mp_exch(mp_int& a, mp_int& b);

// ---- Assignment, comparison and bit queries ---------------------------------------

void mp_set(mp_int& a, mp_digit d);
void mp_set1(mp_int& a);
void mp_set_int(mp_int& a, int32_t v);
void mp_init_set_int(mp_int& a, int32_t v);
void mp_2expt(mp_int& a, int32_t n);
void mp_setbit(mp_int& a, int32_t n);

int32_t mp_get_int(const mp_int& a);
bool mp_is_longint(const mp_int& a, int32_t& v);
bool mp_iszero(const mp_int& a);

int32_t mp_cmp_mag(const mp_int& a, const mp_int& b);
int32_t mp_cmp(const mp_int& a, const mp_int& b);

void mp_abs(const mp_int& a, mp_int& b);
void mp_chs(const mp_int& a, mp_int& b);
void mp_chs_inplace(mp_int& a);

int32_t mp_bitsize(const mp_int& a);
int32_t bitsize32(uint32_t x);
bool is_pow2_digit(int32_t d, int32_t& k);

// ---- Addition and subtraction ----------------------------------------------------

void mp_add(const mp_int& a, const mp_int& b, mp_int& c);
void mp_sub(const mp_int& a, const mp_int& b, mp_int& c);
void mp_add_d(const mp_int& a, mp_digit d, mp_int& c);
void mp_sub_d(const mp_int& a, mp_digit d, mp_int& c);
void mp_dec(mp_int& a);
void mp_or(const mp_int& a, const mp_int& b, mp_int& c);

// ---- Digit shifts -----------------------------------------------------------------

void mp_lshd(mp_int& a, int32_t cnt);                   // a := a * 2^(31 cnt)
void mp_lshd2(const mp_int& a, int32_t cnt, mp_int& b);  // b := a * 2^(31 cnt)
void mp_rshd(mp_int& a, int32_t cnt);                   // a := a div 2^(31 cnt)

// ---- Bit shifts and bit windows ---------------------------------------------------

void mp_shl(const mp_int& a, int32_t n, mp_int& b);
void mp_shr(const mp_int& a, int32_t n, mp_int& b);
void mp_shl1(mp_int& a);
void mp_shr1(mp_int& a);
void mp_mod_2d(const mp_int& a, int32_t n, mp_int& b);
void mp_mod_2d_pos(const mp_int& a, int32_t n, mp_int& b);

// ---- Start-up ----------------------------------------------------------------------

void mp_base_startup();  // mp_set_allocprec(16)

// The operations built on the core, one header per topic. The cores
// (s_mp_...) are in mp/mp_cores.h, which a caller who wants them includes by
// name.
#include "mp/mp_base_mul.h"
#include "mp/mp_base_lincomb.h"
#include "mp/mp_base_div.h"
#include "mp/mp_base_power.h"
#include "mp/mp_base_radix.h"
