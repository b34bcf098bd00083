// The instrument layer: the one place the kit is included.
#include "colour_engine/i1cmodul.h"
#include "platform/instrument_kit/eyeonembs.h"
