// An event-loop yield for tight inner loops (per patch record, per colour conversion):
// it lets the event loop run only when some milliseconds have passed since it last did so
// from here, so a long loop stays responsive without paying for an event-loop pass on every
// turn.
#pragma once

namespace PeriodicYield {

// Tests that need every call to yield set it to 0.
inline int intervalMs = 5;

void yield();

} // namespace PeriodicYield
