#include <cmath>
#include <string>
#include <app_shell/app.h>
