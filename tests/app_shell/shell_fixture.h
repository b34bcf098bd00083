// A temporary package and user folder for the application shell's tests, with the
// platform's dialogs, display, languages and quit answered and recorded, and every piece of
// shared state put back to its initial value.
#pragma once

#include "app_shell/windows.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace ShellTest {

// Puts every window hook of Windows back to nullptr.
void clearWindowHooks();

// Bytes of a small valid chart definition (one row of five patches) named displayName.
QByteArray chartBytes(const QString& displayName);

// The main window's operations as the other windows call them, on a plain widget, counted;
// the print button's state as last set.
class FakeMainWindow : public MainWindowServices {
public:
    QWidget window;
    int setwidthCalls = 0, updatelistsCalls = 0, updatemainwindowCalls = 0, updatetolerancesCalls = 0,
        refreshCalls = 0, erasingRefreshes = 0, notePositionsCalls = 0;
    bool printEnabled = true;
    QWidget* widget() override { return &window; }
    int clientWidth() const override { return window.width(); }
    void setwidth() override { ++setwidthCalls; }
    void updatelists() override { ++updatelistsCalls; }
    void updatemainwindow() override { ++updatemainwindowCalls; }
    void updatetolerances() override { ++updatetolerancesCalls; }
    void setPrintResultsEnabled(bool enabled) override { printEnabled = enabled; }
    void setMeasureButtonEnabled(bool) override {}
    void refresh(bool erase) override
    {
        ++refreshCalls;
        erasingRefreshes += erase ? 1 : 0;
    }
    QString resultText(const char*) const override { return QString(); }
    void notePositions() override { ++notePositionsCalls; }
};

class ShellEnvironment {
public:
    ShellEnvironment();
    ~ShellEnvironment();

    // Puts the shared state of every module back to its initial value.
    static void resetSharedState();

    QString userFolder() const { return env.userFolder(); }
    QString chartsFolder() const { return env.userFolder() + QStringLiteral("/Charts"); }
    QString factoryFolder() const { return env.resources() + QStringLiteral("/Charts"); }
    QString file(const QString& name) const { return env.userFolder() + QLatin1Char('/') + name; }

    // A chart in the package's factory folder or in the user's chart folder.
    void addFactoryChart(const QString& fileName, const QString& displayName);
    void addUserChart(const QString& fileName, const QString& displayName);
    void writeFile(const QString& path, const QByteArray& bytes);

    TestSupport::TempEnvironment env;
    QStringList messages;             // every message box's text, in order
    int messageAnswer = 1;            // 1 OK, 2 Cancel
    QList<int> quits;                 // exit codes asked for
    QRect display{0, 0, 1121, 700};
    QStringList preferredLanguages{QStringLiteral("en")};
};

} // namespace ShellTest
