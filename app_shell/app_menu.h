// The menu bar: File, Edit and Window with their items, built once from the interface
// language in force, and the binding of App's menu handlers to the items by name.
#pragma once

#include <QMenuBar>
#include <functional>

class QAction;
class QMenu;
class QPrinter;

class Menu : public QMenuBar {
public:
    Menu();

    // Builders, one per menu, called in this order by the constructor.
    void filemenu();
    void editmenu();
    void windowmenu();

    // The menu (by its name, e.g. "filemenu") or the item (e.g. "FilePrint"); nullptr if none.
    QMenu* menuNamed(const QString& name) const;
    QAction* itemNamed(const QString& name) const;

    // Name of the dynamic property holding an item's auto-enable flag.
    static constexpr const char* autoEnableProperty = "autoenable";
};

// The single menu bar, created on first use.
class Menu* Menu();

// Gives each menu title of the bar an access key (Alt+letter): its own when its text marks
// one, else its first letter no earlier title uses.
void giveTitlesAccessKeys(QMenuBar* bar);

namespace MenuHandlers {

// Binds App's menu handlers to their items (fileabout, FilePageSetup, FilePreferences,
// FilePrint, windowcalibrate, windowinfo, windowmeasure) and the quit item to the quit.
void ApplicationAddMenuHandlers();

// Runs the page-setup dialog on the printer; true when the user confirmed it. Tests
// replace it to answer.
bool runPageSetupDialog(QPrinter& printer);
inline std::function<bool(QPrinter&)> pageSetupDialogHandler;

// The library's quit: closes the windows (the main window saves as it closes), then ends
// the event loop. Tests replace it.
void quitApplication();
inline std::function<void()> quitApplicationHandler;

} // namespace MenuHandlers
