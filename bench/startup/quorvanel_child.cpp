// The program's start-up exactly as main() runs it, with the package of the build tree. Prints
// "ready" at the main window's first painted frame once the application's Open event has run,
// then quits.
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "main_window/install.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"

#include "ready.h"

#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    Platform::packageFolderOverride = QStringLiteral(QV_BENCH_PACKAGE_DIR);
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();
    // A message box would wait for a user; answer it and say so.
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall& call) {
        std::fprintf(stderr, "message: %s\n", call.text.toUtf8().constData());
        return Platform::MsgOK;
    };

    const auto ready = sayReadyAtFirstPaint(
        [] {
            // Asked at every paint event: never the getter that would make the window.
            MainWindowServices* w = Windows::existingMainwindowIfAny();
            return w ? w->widget() : nullptr;
        },
        [] { return Startup::opened(); });
    return Startup::run(app);
}
