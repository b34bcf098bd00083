// A window reaches the instrument through the instrument layer.
#include "colour_engine/i1cmodul.h"
