/*
 * Keeps the single floating suggestions window, placing it from the remembered Windowpositions
 * when it opens and writing its frame corner back there when it closes. Unlike the job dialog it
 * is obtained with a third argument, true. Opening sets App::suggestionsopened and clears
 * suggestionsclosed, and closing clears suggestionsopened before the instance is released. When
 * the pointer leaves the window, activation goes back to the main window.
 */
#include "main_window/suggestions.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "localisation/languages.h"
#include "main_window/mainwindow.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

class suggestions* suggestions::existingInstance()
{
    return SingleInstance<class suggestions>::existing();
}

class suggestions* suggestions::instance()
{
    return SingleInstance<class suggestions>::obtain(
        [] { return new class suggestions(); }, [](class suggestions* w) { w->Event_Open(); }, true);
}

class suggestions* suggestions()
{
    return suggestions::instance();
}

class suggestions* suggestionsIfExists()
{
    return suggestions::existingInstance();
}

suggestions::suggestions()
    : QWidget(mainwindowIfExists(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("suggestions"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown without taking activation, so the main window keeps keyboard input when this one
    // appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(Languages::lang_win_suggestions_title());
    setFixedSize(583, 209);
    UiKit::paintBackground(this);
    suggestiontext = UiKit::staticText(this, "suggestiontext", 26, 10, 537, 179, QString(), Qt::AlignLeft | Qt::AlignTop);
    suggestiontext->setWordWrap(true);
}

void suggestions::Event_Open()
{
    // The clamps run after this call, whatever place it leaves.
    Preferences::placeSuggestionsBelowMainWindow();
    // Keeps the top at 32 or below and the left at 0 or more. On a 1920 x 1080 area a stored top
    // of 2000 becomes 1048 and a left of 3000 becomes 1904.
    if (Windowpositions::suggesttop < 32)
        Windowpositions::suggesttop = 32;
    if (Windowpositions::suggestleft < 0)
        Windowpositions::suggestleft = 0;
    const QRect screen = Platform::DisplayArea();
    const int width = screen.width();
    const int height = screen.height();
    // With an empty display area the window is not moved, though the top and left clamps above are
    // already stored.
    if (width > 0 && height > 0) {
        if (Windowpositions::suggesttop >= height - 32)
            Windowpositions::suggesttop = height - 32;
        if (Windowpositions::suggestleft >= width - 16)
            Windowpositions::suggestleft = width - 16;
        move(Windowpositions::suggestleft, Windowpositions::suggesttop);
    }
    App::suggestionsclosed = false;
    App::suggestionsopened = true;
}

void suggestions::Event_Close()
{
    notePosition();
    App::suggestionsopened = false;
}

void suggestions::notePosition()
{
    // The frame's corner, not the client area's, matches what move() positions, so reopening puts
    // the window back where it stood.
    const QPoint corner = UiKit::frameCorner(this);
    Windowpositions::suggesttop = corner.y();
    Windowpositions::suggestleft = corner.x();
    // The place is the window's own now, no default waiting for the main window's frame.
    Windowpositions::suggesttopawaitsframe = false;
}

void suggestions::Event_MouseExit()
{
    // The main window gets activation and focus back, if it still exists, so keyboard input
    // returns there after the pointer has been over this window.
    if (class mainwindow* w = mainwindowIfExists()) {
        w->activateWindow();
        w->setFocus();
    }
}

void suggestions::closeEvent(QCloseEvent* event)
{
    // The position is noted before release, while the window still stands.
    Event_Close();
    event->accept();
    // The instance is gone from now on; the next use of the getter builds a new one.
    SingleInstance<class suggestions>::release(this);
}

void suggestions::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Event_MouseExit();
}
