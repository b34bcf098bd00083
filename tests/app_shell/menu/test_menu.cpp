// The menu bar: every menu and item with its caption, shortcut and enabled state, and what
// each command does.
#include "shell_fixture.h"

#include "app_shell/aboutwindow.h"
#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/pagesetup.h"
#include "app_shell/windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPrinter>

using namespace ShellTest;

namespace {

// The handlers are bound once per process, as start-up does.
class Menu* boundMenu()
{
    // The static flag runs ApplicationAddMenuHandlers only once per process, so every test after
    // the first reuses the menu bar that is already bound.
    static bool bound = false;
    if (!bound) {
        MenuHandlers::ApplicationAddMenuHandlers();
        bound = true;
    }
    // Every test gets this one shared menu bar, so any change a test makes to it, such as
    // FilePrint's enabled state, has to be put back before that test ends.
    return Menu();
}

// Compares object names rather than captions, so the order checks do not depend on caption text or
// on its access-key marks.
QStringList names(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << a->objectName();
    return out;
}

} // namespace

TEST(MenuBar, MenusAndItemsInOrder)
{
    class Menu* bar = boundMenu();
    // Only the three top-level menus are listed, in this order; adding or moving a menu fails this
    // check before the per-menu checks run.
    EXPECT_EQ(names(bar->actions()), (QStringList{"filemenu", "editmenu", "windowmenu"}));
    const struct {
        const char* menu;
        const char* title;
        QStringList items;
    } menus[] = {
        {"filemenu", "&File", {"fileabout", "FilePreferences", "FilePageSetup", "FilePrint", "UntitledItem", "FileQuit"}},
        {"editmenu", "&Edit", {"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste", "EditClear"}},
        {"windowmenu", "&Window", {"windowcalibrate", "windowmeasure", "windowinfo"}},
    };
    for (const auto& m : menus) {
        QMenu* menu = bar->menuNamed(QString::fromLatin1(m.menu));
        // ASSERT_NE ends the test at the first missing menu, so a null result from menuNamed is
        // never dereferenced below.
        ASSERT_NE(menu, nullptr) << m.menu;
        EXPECT_EQ(menu->title(), QString::fromLatin1(m.title));
        // Separators are counted by their object names (UntitledItem, UntitledMenu1), so they take
        // part in the item order like any other item.
        EXPECT_EQ(names(menu->actions()), m.items) << m.menu;
    }
}

