/*
 * Serves the monotonic steady clock as raw ticks plus their rate per second.
 */
#include <chrono>

#include "run_ports.h"

namespace bz {

int64_t steady_tick_clock::frequency() {
  using period = std::chrono::steady_clock::period;
  static_assert(period::num == 1, "a tick shorter than a second");
  // With num 1, den is ticks per second: a 1/1000 period gives 1000.
  return static_cast<int64_t>(period::den);
}

int64_t steady_tick_clock::counter() {
  return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace bz
