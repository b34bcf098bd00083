#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/install.h"
#include "reports/install.h"
#include "setup_windows/install.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    ColourManager::initialise();
    ColourManager::yieldHook = &App::yield;
    ChartTypes::_Initialize();
    Languages::loadActiveFolder();
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();

    QMainWindow window;
    window.setWindowTitle(Languages::lang_win_main_title());
    window.resize(790, 560);
    window.show();
    return qapp.exec();
}
