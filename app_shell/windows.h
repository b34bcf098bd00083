// What the application shell needs of the windows of the main window, reports and set-up
// subsystems. Those subsystems install their windows here when the program starts; until a
// window is installed, the shell does without it.
#pragma once

#include <QString>
#include <functional>

class QMenuBar;
class QWidget;

// The main window's operations that the shell, the reports and the set-up windows call; the
// window subsystems reach one another only through here.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    virtual QWidget* widget() = 0;
    // Width of the window's content area, without its frame.
    virtual int clientWidth() const = 0;
    virtual void setwidth() = 0;
    virtual void updatelists() = 0;
    virtual void updatemainwindow() = 0;
    virtual void updatetolerances() = 0;
    // Enables or disables the push button "printresults".
    virtual void setPrintResultsEnabled(bool enabled) = 0;
    // Enables or disables the push button "alMeasureButton".
    virtual void setMeasureButtonEnabled(bool enabled) = 0;
    // Redraws the whole window with its background erased (true) or only the patch chart
    // without erasing (false).
    virtual void refresh(bool eraseBackground) = 0;
    // The text the window's label named field shows now: the verdict "PassFail", a value such
    // as "CyanDE", a tolerance such as "greybalanceDHTol"; empty when no label has that name.
    virtual QString resultText(const char* field) const = 0;
    // Notes where the window, the colour inspector and the suggestions window stand, as
    // closing them does, for a save made while they stay open or before they close.
    virtual void notePositions() = 0;
};

namespace Windows {

// The single main window, created on first use.
inline std::function<MainWindowServices*()> mainwindow;
// The main window when it exists, without creating it; nullptr otherwise.
inline std::function<MainWindowServices*()> existingMainwindow;

// The suggestions window: whether it is visible, and hiding it (it stays in existence).
inline std::function<bool()> suggestionsVisible;
inline std::function<void()> hideSuggestions;

// Hides the suggestions window when one is installed and visible.
inline void hideSuggestionsIfVisible()
{
    if (suggestionsVisible && suggestionsVisible() && hideSuggestions)
        hideSuggestions();
}

// The colour inspector.
inline std::function<bool()> infowindowVisible;
inline std::function<void()> showInfowindow;
inline std::function<void()> closeInfowindow;
inline std::function<void()> hideInfowindow;   // invisible, the window stays in existence

// The shared menu bar, created on first use; the main window installs it as its own.
inline std::function<QMenuBar*()> menuBar;

// Dialogs opened by the menus and by the window-opening protocol.
inline std::function<void()> showCalibratewindow;
inline std::function<void()> showMeasurewindow;
inline std::function<void()> showPrintwindow;
inline std::function<void()> showPrefswindow;
inline std::function<void()> showSetdefaultswindow;
inline std::function<void()> showAddstandardwindow;

// Convenience: the main window when one is installed, else nullptr.
inline MainWindowServices* mainwindowIfAny()
{
    return mainwindow ? mainwindow() : nullptr;
}

// The main window when it exists, without creating it; nullptr otherwise.
inline MainWindowServices* existingMainwindowIfAny()
{
    return existingMainwindow ? existingMainwindow() : nullptr;
}

} // namespace Windows
