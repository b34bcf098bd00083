// Runs the program in this process the way its main() does (the same installers, start-up
// routine and event loop) in a temporary application package and user folder, with the
// simulated instrument of the build's package. A scenario runs inside the program's event
// loop once start-up is done and acts as the user does: typing, clicking, plugging the
// instrument in by writing its script. Message boxes, beeps and the quit request are
// answered and recorded; a stand-in for the window manager gives the focus back to the
// front window when a dialog closes. Optionally saves pictures of the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace E2E {

class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();

    // Starts the program; scenario runs once start-up is done. The program ends when the
    // scenario has closed the main window (or, should it not, when the scenario returns).
    // Returns the program's exit code; false in timedOut when the time ran out first.
    int run(const std::function<void(ProgramRun&)>& scenario, int timeoutMs = 180000);
    bool timedOut = false;

    // Lets the program run until cond holds or timeoutMs have passed; true when it holds.
    bool waitFor(const std::function<bool()>& cond, int timeoutMs = 15000);

    // The visible top-level window with this object name, or nullptr.
    static QWidget* window(const char* objectName);
    static void click(QAbstractButton* button);
    static void type(QWidget* field, const QString& text);

    // Writes the instrument simulator's script: the instrument is plugged in.
    void plugIn(const QString& script);
    // The file name of the chart with this display name in the user's chart list.
    static QString chartFile(const QString& displayName);

    // Fills in and confirms the first-run window with the chart of this display name.
    void confirmFirstRun(const QString& chartDisplayName);

    // Saves a picture of the window (and of the whole screen where the platform has one)
    // as <name>.png when QV_E2E_SCREENSHOTS names a folder.
    void snapshot(const QString& name, QWidget* w);

    QString userFolder() const;

    int beeps = 0;
    QStringList messages;
    std::vector<int> quits;

private:
    QTemporaryDir dir_;
    QByteArray oldXdg_;
};

// Runs the one hidden (DISABLED_) test named by filter in a new process of this test program
// and expects it to pass.
void runHiddenTestInOwnProgram(const QString& filter);

} // namespace E2E
