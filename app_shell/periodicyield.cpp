/*
 * Yields to the event loop at most once per interval, timed from this function's last yield.
 */
#include "app_shell/periodicyield.h"

#include "app_shell/app.h"

#include <QElapsedTimer>

namespace PeriodicYield {

void yield()
{
    static QElapsedTimer since;
    if (!since.isValid() || since.elapsed() >= intervalMs) {
        App::yield();
        since.start();
    }
}

} // namespace PeriodicYield
