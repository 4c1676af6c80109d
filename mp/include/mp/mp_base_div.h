// Part of mp_base; included by mp/mp_base.h.
#pragma once

#include "mp/mp_base.h"
