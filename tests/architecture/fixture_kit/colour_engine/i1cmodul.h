#include "platform/instrument_kit/eyeonembs.h"
