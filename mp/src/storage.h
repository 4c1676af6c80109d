// The storage's own state beneath the memory primitives: the rounding mask of
// the allocation granularity and the replaceable platform allocator. Used by
// the storage's source and by tests; not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>

// mp_allocprec - 1, set together with it by mp_set_allocprec.
extern uint16_t mp_allocmask;

// The platform allocator beneath the primitives. Replaceable so that tests can
// simulate exhausted memory; an allocator may fail by returning null or by
// throwing, the primitives turn both into a null result.
struct mp_allocator {
  void* (*allocate)(size_t size);
  void* (*resize)(void* p, size_t size);
  void (*release)(void* p);
};
void mp_set_allocator(const mp_allocator& a);
mp_allocator mp_default_allocator();
