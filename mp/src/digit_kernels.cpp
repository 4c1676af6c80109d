// The widest vector instruction set the digit kernels use, and with it the
// one choice of the kernel set (digit_kernels.h).
#include <cstdlib>
#include <cstring>

#include "digit_kernels.h"
#include "mp_internal.h"
#include "mul_transform.h"

namespace {

// What the processor has.
mp_vector_isa processor_level() {
  static const mp_vector_isa level = [] {
    mp_vector_isa found = mp_vector_isa::scalar;
#if MP_X86_VECTORS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) found = mp_vector_isa::avx2;
    if (__builtin_cpu_supports("avx512f")) found = mp_vector_isa::avx512;
#endif
    return found;
  }();
  return level;
}

mp_vector_isa capped(mp_vector_isa level) {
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
  static const mp_vector_isa level = capped(processor_level());
  return level;
}

namespace mp_internal::digit {

const kernel_set* kernel_set_for(mp_vector_isa level) {
  if (level > processor_level()) return nullptr;
  switch (level) {
#if MP_X86_VECTORS
    case mp_vector_isa::avx512:
      return &avx512_set;
    case mp_vector_isa::avx2:
      return &avx2_set;
#endif
    default:
      return &portable_set;
  }
}

namespace {

// The kernel M of the set in force before the choice: makes it, then runs
// the chosen set's kernel M.
template <auto M>
struct first_call;
template <class R, class... A, R (*kernel_set::*M)(A...)>
struct first_call<M> {
  static R run(A... a) { return (chosen_kernels().*M)(a...); }
};

constinit const kernel_set first_use{"first use",
                                     first_call<&kernel_set::add_n>::run,
                                     first_call<&kernel_set::sub_n>::run,
                                     first_call<&kernel_set::mul_1>::run,
                                     first_call<&kernel_set::lincomb>::run,
                                     first_call<&kernel_set::shl>::run,
                                     first_call<&kernel_set::shr>::run,
                                     first_call<&kernel_set::mul_schoolbook>::run,
                                     first_call<&kernel_set::sqr_schoolbook>::run,
                                     first_call<&kernel_set::w64_submul_1>::run,
                                     nullptr,   // the transform and
                                     nullptr};  // the folds ask chosen_kernels()

}  // namespace

constinit std::atomic<const kernel_set*> set_in_force{&first_use};

const kernel_set& chosen_kernels() {
  const kernel_set* set = set_in_force.load(std::memory_order_relaxed);
  if (set == &first_use) {
    set = kernel_set_for(mp_vector_level());
    set_in_force.store(set, std::memory_order_relaxed);
  }
  return *set;
}

}  // namespace mp_internal::digit

const mp_internal::mul::ntt::kernels& mp_internal::mul::ntt::kernels_for_processor() {
  return *mp_internal::digit::chosen_kernels().transform;
}
