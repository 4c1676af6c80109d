#include "startup.h"

#include "mp/isaac.h"
#include "mp/mp_base.h"
#include "mp/mp_numth.h"
#include "mp/mp_prime.h"
#include "mp/mp_prng.h"
#include "mp/mp_types.h"

namespace bz {

void start_units() {
  mp_types_startup();
  isaac_startup();
  mp_prng_startup();
  mp_base_startup();
  mp_prime_startup();
  mp_numth_startup();
  // The units start with the documented cutoffs; the programs run with the
  // ones measured best for the digit kernels of this processor.
  mp_set_tuned_cutoffs();
}

}  // namespace bz
