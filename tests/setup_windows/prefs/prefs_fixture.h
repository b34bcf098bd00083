// The preferences window's tests: a temporary package and user folder with charts of two
// layouts, stored preferences, a stand-in main window that records what it is asked to do,
// and answered message boxes.
#pragma once

#include "shell_fixture.h"

#include "app_shell/windows.h"
#include "platform/platform.h"
#include "setup_windows/prefswindow.h"

#include <gtest/gtest.h>

class QComboBox;

#include <QStringList>
#include <QWidget>
#include <memory>

namespace PrefsTest {

// A chart definition of perRow x rows patches; the tolerances in the file's order paper,
// average, maximum, primary; lightnessShift moves every reference L.
QByteArray chartBytes(const QString& displayName, int perRow, int rows, double lightnessShift = 0.0,
                      std::array<float, 4> tolerances = {3.0f, 3.0f, 6.0f, 5.0f});

// The texts of a pop-up's rows, in order.
QStringList rows(const QComboBox* popup);

class FakeMainWindow : public ShellTest::FakeMainWindow {
public:
    FakeMainWindow();
    // As the main window does: the chart chosen in its pop-up (the current one) is loaded.
    void updatemainwindow() override;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Charts "Quorvanel ISO A" (a.vqk, 5 x 1, with hue tolerances 2.5 and 1.5), "B" (b.vqk, 5 x 1, L shifted by 1) and "C" (c.vqk, 6 x 2)
    // in the chart folder, the list built, chart A current and loaded, proofers P1 and P2,
    // and these settings stored in the preferences files.
    void storeStartingState();
    // Writes the preferences files from the shared state.
    void store();
    QByteArray storedPreferences() const;

    // A measurement of every patch of the loaded chart, equal to its reference values.
    void finishMeasurement();

    // The window as the Preferences menu opens it.
    class Prefswindow* open();
    // Adds a proofer of that name through the window's "+" button and its dialog's OK.
    static void addProofer(class Prefswindow* w, const QString& name);
    // Destroys a window that is still open or waiting for deletion.
    static void destroyWindow();

    ShellTest::ShellEnvironment env;
    FakeMainWindow main;
    QList<Platform::MessageBoxCall> boxes;
    QList<int> answers;   // answers to the next message boxes; OK when empty
    int quits = 0;        // normal shutdowns asked for
};

} // namespace PrefsTest
