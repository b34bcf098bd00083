#include <cmath>
#include <QString>
#include <app_shell/app.h>
