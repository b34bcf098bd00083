// The program's start-up exactly as main() runs it, with the package of the build tree. Prints
// "ready" once the application's Open event has run and the main window is shown, then quits.
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "main_window/install.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"

#include "ready.h"

#include <QTimer>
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

    QTimer poll;
    sayReadyWhen(poll, [] {
        MainWindowServices* w = Windows::mainwindowIfAny();
        return Startup::opened() && w && w->widget()->isVisible();
    });
    return Startup::run(app);
}
