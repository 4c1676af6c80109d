// Helpers shared by the product and square tests: GMP comparison with a
// readable report, an allocator spy that logs fresh digit arrays, counts
// the arrays still alive and can make allocation fail from a chosen call on,
// and the loop that makes every allocation of an operation fail in turn.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "storage.h"
#include "test_util.h"

namespace mult {

inline std::string describe(mpz_srcptr z) {
  const std::string d = mpt::to_dec(z);
  return d.size() > 120 ? d.substr(0, 50) + "...(" + std::to_string(mpz_sizeinbase(z, 2)) + " bits)" : d;
}

inline std::string describe(const mp_int& x) {
  mpt::Z z;
  mpt::to_mpz(x, z);
  return describe(z) + " [" + std::to_string(x.used) + " digits]";
}

// x must keep every invariant and equal z. `what` builds the description of
// the operation and its operands, only on a mismatch.
template <class Describe>
::testing::AssertionResult same(const mp_int& x, mpz_srcptr z, Describe what) {
  const std::string bad = mpt::invariant_violation(x);
  if (!bad.empty()) return ::testing::AssertionFailure() << what() << ": invariant broken: " << bad;
  mpt::Z got;
  mpt::to_mpz(x, got);
  if (mpz_cmp(got, z) != 0)
    return ::testing::AssertionFailure() << what() << ": got " << describe(got) << " want " << describe(z);
  return ::testing::AssertionSuccess();
}

// While alive, every digit array the library obtains goes through this spy.
// `sizes` lists the digit counts of fresh arrays in order; `live` is the number
// of arrays obtained minus those released since installation (an operation
// that neither leaks nor keeps extra arrays leaves it at 0). With fail_after
// = k, the first k allocations and resizes succeed and every later one fails.
class AllocSpy {
 public:
  explicit AllocSpy(int fail_after = -1) : fail_after_(fail_after) {
    current_ = this;
    mp_set_allocator({allocate, resize, release});
  }
  AllocSpy(const AllocSpy&) = delete;
  AllocSpy& operator=(const AllocSpy&) = delete;
  ~AllocSpy() {
    mp_set_allocator(mp_default_allocator());
    current_ = nullptr;
  }
  std::vector<uint32_t> sizes;
  long live = 0;

 private:
  bool fail() { return fail_after_ >= 0 && calls_++ >= fail_after_; }
  static void* allocate(size_t n) {
    if (current_->fail()) return nullptr;
    void* p = std::malloc(n);
    if (p != nullptr) {
      current_->sizes.push_back(static_cast<uint32_t>(n / sizeof(mp_digit)));
      ++current_->live;
    }
    return p;
  }
  static void* resize(void* p, size_t n) { return current_->fail() ? nullptr : std::realloc(p, n); }
  static void release(void* p) {
    --current_->live;
    std::free(p);
  }
  static inline AllocSpy* current_ = nullptr;
  int fail_after_;
  int calls_ = 0;
};

// Runs op(result) into a fresh result with the allocations failing from the
// k-th call on, for k = 0, 1, 2, ... until op completes. Every run must leave
// no digit array behind; a failure must come out as MPXMemory (anything else
// passes through and fails the test); operands_unchanged(what) checks the
// operands after every run; the completed run must give want. `name` says
// which operands, for the failure messages. Use it under
// ASSERT_NO_FATAL_FAILURE: a run of 1000 failures ends the test.
template <class Op, class Check>
void fail_each_allocation_in_turn(const std::string& name, mpz_srcptr want, Op op, Check operands_unchanged) {
  for (int ok = 0;; ++ok) {
    ASSERT_LT(ok, 1000) << name;
    mpt::Int result;
    bool raised = false;
    long live = 0;
    {
      AllocSpy spy(ok);
      try {
        op(result.v);
      } catch (const MPXMemory&) {
        raised = true;
      }
      live = spy.live;
    }
    const std::string what = name + " failing after " + std::to_string(ok) + " allocations";
    EXPECT_EQ(live, 0) << what;
    operands_unchanged(what);
    if (!raised) {
      EXPECT_TRUE(same(result, want, [&] { return what; }));
      return;
    }
  }
}

}  // namespace mult
