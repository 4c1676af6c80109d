// The widest vector instruction set the digit kernels use.
#include <cstdlib>
#include <cstring>

#include "mp_internal.h"

namespace {

mp_vector_isa detect() {
  mp_vector_isa level = mp_vector_isa::scalar;
#if MP_X86_VECTORS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) level = mp_vector_isa::avx2;
  if (__builtin_cpu_supports("avx512f")) level = mp_vector_isa::avx512;
#endif
  // A cap, never a raise: a kernel the processor lacks is never chosen.
  if (const char* cap = std::getenv("MP_VECTOR_ISA")) {
    mp_vector_isa wanted = level;
    if (std::strcmp(cap, "scalar") == 0) wanted = mp_vector_isa::scalar;
    if (std::strcmp(cap, "avx2") == 0) wanted = mp_vector_isa::avx2;
    if (wanted < level) level = wanted;
  }
  return level;
}

}  // namespace

mp_vector_isa mp_vector_level() {
  // Decided on first use, not at static initialisation, which another unit's
  // initialisers might precede.
  static const mp_vector_isa level = detect();
  return level;
}
