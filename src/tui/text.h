// The string helpers moved to core/text.h, where every layer may use them. This header
// only forwards for code not yet changed over; it goes once nothing includes it.
#pragma once

#include "core/text.h"
