// The directive split over two lines.
#include "platform/platform.h"
#include \
"app_shell/app.h"
