// The include inside a .hpp file.
#include "platform/platform.h"
#include "platform/parts.hpp"
