/*
 * Builds the menu bar in code from item tables, gives its titles Alt access keys, and connects
 * items to App's handlers by object name. The constructor runs the three builders; each adds a
 * named menu first and then its items, which addItems finds again by that name, so a menu must
 * exist before its items are added. ApplicationAddMenuHandlers finds items through itemNamed, so
 * it works only after the single bar exists, which Menu() creates on its first call. Page setup
 * and quitting can each be replaced by setting a function object.
 */
#include "app_shell/app_menu.h"

#include "app_shell/aboutwindow.h"
#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/pagesetup.h"
#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>

namespace {

enum class Kind { Item, About, Prefs, Quit, Separator };

struct ItemSpec {
    const char* name;
    Kind kind;
    QString (*caption)();   // nullptr for a separator
    const char* shortcut;   // as the menus name it: "Cmd" is the command key (Ctrl here)
    // Kept as the item's autoenable property and used as its starting enabled state.
    bool autoEnable;
};

// "Cmd+Shift+P" -> Ctrl+Shift+P.
QKeySequence shortcutFor(const char* text)
{
    QString s = QString::fromLatin1(text);
    // The text is parsed as PortableText, so English key names such as "Ctrl+Shift+P" parse the
    // same in every locale.
    s.replace(QStringLiteral("Cmd"), QStringLiteral("Ctrl"));
    return QKeySequence(s, QKeySequence::PortableText);
}

// Where the title's access key stands: the character after a single "&" ("&&" shows one
// ampersand); -1 when the title carries none.
qsizetype accessKeyAt(const QString& title)
{
    // The bound i + 1 < size means a trailing lone "&" marks nothing. Trace "A&&B&C": at 1 the
    // pair "&&" is skipped, and at 4 the "&" is followed by 'C', so the result is 5.
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != QLatin1Char('&'))
            continue;
        if (title.at(i + 1) != QLatin1Char('&'))
            return i + 1;
        ++i;
    }
    return -1;
}

} // namespace

void giveTitlesAccessKeys(QMenuBar* bar)
{
    // The menu titles open with Alt and a letter. A title that carries its own key (the
    // translations choose theirs, such as "文件(&F)") keeps it; any other is given its first
    // letter that no earlier title uses.
    QString taken;
    // taken holds the lower-case letters already used as keys, in title order.
    const QList<QAction*> titles = bar->actions();
    for (QAction* a : titles) {
        if (!a->menu())
            continue;
        const QString title = a->text();
        if (const qsizetype key = accessKeyAt(title); key >= 0) {
            // A key the title marks itself is recorded even when it is not ASCII.
            taken += title.at(key).toLower();
            continue;
        }
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i);
            // Only ASCII letters are chosen, compared in lower case, so File, Edit and Window get
            // F, E and W. A title with no free ASCII letter is left without a key.
            if (c.isLetter() && c.unicode() < 128 && !taken.contains(c.toLower())) {
                taken += c.toLower();
                QString marked = title;
                marked.insert(i, QLatin1Char('&'));
                a->setText(marked);
                break;
            }
        }
    }
}

namespace {

// The name and the auto-enable flag go on the menu's title action as well, because lookups and
// enabling walk the bar's actions.
QMenu* addNamedMenu(class Menu* bar, const char* name, const QString& caption, bool autoEnable)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setProperty(Menu::autoEnableProperty, autoEnable);
    return m;
}

