// The include inside a .inc file.
#include "platform/platform.h"
#include "platform/parts.inc"
