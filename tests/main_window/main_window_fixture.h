// Shared set-up of the main window tests: a clean shared state, a fixed main screen,
// answered message boxes, and no window left over from the test before.
#pragma once

#include "app_shell/app.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "main_window/infowindow.h"
#include "main_window/install.h"
#include "main_window/mainwindow.h"
#include "main_window/suggestions.h"
#include "platform/binarystream.h"
#include "platform/platform.h"
#include "support/chart_bytes.h"
#include "support/controls.h"
#include "support/measured_chart.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <memory>
#include <vector>

// The main window's controls are private: tests reach them by name.
using TestSupport::control;

// The main window as start-up opens it: built by its getter, then shown, which opens it.
inline class mainwindow* openedMainWindow()
{
    class mainwindow* w = mainwindow();
    w->show();
    return w;
}

namespace MainWindowFixture {

// Deletes every window of the main window folder so that the next use builds a new one.
inline void destroyWindows()
{
    delete suggestionsIfExists();
    delete infowindowIfExists();
    delete mainwindowIfExists();
    QApplication::processEvents();
}

// A chart of perRow x rows patches set directly into the shared state, with reference
// values that differ per patch and the special patches in the first row.
inline void setChart(int perRow, int rows, int patches = -1)
{
    using namespace ColourManager;
    targetnumpatches = perRow;
    targetnumrows = rows;
    numpatchesintarget = patches < 0 ? perRow * rows : patches;
    paperindex = 0;
    cyanindex = 1;
    magentaindex = 2;
    yellowindex = 3;
    blackindex = 4;
    for (int i = 0; i < colourvalues::slotCount; ++i) {
        targetcolours->L[i] = 90.0 - i;
        targetcolours->a[i] = i - 20.0;
        targetcolours->b[i] = 10.0 - i / 2.0;
        targetcolours->Red[i] = (i * 37) % 256;
        targetcolours->Green[i] = (i * 91) % 256;
        targetcolours->Blue[i] = (i * 53) % 256;
    }
}

// Writes a chart definition file into the user's chart folder: perRow x rows patches whose
// reference values step through the Lab space, solids cyan to black at patches 2 to 5, the
// paper at patch 1, and the given grey-balance patch numbers (1-based).
inline bool writeChart(const QString& fileName, const QString& displayName, int perRow, int rows,
                       const std::vector<int>& greys = {}, double lightnessShift = 0.0)
{
    TestSupport::ChartBytes c = TestSupport::ChartBytes::stepped(displayName, perRow, rows, 95.0 + lightnessShift);
    c.grey = greys;
    QDir().mkpath(App::chartsFolder());
    QFile f(App::chartsFolder() + QLatin1Char('/') + fileName);
    const QByteArray bytes = c.bytes();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        destroyWindows();
        TestSupport::resetColourState();
        App::resetProperties();
        Windowpositions::reset();
        Languages::langcode = QStringLiteral("en");
        Languages::clearTexts();
        Platform::displayAreaHandler = [this] { return screen; };
        Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
            messages.push_back(call);
            return answer;
        };
        installMainWindowSubsystem();
        // As after a start-up that found no instrument library: the main window's instrument
        // poll, whenever its timer ticks during a test, sees no instrument attached.
        I1CModul::resetUnbound();
    }

    void TearDown() override
    {
        destroyWindows();
        I1CModul::dropKit();
        TestSupport::clearPlatformHooks();
        QLocale::setDefault(QLocale::system());
    }

    TestSupport::TempEnvironment env;
    QRect screen{0, 0, 1280, 800};
    int answer = Platform::MsgOK;
    std::vector<Platform::MessageBoxCall> messages;
};

} // namespace MainWindowFixture
