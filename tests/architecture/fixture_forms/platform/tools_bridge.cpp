// The include inside a header of tools/.
#include "platform/platform.h"
#include "tools/bridge.h"
