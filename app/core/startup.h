// The start-up of the library's units, run once at program entry before any
// mp_int is created, in the order the units depend on each other; then the
// product cutoffs tuned for this processor's digit kernels.
#pragma once

namespace bz {

void start_units();

}  // namespace bz