TEST(MenuBar, TitlesGetAccessKeysAndKeepTheirOwn)
{
    struct Case {
        QStringList titles, shown;
    };
    // In the second case "Fil" takes F, "Finestra" finds F taken and takes i, and "Fila" finds F
    // and i taken and takes l. In the third case a title that already has a key keeps it, "&&" is
    // a literal ampersand, so "Fa&&Ko" skips the taken F and marks a, and the last title stays
    // unchanged.
    const Case cases[] = {
        {{"Archivio", "Modifica", "Finestra"}, {"&Archivio", "&Modifica", "&Finestra"}},
        {{"Fil", "Finestra", "Fila"}, {"&Fil", "F&inestra", "Fi&la"}},   // first free letter
        {{"\u6587\u4ef6(&F)", "Fa&&Ko", "\u7a97\u53e3"}, {"\u6587\u4ef6(&F)", "F&a&&Ko", "\u7a97\u53e3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles.join(' ').toStdString());
        // Each case uses a fresh QMenuBar, so keys taken in one case do not carry over into the
        // next.
        QMenuBar bar;
        for (const QString& t : c.titles)
            bar.addMenu(t);
        giveTitlesAccessKeys(&bar);
        QStringList shown;
        for (QAction* a : bar.actions())
            shown << a->text();
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(MenuBar, CaptionsShortcutsAndEnabledState)
{
    class Menu* bar = boundMenu();
    const struct {
        const char* item;
        const char* caption;
        const char* shortcut;   // Ctrl stands for the command key
        bool enabled;           // auto-enabled items start enabled; the others wait for a window
        QAction::MenuRole role;
    } items[] = {
        {"fileabout", "About Quorvanel", "", true, QAction::AboutRole},
        {"FilePreferences", "Pre&ferences", "Ctrl+,", true, QAction::PreferencesRole},
        {"FilePageSetup", "&Page Setup", "Ctrl+Shift+P", true, QAction::NoRole},
        {"FilePrint", "P&rint", "Ctrl+P", false, QAction::NoRole},
        {"FileQuit", "&Quit", "Ctrl+Q", true, QAction::QuitRole},
        {"EditUndo", "Undo", "Ctrl+Z", false, QAction::NoRole},
        {"EditCut", "Cut", "Ctrl+X", false, QAction::NoRole},
        {"EditCopy", "Copy", "Ctrl+C", false, QAction::NoRole},
        {"EditPaste", "Paste", "Ctrl+V", false, QAction::NoRole},
        {"EditClear", "Clear", "", false, QAction::NoRole},
        {"windowcalibrate", "Calibrate", "Ctrl+T", true, QAction::NoRole},
        {"windowmeasure", "Measure", "Ctrl+M", true, QAction::NoRole},
        {"windowinfo", "Show Info", "Ctrl+I", true, QAction::NoRole},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.item);
        QAction* a = bar->itemNamed(QString::fromLatin1(i.item));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        // PortableText gives the same text on every platform; an empty table entry means the item
        // has no shortcut.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(i.shortcut));
        EXPECT_EQ(a->isEnabled(), i.enabled);
        // The auto-enable property must agree with the starting state: the items that start
        // enabled are exactly the ones that carry it.
        EXPECT_EQ(a->property(Menu::autoEnableProperty).toBool(), i.enabled);
        EXPECT_EQ(a->menuRole(), i.role);
    }
    // Separators are found by name like the other items, and neither may carry a shortcut.
    for (const char* sep : {"UntitledItem", "UntitledMenu1"}) {
        QAction* a = bar->itemNamed(QString::fromLatin1(sep));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isSeparator());
        EXPECT_TRUE(a->shortcut().isEmpty());
    }
    // The File menu's own action is not auto-enabled, while the Window menu's is.
    EXPECT_FALSE(bar->menuNamed(QStringLiteral("filemenu"))->menuAction()->property(Menu::autoEnableProperty).toBool());
    EXPECT_TRUE(bar->menuNamed(QStringLiteral("windowmenu"))->menuAction()->property(Menu::autoEnableProperty).toBool());
}

TEST(MenuBar, CommandsOpenTheirWindows)
{
    ShellEnvironment s;
    class Menu* bar = boundMenu();
    QStringList opened;
    // The global window hooks are replaced with recorders, so each trigger logs which hook it
    // called; they are reset to nullptr at the end because later tests share them.
    Windows::showPrefswindow = [&] { opened << "Prefswindow"; };
    Windows::showPrintwindow = [&] { opened << "printwindow"; };
    Windows::showCalibratewindow = [&] { opened << "calibratewindow"; };
    Windows::showMeasurewindow = [&] { opened << "measurewindow"; };
    int quits = 0;
    MenuHandlers::quitApplicationHandler = [&] { ++quits; };

    for (const char* item : {"FilePreferences", "FilePrint", "windowcalibrate", "windowmeasure"}) {
        QAction* a = bar->itemNamed(QString::fromLatin1(item));
        a->setEnabled(true);   // FilePrint waits for the main window's menu-enabling step
        // Items are triggered in the same order as the expected list, so the order of the log
        // checks the mapping from item to hook.
        a->trigger();
    }
    EXPECT_EQ(opened, (QStringList{"Prefswindow", "printwindow", "calibratewindow", "measurewindow"}));

    bar->itemNamed(QStringLiteral("fileabout"))->trigger();
    // Deleting the about window after the check keeps it from staying open into later tests.
    class aboutwindow* about = aboutwindow();
    EXPECT_TRUE(about->isVisible());
    delete about;

    bar->itemNamed(QStringLiteral("FileQuit"))->trigger();
    EXPECT_EQ(quits, 1);

    Windows::showPrefswindow = nullptr;
    Windows::showPrintwindow = nullptr;
    Windows::showCalibratewindow = nullptr;
    Windows::showMeasurewindow = nullptr;
    // Puts FilePrint back to disabled, so the enabled-state test still passes if it runs after
    // this one in the same process.
    bar->itemNamed(QStringLiteral("FilePrint"))->setEnabled(false);
}

// Show Info toggles by the stored flag, not by the inspector's own visibility.
TEST(MenuBar, ShowInfoTogglesTheInspector)
{
    ShellEnvironment s;
    QAction* info = boundMenu()->itemNamed(QStringLiteral("windowinfo"));
    QStringList calls;
    Windows::showInfowindow = [&] { calls << "show"; };
    Windows::hideInfowindow = [&] { calls << "hide"; };

    // Starting from true, the first trigger sets the flag to false and calls hide, and the second
    // sets it back to true and calls show, giving "hide", "show". The caption stays fixed and the
    // item is never left checked.
    App::infovisible = true;   // as read from the preferences; the inspector not shown yet
    info->trigger();
    EXPECT_FALSE(App::infovisible);
    info->trigger();
    EXPECT_TRUE(App::infovisible);
    EXPECT_EQ(calls, (QStringList{"hide", "show"}));
    EXPECT_EQ(info->text(), QStringLiteral("Show Info"));
    EXPECT_FALSE(info->isChecked());

    Windows::showInfowindow = nullptr;
    Windows::hideInfowindow = nullptr;
}

TEST(MenuBar, PageSetupStoresAndWritesOnlyWhenConfirmed)
{
    ShellEnvironment s;
    // Both files start with known contents, so the test can tell whether a cancelled dialog wrote
    // to either of them.
    s.writeFile(s.file(QStringLiteral("Preferenced181")), "stored");
    s.writeFile(s.file(QStringLiteral("pagesettings")), "stored page setup text");
    Preferences::readInThisRun = true;
    App::PS = std::make_shared<QPrinter>();
    App::pagesettings = QStringLiteral("stored page setup text");
    QAction* item = boundMenu()->itemNamed(QStringLiteral("FilePageSetup"));

    // The handler changes the orientation but returns false; pagesettings and the preferences file
    // must stay as they were, showing that a cancel discards the change.
    MenuHandlers::pageSetupDialogHandler = [](QPrinter& p) {
        p.setPageOrientation(QPageLayout::Landscape);
        return false;   // cancelled
    };
    item->trigger();
    EXPECT_EQ(App::pagesettings, QStringLiteral("stored page setup text"));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("Preferenced181"))), QByteArray("stored"));

    MenuHandlers::pageSetupDialogHandler = [](QPrinter& p) {
        p.setPageSize(QPageSize(QPageSize::Letter));
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    item->trigger();
    // Once the dialog is confirmed, pagesettings equals the setup string of the shared printer,
    // the pagesettings file holds it as UTF-8, and the preferences file has been rewritten.
    EXPECT_EQ(App::pagesettings, PageSetup::SetupString(*App::PS));
    EXPECT_TRUE(App::pagesettings.contains(QStringLiteral("orientation=landscape")));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))), App::pagesettings.toUtf8());
    EXPECT_NE(TestSupport::readFile(s.file(QStringLiteral("Preferenced181"))), QByteArray("stored"));
}
