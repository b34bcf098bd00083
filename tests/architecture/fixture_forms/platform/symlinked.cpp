// A header of this folder that is a link into a higher one.
#include "platform/platform.h"
#include "platform/app_link.h"
