// The start-up of the library's units, run once at program entry before any
// mp_int is created, in the order the units depend on each other.
#pragma once

namespace bz {

void start_units();

}  // namespace bz
