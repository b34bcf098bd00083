#pragma once

// Installs this subsystem's windows into the application shell (app_shell/windows.h).
void installReportsSubsystem();