void addItems(class Menu* bar, const char* menuName, std::initializer_list<ItemSpec> items)
{
    for (const ItemSpec& spec : items) {
        // Each action is parented to the bar, which owns it whether or not a menu is found for it.
        auto* a = new QAction(bar);
        a->setObjectName(QString::fromLatin1(spec.name));
        a->setProperty(Menu::autoEnableProperty, spec.autoEnable);
        switch (spec.kind) {
        case Kind::Separator:
            a->setSeparator(true);
            break;
        case Kind::About:
            a->setMenuRole(QAction::AboutRole);
            break;
        case Kind::Prefs:
            a->setMenuRole(QAction::PreferencesRole);
            break;
        case Kind::Quit:
            a->setMenuRole(QAction::QuitRole);
            break;
        case Kind::Item:
            a->setMenuRole(QAction::NoRole);
            break;
        }
        if (spec.caption)
            a->setText(spec.caption());
        // Separators and items with an empty shortcut get no key sequence.
        if (spec.kind != Kind::Separator && spec.shortcut && *spec.shortcut)
            a->setShortcut(shortcutFor(spec.shortcut));
        // An item without auto-enable is enabled only by a window's menu-enabling step.
        if (spec.kind != Kind::Separator)
            a->setEnabled(spec.autoEnable);
        // The menu is found by name, so it must already have been added by addNamedMenu.
        if (QMenu* m = bar->menuNamed(QString::fromLatin1(menuName)))
            m->addAction(a);
    }
}

} // namespace

Menu::Menu()
{
    setObjectName(QStringLiteral("Menu"));
    // Built in code on every platform, never handed to a native global menu bar.
    setNativeMenuBar(false);
    // The menus appear in call order. The access keys are given last, so every title is seen.
    filemenu();
    editmenu();
    windowmenu();
    giveTitlesAccessKeys(this);
}

void Menu::filemenu()
{
    addNamedMenu(this, "filemenu", Languages::lang_menu_file(), false);
    addItems(this, "filemenu", {
        {"fileabout", Kind::About, &Languages::lang_menu_file_about, "", true},
        {"FilePreferences", Kind::Prefs, &Languages::lang_menu_file_prefs, "Cmd+,", true},
        {"FilePageSetup", Kind::Item, &Languages::lang_menu_file_pagesetup, "Cmd+Shift+P", true},
        {"FilePrint", Kind::Item, &Languages::lang_menu_file_print, "Cmd+P", false},
        {"UntitledItem", Kind::Separator, nullptr, "", true},
        {"FileQuit", Kind::Quit, &Languages::lang_menu_file_quit, "Cmd+Q", true},
    });
}

void Menu::editmenu()
{
    addNamedMenu(this, "editmenu", Languages::lang_menu_edit(), false);
    addItems(this, "editmenu", {
        {"EditUndo", Kind::Item, &Languages::lang_menu_edit_undo, "Cmd+Z", false},
        {"UntitledMenu1", Kind::Separator, nullptr, "", false},
        {"EditCut", Kind::Item, &Languages::lang_menu_edit_cut, "Cmd+X", false},
        {"EditCopy", Kind::Item, &Languages::lang_menu_edit_copy, "Cmd+C", false},
        {"EditPaste", Kind::Item, &Languages::lang_menu_edit_paste, "Cmd+V", false},
        {"EditClear", Kind::Item, &Languages::lang_menu_edit_clear, "", false},
    });
}

void Menu::windowmenu()
{
    addNamedMenu(this, "windowmenu", Languages::lang_menu_window(), true);
    addItems(this, "windowmenu", {
        {"windowcalibrate", Kind::Item, &Languages::lang_menu_window_calibrate, "Cmd+T", true},
        {"windowmeasure", Kind::Item, &Languages::lang_menu_window_measure, "Cmd+M", true},
        {"windowinfo", Kind::Item, &Languages::lang_menu_window_showinfo, "Cmd+I", true},
    });
}

// Only the bar's top-level titles are searched, and the first match wins.
QMenu* Menu::menuNamed(const QString& name) const
{
    for (QAction* a : actions()) {
        if (a->menu() && a->menu()->objectName() == name)
            return a->menu();
    }
    return nullptr;
}

