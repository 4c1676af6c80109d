#include "startup.h"

#include "mp/mp_base.h"
#include "mp/mp_types.h"

namespace bz {

void start_units() {
  mp_types_startup();
  mp_base_startup();
}

}  // namespace bz
