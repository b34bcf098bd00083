#include "reports/install.h"

void installReportsSubsystem()
{
}