// Only one level of items is searched, in menu order. A name used in two menus always resolves to
// the earlier one.
QAction* Menu::itemNamed(const QString& name) const
{
    for (QAction* top : actions()) {
        if (!top->menu())
            continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    return nullptr;
}

// The type must be written as class Menu because this function of the same name hides it.
class Menu* Menu()
{
    return SingleInstance<class Menu>::obtain([] { return new class Menu(); });
}

namespace MenuHandlers {

void ApplicationAddMenuHandlers()
{
    struct Binding {
        const char* item;
        bool (*handler)();
    };
    // Quit is bound separately below because quitApplication does not match this handler
    // signature.
    static const Binding bindings[] = {
        {"fileabout", &App::fileabout_Action},
        {"FilePageSetup", &App::FilePageSetup_Action},
        {"FilePreferences", &App::FilePreferences_Action},
        {"FilePrint", &App::FilePrint_Action},
        {"windowcalibrate", &App::windowcalibrate_Action},
        {"windowinfo", &App::windowinfo_Action},
        {"windowmeasure", &App::windowmeasure_Action},
    };
    class Menu* bar = Menu();
    for (const Binding& b : bindings) {
        if (QAction* a = bar->itemNamed(QString::fromLatin1(b.item))) {
            auto handler = b.handler;
            // The action is the connection's context, so the connection ends when the action is
            // destroyed. The handler's return value is dropped.
            QObject::connect(a, &QAction::triggered, a, [handler] { handler(); });
        }
    }
    if (QAction* quit = bar->itemNamed(QStringLiteral("FileQuit")))
        QObject::connect(quit, &QAction::triggered, quit, [] { quitApplication(); });
}

bool runPageSetupDialog(QPrinter& printer)
{
    // A set handler replaces the dialog entirely.
    if (pageSetupDialogHandler)
        return pageSetupDialogHandler(printer);
    // The scope lasts through the modal exec, so the program counts as inside a yield while the
    // dialog's own loop runs.
    const Platform::YieldScope yielding;
    QPageSetupDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

void quitApplication()
{
    if (quitApplicationHandler) {
        quitApplicationHandler();
        return;
    }
    // The windows learn from Platform::Quitting that they close because the program quits.
    Platform::MarkQuitting();
    // Each window may refuse to close. Any top-level widget still visible afterwards counts as a
    // refusal.
    QApplication::closeAllWindows();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            // The quitting mark is cleared so that later ordinary closes are not taken as part of
            // a quit.
            Platform::ForgetQuit();
            return;   // a window refused to close
        }
    }
    Platform::Quit(0);
}

} // namespace MenuHandlers

bool App::fileabout_Action()
{
    // Showing, raising and activating bring the window forward even when it is already open.
    class aboutwindow* w = aboutwindow();
    w->show();
    w->raise();
    w->activateWindow();
    return false;
}

bool App::FilePageSetup_Action()
{
    // The printer object is made lazily and takes the stored page settings before the dialog sees
    // it.
    Preferences::ensurePageSetupObject();
    if (MenuHandlers::runPageSetupDialog(*PS)) {
        // Only a confirmed dialog is stored and saved. Cancelling leaves both the settings and the
        // files unchanged.
        pagesettings = PageSetup::SetupString(*PS);
        SetPreferences(true);
    }
    return false;
}

bool App::FilePreferences_Action()
{
    // An unset function object makes the item do nothing.
    if (Windows::showPrefswindow)
        Windows::showPrefswindow();
    return false;
}

bool App::FilePrint_Action()
{
    if (Windows::showPrintwindow)
        Windows::showPrintwindow();
    return false;
}

bool App::windowcalibrate_Action()
{
    if (Windows::showCalibratewindow)
        Windows::showCalibratewindow();
    return false;
}

bool App::windowinfo_Action()
{
    // The state is taken from infovisible, not from the inspector's own visibility.
    if (infovisible) {
        if (Windows::hideInfowindow)
            Windows::hideInfowindow();
        // The flag flips on each call, so a window hidden some other way needs two calls to show
        // it again.
        infovisible = false;
    } else {
        if (Windows::showInfowindow)
            Windows::showInfowindow();
        infovisible = true;
    }
    return false;
}

bool App::windowmeasure_Action()
{
    if (Windows::showMeasurewindow)
        Windows::showMeasurewindow();
    return false;
}
