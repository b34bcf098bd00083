// The directive spelled with the %: digraph.
#include "platform/platform.h"
%:include "app_shell/app.h"
